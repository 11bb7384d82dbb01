// The sprite repository: its cache written, read back and refused (stale, damaged, pointing
// past its sprites, sets or pages), sprite look-ups without letter case, cell coordinates, set
// sizes, and the packing of sources into pages with the magenta key.
#include "game/graphics/SpriteRepository.h"

#include "engine/dx9/DDSImageReader.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NiTexture.h"
#include "engine/system/MemoryStream.h"
#include "game/data/XmlDocument.h"
#include "game/graphics/GraphicUtil.h"
#include "game/graphics/tests/GraphicObjectFixture.h"
#include "platform/d3dx9/D3DXImageWriter.h"
#include "platform/d3dx9/D3DXTexture.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Paths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

namespace
{
using namespace graphicstest;

// The newest source time stored in the test caches. A load passes the newest time of its own
// sources, and the cache holds while that is not greater.
constexpr int64_t kTime = 5000;

// Gives each test a renderer, an empty settings folder with one page file, and helpers that write
// a valid cache and damage it at a chosen place. Tests make the repository themselves, after the
// files are as they want them.
class SpriteCache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The device comes first because WritePage draws its texture from the current renderer.
        device.emplace();
        RemoveTree("settings");
        std::filesystem::create_directories(WorkFolder() + "/settings");
        WritePage("settings\\page0.dds", 256, 128);
    }
    void TearDown() override
    {
        // The repository holds textures of the device, so it has to go before the device does.
        repository.reset();
        RemoveTree("settings");
        device.reset();
    }
    // A DXT3 page of the size with its mip chain.
    static void WritePage(const std::string& path, uint32_t width, uint32_t height)
    {
        // Uses the process-wide renderer, which exists only while the fixture's device does.
        auto* renderer = NiDynamicCast(NiDX9Renderer, NiRenderer::GetRenderer());
        ASSERT_NE(renderer, nullptr);
        platform::IDirect3DTexture9* texture = nullptr;
        ASSERT_TRUE(platform::SUCCEEDED(
            platform::D3DXCreateTexture(renderer->GetD3DDevice(), width, height, 0, 0,
                                        platform::D3DFMT_DXT3, platform::D3DPOOL_MANAGED, &texture)));
        ASSERT_TRUE(platform::SUCCEEDED(platform::D3DXSaveTextureToFile(
            path.c_str(), platform::D3DXIFF_DDS, texture, nullptr)));
        // D3DXCreateTexture hands over a counted reference that no smart pointer holds. The
        // picture is in the file by now, so the texture can go.
        texture->Release();
    }
    // A cache of three 64-pixel sprites on one 256 x 128 page of one set, changed by the edit
    // before it is saved.
    static void WriteCache(const std::function<void(XmlDocument&)>& edit = {})
    {
        XmlDocument document;
        document.AddValue("version", XmlInt(1));
        document.AddValue("newestfiletime", kTime);
        XmlNode* infos = document.AddChild("spriteinfos");
        document.AddValue("numinfos", XmlUInt(3), infos);
        // The sprites lie side by side at x = 0, 64 and 128, with object sizes 10, 20 and 30.
        for (uint16_t i = 0; i < 3; ++i)
        {
            XmlNode* info = document.AddChild(std::to_string(i), infos);
            document.AddValue("name", std::string("sprite") + char('a' + i), info);
            document.AddValue("folder", std::string("plant"), info);
            // The C++ type of a value is part of the format: the reader wants setidx as uint16_t
            // and refuses the cache when it is stored as XmlUInt, as a case further down shows.
            document.AddValue("setidx", uint16_t(0), info);
            document.AddValue("texidx", uint16_t(0), info);
            document.AddValue("objinfoidx", i, info);
            document.AddValue("offx", uint16_t(64 * i), info);
            document.AddValue("offy", uint16_t(0), info);
            document.AddValue("size", XmlUInt(64), info);
            document.AddValue("objsize", 10.0f * float(i + 1), info);
        }
        XmlNode* sets = document.AddChild("texsets");
        document.AddValue("numsets", XmlUInt(1), sets);
        XmlNode* set = document.AddChild("0", sets);
        document.AddValue("type", XmlInt(1), set);
        document.AddValue("shaderidx", XmlUInt(17), set);
        document.AddValue("spritesize", XmlUInt(64), set);
        // Two stages stand one below the other, so a block is 64 wide and 2 x 64 = 128 high. The
        // page has room for four such blocks and three are used.
        document.AddValue("numstages", uint8_t(2), set);
        document.AddValue("numvariations", uint8_t(1), set);
        document.AddValue("numtex", XmlUInt(1), set);
        XmlNode* page = document.AddChild("0", set);
        document.AddValue("texname", std::string("settings\\page0.dds"), page);
        // The edit runs on the finished tree, so each path it looks up is there. The check is
        // needed because calling an empty std::function throws.
        if (edit)
            edit(document);
        document.SetCompression(true);
        ASSERT_TRUE(document.SaveXMLFile(platform::Cp1252ToUtf16(SpriteRepository::kCacheFile)));
    }
    // Walks down from the root by element name. An empty list gives the root itself; a name that
    // is not found gives null, which the rest of the walk passes on.
    static XmlNode* Path(XmlDocument& document, const std::vector<std::string>& names)
    {
        XmlNode* node = &document.GetRoot();
        for (const std::string& name : names)
            node = node ? document.FindChild(name, node) : nullptr;
        return node;
    }
    // Takes out a single value such as "offy" or a whole element such as "texsets", as both are
    // entries of their parent. The entries are only offered as const, hence the cast.
    static void Remove(XmlNode* node, const char* name)
    {
        // Re-added under another type: the value is then missing for its reader.
        ASSERT_NE(node, nullptr);
        const_cast<XmlNode::Entries&>(node->GetEntries()).erase(std::string(name));
    }

    // Optional, so that SetUp and TearDown decide when the renderer starts and ends, and not the
    // fixture's constructor and destructor.
    std::optional<RecordingRenderer> device;
    std::unique_ptr<SpriteRepository> repository;
};

