#pragma once
// Shared fixture helpers of the data-layer tests. Every test runs in a scratch working folder
// (made once per process), with message boxes headless and their answers scripted.
#include <string>

namespace datatest
{
// The scratch working folder (absolute, Linux form, no trailing slash).
const std::string& WorkFolder();
// A fresh empty sub-folder of the work folder; returns its path relative to the work folder.
std::string FreshFolder(const std::string& name);
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);
// Empties "Logging/" (creating it), the shown message boxes, the box script and the quit request.
void ResetLogs();
// The text of one log file of "Logging/" ("" when missing).
std::string LogText(const std::string& file);
} // namespace datatest
