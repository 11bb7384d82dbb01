#pragma once
// Colours of three (NiColor) or four (NiColorA) f32 components, nominal range 0..1.
#include <cstdint>

class NiColor
{
public:
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;

    static constexpr uint32_t STREAM_SIZE = 12;

    constexpr NiColor() = default;
    constexpr NiColor(float fR, float fG, float fB) : r(fR), g(fG), b(fB) {}

    NiColor operator+(const NiColor& kC) const { return NiColor(r + kC.r, g + kC.g, b + kC.b); }
    NiColor operator*(float fS) const { return NiColor(r * fS, g * fS, b * fS); }
    NiColor& operator+=(const NiColor& kC)
    {
        r += kC.r;
        g += kC.g;
        b += kC.b;
        return *this;
    }
    bool operator==(const NiColor& kC) const { return r == kC.r && g == kC.g && b == kC.b; }
    bool operator!=(const NiColor& kC) const { return !(*this == kC); }

    // Components above 1 become 1; components below 0 are left alone.
    void Clamp();
    // When the largest of r, g, b exceeds 1, divides all three by it.
    void Scale();

    void ReadFromBytes(const uint8_t* pIn);
    void WriteToBytes(uint8_t* pOut) const;
    // "<label> = (r,g,b)" with three decimals, as a heap text (delete[] frees it).
    char* FormatViewerString(const char* pcLabel) const;
};

inline NiColor operator*(float fS, const NiColor& kC)
{
    return kC * fS;
}

class NiColorA
{
public:
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    static constexpr uint32_t STREAM_SIZE = 16;

    constexpr NiColorA() = default;
    constexpr NiColorA(float fR, float fG, float fB, float fA) : r(fR), g(fG), b(fB), a(fA) {}

    NiColorA operator+(const NiColorA& kC) const
    {
        return NiColorA(r + kC.r, g + kC.g, b + kC.b, a + kC.a);
    }
    NiColorA operator*(float fS) const { return NiColorA(r * fS, g * fS, b * fS, a * fS); }
    NiColorA& operator+=(const NiColorA& kC)
    {
        r += kC.r;
        g += kC.g;
        b += kC.b;
        a += kC.a;
        return *this;
    }
    bool operator==(const NiColorA& kC) const
    {
        return r == kC.r && g == kC.g && b == kC.b && a == kC.a;
    }
    bool operator!=(const NiColorA& kC) const { return !(*this == kC); }

    // Components above 1 become 1; components below 0 are left alone.
    void Clamp();
    // When the largest of r, g, b exceeds 1, divides those three by it and clamps alpha to 1.
    void Scale();

    void ReadFromBytes(const uint8_t* pIn);
    void WriteToBytes(uint8_t* pOut) const;
    // "<label> = (r,g,b,a)" with three decimals, as a heap text (delete[] frees it).
    char* FormatViewerString(const char* pcLabel) const;
};

inline NiColorA operator*(float fS, const NiColorA& kC)
{
    return kC * fS;
}
