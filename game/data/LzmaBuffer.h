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
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
    uint8_t* GetBuffer() { return m_Buffer.get(); }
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

// The packing of LzmaBuffer::Compress for a text handed over in pieces while it is made: the
// pieces are packed in order on a thread of its own (or on the caller's when no thread can be
// started), so the text never has to be held whole. The encoder sees the same bytes in the same
// order with the same settings, so the block is byte for byte the one Compress makes of the
// whole text, and it fails where Compress fails (empty text, block beyond 1.05 times the text).
class LzmaPipe
{
public:
    // Pieces waiting for the encoder at most; Add waits while that many are queued.
    static constexpr size_t MaxQueuedPieces = 8;

    LzmaPipe();
    ~LzmaPipe();
    LzmaPipe(const LzmaPipe&) = delete;
    LzmaPipe& operator=(const LzmaPipe&) = delete;

    // Hands the next piece over (the string is taken and left empty).
    void Add(std::string& piece);
    // Packs what is left and waits for the encoder; true when the block is complete.
    bool Finish();

    // The block (header and stream) after a successful Finish.
    const uint8_t* GetBuffer() const { return m_Block.data(); }
    size_t GetSize() const { return m_Block.size(); }

private:
    void Run();
    void Encode(const std::string& piece);

    struct Stream;
    std::unique_ptr<Stream> m_Stream;
    std::vector<uint8_t> m_Block;
    uint64_t m_Length = 0;
    bool m_Failed = false;

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::deque<std::string> m_Queue;
    bool m_Closing = false;
    std::thread m_Worker;
};
