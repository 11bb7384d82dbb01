#pragma once
// The engine's own small log facility, apart from the game's log files: 32 numbered channels,
// each of which may go to the debugger output (standard error here), to one of up to 16 open
// log files, or both, optionally with a time stamp. A log behaviour decides the routing when
// the facility starts (StartEngineLog, run by InitializeEngineLibraries); the default behaviour
// routes nothing, so every channel stays closed and every message is dropped.
//
// Any thread may log: formatting and output are serialised by one engine lock. Messages are
// cut at 511 characters.
#include <cstdint>
#include <string>
#include <string_view>

constexpr int32_t kEngineLogChannelCount = 32;
constexpr int32_t kEngineLogFileCount = 16;
// The channel through which EngineLogToFile writes.
constexpr int32_t kEngineLogFileChannel = 10;
// The channel of the engine system's own error entries (e.g. a refused library registration).
constexpr int32_t kEngineLogErrorChannel = 0;

class EngineLogBehavior
{
public:
    virtual ~EngineLogBehavior() = default;
    // Opens the log files and routes the channels; the default does nothing.
    virtual void Initialize() {}
};

// Opens "NiMemory.log" (written afresh, flushed after each message) and routes channels 6, 7,
// 8 and 9 to it; channel 9 is time-stamped.
class MemoryLogBehavior : public EngineLogBehavior
{
public:
    void Initialize() override;
};

// Opens "NiProfile.log" the same way and routes channels 3, 4 and 5 to it.
class ProfileLogBehavior : public EngineLogBehavior
{
public:
    void Initialize() override;
};

// Makes the behaviour current (null: the default). Takes effect at the next start; the caller
// keeps ownership and keeps it alive while it is current.
void SetEngineLogBehavior(EngineLogBehavior* behavior);

// Once until stopped: empties the file slots and runs the current behaviour's Initialize.
void StartEngineLog();
// When started: closes every log file (writing its footer).
void StopEngineLog();
bool IsEngineLogStarted();

// Opens a log file in the lowest free slot: open mode 0 appends, 1 writes afresh, any other
// value opens nothing; `commit` forces each flush through to the disk. Returns the slot
// (0..15), or -1 when all 16 are taken. A file that does not open still takes its slot; writes
// to it are dropped. A file that opens gets a header.
int32_t OpenEngineLogFile(std::string_view fileName, int32_t openMode, bool flushEachWrite,
                          bool commit);
// Writes the footer, closes the file and frees the slot; other indexes do nothing.
void CloseEngineLogFile(int32_t fileIndex);
void FlushAllEngineLogFiles();

// Routing of one channel (0..31; other channels are ignored). A file index of -1 means none.
void SetEngineLogChannelFile(int32_t channel, int32_t fileIndex);
void SetEngineLogChannelTimestamp(int32_t channel, bool timestamp);
void SetEngineLogChannelDebugger(int32_t channel, bool toDebugger);

// printf-style message to an open channel (to-debugger set or a file index other than -1);
// dropped otherwise.
void EngineLogMessage(int32_t channel, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// One message to a log file through channel 10, open or not (the channel is routed to the
// file from then on).
void EngineLogToFile(int32_t fileIndex, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Puts a carriage return before every line feed that lacks one. Keeps at most 510 characters
// (a carriage return is inserted only while fewer than 509 are kept). Returns the new length.
uint32_t ConvertLineEnds(std::string& text);
