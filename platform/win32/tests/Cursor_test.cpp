// Cursor files (".cur" and the first frame of ".ani"), damaged files, and the recorded cursor
// calls with the display counter.
#include "platform/win32/Cursor.h"
#include "platform/win32/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Writes the low byte first whatever the host's byte order, and ignores bits above 15. Put32
// builds on it: 22 becomes the bytes 16 00 00 00 in hex.
void Put16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// Copies exactly four characters without the terminating null, so the tag must have at least four.
void PutTag(std::vector<uint8_t>& b, const char* tag)
{
    b.insert(b.end(), tag, tag + 4);
}

// A 4 x 2 monochrome bitmap (black and white table): the top row white, the bottom row black;
// the mask makes the rightmost pixel of the top row transparent.
std::vector<uint8_t> MonochromeBitmap()
{
    // The result is 64 bytes: a 40-byte header, 8 bytes of colour table, two colour rows and two
    // mask rows of 4 bytes each.
    std::vector<uint8_t> b;
    Put32(b, 40);
    Put32(b, 4);
    // The header's height counts the colour rows and the mask rows together, 2 + 2.
    Put32(b, 4); // twice the height
    Put16(b, 1);
    Put16(b, 1);
    for (int i = 0; i < 6; ++i)
        Put32(b, 0);
    Put32(b, 0x000000); // colour 0: black
    Put32(b, 0xFFFFFF); // colour 1: white
    // Rows are stored from the bottom up and padded to four bytes, so the 4 pixels of a row fill
    // half a byte and the rest is padding. The leftmost pixel is the highest bit, which makes 0x10
    // in the mask pixel 3.
    Put32(b, 0x00000000); // bottom row: black
    Put32(b, 0x000000F0); // top row: white (the row's first byte holds pixels 0 to 3)
    Put32(b, 0x00000000); // mask, bottom row: opaque
    Put32(b, 0x00000010); // top row: the fourth pixel transparent
    return b;
}

// Wraps the bitmap in a directory with a single entry. Type 2 is a cursor and type 1 an icon; in
// an icon the two hot spot fields mean something else, so a reader must not take them as a
// position.
std::vector<uint8_t> CursorFile(uint16_t hotX, uint16_t hotY, uint16_t type = 2)
{
    const std::vector<uint8_t> image = MonochromeBitmap();
    std::vector<uint8_t> f;
    Put16(f, 0);
    Put16(f, type);
    Put16(f, 1);
    f.insert(f.end(), {4, 2, 2, 0});
    Put16(f, hotX);
    Put16(f, hotY);
    Put32(f, static_cast<uint32_t>(image.size()));
    // The image starts right after the 6-byte directory header and its one 16-byte entry. With 64
    // bytes of image the whole file is 86 bytes.
    Put32(f, 22);
    f.insert(f.end(), image.begin(), image.end());
    return f;
}

// Builds a RIFF chunk: tag, body size, body. The size leaves out the padding byte that an odd body
// gets to keep the next chunk on an even offset.
std::vector<uint8_t> Chunk(const char* tag, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> c;
    PutTag(c, tag);
    Put32(c, static_cast<uint32_t>(body.size()));
    c.insert(c.end(), body.begin(), body.end());
    if (body.size() & 1)
        c.push_back(0);
    return c;
}

// An animated cursor: header, a rate chunk, then the frame list with two cursors.
std::vector<uint8_t> AnimatedFile(uint32_t attributes = 1)
{
    std::vector<uint8_t> header;
    Put32(header, 36);
    Put32(header, 2); // frames
    Put32(header, 2); // steps
    for (int i = 0; i < 5; ++i)
        Put32(header, 0);
    Put32(header, 10);        // display rate
    header.resize(32);
    // The attributes take bytes 32 to 35, which completes the 36 bytes that the header's first
    // field states.
    Put32(header, attributes); // 1: frames are cursor files
    std::vector<uint8_t> rate;
    Put32(rate, 10);
    Put32(rate, 10);
    std::vector<uint8_t> frames;
    PutTag(frames, "fram");
    // The two frames differ only in their hot spots, (1, 0) and (3, 1), so a test can tell which
    // one was decoded.
    for (const auto& frame : {Chunk("icon", CursorFile(1, 0)), Chunk("icon", CursorFile(3, 1))})
        frames.insert(frames.end(), frame.begin(), frame.end());
    std::vector<uint8_t> body;
    PutTag(body, "ACON");
    for (const auto& c : {Chunk("anih", header), Chunk("rate", rate), Chunk("LIST", frames)})
        body.insert(body.end(), c.begin(), c.end());
    // The body is 4 + 44 + 16 + 200 = 264 bytes, so the file has 272. The damaged-file cases rely
    // on this layout for the offsets they patch.
    return Chunk("RIFF", body);
}

