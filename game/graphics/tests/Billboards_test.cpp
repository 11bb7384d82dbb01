// Billboards, object icons and objective tags: the sprite sets built at start-up, the tag
// settings, the icon sprite table, objects registered with the billboard system, and the
// sprites the per-tick update queues.
#include "game/graphics/tests/FrameTestSupport.h"

#include "game/data/ObjectDefinitionStore.h"
#include "game/graphics/CBillboardSystem.h"
#include "game/graphics/SpriteRepository.h"
#include "game/world/ParameterKeys.h"

#include <algorithm>

namespace
{
using namespace graphicstest;

constexpr const char* kIcons[] = {"happy",  "unsatisfied", "danger",   "dead",
                                  "health", "closed",      "research", "production"};

class Billboards : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        WriteFile("bbdata/init/datatypes.ini",
                  "texturelayer=string\r\nwidth=ulong\r\nheight=ulong\r\nalphafactor=float\r\n"
                  "billboard=bool\r\n");
        WriteFile("bbdata/init/plant/fern.ini", "graphic=1\r\n");
        WriteFile("bbdata/init/decoration/statue.ini", "billboard=0\r\n");
        WriteFile("bbdata/init/decoration/bench.ini", "graphic=1\r\n");
        WriteFile("bbdata/init/service/kiosk.ini", "billboard=1\r\n");
        WriteFile("bbdata/init/props/crate.ini", "graphic=1\r\n");
        UseData();
        // The icon images, the light ray and the crate's own billboard image.
        for (const char* icon : {"happy", "danger", "production"})
            WriteFile(std::string("cast/objecticons/") + icon + ".tga", TgaImage(1, 1));
        WriteFile("cast/environment/lightray.tga", TgaImage(1, 1));
        WriteFile("cast/environment/beam.tga", TgaImage(1, 1));
        Scan();
    }
    void TearDown() override
    {
        FrameTest::TearDown();
        DATA() = ObjectDefinitionStore(WorkFolder());
        RemoveTree("bbdata");
    }
    static void UseData()
    {
        DATA() = ObjectDefinitionStore(WorkFolder() + "/bbdata");
        DATA().AddObjectDirectory("init");
        DATA().AddDataTypeDirectory("init");
        ASSERT_TRUE(DATA().Init());
    }
    const SpriteRepository::Set& SetOf(int32_t number)
    {
        const SpriteRepository::Set* set = system.GetSpriteRepository()->GetSet(number);
        EXPECT_NE(set, nullptr);
        static const SpriteRepository::Set none;
        return set ? *set : none;
    }
    static std::vector<std::string> Names(const SpriteRepository::Set& set)
    {
        std::vector<std::string> names;
        for (const auto& sprite : set.sprites)
            names.push_back(sprite.name);
        return names;
    }
};

TEST_F(Billboards, WithoutTheBillboardFeatureThereAreNoBillboards)
{
    GetGraphicSettings().enabledFeatures &= ~0x10u;
    EXPECT_TRUE(system.InitializeBillboards());
    EXPECT_EQ(system.GetSpriteRepository(), nullptr);
    EXPECT_EQ(system.GetBillboardSystem(), nullptr);
    // The frame runs without them.
    auto crate = Crate(1, {100, 0, 0});
    *crate->FindULongVariable(OBJECTICON) = 1;
    system.UpdateFrame(camera, 0.0f);
    EXPECT_TRUE(Graphic(crate)->m_Visible);
}

TEST_F(Billboards, TheFourSetsAreBuiltAndSavedWithoutTagSettings)
{
    ASSERT_TRUE(system.InitializeBillboards());
    SpriteRepository* sprites = system.GetSpriteRepository();
    ASSERT_NE(sprites, nullptr);
    ASSERT_EQ(sprites->GetSetCount(), 4);
    EXPECT_EQ(sprites->GetCacheSaves(), 1);

    const SpriteRepository::Set& plants = SetOf(1);
    EXPECT_EQ(plants.type, 1);
    EXPECT_EQ(plants.alphaLevels, 4);
    EXPECT_EQ(plants.height, 512u);
    EXPECT_EQ(Names(plants), std::vector<std::string>{"fern"});
    EXPECT_TRUE(plants.finished);

    const SpriteRepository::Set& icons = SetOf(2);
    EXPECT_EQ(icons.type, 0);
    EXPECT_EQ(Names(icons).size(), 3u);
    EXPECT_TRUE(icons.finished);

    EXPECT_EQ(Names(SetOf(3)), std::vector<std::string>{"lightray"});
    // Only the presence of "billboard" counts, not its value.
    std::vector<std::string> objects = Names(SetOf(4));
    std::sort(objects.begin(), objects.end());
    EXPECT_EQ(objects, (std::vector<std::string>{"kiosk", "statue"}));

    EXPECT_EQ(system.m_TagSprite, 0);
    EXPECT_EQ(system.m_TagWidth, 80.0f);
    EXPECT_EQ(system.m_TagHeight, 3000.0f);
    EXPECT_EQ(system.m_TagAlpha, 0.75f);
}

