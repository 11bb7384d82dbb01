/*
 * Turns the raw Read and Write of a stream into whole-value and whole-array transfers in
 * little-endian order, and adds line and text helpers. Single values go through the array forms,
 * which cut their bytes into chunks for ReadBytes and WriteBytes; those two compare the count
 * moved with the count asked for and set the failure flags. The line and text helpers call Read
 * and Write directly, so meeting the end of the stream there leaves the flags alone.
 */
#include "engine/system/BinaryStream.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace
{
// Largest chunk handed to Read/Write at once when an array is bigger than 32 bits of bytes.
constexpr uint64_t kMaxChunk = 0x40000000u;

// Goes through a byte array with memcpy, so floats and doubles are reversed without breaking the
// aliasing rules.
template <class T>
T SwapBytes(T value)
{
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    std::reverse(bytes, bytes + sizeof(T));
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

// Changes the values in place on a big-endian processor. Elsewhere, and for one-byte types, the
// array is already right and the casts to void only keep the unused parameters quiet.
template <class T>
void ToLittleEndian(T* values, uint32_t count)
{
    if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1)
    {
        for (uint32_t i = 0; i < count; ++i)
            values[i] = SwapBytes(values[i]);
    }
    else
    {
        (void)values;
        (void)count;
    }
}
} // namespace

BinaryStream::~BinaryStream() = default;

// The defaults describe a stream without a position; a kind that can seek overrides all three.
bool BinaryStream::Seek(int32_t, int32_t) { return false; }

uint64_t BinaryStream::Tell() { return 0; }

uint64_t BinaryStream::GetRemaining() { return 0; }

// Divides instead of multiplying, because count * elementSize could overflow for a count read from
// a damaged file. With 10 bytes left and 4-byte elements, 10 / 4 gives 2, so a count of 3 is
// refused.
bool BinaryStream::HasRemaining(uint64_t count, uint64_t elementSize)
{
    if (elementSize == 0 || count == 0)
        return true;
    return count <= GetRemaining() / elementSize;
}

bool BinaryStream::ReadBytes(void* buffer, uint32_t bytes)
{
    const uint32_t got = bytes ? Read(buffer, bytes) : 0;
    if (got == bytes)
        return true;
    // Clears only the part that was not delivered, so the bytes that did arrive stay in front.
    std::memset(static_cast<unsigned char*>(buffer) + got, 0, bytes - got);
    m_readFailed = true;
    return false;
}

bool BinaryStream::WriteBytes(const void* buffer, uint32_t bytes)
{
    if (bytes == 0 || Write(buffer, bytes) == bytes)
        return true;
    m_writeFailed = true;
    return false;
}

template <StreamPrimitive T>
bool BinaryStream::ReadValue(T& value)
{
    return ReadValues(&value, 1);
}

template <StreamPrimitive T>
bool BinaryStream::ReadValues(T* values, uint32_t count)
{
    auto* bytes = reinterpret_cast<unsigned char*>(values);
    // Computed in 64 bits: 0x40000000 four-byte values are 0x100000000 bytes, which a uint32_t
    // would wrap to 0. The loop moves them as four chunks.
    uint64_t left = uint64_t(count) * sizeof(T);
    bool ok = true;
    while (left > 0)
    {
        const auto chunk = static_cast<uint32_t>(std::min(left, kMaxChunk));
        // After the first short read the stream is left alone and the remaining chunks are only
        // zeroed, so the caller gets no uninitialized values.
        if (!ok)
            std::memset(bytes, 0, chunk); // the rest after a short read
        else if (!ReadBytes(bytes, chunk))
            ok = false;
        bytes += chunk;
        left -= chunk;
    }
    // Runs after a failure too; zeroed values are the same in either byte order.
    ToLittleEndian(values, count);
    return ok;
}

template <StreamPrimitive T>
bool BinaryStream::WriteValue(T value)
{
    return WriteValues(&value, 1);
}

