/*
 * Formats printf-style messages into a fixed buffer and sends them to the debugger output, a log
 * file or both. A message finds its channel by number, and the channel finds its file by slot
 * index, so a channel routed to an empty slot writes to no file. One lock covers the channels, the
 * slots and the output: the public functions take it, and the helpers that close slots or emit
 * messages expect it to be held. StartEngineLog empties the slots before the current behaviour
 * opens files and routes channels.
 */
#include "engine/system/EngineLog.h"

#include "engine/system/EngineCriticalSection.h"
#include "engine/system/EngineTime.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Paths.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace
{
// IsOpen looks only at the stored index, not at the slot behind it, so a channel routed to an
// empty slot still counts as open and has its messages formatted.
struct Channel
{
    bool toDebugger = false;
    int32_t fileIndex = -1;
    bool timestamp = false;

    bool IsOpen() const { return toDebugger || fileIndex != -1; }
};

struct LogFile
{
    // Kept because the header and the footer both print it.
    std::string name;
    FILE* handle = nullptr; // null when the open failed
    bool flushEachWrite = false;
    bool commit = false;
};

constexpr size_t kMessageSize = 512;

// Plain data, so that logging works during static initialisation and destruction.
constinit Channel g_channels[kEngineLogChannelCount];
constinit LogFile* g_files[kEngineLogFileCount] = {};
constinit int32_t g_fileCount = 0;
constinit std::atomic<bool> g_started{false};
constinit EngineLogBehavior* g_behavior = nullptr; // null: the default, which does nothing

// The language makes the first construction thread-safe, and because the lock is never deleted, a
// static destructor that logs still finds it.
EngineCriticalSection& LogLock()
{
    // Made on first use and kept to the very end of the process.
    static EngineCriticalSection* lock = new EngineCriticalSection;
    return *lock;
}

bool IsChannel(int32_t channel) { return channel >= 0 && channel < kEngineLogChannelCount; }

// The handle must not be null; callers check it. fflush only passes the bytes to the operating
// system, while fsync waits until they are handed to the storage device, so commit makes each
// flush slower.
void FlushFile(LogFile& file)
{
    std::fflush(file.handle);
    if (file.commit)
        ::fsync(::fileno(file.handle));
}

void WriteStamp(LogFile& file, const char* what)
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::fprintf(file.handle, "/******************************************************\n");
    std::fprintf(file.handle, "* %s - Log File %s\n", file.name.c_str(), what);
    // The month comes first and the time is UTC. tm_mon counts from 0 and tm_year from 1900, so
    // the values 2 and 100 print as month 03 and year 2000.
    std::fprintf(file.handle, "*     %02d/%02d/%04d - %2d:%02d:%02d\n", utc.tm_mon + 1,
                 utc.tm_mday, utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    std::fprintf(file.handle, "******************************************************/\n");
}

// Caller holds the lock.
void CloseSlot(int32_t index)
{
    LogFile* file = g_files[index];
    if (!file)
        return;
    // A slot whose open failed has no handle: it gets no footer and no fclose, but its object is
    // still deleted below.
    if (file->handle)
    {
        WriteStamp(*file, "Closed");
        std::fclose(file->handle);
    }
    delete file;
    // Channels may still hold this index. The null pointer makes Emit skip the file instead of
    // using the deleted object, and marks the slot as free for OpenEngineLogFile.
    g_files[index] = nullptr;
    --g_fileCount;
}

// Caller holds the lock.
void CloseAllSlots()
{
    for (int32_t i = 0; i < kEngineLogFileCount; ++i)
        CloseSlot(i);
    g_fileCount = 0;
}

// Formats and sends one message of the channel. Caller holds the lock.
void Emit(const Channel& channel, const char* format, va_list args)
{
    char message[kMessageSize];
    size_t used = 0;
    if (channel.timestamp)
    {
        const int n = std::snprintf(message, kMessageSize, "%f: ", GetElapsedSeconds());
        // snprintf returns the length it wanted to write, so the value is capped at 511, and a
        // failure counts as no stamp. The stamp "1.500000: " gives 10, which leaves 502 bytes for
        // the message and its terminator.
        used = n < 0 ? 0 : std::min<size_t>(size_t(n), kMessageSize - 1);
    }
    std::vsnprintf(message + used, kMessageSize - used, format, args);
    message[kMessageSize - 1] = '\0';

    if (channel.toDebugger)
    {
        platform::OutputDebugString(message);
    }
    // SetEngineLogChannelFile and EngineLogToFile store the index unchecked, so its range has to
    // be tested here before it is used on g_files.
    if (channel.fileIndex >= 0 && channel.fileIndex < kEngineLogFileCount)
    {
        LogFile* file = g_files[channel.fileIndex];
        if (file && file->handle)
        {
            std::fwrite(message, 1, std::strlen(message), file->handle);
            if (file->flushEachWrite)
                FlushFile(*file);
        }
    }
}
} // namespace

