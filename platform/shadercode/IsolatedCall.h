#pragma once
// Runs work that may abort on hostile input (the shader libraries assert on some damaged code
// instead of reporting it) in a child process, so that such input fails the call instead of
// ending the program. The work returns bytes; a child that dies, exceeds the size limit or
// uses more processor time than the time limit gives false (as does one that waits, using
// none, for ten times the limit), so that a loaded machine does not fail work that finishes.
//
// With `serve`, the work may ask the parent for things while it runs (AskParent): the parent
// answers each request with serve, in its own process, so that callbacks of the caller (an
// include handler, say) run where the caller sees them.
#include <functional>
#include <string>

namespace platform::shadercode
{
using IsolatedServer = std::function<std::string(const std::string& request)>;

bool RunIsolated(const std::function<std::string()>& work, std::string& result,
                 size_t maxBytes = 16u << 20, int timeoutMilliseconds = 20000,
                 const IsolatedServer& serve = {});

// Sanitized builds only: when set, a child that a sanitizer stops (a memory or undefined-
// behaviour finding in the isolated work) writes its report to the parent's error output and
// the parent aborts with it, instead of the call only failing. For the fuzz targets, whose
// findings would otherwise stay in the child.
void SetReportChildSanitizerFindings(bool report);

// Inside the work of RunIsolated given a server: sends the request and waits for the answer
// (at most maxBytes). False outside such work or when the parent does not answer.
bool AskParent(const std::string& request, std::string& answer, size_t maxBytes = 64u << 20);
} // namespace platform::shadercode
