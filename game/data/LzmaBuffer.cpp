#include "game/data/LzmaBuffer.h"

#include <lzma.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>
#include <vector>

namespace
{
constexpr uint8_t LiteralContextBits = 3;
constexpr uint8_t LiteralPositionBits = 0;
constexpr uint8_t PositionBits = 2;
constexpr uint32_t DictionarySize = 4096;
constexpr uint32_t FastBytes = 64;

void PutLittleEndian(uint8_t* at, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t GetLittleEndian(const uint8_t* at, int bytes)
{
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}

// Large texts are decoded into memory backed by huge pages where the system offers them on
// request: a fresh buffer of a few megabytes then costs a handful of page faults instead of one
// per 4 KB page (which, for a save game, took longer than the decoding itself).
constexpr size_t HugePage = size_t(2) << 20;

uint8_t* AllocateOutput(size_t size)
{
    if (size >= HugePage)
    {
        const size_t rounded = (size + HugePage - 1) / HugePage * HugePage;
        if (void* bytes = std::aligned_alloc(HugePage, rounded))
        {
            ::madvise(bytes, rounded, MADV_HUGEPAGE); // a hint: refused, 4 KB pages serve
            return static_cast<uint8_t*>(bytes);
        }
    }
    return static_cast<uint8_t*>(std::malloc(std::max<size_t>(size, 1)));
}

// The block may take 1.05 times the source (the factor as a single-precision constant).
size_t BlockCapacity(size_t length)
{
    return static_cast<size_t>(static_cast<double>(static_cast<uint32_t>(length)) *
                               static_cast<double>(1.05f));
}

// The encoder's fixed settings: the x86 branch converter from offset 0, then LZMA without an
// end marker (the size in the header ends the stream).
struct Settings
{
    lzma_options_lzma options;
    lzma_filter filters[3];
    bool ok = false;

    Settings()
    {
        if (lzma_lzma_preset(&options, 9))
            return;
        options.dict_size = DictionarySize;
        options.lc = LiteralContextBits;
        options.lp = LiteralPositionBits;
        options.pb = PositionBits;
        options.mode = LZMA_MODE_NORMAL;
        options.nice_len = FastBytes;
        options.mf = LZMA_MF_BT4;
        options.depth = 0;
        options.ext_flags = 0;
        options.ext_size_low = 0;
        options.ext_size_high = 0;
        filters[0] = {LZMA_FILTER_X86, nullptr};
        filters[1] = {LZMA_FILTER_LZMA1EXT, &options};
        filters[2] = {LZMA_VLI_UNKNOWN, nullptr};
        ok = true;
    }
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;
};

void PutHeader(uint8_t* block, uint64_t length)
{
    block[0] = 1;
    block[1] = static_cast<uint8_t>((PositionBits * 5 + LiteralPositionBits) * 9 +
                                    LiteralContextBits);
    PutLittleEndian(&block[2], DictionarySize, 4);
    PutLittleEndian(&block[6], length, 8);
}

} // namespace

LzmaBuffer::LzmaBuffer() = default;
LzmaBuffer::~LzmaBuffer() = default;

bool LzmaBuffer::Compress(const uint8_t* source, size_t length)
{
    m_Buffer.reset();
    m_Size = 0;
    if (length > UINT32_MAX)
        return false;
    const size_t capacity = BlockCapacity(length);
    if (capacity < HeaderSize)
        return false;
    Settings settings;
    if (!settings.ok)
        return false;

    std::vector<uint8_t> block;
    try
    {
        block.resize(capacity);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    PutHeader(block.data(), length);
    size_t written = 0;
    if (lzma_raw_buffer_encode(settings.filters, nullptr, source, length, block.data() + HeaderSize,
                               &written, capacity - HeaderSize) != LZMA_OK)
        return false;
    m_Buffer.reset(static_cast<uint8_t*>(std::malloc(HeaderSize + written)));
    if (!m_Buffer)
        return false;
    std::memcpy(m_Buffer.get(), block.data(), HeaderSize + written);
    m_Size = HeaderSize + written;
    return true;
}

bool LzmaBuffer::Decompress(const uint8_t* block, size_t length)
{
    m_Buffer.reset();
    m_Size = 0;
    if (length < HeaderSize || GetLittleEndian(block + 10, 4) != 0)
        return false;
    const uint8_t filterFlag = block[0];
    const uint8_t properties = block[1];
    if (filterFlag > 1 || properties >= 9 * 5 * 5)
        return false;
    const uint32_t dictionary = static_cast<uint32_t>(GetLittleEndian(block + 2, 4));
    const uint64_t size = GetLittleEndian(block + 6, 4);
    if (size > MaxUnpackedSize || dictionary > MaxDictionarySize)
        return false;

    lzma_options_lzma options{};
    options.lc = properties % 9;
    options.lp = (properties / 9) % 5;
    options.pb = properties / 45;
    // Matches never reach further back than the text is long, so a larger dictionary than
    // that is never needed.
    options.dict_size = std::max<uint32_t>(
        LZMA_DICT_SIZE_MIN, static_cast<uint32_t>(std::min<uint64_t>(dictionary, size)));
    options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM; // streams that end with the marker are read too
    lzma_set_ext_size(options, size);
    lzma_filter filters[3];
    size_t count = 0;
    if (filterFlag == 1)
        filters[count++] = {LZMA_FILTER_X86, nullptr};
    filters[count++] = {LZMA_FILTER_LZMA1EXT, &options};
    filters[count] = {LZMA_VLI_UNKNOWN, nullptr};

    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&stream, filters) != LZMA_OK)
        return false;
    // The text goes straight into one buffer of the size the header gives (bounded above):
    // no growing and moving, and its pages are only touched as the stream fills them.
    std::unique_ptr<uint8_t, Free> text(AllocateOutput(static_cast<size_t>(size)));
    bool ok = false;
    if (text)
    {
        stream.next_in = block + HeaderSize;
        stream.avail_in = length - HeaderSize;
        stream.next_out = text.get();
        stream.avail_out = static_cast<size_t>(size);
        const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
        // Damaged data, or a stream that ends before (or goes on beyond) the size, fails.
        ok = result == LZMA_STREAM_END && stream.total_out == size;
    }
    lzma_end(&stream);
    if (!ok)
        return false;
    m_Buffer = std::move(text);
    m_Size = static_cast<size_t>(size);
    return true;
}

