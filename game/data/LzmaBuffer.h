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
#include <cstdlib>
#include <memory>

class LzmaBuffer
{
public:
    static constexpr size_t HeaderSize = 14;
    // Far above the largest document the game writes (a save game of the largest map holds a
    // few megabytes): a block that declares more is taken for damage.
    static constexpr uint64_t MaxUnpackedSize = uint64_t(128) << 20;
    static constexpr uint32_t MaxDictionarySize = uint32_t(16) << 20;

    LzmaBuffer();
    virtual ~LzmaBuffer();

    // Packs the source into the buffer. Fails for an empty source and whenever the block would
    // exceed 1.05 times the source's length.
    bool Compress(const uint8_t* source, size_t length);
    // Unpacks a block into the buffer. Fails, leaving the buffer empty, on a short or damaged
    // block, a size or dictionary beyond the limits above or a stream that does not give
    // exactly that size.
    bool Decompress(const uint8_t* block, size_t length);

    const uint8_t* GetBuffer() const { return m_Buffer.get(); }
    size_t GetSize() const { return m_Size; }

private:
    struct Free
    {
        void operator()(uint8_t* bytes) const { std::free(bytes); }
    };
    // Sized from the header at once, never zero-filled first (malloc or aligned_alloc).
    std::unique_ptr<uint8_t, Free> m_Buffer;
    size_t m_Size = 0;
};