template <StreamPrimitive T>
bool BinaryStream::WriteValues(const T* values, uint32_t count)
{
    if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1)
    {
        // Swap through a small staging buffer so that the caller's array stays untouched.
        T staging[256];
        uint32_t done = 0;
        while (done < count)
        {
            const uint32_t n = std::min<uint32_t>(count - done, 256);
            for (uint32_t i = 0; i < n; ++i)
                staging[i] = SwapBytes(values[done + i]);
            if (!WriteBytes(staging, n * sizeof(T)))
                return false;
            done += n;
        }
        return true;
    }
    else
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(values);
        uint64_t left = uint64_t(count) * sizeof(T);
        while (left > 0)
        {
            const auto chunk = static_cast<uint32_t>(std::min(left, kMaxChunk));
            if (!WriteBytes(bytes, chunk))
                return false;
            bytes += chunk;
            left -= chunk;
        }
        return true;
    }
}

// The template bodies live in this source file, so other sources can link only against the types
// instantiated here. The list has to match the StreamPrimitive concept: a type added only there
// would compile and then fail to link.
#define TAMBER_STREAM_PRIMITIVE(T)                                                             \
    template bool BinaryStream::ReadValue<T>(T&);                                              \
    template bool BinaryStream::ReadValues<T>(T*, uint32_t);                                   \
    template bool BinaryStream::WriteValue<T>(T);                                              \
    template bool BinaryStream::WriteValues<T>(const T*, uint32_t);
TAMBER_STREAM_PRIMITIVE(uint8_t)
TAMBER_STREAM_PRIMITIVE(int8_t)
TAMBER_STREAM_PRIMITIVE(uint16_t)
TAMBER_STREAM_PRIMITIVE(int16_t)
TAMBER_STREAM_PRIMITIVE(uint32_t)
TAMBER_STREAM_PRIMITIVE(int32_t)
TAMBER_STREAM_PRIMITIVE(uint64_t)
TAMBER_STREAM_PRIMITIVE(int64_t)
TAMBER_STREAM_PRIMITIVE(float)
TAMBER_STREAM_PRIMITIVE(double)
#undef TAMBER_STREAM_PRIMITIVE

namespace
{
// Shared body of both ReadLine forms: `store` receives each kept character.
template <class Store>
uint32_t ReadLineInto(BinaryStream& stream, uint32_t size, Store store)
{
    uint32_t consumed = 0;
    uint32_t kept = 0;
    // Adding 1 to kept leaves room for the terminator and also ends the loop at once for sizes 0
    // and 1. Carriage returns count as consumed but not as kept: "ab\r\n" with size 10 keeps 2 and
    // consumes 4. With size 3, "ab\n" stops before the line feed, and the next call returns 1 with
    // an empty line.
    while (kept + 1 < size)
    {
        char c = 0;
        if (stream.Read(&c, 1) != 1)
            break;
        ++consumed;
        if (c == '\n')
            break;
        if (c == '\r')
            continue;
        store(kept++, c);
    }
    return consumed;
}
} // namespace

uint32_t ReadLine(BinaryStream& stream, char* buffer, uint32_t size)
{
    if (size == 0 || !buffer)
        return 0; // no room even for the terminator
    uint32_t kept = 0;
    // The kept count is tracked here because ReadLineInto returns the consumed bytes, which can be
    // more than the characters stored.
    const uint32_t consumed = ReadLineInto(stream, size, [&](uint32_t i, char c) {
        buffer[i] = c;
        kept = i + 1;
    });
    buffer[kept] = '\0';
    return consumed;
}

uint32_t ReadLine(BinaryStream& stream, std::string& line, uint32_t size)
{
    line.clear();
    if (size <= 1)
        return 0;
    return ReadLineInto(stream, size, [&](uint32_t, char c) { line.push_back(c); });
}

uint32_t WriteString(BinaryStream& stream, std::string_view text)
{
    uint32_t written = 0;
    for (char c : text)
    {
        if (stream.Write(&c, 1) != 1)
            break;
        ++written;
    }
    return written;
}