// Rows run from the top without padding, 4 bytes per pixel with alpha last: pixel (3, 1) of a
// 4-wide image starts at byte 28. The coordinates are not checked.
const uint8_t* Pixel(const platform::IconImage& image, uint32_t x, uint32_t y)
{
    return image.bgra.data() + (static_cast<size_t>(y) * image.width + x) * 4;
}
} // namespace

TEST(CursorFile, MonochromeImageWithItsHotSpot)
{
    const std::vector<uint8_t> file = CursorFile(3, 1);
    platform::IconImage image;
    // Starts outside the image, so the checks below pass only if the decoder writes both values.
    uint32_t x = 99, y = 99;
    std::string error;
    ASSERT_TRUE(platform::DecodeCursorFile(file.data(), file.size(), image, x, y, &error)) << error;
    EXPECT_EQ(image.width, 4u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(x, 3u);
    EXPECT_EQ(y, 1u);
    EXPECT_EQ(Pixel(image, 0, 0)[0], 255); // top row white
    EXPECT_EQ(Pixel(image, 0, 0)[3], 255);
    EXPECT_EQ(Pixel(image, 3, 0)[3], 0); // masked out
    EXPECT_EQ(Pixel(image, 3, 1)[0], 0); // bottom row black, opaque
    EXPECT_EQ(Pixel(image, 3, 1)[3], 255);

    // An icon directory is taken with the centre as hot spot.
    const std::vector<uint8_t> icon = CursorFile(3, 1, 1);
    ASSERT_TRUE(platform::DecodeCursorFile(icon.data(), icon.size(), image, x, y));
    EXPECT_EQ(x, 2u);
    EXPECT_EQ(y, 1u);
}

TEST(CursorFile, AnimatedCursorShowsItsFirstFrame)
{
    const std::vector<uint8_t> file = AnimatedFile();
    platform::IconImage image;
    uint32_t x = 0, y = 0;
    std::string error;
    ASSERT_TRUE(platform::DecodeAnimatedCursorFile(file.data(), file.size(), image, x, y, &error))
        << error;
    EXPECT_EQ(image.width, 4u);
    // (1, 0) belongs to the first frame; the second would give (3, 1).
    EXPECT_EQ(x, 1u);
    EXPECT_EQ(y, 0u);
}

TEST(CursorFile, DamagedFilesAreRefused)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        bool animated;
        std::string reason;
    };
    const std::vector<uint8_t> cur = CursorFile(1, 1);
    const std::vector<uint8_t> ani = AnimatedFile();
    std::vector<Case> cases;
    // Columns run from 0 to 3, so 4 is the first value outside.
    auto hot = CursorFile(4, 0);
    cases.push_back({"hot spot outside", hot, false, "hot spot outside the image"});
    // The entry still promises 64 bytes from offset 22, which ends at 86, but only 83 are left.
    cases.push_back({"cursor truncated", {cur.begin(), cur.end() - 3}, false,
                     "image outside the file"});
    cases.push_back({"not riff", cur, true, "not an animated cursor file"});
    auto big = ani;
    // Changes the low byte of the RIFF size, turning 264 (0x108) into 0x1F0 = 496, more than the
    // file holds.
    big[4] = 0xF0;
    cases.push_back({"riff size", big, true, "RIFF size beyond the file"});
    // The header chunk claims more bytes than the file holds after it.
    auto chunk = ani;
    // Byte 17 is the second byte of the first chunk's size, after 12 bytes of RIFF header and form
    // type and the 4-byte tag.
    chunk[17] = 0x0F; // 36 + 0xF00
    cases.push_back({"chunk size", chunk, true, "chunk beyond the file"});
    auto icons = AnimatedFile(0);
    cases.push_back({"raw frames", icons, true, "frames are not cursor files"});
    // Cut inside the frame list, with the RIFF size mended to the shorter file.
    std::vector<uint8_t> cut(ani.begin(), ani.end() - 10);
    // The size becomes 262 - 8 = 254. Without this the RIFF size check would refuse the file
    // first, and the frame list's own size would go untested.
    cut[4] = static_cast<uint8_t>((cut.size() - 8) & 0xFF);
    cut[5] = static_cast<uint8_t>((cut.size() - 8) >> 8);
    cases.push_back({"cut frame list", cut, true, "chunk beyond the file"});
    // A frame that is not a cursor file.
    auto frame = ani;
    const size_t icon = std::string(ani.begin(), ani.end()).find("icon");
    ASSERT_NE(icon, std::string::npos);
    // Skips the chunk's tag and size (8 bytes) and the directory's first field (2 bytes) to reach
    // the type.
    frame[icon + 8 + 2] = 7; // directory type
    cases.push_back({"bad frame", frame, true, "not a cursor file"});

    for (const Case& c : cases)
    {
        platform::IconImage image;
        uint32_t x = 0, y = 0;
        std::string reason;
        const bool ok = c.animated ? platform::DecodeAnimatedCursorFile(c.bytes.data(),
                                                                        c.bytes.size(), image,
                                                                        x, y, &reason)
                                   : platform::DecodeCursorFile(c.bytes.data(), c.bytes.size(),
                                                                image, x, y, &reason);
        EXPECT_FALSE(ok) << c.name;
        // Comparing the reason shows that the intended check refused the file and not an earlier
        // one.
        EXPECT_EQ(reason, c.reason) << c.name;
    }
    // Every cut of the animated file is refused, none reads past its end (ASan watches).
    for (size_t n = 0; n < ani.size(); ++n)
    {
        std::vector<uint8_t> part(ani.begin(), ani.begin() + n);
        platform::IconImage image;
        uint32_t x = 0, y = 0;
        EXPECT_FALSE(platform::DecodeAnimatedCursorFile(part.data(), part.size(), image, x, y))
            << n;
    }
}

