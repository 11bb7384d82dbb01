#pragma once
// The debugger output channel. Linux has no debugger output: the text goes to standard error,
// or to a sink that tests install.
#include <functional>
#include <string_view>

namespace platform
{
void OutputDebugString(std::string_view text);
// Replaces where the text goes (null: standard error again).
void SetDebugOutputSink(std::function<void(std::string_view)> sink);
} // namespace platform
