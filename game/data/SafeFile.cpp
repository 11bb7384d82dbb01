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
    if (reason)
        *reason = std::strerror(error ? error : EIO);
}
} // namespace

SafeSaveResult SaveFileSafely(std::string_view path, std::string_view bytes,
                              std::string_view backupPath, std::string* reason)
{
    const std::string temporary = std::string(path) + ".tmp";
    errno = 0;
    FILE* file = platform::OpenFile(temporary, "wb");
    if (!file)
    {
        KeepReason(reason);
        return SafeSaveResult::OpenFailed;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fflush(file) == 0 && ok;
    ok = ::fsync(::fileno(file)) == 0 && ok;
    if (!ok)
        KeepReason(reason);
    if (std::fclose(file) != 0 && ok)
    {
        KeepReason(reason);
        ok = false;
    }
    if (!ok)
    {
        platform::RemoveFile(temporary);
        return SafeSaveResult::WriteFailed;
    }
    const bool hadOld = platform::FileExists(path);
    if (!backupPath.empty() && hadOld)
    {
        platform::RemoveFile(backupPath);
        errno = 0;
        if (!platform::RenameFile(path, backupPath))
        {
            KeepReason(reason);
            platform::RemoveFile(temporary);
            return SafeSaveResult::WriteFailed;
        }
    }
    errno = 0;
    if (!platform::RenameFile(temporary, path))
    {
        KeepReason(reason);
        if (!backupPath.empty() && hadOld)
            platform::RenameFile(backupPath, path); // put the old file back
        platform::RemoveFile(temporary);
        return SafeSaveResult::WriteFailed;
    }
    return SafeSaveResult::Saved;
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