TEST_F(SpriteCache, AWrittenCacheIsReadBackWithItsPagesAndSprites)
{
    WriteCache();
    repository = std::make_unique<SpriteRepository>();
    ASSERT_TRUE(repository->IsReady());
    ASSERT_TRUE(repository->TryLoadCache(kTime));
    ASSERT_EQ(repository->GetSprites().size(), 3u);
    ASSERT_EQ(repository->GetSetCount(), 1);
    EXPECT_EQ(repository->GetShaderIndex(0), 17u);
    // There is only set 0; an index past the sets gives shader 0 and does not fail.
    EXPECT_EQ(repository->GetShaderIndex(1), 0u);
    NiTexture* page = repository->GetTextureForSprite(2);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetWidth(), 256u);
    EXPECT_EQ(repository->GetObjectSize(1), 20.0f);
    // The sprites are numbered 0 to 2, so index 3 falls back to size 0.
    EXPECT_EQ(repository->GetObjectSize(3), 0.0f);

    // Saved again, then loaded by a new repository: the same sprites.
    repository->SaveCache(kTime);
    // A second repository, so the values compared below can only have come from the saved file.
    auto again = std::make_unique<SpriteRepository>();
    ASSERT_TRUE(again->TryLoadCache(kTime));
    ASSERT_EQ(again->GetSprites().size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        const SpriteInfo& a = repository->GetSprites()[i];
        const SpriteInfo& b = again->GetSprites()[i];
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.folder, b.folder);
        EXPECT_EQ(a.offsetX, b.offsetX);
        EXPECT_EQ(a.blockPosition, b.blockPosition);
        EXPECT_EQ(a.cellSize, b.cellSize);
        EXPECT_EQ(a.objectSize, b.objectSize);
    }
    // The sets must survive the round trip as well, or the sprites' set and page indices would
    // point at nothing.
    EXPECT_EQ(again->GetSet(0)->stages, 2);
    EXPECT_EQ(again->GetSet(0)->textureNames, std::vector<std::string>{"settings\\page0.dds"});
}

