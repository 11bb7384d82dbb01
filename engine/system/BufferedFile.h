#pragma once
// A file stream with its own read-ahead / write-behind buffer over a C file handle. The file is
// opened through platform/win32/Paths.h, so Windows paths of any letter case work.
//
// Open modes: 0 reads ("rb"), 1 writes ("wb", the file is emptied), any other value appends
// ("ab"). Reading works only in mode 0, writing only in the others. A file that does not open
// (or that names a folder) is not good: Read, Write and Seek then do nothing and answer 0 /
// false. A short write or a failed seek makes the file not good for good. Reads past the end
// give fewer bytes, never an error.
#include "engine/system/BinaryStream.h"

#include <cstdio>
#include <memory>
#include <string_view>

class BufferedFile : public BinaryStream
{
public:
    static constexpr int32_t kRead = 0;
    static constexpr int32_t kWrite = 1;
    static constexpr int32_t kAppend = 2;

    BufferedFile(std::string_view path, int32_t mode, uint32_t bufferSize);
    ~BufferedFile() override;

    bool IsGood() override { return m_good; }
    uint32_t Read(void* buffer, uint32_t bytes) override;
    uint32_t Write(const void* buffer, uint32_t bytes) override;
    // origin 0 from the start, 1 from the current position, 2 from the end.
    bool Seek(int32_t offset, int32_t origin) override;
    uint64_t Tell() override;
    // Read mode: bytes between the position and the end of the file; other modes: 0.
    uint64_t GetRemaining() override;

    // Size of the file on disk (pending written bytes not counted); 0 when it cannot be read.
    uint32_t GetFileSize();

    // Read mode: drops the read-ahead. Write and append mode: writes the pending bytes; a
    // short write clears good and answers false.
    bool Flush();

    int32_t GetMode() const { return m_mode; }
    uint32_t GetBufferSize() const { return m_bufferSize; }

private:
    uint32_t m_bufferSize;
    uint32_t m_valid = 0; // bytes read ahead into the buffer
    uint32_t m_pos = 0;   // next byte to hand out (read) / bytes pending (write)
    std::unique_ptr<unsigned char[]> m_buffer;
    FILE* m_file = nullptr;
    int32_t m_mode;
    bool m_good = false;
    int64_t m_readSize = -1; // size of a file opened for reading, once asked
};
