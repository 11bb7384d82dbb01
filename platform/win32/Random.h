#pragma once
// The C run time's linear congruential generator, so that every random sequence of the game is
// the one the data and the saved games were made with: results 0..32767.
#include <cstdint>

namespace platform
{
constexpr int32_t kRandMax = 0x7FFF;

class CrtRandom
{
public:
    explicit CrtRandom(uint32_t seed = 1) : m_state(seed) {}
    void Seed(uint32_t seed) { m_state = seed; }
    int32_t Next()
    {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int32_t>((m_state >> 16) & 0x7FFF);
    }
    uint32_t State() const { return m_state; }

private:
    uint32_t m_state;
};

// The process-wide generator (srand/rand of the C run time). Never use the C library's rand().
CrtRandom& GlobalRandom();
inline int32_t CrtRand() { return GlobalRandom().Next(); }
inline void CrtSrand(uint32_t seed) { GlobalRandom().Seed(seed); }
} // namespace platform
