/*
 * Checks BufferedFile against real files in a temporary folder, comparing what its calls report
 * with the bytes on disk. Tests that check written bytes destroy the writer in an inner scope
 * first, since data may stay pending in its buffer until then. Several tests use buffers smaller
 * than the data, so the caller's position and the handle's position drift apart. Others cover
 * files that do not open, calls in the wrong direction and a device that refuses writes.
 */
#include "engine/system/BufferedFile.h"

#include "SystemTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using systemtest::ReadWholeFile;
using systemtest::TempFolder;
using systemtest::WriteWholeFile;

namespace
{
// Byte i is i * 7 + i / 251, cut to eight bits. The product alone would repeat every 256 bytes;
// the quotient breaks that period, so byte 0 is 0 but byte 256 is (1792 + 1) & 0xFF = 1. Data from
// a wrong offset is then likely to show as a mismatch.
std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

// The directory iterator holds a descriptor of its own while it runs and so counts itself. Compare
// two results rather than relying on one.
size_t OpenDescriptorCount()
{
    size_t n = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

class BufferedFileTest : public ::testing::Test
{
protected:
    TempFolder m_dir;
};
} // namespace

// Writes in uneven pieces and reads back in other uneven pieces, so that every path runs:
// buffered, straddling the buffer, and straight through to the handle.
TEST_F(BufferedFileTest, WritesAndReadsBackWithEveryBufferSize)
{
    const std::string data = Pattern(5000);
    const std::vector<uint32_t> writeSteps = {1, 3, 17, 100, 500, 2, 1200, 9};
    // No step may exceed 1000, the size of chunk below.
    const std::vector<uint32_t> readSteps = {5, 1, 64, 333, 2, 1000, 7};
    for (uint32_t bufferSize : {0u, 1u, 7u, 16u, 4096u, 32768u})
    {
        SCOPED_TRACE(bufferSize);
        const std::string path = m_dir / ("f" + std::to_string(bufferSize) + ".bin");
        {
            BufferedFile out(path, BufferedFile::kWrite, bufferSize);
            ASSERT_TRUE(out.IsGood());
            size_t done = 0;
            for (size_t k = 0; done < data.size(); ++k)
            {
                // Clips the last piece: after two passes of 1832 bytes and six more steps, 713
                // bytes are left for the 1200-byte step.
                const uint32_t n = std::min<uint32_t>(writeSteps[k % writeSteps.size()],
                                                      uint32_t(data.size() - done));
                ASSERT_EQ(out.Write(data.data() + done, n), n);
                done += n;
            }
        }
        EXPECT_EQ(ReadWholeFile(path), data);

        BufferedFile in(path, BufferedFile::kRead, bufferSize);
        ASSERT_TRUE(in.IsGood());
        EXPECT_EQ(in.GetFileSize(), data.size());
        std::string back;
        for (size_t k = 0;; ++k)
        {
            char chunk[1000];
            const uint32_t got = in.Read(chunk, readSteps[k % readSteps.size()]);
            if (got == 0)
                break;
            back.append(chunk, got);
        }
        EXPECT_EQ(back, data);
    }
}

TEST_F(BufferedFileTest, ReadsPastTheEndGiveWhatIsThere)
{
    const std::string path = m_dir / "short.bin";
    WriteWholeFile(path, "abcdefghij");
    BufferedFile in(path, BufferedFile::kRead, 4);
    char buf[32] = {};
    EXPECT_EQ(in.Read(buf, 3), 3u);
    // Counted from the byte the caller reads next, 10 - 3 = 7, not from where the handle stands
    // after a buffer fill.
    EXPECT_EQ(in.GetRemaining(), 7u);
    EXPECT_EQ(in.Read(buf, 20), 7u);
    EXPECT_EQ(std::string(buf, 7), "defghij");
    EXPECT_EQ(in.Read(buf, 1), 0u);
    EXPECT_EQ(in.GetRemaining(), 0u);
    EXPECT_TRUE(in.IsGood());
}

// Relative seeks are measured from the caller's position. The handle has already run ahead by what
// the buffer took in, so an offset passed to it unchanged would land too far on.
TEST_F(BufferedFileTest, SeeksFromEachOriginCountFromTheCallersPosition)
{
    const std::string data = Pattern(200);
    const std::string path = m_dir / "seek.bin";
    WriteWholeFile(path, data);
    BufferedFile in(path, BufferedFile::kRead, 16);
    uint8_t b = 0;

    ASSERT_EQ(in.Read(&b, 1), 1u);
    EXPECT_TRUE(in.Seek(-1, BufferedFile::kSeekCurrent)); // back inside the read-ahead
    ASSERT_EQ(in.Read(&b, 1), 1u);
    EXPECT_EQ(b, uint8_t(data[0]));

    EXPECT_TRUE(in.Seek(40, BufferedFile::kSeekCurrent)); // beyond the read-ahead
    EXPECT_EQ(in.Tell(), 41u);
    ASSERT_EQ(in.Read(&b, 1), 1u);
    EXPECT_EQ(b, uint8_t(data[41]));

    EXPECT_TRUE(in.Seek(-5, BufferedFile::kSeekEnd));
    EXPECT_EQ(in.GetRemaining(), 5u);
    char tail[8];
    EXPECT_EQ(in.Read(tail, 8), 5u);
    EXPECT_EQ(std::string(tail, 5), data.substr(195));

    EXPECT_TRUE(in.Seek(100, BufferedFile::kSeekStart));
    ASSERT_EQ(in.Read(&b, 1), 1u);
    // Pattern gives 700 & 0xFF = 188 here, which is negative in a signed char; the cast keeps both
    // sides unsigned.
    EXPECT_EQ(b, uint8_t(data[100]));

    // A failed seek ends the file for good.
    EXPECT_FALSE(in.Seek(-1, BufferedFile::kSeekStart));
    EXPECT_FALSE(in.IsGood());
    EXPECT_EQ(in.Read(&b, 1), 0u);
    EXPECT_FALSE(in.Seek(0, BufferedFile::kSeekStart));
}

// The position goes from 6 back to 2, XY replaces cd, and the last byte lands at 6. If the handle
// moved before the pending bytes were written, abcdef would land at the new position instead of at
// 0.
TEST_F(BufferedFileTest, SeekWhileWritingWritesPendingBytesFirst)
{
    const std::string path = m_dir / "patch.bin";
    {
        BufferedFile out(path, BufferedFile::kWrite, 16);
        ASSERT_EQ(out.Write("abcdef", 6), 6u);
        EXPECT_EQ(out.Tell(), 6u);
        EXPECT_TRUE(out.Seek(-4, BufferedFile::kSeekCurrent));
        ASSERT_EQ(out.Write("XY", 2), 2u);
        EXPECT_TRUE(out.Seek(0, BufferedFile::kSeekEnd));
        ASSERT_EQ(out.Write("!", 1), 1u);
    }
    EXPECT_EQ(ReadWholeFile(path), "abXYef!");
}

TEST_F(BufferedFileTest, AppendModeAddsToTheEnd)
{
    const std::string path = m_dir / "log.txt";
    WriteWholeFile(path, "one\n");
    {
        BufferedFile out(path, BufferedFile::kAppend, 32768);
        ASSERT_TRUE(out.IsGood());
        EXPECT_EQ(out.Write("two\n", 4), 4u);
    }
    EXPECT_EQ(ReadWholeFile(path), "one\ntwo\n");
}

TEST_F(BufferedFileTest, FilesThatDoNotOpenDoNothing)
{
    std::filesystem::create_directories(m_dir.Path() / "Folder");
    // The second path differs from the directory Folder only in letter case. Even if it resolves
    // to that directory, it must not open as a file.
    for (const std::string& path : {m_dir / "missing.bin", m_dir / "folder"})
    {
        SCOPED_TRACE(path);
        BufferedFile in(path, BufferedFile::kRead, 64);
        char b = 0;
        EXPECT_FALSE(in.IsGood());
        EXPECT_EQ(in.Read(&b, 1), 0u);
        EXPECT_FALSE(in.Seek(0, BufferedFile::kSeekStart));
        EXPECT_EQ(in.GetFileSize(), 0u);
        EXPECT_EQ(in.GetRemaining(), 0u);
    }
    BufferedFile out(m_dir / "no/such/folder/x.bin", BufferedFile::kWrite, 64);
    EXPECT_FALSE(out.IsGood());
    EXPECT_EQ(out.Write("x", 1), 0u);
}

TEST_F(BufferedFileTest, OpensWindowsPathsInAnyLetterCase)
{
    WriteWholeFile(m_dir.Path() / "Data" / "Tex.BIN", "xyz");
    BufferedFile in(m_dir.Path().string() + "\\data\\tex.bin", BufferedFile::kRead, 16);
    ASSERT_TRUE(in.IsGood());
    char buf[4] = {};
    EXPECT_EQ(in.Read(buf, 4), 3u);
    EXPECT_EQ(std::string(buf), "xyz");
}

// A refused write must not disturb the read position: the next read still gives b, the second
// byte.
TEST_F(BufferedFileTest, WrongDirectionTakesAndGivesNothing)
{
    const std::string path = m_dir / "dir.bin";
    WriteWholeFile(path, "abcdef");
    {
        BufferedFile in(path, BufferedFile::kRead, 16);
        char b = 0;
        ASSERT_EQ(in.Read(&b, 1), 1u);
        EXPECT_EQ(in.Write("zz", 2), 0u);
        ASSERT_EQ(in.Read(&b, 1), 1u);
        EXPECT_EQ(b, 'b');
    }
    EXPECT_EQ(ReadWholeFile(path), "abcdef");

    BufferedFile out(path, BufferedFile::kWrite, 16);
    ASSERT_EQ(out.Write("0123", 4), 4u);
    char buf[8];
    EXPECT_EQ(out.Read(buf, 8), 0u); // pending bytes are not read-ahead
}

// /dev/full can be opened, but writes to it fail for lack of space. The first 10 bytes only sit in
// the 16-byte buffer; 10 more would make 20, which forces the flush that fails.
TEST_F(BufferedFileTest, ShortWriteEndsTheFileAndStillClosesIt)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const size_t before = OpenDescriptorCount();
    {
        BufferedFile out("/dev/full", BufferedFile::kWrite, 16);
        ASSERT_TRUE(out.IsGood());
        const std::string data = Pattern(100);
        EXPECT_EQ(out.Write(data.data(), 10), 10u); // fits the buffer
        EXPECT_EQ(out.Write(data.data(), 10), 0u);  // the flush fails
        EXPECT_FALSE(out.IsGood());
        EXPECT_EQ(out.Write(data.data(), 1), 0u);
        EXPECT_FALSE(out.Seek(0, BufferedFile::kSeekStart));
        // The failed stream still holds its descriptor; its destructor gives it back, as the count
        // after the scope shows.
        EXPECT_EQ(OpenDescriptorCount(), before + 1);
    }
    EXPECT_EQ(OpenDescriptorCount(), before);
}