TEST_F(Billboards, TheMemoryEstimateTakesInTheRepositoryTheBillboardsAndTheIconTable)
{
    const uint32_t without = system.EstimateMemory();
    ASSERT_TRUE(system.InitializeBillboards());
    const SpriteRepository* sprites = system.GetSpriteRepository();
    const CBillboardSystem* billboards = system.GetBillboardSystem();
    ASSERT_TRUE(sprites && billboards);
    // Each holds at least itself and what it was given.
    EXPECT_GT(sprites->EstimateMemory(),
              sizeof(SpriteRepository) + 4 * sizeof(SpriteRepository::Set));
    EXPECT_GE(billboards->EstimateMemory(), sizeof(CBillboardSystem));
    EXPECT_EQ(system.EstimateMemory(), without + sprites->EstimateMemory() + 92u +
                                           billboards->EstimateMemory() + 60u +
                                           (std::size(kIcons) + 1) * sizeof(uint16_t));
    // A registered object counts.
    const uint32_t before = billboards->EstimateMemory();
    ASSERT_TRUE(system.GetBillboardSystem()->RegisterObject(1, "kiosk", "service"));
    EXPECT_GT(billboards->EstimateMemory(), before);
    system.TerminateBillboards();
    EXPECT_EQ(system.EstimateMemory(), without);
}

TEST_F(Billboards, TheTagSettingsComeFromTheObjectiveTextureItem)
{
    WriteFile("bbdata/init/objectivetexture.ini", "texturelayer=beam\r\nheight=500\r\n");
    UseData();
    ASSERT_TRUE(system.InitializeBillboards());
    EXPECT_EQ(Names(SetOf(3)), (std::vector<std::string>{"lightray", "beam"}));
    EXPECT_NE(system.m_TagSprite, 0);
    EXPECT_EQ(system.m_TagSprite, system.GetBillboardSystem()->FindSprite("beam", "environment"));
    EXPECT_EQ(system.m_TagWidth, 0.0f); // a missing width is 0
    EXPECT_EQ(system.m_TagHeight, 500.0f);
    EXPECT_EQ(system.m_TagAlpha, 0.75f);
}

TEST_F(Billboards, EachIconIndexHasItsSpriteAndIndexZeroNone)
{
    ASSERT_TRUE(system.InitializeBillboards());
    const std::vector<uint16_t>& table = system.GetIconSprites();
    ASSERT_EQ(table.size(), 9u);
    EXPECT_EQ(table[0], 0);
    CBillboardSystem& billboards = *system.GetBillboardSystem();
    for (size_t i = 1; i < 9; ++i)
        EXPECT_EQ(table[i], billboards.FindSprite(kIcons[i - 1], "objecticons")) << i;
    EXPECT_NE(table[1], 0);
    EXPECT_EQ(table[2], 0); // no image "unsatisfied"
    EXPECT_NE(table[8], 0);
}

class QueuedBillboards : public Billboards
{
protected:
    void SetUp() override
    {
        Billboards::SetUp();
        ASSERT_TRUE(system.InitializeBillboards());
        billboards = system.GetBillboardSystem();
    }
    std::vector<CBillboardSystem::QueuedSprite> Sprites(bool last)
    {
        std::vector<CBillboardSystem::QueuedSprite> found;
        for (const auto& sprite : billboards->GetQueuedSprites())
            if (sprite.last == last)
                found.push_back(sprite);
        return found;
    }
    CBillboardSystem* billboards = nullptr;
};

