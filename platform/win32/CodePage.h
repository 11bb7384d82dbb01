#pragma once
// Narrow text is Windows-1252, wide text UTF-16 (char16_t), as every file of the game stores it.
#include <string>
#include <string_view>

namespace platform
{
std::u16string Cp1252ToUtf16(std::string_view text);
// Characters with no Windows-1252 form become '?', as the Windows conversion does by default.
std::string Utf16ToCp1252(std::u16string_view text);

// For the operating system boundary (SDL titles, message boxes, terminal output).
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
std::string Cp1252ToUtf8(std::string_view text);
} // namespace platform
