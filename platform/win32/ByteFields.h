#pragma once
// Little-endian fields of the icon, cursor and animated-cursor files, and the readers' shared
// refusal helper.
#include <cstdint>
#include <string>

namespace platform::bytes
{
inline uint16_t U16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t U32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Stores the reason (when asked for) and answers false.
inline bool Fail(std::string* error, const char* reason)
{
    if (error)
        *error = reason;
    return false;
}
} // namespace platform::bytes