TEST_F(SpriteCache, SpritesAreFoundByNameAndFolderInAnyLetterCase)
{
    WriteCache();
    repository = std::make_unique<SpriteRepository>();
    ASSERT_TRUE(repository->TryLoadCache(kTime));
    // 99 is no sprite of this cache, so the 1 expected below shows that the look-up wrote its
    // result.
    uint16_t index = 99;
    EXPECT_TRUE(repository->FindSprite("SpriteB", "PLANT", index));
    EXPECT_EQ(index, 1);
    // The name alone is not enough: folder and name must both match, and the whole name, since
    // "sprite" does not find "spritea".
    EXPECT_FALSE(repository->FindSprite("spriteb", "tree", index));
    EXPECT_FALSE(repository->FindSprite("sprite", "plant", index));
}

TEST_F(SpriteCache, CellCoordinatesFollowVariationStageAndOffset)
{
    // A 128-pixel cell at (256, 0) of a 1024 x 512 page, variation 0 and stage 1.
    WritePage("settings\\page0.dds", 1024, 512);
    // The old values are removed before the new ones are added. The page was enlarged first
    // because the block, 128 wide and 256 high at x = 256, would not fit on the 256 x 128 page
    // from SetUp.
    WriteCache([](XmlDocument& d) {
        XmlNode* info = Path(d, {"spriteinfos", "2"});
        Remove(info, "offx");
        Remove(info, "size");
        d.AddValue("offx", uint16_t(256), info);
        d.AddValue("size", XmlUInt(128), info);
    });
    repository = std::make_unique<SpriteRepository>();
    ASSERT_TRUE(repository->TryLoadCache(kTime));
    float umin = 0, vmin = 0, umax = 0, vmax = 0;
    ASSERT_TRUE(repository->GetSpriteTexCoords(2, 0, 1, umin, vmin, umax, vmax));
    // Across: 256 / 1024 = 0.25 to 384 / 1024 = 0.375. Down: stage 1 starts one cell lower, so 128
    // / 512 = 0.25 to 256 / 512 = 0.5.
    EXPECT_FLOAT_EQ(umin, 0.25f);
    EXPECT_FLOAT_EQ(vmin, 0.25f);
    EXPECT_FLOAT_EQ(umax, 0.375f);
    EXPECT_FLOAT_EQ(vmax, 0.5f);
    EXPECT_FALSE(repository->GetSpriteTexCoords(3, 0, 0, umin, vmin, umax, vmax));
}

