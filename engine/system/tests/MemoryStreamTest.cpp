/*
 * Tests MemoryStream and, through it, the shared BinaryStream helpers for typed values, lines and
 * strings. A stream either owns a buffer that grows as it is written, or reads fixed caller memory
 * and refuses writes. Writing goes to the end while reading keeps its own position from the start,
 * so a test can write and then read back without a seek. Short reads and refused writes raise
 * flags that stay set until cleared, which lets a caller check once after several calls.
 */
#include "engine/system/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
std::vector<uint8_t> Bytes(const MemoryStream& s)
{
    return std::vector<uint8_t>(s.GetBuffer(), s.GetBuffer() + s.GetSize());
}
} // namespace

// A new stream has room for 1024 bytes. When more is needed it doubles, unless even that is too
// small: 1500 fits in 2048, but 3000 does not and gets exactly 3000.
TEST(MemoryStreamTest, GrowingStreamDoublesOrTakesExactlyWhatIsNeeded)
{
    struct Case
    {
        uint32_t bytes;
        uint32_t capacity;
    };
    for (const Case& c : {Case{1024, 1024}, Case{1500, 2048}, Case{3000, 3000}})
    {
        SCOPED_TRACE(c.bytes);
        MemoryStream s;
        EXPECT_EQ(s.GetCapacity(), 1024u);
        std::vector<uint8_t> data(c.bytes);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(i * 13);
        EXPECT_EQ(s.Write(data.data(), c.bytes), c.bytes);
        EXPECT_EQ(s.GetCapacity(), c.capacity);
        EXPECT_EQ(Bytes(s), data);

        // Written at the end, read from the start.
        std::vector<uint8_t> back(c.bytes + 10);
        EXPECT_EQ(s.Read(back.data(), c.bytes + 10), c.bytes);
        back.resize(c.bytes);
        EXPECT_EQ(back, data);
        EXPECT_EQ(s.Read(back.data(), 1), 0u);
    }
}

// The 300 pieces make 2890 bytes, so the buffer grows past 1024 and again past 2048, and earlier
// pieces must be carried over each time.
TEST(MemoryStreamTest, AppendsAcrossGrowthKeepEarlierBytes)
{
    MemoryStream s;
    std::string expected;
    for (int i = 0; i < 300; ++i)
    {
        const std::string piece = "piece " + std::to_string(i) + ";";
        ASSERT_EQ(s.Write(piece.data(), uint32_t(piece.size())), piece.size());
        expected += piece;
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.GetBuffer()), s.GetSize()), expected);
}

TEST(MemoryStreamTest, StreamOverCallerMemoryRefusesWritesAndNeverFreesIt)
{
    std::vector<uint8_t> memory = {1, 2, 3, 4, 5};
    {
        MemoryStream s(memory.data(), uint32_t(memory.size()));
        EXPECT_TRUE(s.IsGood());
        EXPECT_EQ(s.Write("xx", 2), 0u);
        EXPECT_FALSE(s.WriteBytes("x", 1));
        EXPECT_TRUE(s.WriteFailed());
        uint8_t buf[8] = {};
        EXPECT_EQ(s.Read(buf, 8), 5u);
        EXPECT_EQ(buf[4], 5);
        EXPECT_EQ(s.Detach(), nullptr); // nothing of its own to hand over
    }
    EXPECT_EQ(memory, (std::vector<uint8_t>{1, 2, 3, 4, 5})); // still ours, unchanged
}

TEST(MemoryStreamTest, DetachedBufferOutlivesTheStream)
{
    // Declared outside the scope so that the buffer survives the stream. The stream still reads
    // from it after Detach, until it grows.
    std::unique_ptr<uint8_t[]> detached;
    {
        MemoryStream s;
        ASSERT_EQ(s.Write("hello", 5), 5u);
        detached = s.Detach();
        ASSERT_NE(detached, nullptr);
        EXPECT_EQ(s.Detach(), nullptr); // handed over once

        // Growing afterwards moves the stream to a buffer of its own; the detached one stays.
        std::vector<uint8_t> big(5000, 0xAB);
        EXPECT_EQ(s.Write(big.data(), 5000), 5000u);
        EXPECT_EQ(std::memcmp(s.GetBuffer(), "hello", 5), 0);
        // The last byte written: 5 bytes of hello plus 5000 make 5005, so the highest index is
        // 5004.
        EXPECT_EQ(s.GetBuffer()[5004], 0xAB);
    }
    EXPECT_EQ(std::memcmp(detached.get(), "hello", 5), 0);
}

