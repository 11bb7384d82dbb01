/*
 * Puts one buffer between the caller and a C file handle, used for read-ahead in read mode and for
 * pending bytes in the other modes. Small transfers only move m_pos; larger ones empty or refill
 * the buffer and may go straight to the handle. The handle therefore stands ahead of the caller's
 * position when reading and behind it when writing, and Seek and Tell correct for that. A failed
 * write or seek clears m_good, which stops further transfers.
 */
#include "engine/system/BufferedFile.h"

#include "platform/win32/Paths.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

BufferedFile::BufferedFile(std::string_view path, int32_t mode, uint32_t bufferSize)
    : m_bufferSize(bufferSize), m_mode(mode)
{
    const char* fopenMode = mode == kRead ? "rb" : (mode == kWrite ? "wb" : "ab");
    m_file = platform::OpenFile(path, fopenMode);
    if (m_file)
    {
        // A folder opens for reading here but not on the system the data tree comes from.
        struct stat st;
        if (::fstat(::fileno(m_file), &st) == 0 && S_ISDIR(st.st_mode))
        {
            std::fclose(m_file);
            m_file = nullptr;
        }
    }
    m_good = m_file != nullptr;
    if (m_good && m_bufferSize > 0)
    {
        // With a buffer size of 0 this is skipped: transfers go straight to the handle, which
        // keeps the C library's own buffering.
        m_buffer = std::make_unique<unsigned char[]>(m_bufferSize);
        // Our buffer does the buffering; without a second one below it a failing write shows
        // at our flush instead of at fclose, where nobody could hear of it.
        std::setvbuf(m_file, nullptr, _IONBF, 0);
    }
}

BufferedFile::~BufferedFile()
{
    // Pending bytes must go out while the handle is still open. A failure here cannot be reported,
    // so a caller who needs to know calls Flush first.
    if (m_good)
        Flush();
    if (m_file)
        std::fclose(m_file);
}

uint32_t BufferedFile::Read(void* buffer, uint32_t bytes)
{
    // The buffer holds read-ahead only in read mode (pending bytes otherwise).
    if (!m_good || bytes == 0 || m_mode != kRead)
        return 0;
    auto* dest = static_cast<unsigned char*>(buffer);
    const uint32_t available = m_valid - m_pos;
    if (bytes <= available)
    {
        std::memcpy(dest, m_buffer.get() + m_pos, bytes);
        m_pos += bytes;
        return bytes;
    }
    // Hands out what is left before refilling. With an 8-byte buffer, 3 bytes unread and 5 asked
    // for, 3 are copied here, the buffer is refilled, 2 more come from its front and m_pos ends at
    // 2.
    if (available > 0)
    {
        std::memcpy(dest, m_buffer.get() + m_pos, available);
        dest += available;
        bytes -= available;
    }
    m_valid = m_pos = 0;
    // A remainder larger than the buffer is read directly into the caller's memory, which saves a
    // copy and leaves the buffer empty.
    if (bytes > m_bufferSize)
        return available + static_cast<uint32_t>(std::fread(dest, 1, bytes, m_file));
    m_valid = static_cast<uint32_t>(std::fread(m_buffer.get(), 1, m_bufferSize, m_file));
    const uint32_t take = std::min(bytes, m_valid);
    std::memcpy(dest, m_buffer.get(), take);
    m_pos = take;
    return available + take;
}

uint32_t BufferedFile::Write(const void* buffer, uint32_t bytes)
{
    // A file opened for reading takes nothing (its buffer holds read-ahead).
    if (!m_good || bytes == 0 || m_mode == kRead)
        return 0;
    const auto* src = static_cast<const unsigned char*>(buffer);
    const uint32_t room = m_bufferSize - m_pos;
    if (bytes <= room)
    {
        std::memcpy(m_buffer.get() + m_pos, src, bytes);
        m_pos += bytes;
        return bytes;
    }
    // Fills the buffer to the brim before flushing. With 8 bytes of buffer, 6 pending and 10 to
    // write, 2 go in here, 8 are flushed, and the remaining 8 go directly to the file.
    if (room > 0)
    {
        std::memcpy(m_buffer.get() + m_pos, src, room);
        m_pos += room;
        src += room;
        bytes -= room;
    }
    if (!Flush())
        return 0;
    if (bytes >= m_bufferSize)
    {
        const auto took = static_cast<uint32_t>(std::fwrite(src, 1, bytes, m_file));
        if (took < bytes)
            m_good = false;
        return room + took;
    }
    std::memcpy(m_buffer.get(), src, bytes);
    m_pos = bytes;
    return room + bytes;
}

bool BufferedFile::Flush()
{
    if (!m_good)
        return false;
    // In read mode m_pos counts bytes handed out, not bytes pending, so nothing may be written
    // then.
    if (m_mode != kRead && m_pos > 0)
    {
        const size_t took = std::fwrite(m_buffer.get(), 1, m_pos, m_file);
        if (took < m_pos)
        {
            m_good = false;
            return false;
        }
    }
    m_valid = m_pos = 0;
    return true;
}

bool BufferedFile::Seek(int32_t offset, int32_t origin)
{
    if (!m_good)
        return false;
    if (origin == kSeekCurrent)
    {
        const int64_t target = int64_t(m_pos) + offset;
        // A short move inside the read-ahead needs no file access. Outside read mode m_valid is 0,
        // so this branch is not taken.
        if (target >= 0 && target < int64_t(m_valid))
        {
            m_pos = static_cast<uint32_t>(target);
            return true;
        }
    }
    // In read mode the handle stands the unread read-ahead beyond the caller's position.
    int64_t handleOffset = offset;
    // Has to be worked out before Flush clears both counters. With 16 bytes read ahead, m_pos at 4
    // and a move of 20, the handle at 16 moves by 20 - 12 = 8 and lands on 24.
    if (origin == kSeekCurrent && m_mode == kRead)
        handleOffset -= int64_t(m_valid) - int64_t(m_pos);
    if (!Flush())
        return false;
    m_good = std::fseek(m_file, static_cast<long>(handleOffset), origin) == 0;
    return m_good;
}

uint64_t BufferedFile::Tell()
{
    if (!m_file)
        return 0;
    const auto handle = static_cast<int64_t>(std::ftell(m_file));
    if (handle < 0)
        return 0;
    // Reading subtracts the bytes not yet handed out: handle 16, 16 valid and m_pos 4 give 4.
    // Writing adds the bytes still pending.
    const int64_t logical =
        m_mode == kRead ? handle - (int64_t(m_valid) - int64_t(m_pos)) : handle + m_pos;
    return logical > 0 ? static_cast<uint64_t>(logical) : 0;
}

uint64_t BufferedFile::GetRemaining()
{
    if (!m_good || m_mode != kRead)
        return 0;
    // Asked for once and kept, so repeated checks of the remaining bytes do not seek to the end of
    // the file each time.
    if (m_readSize < 0)
        m_readSize = GetFileSize();
    const uint64_t pos = Tell();
    return uint64_t(m_readSize) > pos ? uint64_t(m_readSize) - pos : 0;
}

uint32_t BufferedFile::GetFileSize()
{
    if (!m_file)
        return 0;
    const long here = std::ftell(m_file);
    if (here < 0 || std::fseek(m_file, 0, SEEK_END) != 0)
        return 0;
    const long end = std::ftell(m_file);
    // Puts the handle back where it was, since the buffer counters are only right relative to that
    // position.
    std::fseek(m_file, here, SEEK_SET);
    return end < 0 ? 0 : static_cast<uint32_t>(end);
}
