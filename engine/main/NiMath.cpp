/*
 * Implements the approximate arctangents, the square-root table, the bulk little-endian copies and
 * the heap text formatter. The table pointer is the one piece of shared state: it is null until
 * the table is built and null again once it is freed.
 */
#include "engine/main/NiMath.h"

#include <cstdarg>
#include <cstdio>

uint32_t* FastSqrtTable = nullptr;

float FastAtan2(float fY, float fX)
{
    if (fX == 0.0f && fY == 0.0f)
        return 0.0f;

    float fRatio;
    float fOffset;
    if (NiAbs(fX) < NiAbs(fY))
    {
        // Dividing by the larger component keeps the ratio within [-1, 1], where the polynomial is
        // used; atan(y/x) is then the offset minus atan(x/y).
        fRatio = fX / fY;
        if (fRatio > 0.0f)
            fOffset = HALF_PI;
        else if (fRatio < 0.0f)
            fOffset = -HALF_PI;
        else
            return fY > 0.0f ? HALF_PI : -HALF_PI;
    }
    else
    {
        fRatio = fY / fX;
        fOffset = 0.0f;
        if (fRatio == 0.0f)
            return fX > 0.0f ? 0.0f : PI;
    }

    const float fSquare = fRatio * fRatio;
    const float fPoly =
        fRatio *
        ((((0.0208351f * fSquare - 0.085133f) * fSquare + 0.180141f) * fSquare - 0.3302995f) *
             fSquare +
         0.999866f);
    float fAngle = fOffset != 0.0f ? fOffset - fPoly : fPoly;

    // The ratio cannot tell opposite directions apart, so the left half-plane is shifted by PI: y
    // = 1, x = -1 gives about -PI/4, then 3PI/4.
    if (fY < 0.0f && fX < 0.0f)
        fAngle -= PI;
    else if (fY > 0.0f && fX < 0.0f)
        fAngle += PI;
    return fAngle;
}

float ApproximateAtan2(float fX, float fY)
{
    if (fX == 0.0f && fY == 0.0f)
        return 0.0f;

    // Counts octants clockwise from +y: x = 1, y = -2 gives 4 - 0.5 = 3.5, about 2.749 after
    // scaling.
    float fOctants;
    if (fX > 0.0f)
    {
        if (fY > 0.0f)
            fOctants = fY > fX ? fX / fY : 2.0f - fY / fX;
        else
            fOctants = -fY <= fX ? 2.0f + (-fY) / fX : 4.0f - fX / (-fY);
    }
    else
    {
        if (fY <= 0.0f)
            fOctants = -fY > -fX ? 4.0f + fX / fY : 6.0f - fY / fX;
        else
            fOctants = fY <= -fX ? 6.0f + fY / (-fX) : fX / fY;
    }
    return fOctants * 0.7853982f;
}

int32_t CompareFloatArrays(const float* pfA, const float* pfB, uint32_t uiCount)
{
    for (uint32_t i = 0; i < uiCount; i++)
    {
        // A NaN fails both tests and so counts as equal.
        if (pfA[i] < pfB[i])
            return -1;
        if (pfA[i] > pfB[i])
            return 1;
    }
    return 0;
}

uint32_t FastSqrtTableEntry(uint32_t uiIndex)
{
    // Entries 0..127 cover [1, 2), entries 128..255 cover [2, 4).
    const uint32_t uiLow = uiIndex & 0x7F;
    // Places the seven index bits at the top of the mantissa: index 64 gives 0x3FC00000, which is
    // 1.5.
    const uint32_t uiBits = (uiIndex < 128 ? (uiLow | 0x3F80) : (uiLow | 0x4000)) << 16;
    float fValue;
    std::memcpy(&fValue, &uiBits, sizeof(fValue));
    const float fRoot = std::sqrt(fValue);
    uint32_t uiRoot;
    std::memcpy(&uiRoot, &fRoot, sizeof(uiRoot));
    return uiRoot & 0x7FFFFF;
}

void CreateFastSqrtTable()
{
    if (FastSqrtTable)
        return;
    uint32_t* puiTable = new uint32_t[256];
    for (uint32_t i = 0; i < 256; i++)
        puiTable[i] = FastSqrtTableEntry(i);
    // Set only after the fill, because FastSqrt takes a non-null pointer for a finished table.
    FastSqrtTable = puiTable;
}

void DestroyFastSqrtTable()
{
    delete[] FastSqrtTable;
    FastSqrtTable = nullptr;
}

void LoadFloatsLE(const uint8_t* pIn, float* pfOut, uint32_t uiCount)
{
    for (uint32_t i = 0; i < uiCount; i++)
        pfOut[i] = LoadFloatLE(pIn + 4 * i);
}

void SaveFloatsLE(uint8_t* pOut, const float* pfIn, uint32_t uiCount)
{
    for (uint32_t i = 0; i < uiCount; i++)
        SaveFloatLE(pOut + 4 * i, pfIn[i]);
}

void LoadLE16Array(const uint8_t* pIn, uint16_t* pusOut, uint32_t uiCount)
{
    for (uint32_t i = 0; i < uiCount; i++)
        pusOut[i] = LoadLE16(pIn + 2 * i);
}

void SaveLE16Array(uint8_t* pOut, const uint16_t* pusIn, uint32_t uiCount)
{
    for (uint32_t i = 0; i < uiCount; i++)
        SaveLE16(pOut + 2 * i, pusIn[i]);
}

char* FormatMathText(const char* pcFormat, ...)
{
    va_list kArgs;
    va_start(kArgs, pcFormat);
    va_list kCopy;
    va_copy(kCopy, kArgs);
    // Measures first, on a copy, since a va_list cannot be reused after vsnprintf has consumed it.
    // An empty or failed result still returns a one-byte empty string.
    const int iLength = std::vsnprintf(nullptr, 0, pcFormat, kCopy);
    va_end(kCopy);
    const size_t uiSize = iLength > 0 ? static_cast<size_t>(iLength) + 1 : 1;
    char* pcText = new char[uiSize];
    pcText[0] = '\0';
    if (iLength > 0)
        std::vsnprintf(pcText, uiSize, pcFormat, kArgs);
    va_end(kArgs);
    return pcText;
}