// Each case starts from a valid cache and changes one thing, so a refusal can be traced to that
// change. A refused cache must leave neither sprites nor sets, even when the damage comes after
// entries that could be read.
TEST_F(SpriteCache, StaleOrDamagedCachesAreRefusedAndLeaveNothing)
{
    struct Case
    {
        const char* what;
        int64_t newest;
        std::function<void(XmlDocument&)> edit;
        bool loads;
        size_t sprites;
    };
    // Builds an edit that replaces one value. The inner function captures by copy because it runs
    // long after this call has returned. The type of the value passed in decides the stored type,
    // which is how the mistyped cases are made.
    const auto setValue = [](std::vector<std::string> path, const char* name,
                             auto value) {
        return [=](XmlDocument& d) {
            XmlNode* node = Path(d, path);
            Remove(node, name);
            d.AddValue(name, value, node);
        };
    };
    // Counts are upper limits: with 4000000000 sprites or 70000 pages announced, the load still
    // ends with what is present. A whole sprite element may be absent and is skipped, but one that
    // is there needs all its values in the right type. The block case puts a 64-pixel cell at x =
    // 224, which ends at 288 on a page 256 wide. Without "texsets" the set indices have nothing to
    // be checked against, and the sprites load alone.
    const Case cases[] = {
        {"the same time", kTime, {}, true, 3},
        {"a source newer by one", kTime + 1, {}, false, 0},
        {"an older source", kTime - 100, {}, true, 3},
        {"version 0", kTime, setValue({}, "version", XmlInt(0)), false, 0},
        {"a version of another type", kTime, setValue({}, "version", int32_t(1)), false, 0},
        {"no time", kTime, [](XmlDocument& d) { Remove(&d.GetRoot(), "newestfiletime"); },
         false, 0},
        {"no sets: the sprites alone", kTime,
         [](XmlDocument& d) { Remove(&d.GetRoot(), "texsets"); }, true, 3},
        {"a missing sprite element is skipped", kTime,
         [](XmlDocument& d) { Remove(Path(d, {"spriteinfos"}), "1"); }, true, 2},
        {"a count beyond the elements present", kTime,
         setValue({"spriteinfos"}, "numinfos", XmlUInt(4000000000u)), true, 3},
        {"no sprite count", kTime,
         [](XmlDocument& d) { Remove(Path(d, {"spriteinfos"}), "numinfos"); }, false, 0},
        {"a sprite value missing", kTime,
         [](XmlDocument& d) { Remove(Path(d, {"spriteinfos", "2"}), "offy"); }, false, 0},
        {"a sprite value mistyped", kTime,
         setValue({"spriteinfos", "0"}, "setidx", XmlUInt(0)), false, 0},
        {"a set index past the sets", kTime,
         setValue({"spriteinfos", "0"}, "setidx", uint16_t(1)), false, 0},
        {"a page index past the pages", kTime,
         setValue({"spriteinfos", "1"}, "texidx", uint16_t(3)), false, 0},
        {"a block past the page's edge", kTime,
         setValue({"spriteinfos", "2"}, "offx", uint16_t(224)), false, 0},
        {"a cell size of 0", kTime, setValue({"spriteinfos", "2"}, "size", XmlUInt(0)), false,
         0},
        {"a set value missing", kTime,
         [](XmlDocument& d) { Remove(Path(d, {"texsets", "0"}), "spritesize"); }, false, 0},
        {"no page count", kTime,
         [](XmlDocument& d) { Remove(Path(d, {"texsets", "0"}), "numtex"); }, false, 0},
        {"a page file that does not exist", kTime,
         setValue({"texsets", "0", "0"}, "texname", std::string("settings\\gone.dds")), false,
         0},
        {"a page count beyond the pages present", kTime,
         setValue({"texsets", "0"}, "numtex", XmlUInt(70000)), true, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Written anew in each round, so no edit carries over to the next case.
        WriteCache(c.edit);
        // A new repository too, so that the counts below belong to this case alone.
        repository = std::make_unique<SpriteRepository>();
        EXPECT_EQ(repository->TryLoadCache(c.newest), c.loads);
        EXPECT_EQ(repository->GetSprites().size(), c.sprites);
        if (!c.loads)
        {
            EXPECT_EQ(repository->GetSetCount(), 0);
        }
    }
}

TEST_F(SpriteCache, ADamagedPageOrCacheFileIsRefused)
{
    WriteCache();
    // The file starts with the DDS mark but has no usable header after it. The cache still names
    // the page, and a page that does not load refuses the whole cache.
    WriteFile("settings/page0.dds", "DDS \x7c garbage");
    repository = std::make_unique<SpriteRepository>();
    EXPECT_FALSE(repository->TryLoadCache(kTime));
    // The "COMP" mark announces the compressed form, but what follows does not unpack to a
    // document.
    WriteFile("settings/sprites.def", "COMP\x01\x02 not a cache");
    EXPECT_FALSE(repository->TryLoadCache(kTime));
    // A missing file is an ordinary refusal as well. All three attempts use one repository, which
    // has to stay usable after a failed load.
    RemoveTree("settings");
    EXPECT_FALSE(repository->TryLoadCache(kTime));
}

TEST_F(SpriteCache, NothingIsSavedWithoutSprites)
{
    repository = std::make_unique<SpriteRepository>();
    // With no sprites to store, SaveCache writes no file, not even an empty one.
    repository->SaveCache(kTime);
    EXPECT_FALSE(std::filesystem::exists(WorkFolder() + "/settings/sprites.def"));
}

TEST_F(SpriteCache, OnlyPowersOfTwoMakeASet)
{
    repository = std::make_unique<SpriteRepository>();
    // 128, 512 and 512 are all powers of two, so the set is made and gets the first index, 0.
    EXPECT_EQ(repository->AddTextureSet(1, 17, 4, 1, 128, 512, 512, true), 0);
    // The refused calls break the rule in one number each: width 1000, cell size 96 and height
    // 384. The last is three whole cells of 128 and is still refused, so being a multiple is not
    // enough.
    EXPECT_EQ(repository->AddTextureSet(0, 18, 1, 1, 128, 1000, 1024, true),
              SpriteRepository::kInvalidSet);
    EXPECT_EQ(repository->AddTextureSet(0, 18, 1, 1, 96, 1024, 1024, true),
              SpriteRepository::kInvalidSet);
    EXPECT_EQ(repository->AddTextureSet(0, 18, 1, 1, 128, 1024, 384, true),
              SpriteRepository::kInvalidSet);
    // Refused sets take no index; only the first call added one.
    EXPECT_EQ(repository->GetSetCount(), 1);
    // The invalid marker is no set: additions to it fail instead of going to set 0.
    EXPECT_FALSE(repository->AddGraphic(SpriteRepository::kInvalidSet, "lightray", "environment"));
    EXPECT_FALSE(repository->AddFolder(SpriteRepository::kInvalidSet, "plant"));
}

TEST(SpritePages, SourcesArePackedRowByRowIntoPages)
{
    // 128-pixel cells, a 512 x 512 atlas, 1 variation and 4 stages: 4 blocks a row, 1 row a
    // page; nine sources make pages of 4, 4 and 1.
    SpriteTextureSet set;
    set.spriteSize = 128;
    set.atlasWidth = 512;
    set.atlasHeight = 512;
    set.stages = 4;
    set.variations = 1;
    for (int i = 0; i < 9; ++i)
    {
        set.pending.push_back(std::make_unique<SpriteSource>());
        set.pending.back()->name = std::to_string(i);
    }
    // 512 / 128 gives four blocks a row; four stages of 128 make a block 512 high, which fills the
    // page height with one row.
    EXPECT_EQ(set.BlocksPerRow(), 4u);
    EXPECT_EQ(set.RowsPerPage(), 1u);
    // The result is indexed by page, row and block. The sources move into it, which is why pending
    // is empty afterwards.
    const auto pages = set.LayOutPages();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].size(), 1u);
    EXPECT_EQ(pages[0][0].size(), 4u);
    EXPECT_EQ(pages[1][0].size(), 4u);
    EXPECT_EQ(pages[2][0].size(), 1u);
    // The order of the sources is kept, so the ninth one stands alone on the last page.
    EXPECT_EQ(pages[2][0][0]->name, "8");
    EXPECT_TRUE(set.pending.empty());

    // Two rows a page with 256-pixel-high blocks in a 1024-pixel page: rows fill first.
    SpriteTextureSet tall;
    // 256 / 128 gives two blocks a row and 1024 / (2 x 128) four rows a page, so five sources fill
    // rows of 2, 2 and 1 on a single page.
    tall.spriteSize = 128;
    tall.atlasWidth = 256;
    tall.atlasHeight = 1024;
    tall.stages = 2;
    tall.variations = 1;
    for (int i = 0; i < 5; ++i)
        tall.pending.push_back(std::make_unique<SpriteSource>());
    const auto rows = tall.LayOutPages();
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), 3u);
    EXPECT_EQ(rows[0][2].size(), 1u);
}

