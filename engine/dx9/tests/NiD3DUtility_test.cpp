/*
 * Checks the stream helpers and the small text and path helpers of the DX9 code against exact
 * bytes, return values and buffer contents. The stream tests write into a MemoryStream and then
 * either compare its raw bytes or read the items back in the order they were written, because the
 * bytes carry no mark of an item's type. Strings and sized blocks have a four-byte little-endian
 * count in front, and much of the checking concerns counts that do not fit the caller's buffer or
 * the stream. The trace flag outlives a test, so the test that clears it sets it again.
 */
#include "engine/dx9/NiD3DUtility.h"

#include "engine/system/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Copies the stream's whole buffer from its start, so a comparison also catches surplus or missing
// bytes at the end.
std::vector<uint8_t> Bytes(const MemoryStream& kStream)
{
    return std::vector<uint8_t>(kStream.GetBuffer(), kStream.GetBuffer() + kStream.GetSize());
}

// A stream that takes at most `limit` bytes in all, to meet short writes.
class ShortStream : public BinaryStream
{
public:
    explicit ShortStream(uint32_t uiLimit) : m_uiLimit(uiLimit) {}
    // Stays true after the limit is used up, so a writer can notice the shortage only from the
    // count that Write returns.
    bool IsGood() override { return true; }
    uint32_t Read(void*, uint32_t) override { return 0; }
    uint32_t Write(const void*, uint32_t uiBytes) override
    {
        // With a limit of 5, a four-byte write is taken whole and leaves 1; a three-byte write
        // after it then takes 1 byte and returns 1.
        const uint32_t n = std::min(uiBytes, m_uiLimit);
        m_uiLimit -= n;
        return n;
    }

private:
    uint32_t m_uiLimit;
};
} // namespace

