#pragma once
// Viewer lines: each routine allocates a heap text (delete[] frees it). A class's
// GetViewerStrings appends its base's lines, then its title and one line per field.
#include "engine/main/NiObject.h"
#include "engine/main/NiTArray.h"

#include <cstdint>

char* FormatViewerTitle(const char* pcClassName);
char* FormatViewerBool(const char* pcLabel, bool bValue);
char* FormatViewerChar(const char* pcLabel, char cValue);
char* FormatViewerByte(const char* pcLabel, uint32_t uiValue); // low 8 bits
char* FormatViewerShort(const char* pcLabel, int16_t sValue);
char* FormatViewerUShort(const char* pcLabel, uint16_t usValue);
char* FormatViewerInt(const char* pcLabel, int32_t iValue);
char* FormatViewerUnsigned(const char* pcLabel, uint32_t uiValue);
char* FormatViewerLong(const char* pcLabel, int32_t lValue);
char* FormatViewerULong(const char* pcLabel, uint32_t ulValue);
char* FormatViewerFloat(const char* pcLabel, float fValue);
char* FormatViewerDouble(const char* pcLabel, double dValue);
char* FormatViewerPointer(const char* pcLabel, const void* pvValue);
char* FormatViewerString(const char* pcLabel, const char* pcValue); // "NULL" for null
