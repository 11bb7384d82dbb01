#pragma once
// The engine's byte streams. BinaryStream is the abstract base of every file and memory stream
// the engine reads or writes; BufferedFile and MemoryStream are its two kinds.
//
// Besides the raw Read/Write every stream offers:
// - little-endian primitives and primitive arrays (ReadValue/ReadValues, WriteValue/
//   WriteValues): engine files are little-endian whatever the processor; a short read fills
//   the rest of the value(s) with zero bytes, answers false and sets the read-failure flag, a
//   short write answers false and sets the write-failure flag. The flags stay set until
//   ClearFailures, so a reader can check once after a run of reads.
// - Tell, Seek and GetRemaining, so that a reader can check a count read from a file against
//   the bytes really left (HasRemaining) before it allocates or loops.
// Raw Read never sets the read-failure flag: a read that gives fewer bytes is the normal way to
// meet the end of a stream (ReadLine relies on it).
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

template <class T>
concept StreamPrimitive =
    std::same_as<T, uint8_t> || std::same_as<T, int8_t> || std::same_as<T, uint16_t> ||
    std::same_as<T, int16_t> || std::same_as<T, uint32_t> || std::same_as<T, int32_t> ||
    std::same_as<T, uint64_t> || std::same_as<T, int64_t> || std::same_as<T, float> ||
    std::same_as<T, double>;

class BinaryStream
{
public:
    // Seek origins.
    static constexpr int32_t kSeekStart = 0;
    static constexpr int32_t kSeekCurrent = 1;
    static constexpr int32_t kSeekEnd = 2;

    BinaryStream() = default;
    BinaryStream(const BinaryStream&) = delete;
    BinaryStream& operator=(const BinaryStream&) = delete;
    virtual ~BinaryStream();

    virtual bool IsGood() = 0;
    // Bytes actually read / written.
    virtual uint32_t Read(void* buffer, uint32_t bytes) = 0;
    virtual uint32_t Write(const void* buffer, uint32_t bytes) = 0;

    // Moves the position (origin kSeekStart, kSeekCurrent or kSeekEnd). A stream that cannot
    // seek answers false.
    virtual bool Seek(int32_t offset, int32_t origin);
    // The position, counted from the start of the stream (0 for a stream without one).
    virtual uint64_t Tell();
    // Bytes left to read from the position (0 for a stream that is written).
    virtual uint64_t GetRemaining();

    // True when at least count elements of elementSize bytes are left to read.
    bool HasRemaining(uint64_t count, uint64_t elementSize = 1);

    // Exactly `bytes` bytes or a failure (see the top of this file).
    bool ReadBytes(void* buffer, uint32_t bytes);
    bool WriteBytes(const void* buffer, uint32_t bytes);

    // Little-endian primitives (defined for the StreamPrimitive types).
    template <StreamPrimitive T>
    bool ReadValue(T& value);
    template <StreamPrimitive T>
    bool ReadValues(T* values, uint32_t count);
    template <StreamPrimitive T>
    bool WriteValue(T value);
    template <StreamPrimitive T>
    bool WriteValues(const T* values, uint32_t count);

    bool ReadFailed() const { return m_readFailed; }
    bool WriteFailed() const { return m_writeFailed; }
    void ClearFailures()
    {
        m_readFailed = false;
        m_writeFailed = false;
    }

private:
    bool m_readFailed = false;
    bool m_writeFailed = false;
};

// Reads one line byte by byte. Stores at most size - 1 characters and a terminator; stops at a
// line feed (consumed, not stored), at the end of the stream, or when the buffer is full (the
// rest of the line stays in the stream for the next call). Carriage returns are consumed and
// skipped. Returns every byte consumed, carriage returns and line feed included; 0 at the end
// of the stream. With a size of 0 or 1 nothing is read (an empty text when size is 1).
uint32_t ReadLine(BinaryStream& stream, char* buffer, uint32_t size);
// The same into a string, which receives at most size - 1 characters.
uint32_t ReadLine(BinaryStream& stream, std::string& line, uint32_t size);

// Writes the text byte by byte, without a terminator; stops at the first byte not taken.
// Returns the characters written.
uint32_t WriteString(BinaryStream& stream, std::string_view text);