TEST(StreamPrimitives, WriteTheDocumentedBytes)
{
    MemoryStream kNull, kEmpty, kText, kValues, kBlock;
    EXPECT_TRUE(StreamWriteString(kNull, nullptr));
    EXPECT_TRUE(StreamWriteString(kEmpty, ""));
    EXPECT_TRUE(StreamWriteString(kText, "abc"));
    const uint32_t auiValues[2] = {0x01020304, 0xA0B0C0D0};
    EXPECT_TRUE(StreamWriteUInt32(kValues, 0x11223344u));
    EXPECT_TRUE(StreamWriteUInt32Array(kValues, auiValues, 2));
    // The float goes in as its bit pattern, not converted to the integer 1: 1.0f is 0x3F800000,
    // which gives the last four expected bytes 00 00 80 3F.
    EXPECT_TRUE(StreamWriteUInt32(kValues, 1.0f));
    EXPECT_TRUE(StreamWriteSizedBlock(kBlock, "xy", 2));
    EXPECT_TRUE(StreamWriteSizedBlock(kBlock, nullptr, 0));

    // Null and empty text give the same four zero bytes, so a reader cannot tell them apart.
    EXPECT_EQ(Bytes(kNull), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(Bytes(kEmpty), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(Bytes(kText), (std::vector<uint8_t>{3, 0, 0, 0, 'a', 'b', 'c'}));
    EXPECT_EQ(Bytes(kValues),
              (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11, 0x04, 0x03, 0x02, 0x01, 0xD0, 0xC0,
                                    0xB0, 0xA0, 0x00, 0x00, 0x80, 0x3F}));
    EXPECT_EQ(Bytes(kBlock), (std::vector<uint8_t>{2, 0, 0, 0, 'x', 'y', 0, 0, 0, 0}));
}

TEST(StreamPrimitives, ShortWritesFail)
{
    // Each limit stops at a different place: 3 is one byte short of the length field, 5 takes the
    // length and one of three characters, and 7 is one byte short of two 32-bit values.
    ShortStream kTooShortForLength(3), kTooShortForText(5), kTooShortForArray(7);
    EXPECT_FALSE(StreamWriteString(kTooShortForLength, "abc"));
    EXPECT_FALSE(StreamWriteString(kTooShortForText, "abc"));
    const uint32_t auiValues[2] = {1, 2};
    EXPECT_FALSE(StreamWriteUInt32Array(kTooShortForArray, auiValues, 2));
}

TEST(StreamPrimitives, ReadBackWhatWasWritten)
{
    MemoryStream kStream;
    const float afValues[3] = {1.5f, -2.0f, 0.25f};
    StreamWriteString(kStream, "shader");
    StreamWriteUInt32(kStream, 77u);
    StreamWriteUInt32Array(kStream, afValues, 3);
    StreamWriteSizedBlock(kStream, "\x01\x02\x03", 3);
    StreamWriteString(kStream, "");

    // The pointers start out null and the read functions allocate the memory behind them; the test
    // owns it and frees it with delete[] at the end.
    char* pcText = nullptr;
    uint32_t uiValue = 0;
    float afRead[3] = {};
    void* pvBlock = nullptr;
    ASSERT_TRUE(StreamReadString(kStream, &pcText));
    EXPECT_STREQ(pcText, "shader");
    ASSERT_TRUE(StreamReadUInt32(kStream, &uiValue));
    EXPECT_EQ(uiValue, 77u);
    ASSERT_TRUE(StreamReadUInt32Array(kStream, afRead, 3));
    EXPECT_EQ(0, std::memcmp(afRead, afValues, sizeof afValues));
    ASSERT_TRUE(StreamReadSizedBlock(kStream, &pvBlock));
    EXPECT_EQ(0, std::memcmp(pvBlock, "\x01\x02\x03", 3));
    // A stored length of 0 keeps the text that was there.
    ASSERT_TRUE(StreamReadString(kStream, &pcText));
    EXPECT_STREQ(pcText, "shader");
    // The end of the stream.
    EXPECT_FALSE(StreamReadUInt32(kStream, &uiValue));
    delete[] pcText;
    delete[] static_cast<uint8_t*>(pvBlock);
}

TEST(StreamPrimitives, ReadIntoCallerBuffers)
{
    MemoryStream kStream;
    StreamWriteString(kStream, "abc");
    StreamWriteString(kStream, "abcd");
    StreamWriteSizedBlock(kStream, "12345", 5);
    StreamWriteSizedBlock(kStream, "12", 2);

    char acBuffer[4];
    // The capacity counts the terminator, so "abc" fits exactly. "abcd" needs 5, and the refusal
    // reports that number through the same variable. By then the length field has been read but
    // the characters have not, hence the seek over 4 bytes.
    uint32_t uiCapacity = 4;
    ASSERT_TRUE(StreamReadStringToBuffer(kStream, acBuffer, &uiCapacity));
    EXPECT_STREQ(acBuffer, "abc");
    EXPECT_FALSE(StreamReadStringToBuffer(kStream, acBuffer, &uiCapacity));
    EXPECT_EQ(uiCapacity, 5u);
    kStream.Seek(4, BinaryStream::kSeekCurrent); // the refused text's characters

    uint8_t aucBlock[4] = {};
    void* pvBuffer = aucBlock;
    // The refused string left 5 here, so the capacity is set again. A block has no terminator: its
    // 5 bytes are reported as 5, the same figure that four characters gave.
    uiCapacity = 4;
    EXPECT_FALSE(StreamReadSizedBlockToBuffer(kStream, &pvBuffer, &uiCapacity));
    EXPECT_EQ(uiCapacity, 5u);
    kStream.Seek(5, BinaryStream::kSeekCurrent);
    ASSERT_TRUE(StreamReadSizedBlockToBuffer(kStream, &pvBuffer, &uiCapacity));
    EXPECT_EQ(aucBlock[0], '1');
    EXPECT_EQ(aucBlock[1], '2');
}

TEST(StreamPrimitives, DamagedCountsAreRefusedBeforeAnythingIsAllocated)
{
    // Counts far beyond the two bytes that follow them.
    const uint8_t aucDamaged[] = {0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'};
    char* pcText = nullptr;
    void* pvBlock = nullptr;
    char acBuffer[8];
    uint32_t uiCapacity = 8;
    void* pvBuffer = acBuffer;

    MemoryStream kText(aucDamaged, sizeof aucDamaged);
    EXPECT_FALSE(StreamReadString(kText, &pcText));
    EXPECT_EQ(pcText, nullptr);
    MemoryStream kBlock(aucDamaged, sizeof aucDamaged);
    EXPECT_FALSE(StreamReadSizedBlock(kBlock, &pvBlock));
    EXPECT_EQ(pvBlock, nullptr);
    MemoryStream kBuffer(aucDamaged, sizeof aucDamaged);
    EXPECT_FALSE(StreamReadStringToBuffer(kBuffer, acBuffer, &uiCapacity));
    // The capacity keeps its value, unlike the refusal of an item that is merely too big for the
    // buffer: a count the stream cannot back is not reported as a needed size.
    EXPECT_EQ(uiCapacity, 8u);
    MemoryStream kSized(aucDamaged, sizeof aucDamaged);
    EXPECT_FALSE(StreamReadSizedBlockToBuffer(kSized, &pvBuffer, &uiCapacity));
    EXPECT_EQ(uiCapacity, 8u);

    // A length field cut short.
    MemoryStream kCut(aucDamaged, 3);
    uint32_t uiValue = 0;
    EXPECT_FALSE(StreamReadUInt32(kCut, &uiValue));
}

TEST(NiD3DUtility, SetOwnedStringReusesShorterAndFreesEmpty)
{
    char* pcOwned = nullptr;
    SetOwnedString(&pcOwned, "water");
    ASSERT_STREQ(pcOwned, "water");
    // "sky" needs 4 bytes and the buffer made for "water" has at least 6, so the address must stay
    // the same.
    char* pcFirst = pcOwned;
    SetOwnedString(&pcOwned, "sky");
    EXPECT_EQ(pcOwned, pcFirst); // shorter: the same buffer
    EXPECT_STREQ(pcOwned, "sky");
    SetOwnedString(&pcOwned, "longer text");
    EXPECT_STREQ(pcOwned, "longer text");
    SetOwnedString(&pcOwned, "");
    EXPECT_EQ(pcOwned, nullptr);
    // Gives the null case a string to release; without it the pointer would be null already and
    // the check would prove nothing.
    SetOwnedString(&pcOwned, "x");
    SetOwnedString(&pcOwned, nullptr);
    EXPECT_EQ(pcOwned, nullptr);
}

TEST(NiD3DUtility, PathPieces)
{
    char acBuffer[256];
    EXPECT_TRUE(GetPathExtension("shaders\\water.vsh", acBuffer, sizeof acBuffer));
    EXPECT_STREQ(acBuffer, ".vsh");
    EXPECT_TRUE(GetPathExtension("shaders\\water", acBuffer, sizeof acBuffer));
    EXPECT_STREQ(acBuffer, "");

    EXPECT_TRUE(GetPathDirectory("c:\\data\\shaders\\water.vsh", acBuffer, sizeof acBuffer));
    EXPECT_STREQ(acBuffer, "c:\\data\\shaders\\");
    // The directory with its closing backslash is 16 characters long, so 16 leaves no room for the
    // terminator and 17 is the smallest length that works.
    EXPECT_FALSE(GetPathDirectory("c:\\data\\shaders\\water.vsh", acBuffer, 16));
    EXPECT_TRUE(GetPathDirectory("c:\\data\\shaders\\water.vsh", acBuffer, 17));

    EXPECT_TRUE(GetPathFileName("data/shaders/water.vsh", acBuffer, 6));
    EXPECT_STREQ(acBuffer, "water");
    EXPECT_FALSE(GetPathFileName("data/shaders/water.vsh", acBuffer, 5));

    // strncpy rules: no terminator when the extension fills the length.
    char acShort[4] = {'x', 'x', 'x', 'x'};
    GetPathExtension("a.vsho", acShort, 4);
    EXPECT_EQ(std::string(acShort, 4), ".vsh");
}

TEST(NiD3DUtility, TextConversionsAndBoundedCopies)
{
    char16_t awWide[8];
    EXPECT_TRUE(ConvertToWide(awWide, "Zoo\xE4", 8));
    EXPECT_EQ(std::u16string(awWide), u"Zoo\u00E4");
    // At most three characters and a terminator fit in 4, so the result is false but the text is
    // still closed at index 3.
    EXPECT_FALSE(ConvertToWide(awWide, "elephants", 4)); // does not fit
    EXPECT_EQ(awWide[3], 0);
    EXPECT_FALSE(ConvertToWide(nullptr, "a", 4));
    EXPECT_FALSE(ConvertToWide(awWide, "a", 0));

    char acNarrow[8];
    EXPECT_TRUE(ConvertToNarrow(acNarrow, u"Zoo\u00E4", 8));
    EXPECT_STREQ(acNarrow, "Zoo\xE4");
    EXPECT_FALSE(ConvertToNarrow(acNarrow, u"elephants", 4));
    EXPECT_EQ(acNarrow[3], 0);

    char acCopy[4];
    // A cut copy still counts as success here, unlike in the two conversions above; failure is
    // kept for a null source or a length of 0.
    EXPECT_TRUE(CopyBounded(acCopy, "giraffe", 4));
    EXPECT_STREQ(acCopy, "gir");
    EXPECT_FALSE(CopyBounded(acCopy, nullptr, 4));
    EXPECT_FALSE(CopyBounded(acCopy, "a", 0));
}

TEST(NiD3DUtility, CompilerVersionNamesAndTraceFlag)
{
    EXPECT_STREQ(CompilerVersionName(1200), "VS 6.0");
    EXPECT_STREQ(CompilerVersionName(1300), "VS 7.0");
    EXPECT_STREQ(CompilerVersionName(1310), "VS 7.1");
    EXPECT_STREQ(CompilerVersionName(1400), "Unknown version");

    EXPECT_TRUE(GetDebugTraceFlag());
    SetDebugTraceFlag(false);
    EXPECT_FALSE(GetDebugTraceFlag());
    ShaderDebugMessage("%s %d", "dropped", 1);
    // The flag is shared by the whole process, so later tests would otherwise run with tracing
    // off.
    SetDebugTraceFlag(true);
}
