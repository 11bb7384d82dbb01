#pragma once
// The countdown of a timed objective in seconds of real time, at most 5999 (99:59). The
// objectives hand it the remaining time; the main GUI prepares it when the in-game GUI starts
// and empties it when that ends. It also keeps ten lists of buffers, which are emptied here
// and filled nowhere.
#include "game/shell/Singleton.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class Digits
{
public:
    static constexpr uint32_t kMaximum = 5999;
    static constexpr size_t kListCount = 10;
    using Buffer = std::unique_ptr<uint8_t[]>;

    Digits();
    virtual ~Digits();

    // Clear; true.
    bool Init();
    // Frees every buffer, empties the lists, value 0.
    void Clear();
    // Stores min(seconds, 5999); 6000 and more also writes the debug entry "Out of Range!".
    void SetValue(uint32_t seconds);
    uint32_t GetValue() const { return m_Value; }
    std::vector<Buffer>& GetList(size_t index) { return m_Lists.at(index); }

private:
    std::array<std::vector<Buffer>, kListCount> m_Lists;
    uint32_t m_Value = 0;
};

TAMBER_DECLARE_SYSTEM(DIGITS, Digits)
