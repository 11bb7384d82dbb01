/*
 * Opening and testing a file each go through an atomic function pointer, so a call lands on
 * whichever hook is stored at that moment. The setters turn null into the default, so the pointers
 * are never null and the callers use them without a check.
 */
#include "engine/system/EngineFile.h"

#include "engine/system/BufferedFile.h"

#include <atomic>

namespace
{
std::unique_ptr<BinaryStream> DefaultOpenEngineFile(std::string_view path, int32_t mode,
                                                    uint32_t bufferSize)
{
    return std::make_unique<BufferedFile>(path, mode, bufferSize);
}

bool DefaultFileExists(std::string_view path, int32_t mode)
{
    // The test is a real open with a buffer size of 0; the temporary stream is destroyed on
    // return.
    BufferedFile file(path, mode, 0);
    return file.IsGood();
}

// Set at start-up, read from the loading thread as well.
std::atomic<OpenEngineFileHook> g_openHook{&DefaultOpenEngineFile};
std::atomic<FileExistsHook> g_existsHook{&DefaultFileExists};
} // namespace

std::unique_ptr<BinaryStream> OpenEngineFile(std::string_view path, int32_t mode,
                                             uint32_t bufferSize)
{
    return g_openHook.load()(path, mode, bufferSize);
}

bool FileExists(std::string_view path, int32_t mode) { return g_existsHook.load()(path, mode); }

void SetOpenEngineFileHook(OpenEngineFileHook hook)
{
    g_openHook.store(hook ? hook : &DefaultOpenEngineFile);
}

void SetFileExistsHook(FileExistsHook hook)
{
    g_existsHook.store(hook ? hook : &DefaultFileExists);
}
