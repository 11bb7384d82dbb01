#pragma once
// A stream in memory: either over bytes that its creator owns (read only: every write takes
// nothing, and the memory is never freed), or a growing buffer of its own that is written at
// its end and read from its start, as used to copy object graphs through memory.
#include "engine/system/BinaryStream.h"

#include <cstdint>
#include <memory>

class MemoryStream : public BinaryStream
{
public:
    // Over the creator's memory, which must outlive the stream.
    MemoryStream(const void* buffer, uint32_t size);
    // Growing: an owned buffer of 1024 bytes.
    MemoryStream();
    ~MemoryStream() override;

    bool IsGood() override { return true; }
    uint32_t Read(void* buffer, uint32_t bytes) override;
    uint32_t Write(const void* buffer, uint32_t bytes) override;
    // Moves the read position; the target must lie between 0 and the end.
    bool Seek(int32_t offset, int32_t origin) override;
    uint64_t Tell() override { return m_readPos; }
    uint64_t GetRemaining() override { return m_end - m_readPos; }

    // Hands the owned buffer to the caller (the stream keeps reading from it but will not free
    // it). A stream over its creator's memory owns nothing and answers null.
    std::unique_ptr<uint8_t[]> Detach();
    // Set: the destructor leaves the buffer alone (its owner frees it with delete[]).
    void SetKeepBuffer(bool keep) { m_keepBuffer = keep; }

    const uint8_t* GetBuffer() const { return m_buffer; }
    uint32_t GetSize() const { return m_end; }
    uint32_t GetCapacity() const { return m_capacity; }

private:
    uint8_t* m_buffer;
    uint32_t m_readPos = 0;
    uint32_t m_end;
    uint32_t m_capacity; // 0: the creator's memory, never written
    bool m_keepBuffer = false;
};