TEST(MemoryStreamTest, SeekTellAndRemainingFollowTheReadPosition)
{
    const char text[] = "0123456789";
    MemoryStream s(text, 10);
    char c = 0;
    EXPECT_EQ(s.GetRemaining(), 10u);
    EXPECT_TRUE(s.Seek(4, MemoryStream::kSeekStart));
    ASSERT_EQ(s.Read(&c, 1), 1u);
    EXPECT_EQ(c, '4');
    EXPECT_TRUE(s.Seek(-2, MemoryStream::kSeekCurrent));
    EXPECT_EQ(s.Tell(), 3u);
    EXPECT_TRUE(s.Seek(-1, MemoryStream::kSeekEnd));
    EXPECT_EQ(s.GetRemaining(), 1u);
    EXPECT_TRUE(s.Seek(0, MemoryStream::kSeekEnd));
    EXPECT_EQ(s.GetRemaining(), 0u);

    // Targets outside the stream, or a bad origin, leave the position alone.
    EXPECT_FALSE(s.Seek(1, MemoryStream::kSeekEnd));
    EXPECT_FALSE(s.Seek(-11, MemoryStream::kSeekEnd));
    EXPECT_FALSE(s.Seek(0, 7));
    EXPECT_EQ(s.Tell(), 10u);
}

TEST(BinaryStreamTest, PrimitivesAreLittleEndian)
{
    MemoryStream s;
    EXPECT_TRUE(s.WriteValue<uint32_t>(0x0A020000));
    EXPECT_TRUE(s.WriteValue<int16_t>(-2));
    EXPECT_TRUE(s.WriteValue<uint8_t>(0x7F));
    EXPECT_TRUE(s.WriteValue<float>(1.0f));
    const uint16_t shorts[3] = {0x0102, 0x0304, 0xFFFF};
    EXPECT_TRUE(s.WriteValues(shorts, 3));
    EXPECT_TRUE(s.WriteValue<int32_t>(-1));
    EXPECT_TRUE(s.WriteValue<double>(-2.5));

    // Lowest byte first: 0x0A020000 is stored as 00 00 02 0A, and 1.0f, whose bits are 0x3F800000,
    // as 00 00 80 3F. There is no padding or type mark between values, so reading must follow the
    // order and widths of writing.
    const std::vector<uint8_t> expected = {
        0x00, 0x00, 0x02, 0x0A,                         // u32
        0xFE, 0xFF,                                     // i16
        0x7F,                                           // u8
        0x00, 0x00, 0x80, 0x3F,                         // float 1.0
        0x02, 0x01, 0x04, 0x03, 0xFF, 0xFF,             // u16 array
        0xFF, 0xFF, 0xFF, 0xFF,                         // i32
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0, // double -2.5
    };
    EXPECT_EQ(Bytes(s), expected);

    uint32_t u32 = 0;
    int16_t i16 = 0;
    uint8_t u8 = 0;
    float f = 0;
    uint16_t back[3] = {};
    int32_t i32 = 0;
    double d = 0;
    EXPECT_TRUE(s.ReadValue(u32));
    EXPECT_TRUE(s.ReadValue(i16));
    EXPECT_TRUE(s.ReadValue(u8));
    EXPECT_TRUE(s.ReadValue(f));
    EXPECT_TRUE(s.ReadValues(back, 3));
    EXPECT_TRUE(s.ReadValue(i32));
    EXPECT_TRUE(s.ReadValue(d));
    EXPECT_EQ(u32, 0x0A020000u);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(u8, 0x7F);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(back[2], 0xFFFF);
    EXPECT_EQ(i32, -1);
    EXPECT_EQ(d, -2.5);
    EXPECT_FALSE(s.ReadFailed());
    EXPECT_EQ(s.GetRemaining(), 0u);
}

