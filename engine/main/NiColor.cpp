/*
 * Limits, streams and prints colours component by component. Clamp cuts each component off at 1,
 * which can shift the hue, while Scale divides r, g and b by their largest value and so keeps
 * their ratio. The byte functions use consecutive little-endian floats in the order r, g, b and
 * then a, so reading and writing mirror each other.
 */
#include "engine/main/NiColor.h"

#include "engine/main/NiMath.h"

namespace
{
float LargestOf(float fR, float fG, float fB)
{
    float fMax = fR;
    if (fG > fMax)
        fMax = fG;
    if (fB > fMax)
        fMax = fB;
    return fMax;
}
} // namespace

void NiColor::Clamp()
{
    if (r > 1.0f)
        r = 1.0f;
    if (g > 1.0f)
        g = 1.0f;
    if (b > 1.0f)
        b = 1.0f;
}

void NiColor::Scale()
{
    // Only a colour that is too bright changes: (2, 1, 0.5) becomes (1, 0.5, 0.25), and (0.5, 0.2,
    // 0) stays as it is.
    const float fMax = LargestOf(r, g, b);
    if (fMax > 1.0f)
    {
        r /= fMax;
        g /= fMax;
        b /= fMax;
    }
}

// The caller must provide STREAM_SIZE readable bytes; no length is checked here.
void NiColor::ReadFromBytes(const uint8_t* pIn)
{
    r = LoadFloatLE(pIn);
    g = LoadFloatLE(pIn + 4);
    b = LoadFloatLE(pIn + 8);
}

void NiColor::WriteToBytes(uint8_t* pOut) const
{
    SaveFloatLE(pOut, r);
    SaveFloatLE(pOut + 4, g);
    SaveFloatLE(pOut + 8, b);
}

char* NiColor::FormatViewerString(const char* pcLabel) const
{
    return FormatMathText("%s = (%5.3f,%5.3f,%5.3f)", pcLabel ? pcLabel : "", r, g, b);
}

void NiColorA::Clamp()
{
    if (r > 1.0f)
        r = 1.0f;
    if (g > 1.0f)
        g = 1.0f;
    if (b > 1.0f)
        b = 1.0f;
    if (a > 1.0f)
        a = 1.0f;
}

void NiColorA::Scale()
{
    const float fMax = LargestOf(r, g, b);
    if (fMax > 1.0f)
    {
        r /= fMax;
        g /= fMax;
        b /= fMax;
        // Alpha takes no part in the division: (2, 1, 0, 1.5) becomes (1, 0.5, 0, 1).
        if (a > 1.0f)
            a = 1.0f;
    }
}

void NiColorA::ReadFromBytes(const uint8_t* pIn)
{
    r = LoadFloatLE(pIn);
    g = LoadFloatLE(pIn + 4);
    b = LoadFloatLE(pIn + 8);
    a = LoadFloatLE(pIn + 12);
}

void NiColorA::WriteToBytes(uint8_t* pOut) const
{
    SaveFloatLE(pOut, r);
    SaveFloatLE(pOut + 4, g);
    SaveFloatLE(pOut + 8, b);
    SaveFloatLE(pOut + 12, a);
}

char* NiColorA::FormatViewerString(const char* pcLabel) const
{
    return FormatMathText("%s = (%5.3f,%5.3f,%5.3f,%5.3f)", pcLabel ? pcLabel : "", r, g, b, a);
}