TEST(SpritePages, OnlyAFullyMagentaPixelIsKeyedOut)
{
    // Blue, green, red, alpha.
    const uint8_t picture[4 * 4] = {255, 0, 255, 255, 254, 0, 255, 255,
                                    10,  20, 30, 0,   255, 1, 255, 255};
    // Three pixels a row and two rows, 12 bytes a row: one column wider than the picture, so that
    // copying to an offset can be checked.
    uint8_t page[3 * 4 * 2] = {};
    // The picture has 8 bytes a row and goes to column 1, row 0. Its first row therefore lands at
    // bytes 4 to 11 and its second at 16 to 23.
    CopyPictureKeyed(picture, 8, 2, 2, page, 12, 1, 0);
    // A keyed pixel does not keep its magenta: it becomes dark green with alpha 0.
    const uint8_t keyed[4] = {0, 64, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(page + 4, page + 8), std::vector<uint8_t>(keyed, keyed + 4));
    // Blue is 254 and not 255, and that single step is enough to keep the pixel as it is.
    const uint8_t nearly[4] = {254, 0, 255, 255};
    EXPECT_EQ(std::vector<uint8_t>(page + 8, page + 12), std::vector<uint8_t>(nearly, nearly + 4));
    const uint8_t opaque[4] = {10, 20, 30, 255}; // every other pixel becomes opaque
    EXPECT_EQ(std::vector<uint8_t>(page + 16, page + 20), std::vector<uint8_t>(opaque, opaque + 4));
    const uint8_t green[4] = {255, 1, 255, 255};
    EXPECT_EQ(std::vector<uint8_t>(page + 20, page + 24), std::vector<uint8_t>(green, green + 4));
    // The column left of the picture is untouched.
    EXPECT_EQ(page[0] + page[1] + page[2] + page[3], 0);
}
// A set of five 8-pixel sources on a 16 x 8 atlas: two blocks a row, one row a page, so pages
// of 2, 2 and 1 sources.
std::unique_ptr<SpriteTextureSet> FiveSourceSet()
{
    // Returned by unique_ptr because the repository takes a set over by move.
    auto set = std::make_unique<SpriteTextureSet>();
    set->type = 0;
    set->shaderIndex = 18;
    set->spriteSize = 8;
    set->atlasWidth = 16;
    set->atlasHeight = 8;
    set->stages = 1;
    set->variations = 1;
    for (int i = 0; i < 5; ++i)
    {
        set->pending.push_back(std::make_unique<SpriteSource>());
        // Capitals in name and folder are there on purpose: page names must come out in lower
        // case, and look-ups must ignore case.
        set->pending.back()->name = "Sprite" + std::to_string(i);
        set->pending.back()->folder = "Props";
    }
    return set;
}