TEST(BinaryStreamTest, ShortReadsZeroTheRestAndRaiseTheFlag)
{
    const uint8_t bytes[7] = {1, 0, 2, 0, 3, 0, 0x44};
    MemoryStream s(bytes, 7);
    // Filled with nines to show that elements beyond the data are overwritten with zeros and not
    // left as they were. Five elements need 10 bytes and 7 are there: three whole values, one half
    // and none for the last.
    uint16_t values[5] = {9, 9, 9, 9, 9};
    EXPECT_FALSE(s.ReadValues(values, 5));
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[2], 3);
    EXPECT_EQ(values[3], 0x44); // the one byte there, the other zero
    EXPECT_EQ(values[4], 0);
    EXPECT_TRUE(s.ReadFailed());

    s.ClearFailures();
    EXPECT_FALSE(s.ReadFailed());
    uint32_t v = 7;
    EXPECT_FALSE(s.ReadValue(v));
    EXPECT_EQ(v, 0u);
    EXPECT_TRUE(s.ReadFailed()); // stays set for a later check
    // A short read raises only the read flag; the stream itself stays good.
    EXPECT_TRUE(s.IsGood());
}

TEST(BinaryStreamTest, HasRemainingChecksCountsWithoutOverflow)
{
    const uint8_t bytes[12] = {};
    MemoryStream s(bytes, 12);
    EXPECT_TRUE(s.HasRemaining(3, 4));
    EXPECT_FALSE(s.HasRemaining(4, 4));
    EXPECT_FALSE(s.HasRemaining(0xFFFFFFFFu, 0x100000001ull)); // product wraps 64 bits
    // Multiplied in 64 bits this wraps to 4, which would seem to fit in the 12 bytes. The count
    // has to be checked without trusting the product.
    EXPECT_FALSE(s.HasRemaining(0x4000000000000001ull, 4));
    EXPECT_TRUE(s.HasRemaining(0, 4));
    uint32_t skip = 0;
    s.ReadValue(skip);
    EXPECT_TRUE(s.HasRemaining(8));
    EXPECT_FALSE(s.HasRemaining(9));
}

TEST(BinaryStreamTest, ReadLineCases)
{
    struct Case
    {
        std::string text;
        uint32_t size;
        std::string line;
        uint32_t consumed;
    };
    // The size includes the terminator, so size 3 leaves room for two characters: ab is taken and
    // the CR and LF stay for the next call. Size 1 leaves room for none and consumes nothing.
    const Case cases[] = {
        {"ab\r\ncd", 128, "ab", 4},
        {"ab\r\ncd", 2, "a", 1},
        {"ab\r\ncd", 3, "ab", 2},
        {"ab\r\ncd", 1, "", 0},
        {"\n", 128, "", 1},
        {"a\rb\n", 128, "ab", 4}, // a lone carriage return is skipped too
        {"", 128, "", 0},
        {"no end", 128, "no end", 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text + " / " + std::to_string(c.size));
        MemoryStream forBuffer(c.text.data(), uint32_t(c.text.size()));
        char buffer[128];
        // Filled with X so that a missing terminator would show in the comparison. The string
        // overload starts from old text for the same reason, and both overloads must agree in line
        // and count.
        std::memset(buffer, 'X', sizeof buffer);
        EXPECT_EQ(ReadLine(forBuffer, buffer, c.size), c.consumed);
        EXPECT_EQ(std::string(buffer), c.line);

        MemoryStream forString(c.text.data(), uint32_t(c.text.size()));
        std::string line = "old";
        EXPECT_EQ(ReadLine(forString, line, c.size), c.consumed);
        EXPECT_EQ(line, c.line);
    }

    // Size 0: no room even for a terminator, so nothing is touched.
    MemoryStream s("abc", 3);
    char one = 'X';
    EXPECT_EQ(ReadLine(s, &one, 0), 0u);
    EXPECT_EQ(one, 'X');
    EXPECT_EQ(s.Tell(), 0u);
}

TEST(BinaryStreamTest, WriteStringStopsAtTheFirstRefusedByte)
{
    MemoryStream growing;
    EXPECT_EQ(WriteString(growing, "Devazive File Format, Version 10.2.0.0\n"), 39u);
    EXPECT_EQ(growing.GetSize(), 39u); // no terminator

    MemoryStream fixed("abc", 3);
    // Caller memory refuses the first byte already, so the count of bytes written is 0.
    EXPECT_EQ(WriteString(fixed, "xyz"), 0u);
}