// ReadLine returns the bytes consumed, line end included, but stores the text without it. An empty
// line therefore still counts 1 or 2, and 0 means the end of the file.
TEST_F(BufferedFileTest, ReadsLinesAcrossBufferRefills)
{
    std::string clean(100000, ' ');
    for (size_t i = 0; i < clean.size(); ++i)
        clean[i] = static_cast<char>('a' + i % 26);
    const std::string path = m_dir / "lines.txt";
    WriteWholeFile(path, "ab\r\ncd\n" + clean + "\r\n\r\nlast");

    BufferedFile in(path, BufferedFile::kRead, 16);
    char line[128];
    EXPECT_EQ(ReadLine(in, line, sizeof line), 4u);
    EXPECT_EQ(std::string(line), "ab");
    EXPECT_EQ(ReadLine(in, line, sizeof line), 3u);
    EXPECT_EQ(std::string(line), "cd");

    // A line longer than the caller's buffer comes in pieces of 127 characters.
    std::string joined;
    uint32_t consumed = 0;
    while (true)
    {
        const uint32_t n = ReadLine(in, line, sizeof line);
        ASSERT_GT(n, 0u);
        consumed += n;
        joined += line;
        // A piece under 127 characters means the line end was reached. Here that is 787 full
        // pieces and one of 51, which also consumes the CR and LF.
        if (std::strlen(line) < sizeof line - 1)
            break;
    }
    EXPECT_EQ(joined, clean);
    EXPECT_EQ(consumed, clean.size() + 2);

    std::string text;
    EXPECT_EQ(ReadLine(in, text, 128), 2u); // an empty CRLF line
    EXPECT_EQ(text, "");
    EXPECT_EQ(ReadLine(in, text, 128), 4u); // the last line has no line feed
    EXPECT_EQ(text, "last");
    EXPECT_EQ(ReadLine(in, text, 128), 0u);
    EXPECT_EQ(ReadLine(in, line, sizeof line), 0u);
    EXPECT_EQ(std::string(line), "");
}

// With UINT32_MAX as the size the line must arrive whole, although 70000 characters need more than
// two fills of the 32768-byte buffer.
TEST_F(BufferedFileTest, ReadsALongLineWholeIntoAString)
{
    const std::string longLine(70000, 'q');
    const std::string path = m_dir / "long.txt";
    WriteWholeFile(path, longLine + "\r\nnext\n");
    BufferedFile in(path, BufferedFile::kRead, 32768);
    std::string text;
    EXPECT_EQ(ReadLine(in, text, UINT32_MAX), longLine.size() + 2);
    EXPECT_EQ(text, longLine);
    EXPECT_EQ(ReadLine(in, text, UINT32_MAX), 5u);
    EXPECT_EQ(text, "next");
}