class CursorCalls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The recorded calls, the shown cursor and the display counter outlive a test, so they are
        // reset both before and after it.
        platform::SetHeadless(true);
        platform::ResetCursorState();
        folder = std::filesystem::temp_directory_path() /
                 ("tamber_cursor_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder);
        platform::ResetCursorState();
    }
    std::u16string Write(const char* name, const std::vector<uint8_t>& bytes)
    {
        const std::filesystem::path path = folder / name;
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        const std::string text = path.string();
        // Widens the path byte by byte, so it has to be ASCII. The test narrows it the same way
        // when it compares the recorded call.
        return std::u16string(text.begin(), text.end());
    }
    std::filesystem::path folder;
};

TEST_F(CursorCalls, LoadShowHideAndDestroy)
{
    const std::u16string cur = Write("a.cur", CursorFile(1, 1));
    const std::u16string ani = Write("b.ani", AnimatedFile());
    // The type is right, but five bytes are too few even for the 6-byte directory header.
    const std::u16string bad = Write("c.cur", {0, 0, 2, 0, 9});
    using platform::IMAGE_CURSOR;
    using platform::LR_LOADFROMFILE;
    platform::HANDLE a = platform::LoadImageW(nullptr, cur.c_str(), IMAGE_CURSOR, 0, 0,
                                              LR_LOADFROMFILE);
    platform::HANDLE b = platform::LoadImageW(nullptr, ani.c_str(), IMAGE_CURSOR, 0, 0,
                                              LR_LOADFROMFILE);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(platform::GetCursorInfo(b)->hotSpotX, 1u);
    EXPECT_EQ(platform::LoadImageW(nullptr, bad.c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE),
              nullptr);
    EXPECT_EQ(platform::LoadImageW(nullptr, u"/no/such.cur", IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE),
              nullptr);
    EXPECT_EQ(platform::LoadImageW(nullptr, cur.c_str(), 1, 0, 0, LR_LOADFROMFILE), nullptr);

    // SetCursor returns the cursor shown before, null the first time.
    EXPECT_EQ(platform::SetCursor(a), nullptr);
    EXPECT_EQ(platform::SetCursor(b), a);
    // ShowCursor returns the new count: it starts at 0, each hide takes one off and each show adds
    // one.
    EXPECT_EQ(platform::ShowCursor(false), -1);
    EXPECT_EQ(platform::ShowCursor(false), -2);
    EXPECT_EQ(platform::ShowCursor(true), -1);
    EXPECT_EQ(platform::GetCursorDisplayCount(), -1);
    // Returns the value being replaced, so the second call hands back the 5.
    EXPECT_EQ(platform::SetClassLongW(nullptr, platform::GCL_HCURSOR, 5), 0u);
    EXPECT_EQ(platform::SetClassLongW(nullptr, platform::GCL_HCURSOR, 0), 5u);

    // Destroying the cursor that is shown also leaves none shown, and its handle no longer finds
    // anything.
    EXPECT_TRUE(platform::DestroyCursor(b));
    EXPECT_EQ(platform::GetShownCursor(), nullptr);
    EXPECT_EQ(platform::GetCursorInfo(b), nullptr);
    EXPECT_FALSE(platform::DestroyCursor(b));
    EXPECT_TRUE(platform::DestroyCursor(a));
    const std::vector<std::string>& calls = platform::CursorCalls();
    // Refused calls are recorded too: 5 loads, 2 SetCursor, 3 ShowCursor, 2 SetClassLongW and 3
    // DestroyCursor make 15. The queries between them leave no entry.
    ASSERT_EQ(calls.size(), 15u);
    EXPECT_EQ(calls[2], "LoadImageW " + std::string(bad.begin(), bad.end()) + " failed");
    EXPECT_EQ(calls[5], "SetCursor");
    EXPECT_EQ(calls[7], "ShowCursor 0");
    EXPECT_EQ(calls[9], "ShowCursor 1");
    EXPECT_EQ(calls[10], "SetClassLongW -12 5");
    EXPECT_EQ(calls[12], "DestroyCursor");
}
