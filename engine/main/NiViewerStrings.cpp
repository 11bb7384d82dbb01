/*
 * Formats labelled values as text lines for a viewer. The public routines pick a printf format for
 * their type and hand it to FormatLine, which measures the text, allocates exactly enough and
 * returns the buffer to the caller. Null labels become empty text on the way.
 */
#include "engine/main/NiViewerStrings.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

namespace
{
// Formats twice, first to measure and then to write. "m_usStrips = 2" measures 14 characters, so
// 15 are allocated, one for the terminator. The attribute lets the compiler check the arguments
// against the format.
__attribute__((format(printf, 1, 2))) char* FormatLine(const char* pcFormat, ...)
{
    va_list args;
    va_start(args, pcFormat);
    va_list copy;
    // The measuring call uses up its argument list, so it gets a copy and the original stays fresh
    // for the second call.
    va_copy(copy, args);
    const int iLen = std::vsnprintf(nullptr, 0, pcFormat, copy);
    va_end(copy);
    // An empty result or a formatting error (negative length) still yields a valid, empty string
    // that can be freed.
    char* pcLine = new char[iLen > 0 ? iLen + 1 : 1];
    if (iLen > 0)
        std::vsnprintf(pcLine, static_cast<size_t>(iLen) + 1, pcFormat, args);
    else
        pcLine[0] = '\0';
    va_end(args);
    return pcLine;
}

const char* Text(const char* pc)
{
    return pc ? pc : "";
}
} // namespace

char* FormatViewerTitle(const char* pcClassName)
{
    return FormatLine("--- %s ---", Text(pcClassName));
}

char* FormatViewerBool(const char* pcLabel, bool bValue)
{
    return FormatLine(bValue ? "%s = true" : "%s = false", Text(pcLabel));
}

char* FormatViewerChar(const char* pcLabel, char cValue)
{
    return FormatLine("%s = %c", Text(pcLabel), cValue);
}

char* FormatViewerByte(const char* pcLabel, uint32_t uiValue)
{
    // Higher bits are cut off: 0x1FF prints as 255.
    return FormatLine("%s = %u", Text(pcLabel), uiValue & 0xFFu);
}

char* FormatViewerShort(const char* pcLabel, int16_t sValue)
{
    return FormatLine("%s = %hd", Text(pcLabel), sValue);
}

char* FormatViewerUShort(const char* pcLabel, uint16_t usValue)
{
    return FormatLine("%s = %hu", Text(pcLabel), usValue);
}

char* FormatViewerInt(const char* pcLabel, int32_t iValue)
{
    return FormatLine("%s = %" PRId32, Text(pcLabel), iValue);
}

char* FormatViewerUnsigned(const char* pcLabel, uint32_t uiValue)
{
    return FormatLine("%s = %" PRIu32, Text(pcLabel), uiValue);
}

char* FormatViewerLong(const char* pcLabel, int32_t lValue)
{
    return FormatLine("%s = %" PRId32, Text(pcLabel), lValue);
}

char* FormatViewerULong(const char* pcLabel, uint32_t ulValue)
{
    return FormatLine("%s = %" PRIu32, Text(pcLabel), ulValue);
}

char* FormatViewerFloat(const char* pcLabel, float fValue)
{
    // %g prints up to six significant digits, so close values can look the same.
    return FormatLine("%s = %g", Text(pcLabel), static_cast<double>(fValue));
}

char* FormatViewerDouble(const char* pcLabel, double dValue)
{
    return FormatLine("%s = %g", Text(pcLabel), dValue);
}

char* FormatViewerPointer(const char* pcLabel, const void* pvValue)
{
    return FormatLine("%s = %p", Text(pcLabel), pvValue);
}

char* FormatViewerString(const char* pcLabel, const char* pcValue)
{
    // A null value is caught here, as passing null to %s is undefined.
    return pcValue ? FormatLine("%s = %s", Text(pcLabel), pcValue)
                   : FormatLine("%s = NULL", Text(pcLabel));
}
