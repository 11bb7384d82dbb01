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
#include <string_view>

#include <sys/types.h>

namespace platform::shadercode
{
using IsolatedServer = std::function<std::string(const std::string& request)>;

// The child is a fork of the caller.
bool RunIsolated(const std::function<std::string()>& work, std::string& result,
                 size_t maxBytes = 16u << 20, int timeoutMilliseconds = 20000,
                 const IsolatedServer& serve = {});

// The work as data: a function of the program and its input bytes, so that the child can be
// forked from the isolation process (StartIsolationProcess) instead of from the caller, whose
// fork costs in proportion to its size. Without that process the child is a fork of the caller.
// `prepare`, when given, runs once in the process the children are forked from, before the
// first of them (tables that every child would otherwise build again).
using IsolatedWork = std::string (*)(const std::string& input);
bool RunIsolated(IsolatedWork work, const std::string& input, std::string& result,
                 size_t maxBytes = 16u << 20, int timeoutMilliseconds = 20000,
                 const IsolatedServer& serve = {}, void (*prepare)() = nullptr);

// Forks the isolation process, from which the children of RunIsolated(work, input, ...) are
// forked. Call it while the program is small and has one thread, first thing in main. The
// process ends with the caller, and takes its running children with it. True when one runs for
// this process (a process forked from the caller does not share it: it may start its own).
bool StartIsolationProcess();

// The isolation process of this process; -1 when none runs.
pid_t IsolationProcess();

// Sanitized builds only: when set, a child that a sanitizer stops (a memory or undefined-
// behaviour finding in the isolated work) writes its report to the parent's error output and
// the parent aborts with it, instead of the call only failing. For the fuzz targets, whose
// findings would otherwise stay in the child.
void SetReportChildSanitizerFindings(bool report);

// For tests: every call's processor-time limit is at most this many milliseconds (0: the
// callers' own limits), so that a test of work over a limit does not wait the whole limit out.
void SetIsolatedTimeLimitCap(int milliseconds);

// Inside the work of RunIsolated given a server: sends the request and waits for the answer
// (at most maxBytes). False outside such work or when the parent does not answer.
bool AskParent(const std::string& request, std::string& answer, size_t maxBytes = 64u << 20);

// Fields of an isolated work's input or of a request: each one its size (4 bytes) and bytes.
void PutField(std::string& out, std::string_view field);
// The next field at `at`, which moves past it; false when the bytes end first.
bool TakeField(const std::string& in, size_t& at, std::string& field);
} // namespace platform::shadercode
