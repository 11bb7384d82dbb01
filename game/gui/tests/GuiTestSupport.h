#pragma once
// Shared helpers of the GUI tests: every test runs in a scratch working folder (made once per
// process) with message boxes headless.
#include <string>

namespace guitest
{
// The scratch working folder (absolute, no trailing slash).
const std::string& WorkFolder();
// A fresh empty sub-folder of the work folder; returns its name.
std::string FreshFolder(const std::string& name);
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
// The text as a UTF-16 little-endian file, with the byte-order mark unless told otherwise.
std::string Utf16File(const std::u16string& text, bool byteOrderMark = true);
// The text of one log file of "Logging/" ("" when missing), and emptying them all.
std::string LogText(const std::string& file);
void ResetLogs();
} // namespace guitest