// Takes the Windows path the cache uses and resolves it for the host. A file that cannot be opened
// gives an empty string, so callers have to check for that.
std::string FileBytes(const std::string& windowsPath)
{
    std::ifstream file(platform::ResolvePath(windowsPath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The pages go beside the cache as DXT3 files with their whole mip chain, under lower-case
// names, and the engine's own DDS reader takes them; the cache is written compressed unless
// switched off, and either form brings the sprites and their pages back at the next start.
TEST_F(SpriteCache, BuiltPagesAreSavedAsDxt3ChainsAndComeBackWithTheCache)
{
    std::unique_ptr<SpriteTextureSet> set = FiveSourceSet();
    std::vector<SpriteInfo> sprites;
    ASSERT_TRUE(set->BuildPages(0, sprites));
    ASSERT_EQ(set->textures.size(), 3u);
    ASSERT_EQ(set->textureNames.size(), 3u);
    ASSERT_EQ(sprites.size(), 5u);
    for (size_t i = 0; i < sprites.size(); ++i)
    {
        SCOPED_TRACE(i);
        // Two sources a page: sprites 0 to 4 go to pages 0, 0, 1, 1, 2. Sprite 3, for example, is
        // on page 1 in block 1, 8 pixels from the left.
        EXPECT_EQ(sprites[i].textureIndex, i / 2);
        EXPECT_EQ(sprites[i].blockPosition, i % 2);
        EXPECT_EQ(sprites[i].offsetX, 8 * (i % 2));
    }
    for (size_t p = 0; p < 3; ++p)
    {
        const std::string& name = set->textureNames[p];
        SCOPED_TRACE(name);
        // rfind with position 0 looks only at the start, so this is a test for the prefix.
        EXPECT_EQ(name.rfind("settings\\bbtex_", 0), 0u);
        EXPECT_TRUE(std::none_of(name.begin(), name.end(),
                                 [](unsigned char c) { return std::isupper(c); }));
        const std::string bytes = FileBytes(name);
        ASSERT_FALSE(bytes.empty());
        DDSImageReader reader;
        MemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
        NiPixelDataPtr pixels = reader.ReadFile(stream, nullptr);
        ASSERT_TRUE(pixels);
        EXPECT_TRUE(pixels->GetPixelFormat() == PixelFormatDesc::DXT3Format());
        // The chain halves down to 1 x 1: 16 x 8, 8 x 4, 4 x 2, 2 x 1 and 1 x 1 are five levels,
        // while the 8 x 8 last page has four.
        const uint32_t width = p < 2 ? 16u : 8u; // the last page only as wide as its one block
        EXPECT_EQ(pixels->GetWidth(0), width);
        EXPECT_EQ(pixels->GetNumMipmapLevels(), p < 2 ? 5u : 4u); // down to 1 x 1
    }

    repository = std::make_unique<SpriteRepository>();
    for (const SpriteInfo& info : sprites)
        repository->AddSpriteInfo(info);
    // The set is moved away here and is null afterwards, so all checks on it stand above.
    repository->AdoptTextureSet(std::move(set));
    for (const bool compressed : {true, false})
    {
        SCOPED_TRACE(compressed);
        repository->SetCompression(compressed);
        repository->SaveCache(kTime);
        const std::string cache = FileBytes(SpriteRepository::kCacheFile);
        // Compares two truth values, so the mark must be there when compression is on and absent
        // when it is off.
        EXPECT_EQ(cache.rfind("COMP", 0) == 0, compressed);
        // Local to the round, so the second load cannot profit from sprites or pages of the first.
        SpriteRepository next;
        ASSERT_TRUE(next.TryLoadCache(kTime));
        ASSERT_EQ(next.GetSprites().size(), 5u);
        EXPECT_EQ(next.GetSprites()[4].textureIndex, 2);
        uint16_t index = 0;
        EXPECT_TRUE(next.FindSprite("SPRITE3", "props", index));
        EXPECT_EQ(index, 3);
        // The third page is the one most easily lost; its width of 8 also shows that it was not
        // mixed up with a full page of 16.
        ASSERT_NE(next.GetTexture(0, 2), nullptr);
        EXPECT_EQ(next.GetTexture(0, 2)->GetWidth(), 8u);
        EXPECT_EQ(next.GetTexture(0, 0)->GetWidth(), 16u);
    }
}

// A page that cannot be made ends its set there: the sprites of the pages before it keep their
// pages, and no sprite is left pointing at a page that is not there.
TEST_F(SpriteCache, APageThatCannotBeMadeEndsItsSet)
{
    // Count the textures one page takes, then let the second page's first one fail.
    device->driver.ClearLog();
    {
        std::unique_ptr<SpriteTextureSet> probe = FiveSourceSet();
        // Two sources fill exactly one page, so the calls counted afterwards are those of a single
        // page.
        probe->pending.resize(2);
        probe->savePages = false;
        std::vector<SpriteInfo> ignored;
        ASSERT_TRUE(probe->BuildPages(0, ignored));
    }
    const uint32_t perPage = device->driver.CallCount("CreateTexture");
    ASSERT_GT(perPage, 0u);
    for (const bool save : {true, false})
    {
        SCOPED_TRACE(save);
        // Lets perPage calls through and fails the next one. If a page took two textures, the
        // third call would fail, which is the first of page 1.
        device->driver.FailCall("CreateTexture", platform::E_OUTOFMEMORY, 1, int(perPage));
        std::unique_ptr<SpriteTextureSet> set = FiveSourceSet();
        set->savePages = save;
        std::vector<SpriteInfo> sprites;
        EXPECT_FALSE(set->BuildPages(0, sprites));
        // Lifted before the checks, so that the failure cannot reach the next round or the
        // clean-up.
        device->driver.ClearFailures();
        // Only page 0 was finished. Its two sprites are reported, and the three sources meant for
        // later pages add none.
        ASSERT_EQ(set->textures.size(), 1u);
        ASSERT_EQ(sprites.size(), 2u);
        for (const SpriteInfo& info : sprites)
            EXPECT_EQ(info.textureIndex, 0);
    }
}
} // namespace
