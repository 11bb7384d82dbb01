// The developer image converter: an image missing as named is looked for in the resource's
// folder as ".dds", ".png", ".tga" and ".bmp", keeping the name's own folder.
#include "game/graphics/tests/GraphicsTestSupport.h"

#include "game/graphics/DevImageConverter.h"

#include "engine/main/NiPixelData.h"

namespace
{
using namespace graphicstest;

// A w x h 24-bit BMP file.
std::string BmpImage(uint32_t width, uint32_t height)
{
    const uint32_t row = (width * 3 + 3) & ~3u;
    const uint32_t size = 54 + row * height;
    std::string bytes(size, '\0');
    auto put32 = [&](size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    bytes[26] = 1;
    bytes[28] = 24;
    put32(34, row * height);
    return bytes;
}

class DevImageConverterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RemoveTree("cast");
        ClearLogs();
        converter = new DevImageConverter;
        converter->SetSearchFolder("cast/animals/lion");
    }
    void TearDown() override { RemoveTree("cast"); }

    // The width of the image read, 0 for none.
    uint32_t ReadWidth(const char* name)
    {
        NiPointer<NiPixelData> pixels = converter->ReadImage(name, nullptr);
        return pixels ? pixels->GetWidth() : 0;
    }

    NiPointer<DevImageConverter> converter;
};

TEST_F(DevImageConverterTest, AMissingImageIsFoundInTheSearchFolderInFormatOrder)
{
    WriteFile("cast/animals/lion/tex/lion.tga", TgaImage(3, 1));
    WriteFile("cast/animals/lion/tex/lion.bmp", BmpImage(2, 1));
    EXPECT_EQ(ReadWidth("tex/lion.sgi"), 3u); // TGA before BMP; ".sgi" itself is not tried
    EXPECT_EQ(ReadWidth("tex\\lion"), 3u);
    RemoveTree("cast/animals/lion/tex/lion.tga");
    EXPECT_EQ(ReadWidth("tex/lion.tga"), 2u);
    EXPECT_EQ(LogText("console.log"), "");
    EXPECT_EQ(ReadWidth("lion.tga"), 0u); // the name's own folder is kept below the search folder
    EXPECT_NE(LogText("console.log").find("DevImageConverter: Texture not found (lion.tga)"),
              std::string::npos);
}

TEST_F(DevImageConverterTest, AnImageThatExistsAsNamedIsReadWithoutFallback)
{
    WriteFile("here.tga", TgaImage(4, 1));
    WriteFile("cast/animals/lion/here.tga", TgaImage(5, 1));
    EXPECT_EQ(ReadWidth("here.tga"), 4u);
    EXPECT_EQ(LogText("console.log"), "");
    RemoveTree("here.tga");
}

TEST_F(DevImageConverterTest, ADamagedImageIsRefusedEverywhere)
{
    WriteFile("cast/animals/lion/lion.tga", std::string("\0\0\2", 3) + "short");
    EXPECT_EQ(ReadWidth("lion.dds"), 0u);
    EXPECT_NE(LogText("console.log").find("Texture not found (lion.dds)"), std::string::npos);
}

TEST_F(DevImageConverterTest, TheSearchFolderIsKeptUntilReplaced)
{
    EXPECT_EQ(converter->GetSearchFolder(), "cast/animals/lion");
    converter->SetSearchFolder("cast/plants");
    EXPECT_EQ(converter->GetSearchFolder(), "cast/plants");
}
} // namespace