void MemoryLogBehavior::Initialize()
{
    // With no free slot the channels keep their earlier routing. A file that merely failed to open
    // still returns its slot, and the channels are then routed to it.
    const int32_t file = OpenEngineLogFile("NiMemory.log", 1, true, false);
    if (file < 0)
        return;
    for (int32_t channel : {6, 7, 8, 9})
        SetEngineLogChannelFile(channel, file);
    SetEngineLogChannelTimestamp(9, true);
}

void ProfileLogBehavior::Initialize()
{
    const int32_t file = OpenEngineLogFile("NiProfile.log", 1, true, false);
    if (file < 0)
        return;
    for (int32_t channel : {3, 4, 5})
        SetEngineLogChannelFile(channel, file);
}

void SetEngineLogBehavior(EngineLogBehavior* behavior) { g_behavior = behavior; }

void StartEngineLog()
{
    // exchange sets the flag and returns its old value in one step, so when two threads start the
    // log together only one goes on.
    if (g_started.exchange(true))
        return;
    {
        EngineLockGuard lock(LogLock());
        CloseAllSlots(); // nothing should be open yet; nothing is left dangling if it is
    }
    // The lock is released before this call; each log function that the behaviour calls takes it
    // again for itself.
    if (g_behavior)
        g_behavior->Initialize();
}

void StopEngineLog()
{
    if (!g_started.load())
        return;
    EngineLockGuard lock(LogLock());
    // Channel routing is left as it is: the channels keep their file index, and Emit finds the
    // slots empty.
    CloseAllSlots();
    g_started.store(false);
}

bool IsEngineLogStarted() { return g_started.load(); }

int32_t OpenEngineLogFile(std::string_view fileName, int32_t openMode, bool flushEachWrite,
                          bool commit)
{
    EngineLockGuard lock(LogLock());
    int32_t slot = 0;
    while (slot < kEngineLogFileCount && g_files[slot])
        ++slot;
    if (slot == kEngineLogFileCount)
        return -1;

    auto* file = new LogFile;
    file->name = fileName;
    file->flushEachWrite = flushEachWrite;
    file->commit = commit;
    if (openMode == 0)
        file->handle = platform::OpenFile(fileName, "a+");
    else if (openMode == 1)
        file->handle = platform::OpenFile(fileName, "w");
    g_files[slot] = file;
    ++g_fileCount;
    if (file->handle)
        WriteStamp(*file, "Opened");
    return slot;
}

void CloseEngineLogFile(int32_t fileIndex)
{
    if (fileIndex < 0 || fileIndex >= kEngineLogFileCount)
        return;
    EngineLockGuard lock(LogLock());
    CloseSlot(fileIndex);
}

void FlushAllEngineLogFiles()
{
    EngineLockGuard lock(LogLock());
    for (LogFile* file : g_files)
    {
        if (file && file->handle)
            FlushFile(*file);
    }
}

void SetEngineLogChannelFile(int32_t channel, int32_t fileIndex)
{
    if (!IsChannel(channel))
        return;
    EngineLockGuard lock(LogLock());
    g_channels[channel].fileIndex = fileIndex;
}

void SetEngineLogChannelTimestamp(int32_t channel, bool timestamp)
{
    if (!IsChannel(channel))
        return;
    EngineLockGuard lock(LogLock());
    g_channels[channel].timestamp = timestamp;
}

void SetEngineLogChannelDebugger(int32_t channel, bool toDebugger)
{
    if (!IsChannel(channel))
        return;
    EngineLockGuard lock(LogLock());
    g_channels[channel].toDebugger = toDebugger;
}

void EngineLogMessage(int32_t channel, const char* format, ...)
{
    if (!IsChannel(channel) || !format)
        return;
    EngineLockGuard lock(LogLock());
    // Tested under the lock, since routing may change on another thread, and before formatting, so
    // that a closed channel costs little.
    if (!g_channels[channel].IsOpen())
        return;
    va_list args;
    va_start(args, format);
    Emit(g_channels[channel], format, args);
    va_end(args);
}

void EngineLogToFile(int32_t fileIndex, const char* format, ...)
{
    if (!format)
        return;
    EngineLockGuard lock(LogLock());
    // A reference, not a copy: the new routing stays, and a time stamp or debugger flag set on
    // this channel applies here as well.
    Channel& channel = g_channels[kEngineLogFileChannel];
    channel.fileIndex = fileIndex;
    va_list args;
    va_start(args, format);
    Emit(channel, format, args);
    va_end(args);
}

// Builds a new string and swaps it in at the end. "a\nb" becomes four characters with the carriage
// return inserted and returns 4; a line feed that already follows a carriage return is copied
// alone.
uint32_t ConvertLineEnds(std::string& text)
{
    constexpr size_t kKeep = kMessageSize - 2;
    std::string out;
    // Text made only of line feeds would double in length, which is the worst case; the cap limits
    // the reservation to 510.
    out.reserve(std::min(text.size() * 2, kKeep));
    char previous = '\0';
    for (char c : text)
    {
        if (out.size() >= kKeep)
            break;
        // A pair needs two free places. At 508 characters both fit and make 510; at 509 only the
        // line feed is added.
        if (c == '\n' && previous != '\r' && out.size() < kKeep - 1)
            out += '\r';
        out += c;
        previous = c;
    }
    text = std::move(out);
    return static_cast<uint32_t>(text.size());
}
