/*
 * Sends debug text to the installed sink, else to standard error. The mutex is held while the sink
 * runs, so a sink must not call back into these functions.
 */
#include "platform/win32/DebugOutput.h"

#include <cstdio>
#include <mutex>

namespace platform
{
namespace
{
std::mutex g_mutex;
std::function<void(std::string_view)> g_sink;
} // namespace

void OutputDebugString(std::string_view text)
{
    std::lock_guard lock(g_mutex);
    if (g_sink)
    {
        g_sink(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void SetDebugOutputSink(std::function<void(std::string_view)> sink)
{
    std::lock_guard lock(g_mutex);
    g_sink = std::move(sink);
}
} // namespace platform
