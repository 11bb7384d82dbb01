/*
 * One class serves two uses, told apart by the capacity: 0 marks the creator's memory, any other
 * value a heap buffer that Write enlarges. Writes append at m_end and reads advance m_readPos.
 * Seek and Read keep m_readPos at or below m_end, so the unsigned subtraction of the two cannot
 * wrap.
 */
#include "engine/system/MemoryStream.h"

#include <algorithm>
#include <cstring>

MemoryStream::MemoryStream(const void* buffer, uint32_t size)
    // Never written through: a capacity of 0 refuses every write.
    : m_buffer(static_cast<uint8_t*>(const_cast<void*>(buffer))),
      m_end(buffer ? size : 0),
      m_capacity(0)
{
}

MemoryStream::MemoryStream() : m_buffer(new uint8_t[1024]), m_end(0), m_capacity(1024) {}

MemoryStream::~MemoryStream()
{
    if (m_capacity > 0 && !m_keepBuffer)
        delete[] m_buffer;
}

uint32_t MemoryStream::Read(void* buffer, uint32_t bytes)
{
    // A request past the end is cut short: with the end at 10 and the position at 8, asking for 5
    // bytes returns 2.
    const uint32_t n = std::min(bytes, m_end - m_readPos);
    if (n > 0)
    {
        std::memcpy(buffer, m_buffer + m_readPos, n);
        m_readPos += n;
    }
    return n;
}

uint32_t MemoryStream::Write(const void* buffer, uint32_t bytes)
{
    if (m_capacity == 0 || bytes == 0)
        return 0;
    if (bytes > UINT32_MAX - m_end)
        return 0; // would not fit a 32-bit size
    const uint32_t needed = m_end + bytes;
    if (needed > m_capacity)
    {
        // Computed in 64 bits so that doubling cannot wrap. From a full 1024, adding 100 bytes
        // gives a capacity of 2048; adding 3000 needs 4024, more than double, so exactly 4024 is
        // allocated.
        const uint64_t doubled = uint64_t(m_capacity) * 2;
        const uint32_t capacity = doubled >= needed && doubled <= UINT32_MAX
                                      ? static_cast<uint32_t>(doubled)
                                      : needed;
        auto* grown = new uint8_t[capacity];
        std::memcpy(grown, m_buffer, m_end);
        // A buffer handed to someone else stays theirs; the new one is ours again.
        if (!m_keepBuffer)
            delete[] m_buffer;
        m_keepBuffer = false;
        m_buffer = grown;
        m_capacity = capacity;
    }
    std::memcpy(m_buffer + m_end, buffer, bytes);
    m_end = needed;
    return bytes;
}

bool MemoryStream::Seek(int32_t offset, int32_t origin)
{
    int64_t base = 0;
    if (origin == kSeekCurrent)
        base = m_readPos;
    else if (origin == kSeekEnd)
        base = m_end;
    else if (origin != kSeekStart)
        return false;
    // The sum is 64-bit, so a negative offset shows as a negative target. The end itself is
    // allowed; a Read there returns 0.
    const int64_t target = base + offset;
    if (target < 0 || target > int64_t(m_end))
        return false;
    m_readPos = static_cast<uint32_t>(target);
    return true;
}

std::unique_ptr<uint8_t[]> MemoryStream::Detach()
{
    // A second call also answers null, because the buffer has already been given away.
    if (m_capacity == 0 || m_keepBuffer)
        return nullptr;
    m_keepBuffer = true;
    return std::unique_ptr<uint8_t[]>(m_buffer);
}