// ---- Packing in pieces ------------------------------------------------------------------------

struct LzmaPipe::Stream
{
    Settings settings;
    lzma_stream stream = LZMA_STREAM_INIT;
    bool open = false;

    ~Stream()
    {
        if (open)
            lzma_end(&stream);
    }
};

LzmaPipe::LzmaPipe() : m_Stream(std::make_unique<Stream>())
{
    Stream& s = *m_Stream;
    s.open = s.settings.ok && lzma_raw_encoder(&s.stream, s.settings.filters) == LZMA_OK;
    m_Failed = !s.open;
    // The block starts with room for its header, filled in by Finish.
    m_Block.resize(LzmaBuffer::HeaderSize);
    if (m_Failed)
        return;
    try
    {
        m_Worker = std::thread([this] { Run(); });
    }
    catch (const std::system_error&)
    {
        // No thread: Add packs each piece at once on the caller's thread.
    }
}

LzmaPipe::~LzmaPipe()
{
    if (m_Worker.joinable())
    {
        {
            std::lock_guard lock(m_Mutex);
            m_Closing = true;
        }
        m_Changed.notify_all();
        m_Worker.join();
    }
}

void LzmaPipe::Add(std::string& piece)
{
    if (piece.empty())
        return;
    if (!m_Worker.joinable())
    {
        Encode(piece);
        piece.clear();
        return;
    }
    std::unique_lock lock(m_Mutex);
    m_Changed.wait(lock, [this] { return m_Queue.size() < MaxQueuedPieces; });
    m_Queue.push_back(std::move(piece));
    piece = std::string();
    lock.unlock();
    m_Changed.notify_all();
}

void LzmaPipe::Run()
{
    std::unique_lock lock(m_Mutex);
    for (;;)
    {
        m_Changed.wait(lock, [this] { return m_Closing || !m_Queue.empty(); });
        if (m_Queue.empty())
            return; // closing, and everything handed over is packed
        std::string piece = std::move(m_Queue.front());
        m_Queue.pop_front();
        lock.unlock();
        m_Changed.notify_all();
        Encode(piece);
        lock.lock();
    }
}

// Runs on one thread at a time: the worker while it lives, else the caller.
void LzmaPipe::Encode(const std::string& piece)
{
    m_Length += piece.size();
    if (m_Failed)
        return;
    lzma_stream& stream = m_Stream->stream;
    stream.next_in = reinterpret_cast<const uint8_t*>(piece.data());
    stream.avail_in = piece.size();
    try
    {
        while (stream.avail_in > 0)
        {
            const size_t used = m_Block.size();
            // Room for at least as much as is left to pack: the encoder never waits for it.
            m_Block.resize(used + std::max<size_t>(stream.avail_in, size_t(64) << 10));
            stream.next_out = m_Block.data() + used;
            stream.avail_out = m_Block.size() - used;
            const lzma_ret result = lzma_code(&stream, LZMA_RUN);
            m_Block.resize(m_Block.size() - stream.avail_out);
            if (result != LZMA_OK)
            {
                m_Failed = true;
                return;
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        m_Failed = true;
    }
}

bool LzmaPipe::Finish()
{
    if (m_Worker.joinable())
    {
        {
            std::lock_guard lock(m_Mutex);
            m_Closing = true;
        }
        m_Changed.notify_all();
        m_Worker.join();
    }
    const bool fits = !m_Failed && m_Length > 0 && m_Length <= UINT32_MAX &&
                      BlockCapacity(static_cast<size_t>(m_Length)) >= LzmaBuffer::HeaderSize;
    bool ended = false;
    if (fits)
    {
        lzma_stream& stream = m_Stream->stream;
        stream.next_in = nullptr;
        stream.avail_in = 0;
        try
        {
            for (;;)
            {
                const size_t used = m_Block.size();
                m_Block.resize(used + (size_t(64) << 10));
                stream.next_out = m_Block.data() + used;
                stream.avail_out = m_Block.size() - used;
                const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
                m_Block.resize(m_Block.size() - stream.avail_out);
                if (result == LZMA_STREAM_END)
                {
                    ended = true;
                    break;
                }
                if (result != LZMA_OK)
                    break;
            }
        }
        catch (const std::bad_alloc&)
        {
        }
    }
    // The one-call packing fails when the block outgrows 1.05 times the text.
    if (!ended || m_Block.size() > BlockCapacity(static_cast<size_t>(m_Length)))
    {
        m_Block.clear();
        m_Failed = true;
        return false;
    }
    PutHeader(m_Block.data(), m_Length);
    return true;
}
