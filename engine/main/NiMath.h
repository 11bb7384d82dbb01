#pragma once
// Scalar helpers shared by the math types: the angle constants, the fast arctangents, the
// table square root, guarded inverse trigonometry, and little-endian byte helpers with which
// the math types read and write their stream form.
#include <cmath>
#include <cstdint>
#include <cstring>

// pi as the f32 value of 4 * atan(1); half and twice that, also as f32.
inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float HALF_PI = PI * 0.5f;
inline constexpr float TWO_PI = PI + PI;

// Thin wrappers, single precision.
inline float NiSqrt(float fValue)
{
    return std::sqrt(fValue);
}
inline float NiATan(float fValue)
{
    return std::atan(fValue);
}
inline float NiAbs(float fValue)
{
    return std::fabs(fValue);
}

// acos clamped: an argument <= -1 gives PI, >= 1 gives 0.
inline float NiACos(float fValue)
{
    if (fValue <= -1.0f)
        return PI;
    if (fValue >= 1.0f)
        return 0.0f;
    return std::acos(fValue);
}

// asin clamped: an argument <= -1 gives -HALF_PI, >= 1 gives HALF_PI.
inline float NiASin(float fValue)
{
    if (fValue <= -1.0f)
        return -HALF_PI;
    if (fValue >= 1.0f)
        return HALF_PI;
    return std::asin(fValue);
}

inline float Lerp(float fA, float fB, float fT)
{
    return fA + (fB - fA) * fT;
}

// Polynomial arctangent of y/x over the full circle, result in (-PI, PI]; (0, 0) gives 0.
float FastAtan2(float fY, float fX);

// Pseudo-angle of the direction (x, y) from +y towards +x, linear within each octant, scaled
// by pi/4: the result lies in (-pi/4, 7pi/4]. (0, 0) has no direction and gives 0.
float ApproximateAtan2(float fX, float fY);

// -1 at the first index where a is smaller, 1 where it is larger, 0 when all n are equal.
int32_t CompareFloatArrays(const float* pfA, const float* pfB, uint32_t uiCount);

// ---- table square root ----------------------------------------------------------------------

// 256 mantissas: entry i holds that of sqrt(1 + i/128), entry 128 + i that of sqrt(2 + i/64).
// Built by the core library's initialisation and freed by its shut-down.
extern uint32_t* FastSqrtTable;
void CreateFastSqrtTable();
void DestroyFastSqrtTable();
// The mantissa that entry uiIndex (0..255) of the table holds.
uint32_t FastSqrtTableEntry(uint32_t uiIndex);

// Square root of x >= 0 through the mantissa table: the top seven mantissa bits and the
// parity of the exponent choose the entry; the lower mantissa bits are ignored.
inline float FastSqrt(float fValue)
{
    uint32_t uiBits;
    std::memcpy(&uiBits, &fValue, sizeof(uiBits));
    if (uiBits == 0)
        return 0.0f;

    const int32_t iExponent = static_cast<int32_t>(uiBits >> 23) - 127;
    const uint32_t uiIndex = static_cast<uint32_t>(
        static_cast<int32_t>(static_cast<int8_t>((uiBits >> 16) & 0xFF)) + 128);
    // Without a table (before the core library is initialised) the entry is computed.
    const uint32_t uiMantissa =
        FastSqrtTable ? FastSqrtTable[uiIndex] : FastSqrtTableEntry(uiIndex);
    const uint32_t uiResult = uiMantissa | (static_cast<uint32_t>((iExponent >> 1) + 127) << 23);
    float fResult;
    std::memcpy(&fResult, &uiResult, sizeof(fResult));
    return fResult;
}

// ---- little-endian byte form ----------------------------------------------------------------

inline uint32_t LoadLE32(const uint8_t* pIn)
{
    return static_cast<uint32_t>(pIn[0]) | (static_cast<uint32_t>(pIn[1]) << 8) |
           (static_cast<uint32_t>(pIn[2]) << 16) | (static_cast<uint32_t>(pIn[3]) << 24);
}

inline void SaveLE32(uint8_t* pOut, uint32_t uiValue)
{
    pOut[0] = static_cast<uint8_t>(uiValue);
    pOut[1] = static_cast<uint8_t>(uiValue >> 8);
    pOut[2] = static_cast<uint8_t>(uiValue >> 16);
    pOut[3] = static_cast<uint8_t>(uiValue >> 24);
}

inline uint16_t LoadLE16(const uint8_t* pIn)
{
    return static_cast<uint16_t>(pIn[0] | (pIn[1] << 8));
}

inline void SaveLE16(uint8_t* pOut, uint16_t usValue)
{
    pOut[0] = static_cast<uint8_t>(usValue);
    pOut[1] = static_cast<uint8_t>(usValue >> 8);
}

inline float LoadFloatLE(const uint8_t* pIn)
{
    const uint32_t uiBits = LoadLE32(pIn);
    float fValue;
    std::memcpy(&fValue, &uiBits, sizeof(fValue));
    return fValue;
}

inline void SaveFloatLE(uint8_t* pOut, float fValue)
{
    uint32_t uiBits;
    std::memcpy(&uiBits, &fValue, sizeof(uiBits));
    SaveLE32(pOut, uiBits);
}

// printf-style text on the heap (delete[] frees it); the math types' viewer lines use it.
char* FormatMathText(const char* pcFormat, ...) __attribute__((format(printf, 1, 2)));

// n values of 4 or 2 bytes each.
void LoadFloatsLE(const uint8_t* pIn, float* pfOut, uint32_t uiCount);
void SaveFloatsLE(uint8_t* pOut, const float* pfIn, uint32_t uiCount);
void LoadLE16Array(const uint8_t* pIn, uint16_t* pusOut, uint32_t uiCount);
void SaveLE16Array(uint8_t* pOut, const uint16_t* pusIn, uint32_t uiCount);
