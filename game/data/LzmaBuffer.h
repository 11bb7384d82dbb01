#pragma once
// The packed block of the "COMP" document form, made and unpacked in memory in one call:
//
//   offset 0   1 byte   filter flag: 1 when the text went through the x86 branch converter
//   offset 1   1 byte   LZMA properties (pb * 5 + lp) * 9 + lc, written as 93 (lc 3, lp 0, pb 2)
//   offset 2   4 bytes  dictionary size, written as 4096
//   offset 6   8 bytes  unpacked size
//   offset 14  ...      raw LZMA stream of the (filtered) text without an end marker
//
// Multi-byte numbers are little-endian. One object serves one compression or one unpacking.
#include <cstddef>
#include <cstdint>
#include <vector>

class LzmaBuffer
{
public:
    static constexpr size_t HeaderSize = 14;

    LzmaBuffer();
    virtual ~LzmaBuffer();

    // Packs the source into the buffer. Fails for an empty source and whenever the block would
    // exceed 1.05 times the source's length.
    bool Compress(const uint8_t* source, size_t length);
    // Unpacks a block into the buffer. Fails, leaving the buffer empty, on a short or damaged
    // block, a size the memory cannot hold or a stream that does not give exactly that size.
    bool Decompress(const uint8_t* block, size_t length);

    const uint8_t* GetBuffer() const { return m_Buffer.data(); }
    size_t GetSize() const { return m_Buffer.size(); }

private:
    std::vector<uint8_t> m_Buffer;
};