TEST_F(QueuedBillboards, IconsShowByIndexSizeAndFade)
{
    struct Case
    {
        const char* what;
        uint32_t icon;
        float distance;
        bool shown;
        float size, alpha;
    };
    for (const Case& c : {
             Case{"index 0 never shows", 0, 100.0f, false, 0, 0},
             Case{"near: the smallest size", 1, 100.0f, true, 25.0f, 1.0f},
             Case{"just below 562.5 still 25", 8, 562.0f, true, 25.0f, 1.0f},
             Case{"grows with the distance", 3, 720.0f, true, 32.0f, 1.0f},
             Case{"fading past 80 % of the cull distance", 1, 900.0f, true, 40.0f, 0.5f},
             Case{"index 9 is past the table", 9, 100.0f, false, 0, 0},
             Case{"a huge index too", 0xFFFFFFFFu, 100.0f, false, 0, 0},
         })
    {
        SCOPED_TRACE(c.what);
        auto crate = Crate(1, {c.distance, 0, 0});
        *crate->FindULongVariable(OBJECTICON) = c.icon;
        system.UpdateFrame(camera, 0.0f); // makes the graphic's cull distance current
        system.UpdateFrame(camera, 0.0f);
        const auto icons = Sprites(false);
        ASSERT_EQ(icons.size(), c.shown ? 1u : 0u);
        if (c.shown)
        {
            EXPECT_EQ(icons[0].sprite, system.GetIconSprites()[c.icon]);
            EXPECT_NEAR(icons[0].width, c.size, 1e-3f);
            EXPECT_NEAR(icons[0].height, c.size, 1e-3f);
            EXPECT_NEAR(icons[0].alpha, c.alpha, 1e-5f);
            // 2.25 times the dimension's z (2) above the object.
            EXPECT_EQ(icons[0].position, NiPoint3(c.distance, 0, 4.5f));
        }
        system.RemoveObject(1);
        GAMEOBJECTMANAGER().DestroyObject(1);
    }
}

TEST_F(QueuedBillboards, IconsNeedTheIconFeatureAndTheDisplayFlag)
{
    auto crate = Crate(1, {100, 0, 0});
    *crate->FindULongVariable(OBJECTICON) = 1;
    const uint32_t features = GetGraphicSettings().enabledFeatures;
    struct Case
    {
        bool feature, flag, shown;
    };
    for (const Case& c : {Case{true, true, true}, Case{false, true, false},
                          Case{true, false, false}})
    {
        SCOPED_TRACE(::testing::Message() << "feature " << c.feature << ", flag " << c.flag);
        GetGraphicSettings().enabledFeatures = c.feature ? (features | 0x01u) : (features & ~0x01u);
        system.m_DisplayFlags = c.flag ? GraphicSystemImpl::kDisplayObjectIcons : 0u;
        system.UpdateFrame(camera, 0.0f);
        system.UpdateFrame(camera, 0.0f);
        EXPECT_EQ(Sprites(false).size(), c.shown ? 1u : 0u);
    }
    GetGraphicSettings().enabledFeatures = features;
}

TEST_F(QueuedBillboards, ObjectsWithASpriteAreRegisteredAndQueuedPastTheirFarDistance)
{
    auto kiosk = std::make_shared<GameObject>("kiosk", "service", false);
    kiosk->SetId(7);
    Bool(*kiosk, "graphic", true);
    *kiosk->FindVec3VariableByName("translation") = NiPoint3{600, 0, 0};
    kiosk->AddFloatVariable("hidedistance", 1000.0f);
    kiosk->AddFloatVariable("fardistance", 500.0f);
    kiosk->AddFloatVariable("decay", 1.0f);
    kiosk->ReadDistanceSettings();
    ASSERT_TRUE(GAMEOBJECTMANAGER().AddObject(kiosk));
    ASSERT_TRUE(system.AddObject(kiosk));
    EXPECT_TRUE(billboards->IsRegistered(7));
    EXPECT_TRUE(system.GetGraphicObject(7)->m_Billboard);
    auto crate = Crate(1, {100, 0, 0});
    EXPECT_FALSE(billboards->IsRegistered(1));

    system.UpdateFrame(camera, 0.0f);
    ASSERT_EQ(billboards->GetQueuedObjects().size(), 1u);
    const auto& queued = billboards->GetQueuedObjects()[0];
    EXPECT_EQ(queued.id, 7u);
    EXPECT_EQ(queued.step, 3); // 4 steps x decay 1, lowered by one
    EXPECT_EQ(queued.alpha, 1.0f);
    EXPECT_EQ(billboards->GetFrameCount(), 1);

    // Within the far distance the object is drawn, not its billboard.
    *kiosk->FindVec3VariableByName("translation") = NiPoint3{300, 0, 0};
    *kiosk->FindFloatVariableByName("decay") = 0.5f;
    system.UpdateFrame(camera, 0.0f);
    EXPECT_TRUE(billboards->GetQueuedObjects().empty());

    system.RemoveObject(7);
    EXPECT_FALSE(billboards->IsRegistered(7));
}
} // namespace
