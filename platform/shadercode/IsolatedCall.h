#pragma once
// Runs work that may abort on hostile input (the shader libraries assert on some damaged code
// instead of reporting it) in a child process, so that such input fails the call instead of
// ending the program. The work returns bytes; a child that dies, exceeds the size limit or
// takes longer than the time limit gives false.
#include <functional>
#include <string>

namespace platform::shadercode
{
bool RunIsolated(const std::function<std::string()>& work, std::string& result,
                 size_t maxBytes = 16u << 20, int timeoutMilliseconds = 20000);
} // namespace platform::shadercode
