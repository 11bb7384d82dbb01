// Icon files: bitmap images with alpha or with the transparency mask, and damaged files.
#include "platform/win32/Icon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Low byte first, as icon files store numbers: 0x1234 becomes 34 12. Bits above the sixteenth are
// dropped.
void IconPut16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void IconPut32(std::vector<uint8_t>& b, uint32_t v)
{
    IconPut16(b, v & 0xFFFF);
    IconPut16(b, v >> 16);
}

// A 2 x 2 bitmap image: the bottom row first; each pixel's blue byte is its position
// (row from the top * 2 + column) + 1; the mask makes the top-left pixel transparent.
std::vector<uint8_t> Bitmap(uint16_t bits, bool alpha)
{
    std::vector<uint8_t> b;
    // The header's own size in bytes. The fields up to the bit count take 16 bytes and the six
    // zeros below 24, which makes 40.
    IconPut32(b, 40);
    IconPut32(b, 2);
    IconPut32(b, 4); // twice the height
    IconPut16(b, 1);
    IconPut16(b, bits);
    for (int i = 0; i < 6; ++i)
        IconPut32(b, 0);
    for (int row = 1; row >= 0; --row)
    {
        size_t rowStart = b.size();
        for (int col = 0; col < 2; ++col)
        {
            b.push_back(static_cast<uint8_t>(row * 2 + col + 1));
            b.push_back(0x20);
            b.push_back(0x30);
            // With alpha false each fourth byte is 0, so the image carries no usable alpha and the
            // mask has to decide.
            if (bits == 32)
                b.push_back(alpha ? 0x80 : 0);
        }
        // Rows are padded to a multiple of four bytes, counted from the row's own start. At 24
        // bits a row of 6 bytes grows to 8; at 32 bits it is 8 already.
        while ((b.size() - rowStart) % 4)
            b.push_back(0);
    }
    b.insert(b.end(), {0, 0, 0, 0});    // mask, bottom row: both opaque
    // The highest bit of a mask byte belongs to the leftmost pixel.
    b.insert(b.end(), {0x80, 0, 0, 0}); // top row: the left pixel transparent
    return b;
}

// Lays out a 6-byte header, a 16-byte entry for each image and then the images in the same order.
// With a single image its data starts at byte 22, the base of the offsets used in the damage
// cases.
std::vector<uint8_t> IconFile(const std::vector<std::vector<uint8_t>>& images)
{
    std::vector<uint8_t> f;
    IconPut16(f, 0);
    IconPut16(f, 1);
    IconPut16(f, static_cast<uint32_t>(images.size()));
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (const auto& image : images)
    {
        // Each entry claims 2 x 2 at 32 bits whatever the image holds, so the 24-bit case also
        // checks that the bitmap's own header counts.
        f.insert(f.end(), {2, 2, 0, 0});
        IconPut16(f, 1);
        IconPut16(f, 32);
        IconPut32(f, static_cast<uint32_t>(image.size()));
        IconPut32(f, offset);
        offset += static_cast<uint32_t>(image.size());
    }
    for (const auto& image : images)
        f.insert(f.end(), image.begin(), image.end());
    return f;
}
} // namespace

