#pragma once
// Saving without losing the old file: the new contents go to a temporary file in the same
// folder; every write, the flush to disk and the close are checked; only then is the temporary
// renamed over the old file. A failed save leaves the old file (and its backup) as they were.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

enum class SafeSaveResult
{
    Saved,
    OpenFailed,  // the temporary file cannot be created (missing folder, no permission)
    WriteFailed, // a write, the close or the final rename failed
};

// Replaces the file at the (Windows) path by the bytes. With a backup path, the old file (when
// there is one) is kept under that name, an older backup being deleted first. On failure the
// system's error text goes into reason, when given.
SafeSaveResult SaveFileSafely(std::string_view path, std::string_view bytes,
                              std::string_view backupPath = {}, std::string* reason = nullptr);

// The same in pieces, for contents that are made while they are written: Open creates the
// temporary file, Write appends to it (after the first failure every write is skipped and the
// failure kept), Commit flushes, syncs, closes and renames it over the file (keeping the
// backup as above). A writer destroyed before its Commit removes its temporary file.
class SafeFileWriter
{
public:
    SafeFileWriter() = default;
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    bool Open(std::string_view path, std::string* reason = nullptr);
    bool Write(const void* bytes, size_t count);
    SafeSaveResult Commit(std::string_view backupPath = {}, std::string* reason = nullptr);

private:
    void Discard();

    std::string m_Path;
    std::string m_Temporary;
    FILE* m_File = nullptr;
    bool m_Failed = false;
    std::string m_Reason;
};

// The debug-log entry of a failed save: the file and the reason, at the caller's source
// position.
void LogFailedSave(std::string_view path, std::string_view reason, std::u16string_view sourceFile,
                   uint32_t line);
