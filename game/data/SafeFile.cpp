#include "game/data/SafeFile.h"

#include "platform/win32/Paths.h"

#include <cstdio>
#include <unistd.h>

SafeSaveResult SaveFileSafely(std::string_view path, std::string_view bytes,
                              std::string_view backupPath)
{
    const std::string temporary = std::string(path) + ".tmp";
    FILE* file = platform::OpenFile(temporary, "wb");
    if (!file)
        return SafeSaveResult::OpenFailed;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fflush(file) == 0 && ok;
    ok = ::fsync(::fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (!ok)
    {
        platform::RemoveFile(temporary);
        return SafeSaveResult::WriteFailed;
    }
    const bool hadOld = platform::FileExists(path);
    if (!backupPath.empty() && hadOld)
    {
        platform::RemoveFile(backupPath);
        if (!platform::RenameFile(path, backupPath))
        {
            platform::RemoveFile(temporary);
            return SafeSaveResult::WriteFailed;
        }
    }
    if (!platform::RenameFile(temporary, path))
    {
        if (!backupPath.empty() && hadOld)
            platform::RenameFile(backupPath, path); // put the old file back
        platform::RemoveFile(temporary);
        return SafeSaveResult::WriteFailed;
    }
    return SafeSaveResult::Saved;
}
