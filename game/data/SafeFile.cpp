/*
 * Writes a file by way of a temporary one, so that the target is touched only by renames after the
 * new bytes have been flushed. A writer runs through Open, Write and Commit in that order, and a
 * non-null m_File marks a temporary that is still its own to close and remove. A failed Write is
 * remembered until Commit reports it. SaveFileSafely runs the three steps for contents already in
 * memory.
 */
#include "game/data/SafeFile.h"

#include "game/data/LogFiles.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace
{
// The system's text for the last error, taken before anything else can change it.
void KeepReason(std::string* reason)
{
    const int error = errno;
    // Zero means that no call left an error code, so a general I/O error is named instead of a
    // text for success.
    if (reason)
        *reason = std::strerror(error ? error : EIO);
}
} // namespace

SafeFileWriter::~SafeFileWriter()
{
    Discard();
}

void SafeFileWriter::Discard()
{
    if (m_File)
    {
        std::fclose(m_File);
        m_File = nullptr;
        platform::RemoveFile(m_Temporary);
    }
}

bool SafeFileWriter::Open(std::string_view path, std::string* reason)
{
    Discard();
    m_Path = std::string(path);
    m_Temporary = m_Path + ".tmp";
    m_Failed = false;
    m_Reason.clear();
    errno = 0;
    m_File = platform::OpenFile(m_Temporary, "wb");
    if (!m_File)
    {
        KeepReason(reason);
        return false;
    }
    return true;
}

bool SafeFileWriter::Write(const void* bytes, size_t count)
{
    if (!m_File || m_Failed)
        return false;
    if (std::fwrite(bytes, 1, count, m_File) != count)
    {
        m_Failed = true;
        KeepReason(&m_Reason);
    }
    return !m_Failed;
}

SafeSaveResult SafeFileWriter::Commit(std::string_view backupPath, std::string* reason)
{
    if (!m_File)
    {
        if (reason)
            *reason = std::strerror(EBADF);
        return SafeSaveResult::OpenFailed;
    }
    bool ok = !m_Failed;
    if (!ok && reason)
        *reason = m_Reason;
    // fflush hands the stdio buffer to the system and fsync then pushes it to the disk; in the
    // other order the buffered tail would miss the sync.
    if (ok && (std::fflush(m_File) != 0 || ::fsync(::fileno(m_File)) != 0))
    {
        KeepReason(reason);
        ok = false;
    }
    // fclose ends the stream even when it fails, so the member is cleared first and Discard cannot
    // close it again.
    FILE* file = m_File;
    m_File = nullptr;
    if (std::fclose(file) != 0 && ok)
    {
        KeepReason(reason);
        ok = false;
    }
    if (!ok)
    {
        platform::RemoveFile(m_Temporary);
        return SafeSaveResult::WriteFailed;
    }
    // Asked before the renames, because the rollback below must know whether an old file was moved
    // to the backup.
    const bool hadOld = platform::FileExists(m_Path);
    if (!backupPath.empty() && hadOld)
    {
        platform::RemoveFile(backupPath);
        errno = 0;
        if (!platform::RenameFile(m_Path, backupPath))
        {
            KeepReason(reason);
            platform::RemoveFile(m_Temporary);
            return SafeSaveResult::WriteFailed;
        }
    }
    errno = 0;
    if (!platform::RenameFile(m_Temporary, m_Path))
    {
        // Taken before the rename back and the removal, either of which may change errno.
        KeepReason(reason);
        if (!backupPath.empty() && hadOld)
            platform::RenameFile(backupPath, m_Path); // put the old file back
        platform::RemoveFile(m_Temporary);
        return SafeSaveResult::WriteFailed;
    }
    return SafeSaveResult::Saved;
}

SafeSaveResult SaveFileSafely(std::string_view path, std::string_view bytes,
                              std::string_view backupPath, std::string* reason)
{
    SafeFileWriter writer;
    if (!writer.Open(path, reason))
        return SafeSaveResult::OpenFailed;
    // The result can go unchecked: the writer keeps the failure and Commit returns WriteFailed for
    // it.
    writer.Write(bytes.data(), bytes.size());
    return writer.Commit(backupPath, reason);
}

void LogFailedSave(std::string_view path, std::string_view reason, std::u16string_view sourceFile,
                   uint32_t line)
{
    LogFiles& log = LOGFILES();
    log.m_File = sourceFile;
    log.m_Line = line;
    // A debug entry: an error entry would end the program, and a game that could not be saved
    // must go on.
    log.LogDebugArgs(false, u"Saving \"#\" failed: #", platform::Cp1252ToUtf16(path),
                     platform::Cp1252ToUtf16(reason));
}
