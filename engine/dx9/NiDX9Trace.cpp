/*
 * Formats each message into a 1024-byte stack buffer, cutting longer text, then discards it.
 */
#include "engine/dx9/NiDX9Trace.h"

#include <cstdarg>
#include <cstdio>

void NiDX9Trace(const char* pcFormat, ...)
{
    if (!pcFormat)
        return;
    char acBuffer[1024];
    va_list args;
    va_start(args, pcFormat);
    std::vsnprintf(acBuffer, sizeof acBuffer, pcFormat, args);
    va_end(args);
}