TEST(IconFile, BitmapsWithAlphaOrMask)
{
    platform::IconImage image;
    ASSERT_TRUE(platform::DecodeIconFile(IconFile({Bitmap(32, true)}), image));
    ASSERT_EQ(image.width, 2u);
    ASSERT_EQ(image.height, 2u);
    EXPECT_EQ(image.bgra[0], 1); // top row first
    // Pixel 3 is the bottom right one: 1 * 2 + 1 + 1 gives 4.
    EXPECT_EQ(image.bgra[4 * 3], 4);
    EXPECT_EQ(image.bgra[3], 0x80); // alpha from the pixel

    for (uint16_t bits : {24, 32}) // no alpha values: the mask decides
    {
        ASSERT_TRUE(platform::DecodeIconFile(IconFile({Bitmap(bits, false)}), image)) << bits;
        // The alpha of pixel n is at 4 * n + 3, so 3, 7 and 15 are pixels 0, 1 and 3.
        EXPECT_EQ(image.bgra[3], 0) << bits;   // top left: transparent
        EXPECT_EQ(image.bgra[7], 255) << bits; // top right
        EXPECT_EQ(image.bgra[15], 255) << bits;
        EXPECT_EQ(image.bgra[4 * 2], 3) << bits;
    }

    // A compressed image first: the bitmap behind it is taken.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The signature alone is enough, since this image is passed over and not decoded.
    ASSERT_TRUE(platform::DecodeIconFile(IconFile({png, Bitmap(32, true)}), image));
    EXPECT_EQ(image.width, 2u);
}

TEST(IconFile, DamagedFilesAreRefused)
{
    // 22 bytes of directory, 40 of header, 16 of pixels and 8 of mask: 86 in all. Each case below
    // damages a copy of it or builds a shorter file.
    const std::vector<uint8_t> good = IconFile({Bitmap(32, true)});
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string reason;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, "not an icon file"});
    auto cursor = good;
    cursor[2] = 2;
    cases.push_back({"cursor type", cursor, "not an icon file"});
    auto none = good;
    none[4] = 0;
    cases.push_back({"no images", none, "no images"});
    auto many = good;
    // 200 entries would need 6 + 16 * 200 = 3206 bytes.
    many[4] = 200;
    cases.push_back({"directory too long", many, "directory longer than the file"});
    auto outside = good;
    outside[18] = 0xFF; // offset far beyond the end
    cases.push_back({"offset outside", outside, "image outside the file"});
    // The entry still promises 64 bytes from offset 22, but only 66 bytes of the file are left.
    cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.end() - 20),
                     "image outside the file"});
    auto huge = good;
    huge[22 + 5] = 0x10; // width 4096
    cases.push_back({"too wide", huge, "bad image size"});
    auto odd = good;
    // The stored height covers the pixels and the mask, so it must divide by two.
    odd[22 + 8] = 3; // odd double height
    cases.push_back({"odd height", odd, "bad image size"});
    auto sixteen = good;
    sixteen[22 + 14] = 16;
    cases.push_back({"16 bits", sixteen, "not a 1-, 4-, 8-, 24- or 32-bit bitmap"});
    auto palette = good;
    // The colour count is still 0, which means the full 256 colours; their 1024 bytes do not fit
    // in a 64-byte image.
    palette[22 + 14] = 8;
    cases.push_back({"8 bits without room for the colour table", palette,
                     "colour table outside the image"});
    auto colours = good;
    colours[22 + 14] = 1;
    colours[22 + 32] = 3; // three colours for one bit
    cases.push_back({"colour table too large", colours,
                     "colour table larger than the bit count allows"});
    auto header = good;
    header[22] = 0xFF;
    header[23] = 0xFF;
    cases.push_back({"header size", header, "bad image header size"});
    const std::vector<uint8_t> bitmap = Bitmap(32, true);
    // The directory is built for the 44 bytes, so the image lies within the file and only the
    // pixels, 4 bytes of 16, fall short.
    auto shortData = IconFile({std::vector<uint8_t>(bitmap.begin(), bitmap.begin() + 44)});
    cases.push_back({"short pixels", shortData, "image data shorter than its size"});

    for (const Case& c : cases)
    {
        platform::IconImage image;
        std::string reason;
        EXPECT_FALSE(platform::DecodeIconFile(c.bytes, image, &reason)) << c.name;
        // The reason is compared as well, so that a file refused by some other check does not pass
        // for the right one.
        EXPECT_EQ(reason, c.reason) << c.name;
    }
    EXPECT_EQ(platform::LoadIconFile("no/such/file.ico"), nullptr);
    EXPECT_FALSE(platform::SetWindowIcon(nullptr, nullptr));
}
