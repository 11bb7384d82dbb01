#pragma once
// The two process-wide file hooks through which the engine opens and tests files. Both start
// with their defaults (a BufferedFile on the path); a program may install its own, e.g. to
// read from an archive. A null hook restores the default.
#include <cstdint>
#include <memory>
#include <string_view>

class BinaryStream;

using OpenEngineFileHook = std::unique_ptr<BinaryStream> (*)(std::string_view path, int32_t mode,
                                                             uint32_t bufferSize);
using FileExistsHook = bool (*)(std::string_view path, int32_t mode);

// A stream on the file (mode 0 reads, 1 writes, other values append), or null when no stream
// object could be made. The caller tests IsGood before use; destroying the stream closes the
// file (and writes what is pending).
std::unique_ptr<BinaryStream> OpenEngineFile(std::string_view path, int32_t mode,
                                             uint32_t bufferSize);

// Whether the file can be opened with the mode (0: for reading).
bool FileExists(std::string_view path, int32_t mode);

void SetOpenEngineFileHook(OpenEngineFileHook hook);
void SetFileExistsHook(FileExistsHook hook);
