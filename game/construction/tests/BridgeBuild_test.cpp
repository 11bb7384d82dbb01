// Bridges and catwalks: a bridge is level at the highest ground of its walk, stands on piers
// whose ground is flattened and raises the object it starts at only while it is drawn; a
// catwalk keeps the height where it began and is built with one click.
#include "game/construction/BridgeBuildController.h"
#include "game/construction/CatwalkBuildController.h"
#include "game/construction/tests/DragBuildTestSupport.h"

#include <cmath>

namespace
{
using dragbuildtest::DragBuildFixture;
using dragbuildtest::Find;
using dragbuildtest::ObjectPtr;
using dragbuildtest::Vec3;
using dragtest::Click;
using dragtest::Move;

class BridgeBuildTest : public DragBuildFixture
{
protected:
    static BridgeBuildController* Bridge()
    {
        return Controller<BridgeBuildController>(BuildControllerManager::kBridge);
    }
    static CatwalkBuildController* Catwalk()
    {
        return Controller<CatwalkBuildController>(BuildControllerManager::kCatwalk);
    }
    static void SetGround(float x, float y, float height)
    {
        WORLD().m_GroundGrid.GetHeights()[static_cast<size_t>(CellAt(x, y))] =
            height * WORLD().m_InvWorldSize;
    }
    static float Ground(float x, float y)
    {
        float height = 0.0f;
        WORLD().GetHeightAt(x, y, height);
        return height;
    }
    // A ridge 300 high across the whole map between x 1250 and 1550.
    static void Ridge()
    {
        for (float y = 50.0f; y < 3300.0f; y += 100.0f)
            for (float x : {1250.0f, 1350.0f, 1450.0f, 1550.0f})
                SetGround(x, y, 300.0f);
    }
    static float Z(uint32_t id) { return Vec3(Find(id), TRANSLATION).z; }
};

TEST_F(BridgeBuildTest, BridgeIsLevelAtTheHighestGroundOnPiersWithFlattenedGround)
{
    Ridge();
    SetGround(1050.0f, 1050.0f, 80.0f); // a bump beside the first pier
    const float bump = Ground(1040.0f, 1040.0f);
    ASSERT_GT(bump, 1.0f);
    ASSERT_NEAR(Ground(1400.0f, 1000.0f), 300.0f, 1e-3f);
    const int64_t start = Balance();

    Select("bridge");
    dragtest::Run({Click(1000, 1000), Move(1800, 1000)});
    BridgeBuildController* bridge = Bridge();
    ASSERT_TRUE(bridge);
    const std::vector<uint32_t> piers = bridge->GetPosts();
    const std::vector<uint32_t> decks = bridge->GetSegments();
    ASSERT_EQ(piers.size(), 2u);
    ASSERT_EQ(decks.size(), 1u);
    // The deck runs at the ridge's height from end to end, over low ground at both ends.
    for (uint32_t pier : piers)
        EXPECT_NEAR(Z(pier), 300.0f, 1e-3f);
    EXPECT_NEAR(Vec3(Find(decks[0]), FRONTTRANSLATION).z, 300.0f, 1e-3f);
    EXPECT_NEAR(Vec3(Find(decks[0]), BACKTRANSLATION).z, 300.0f, 1e-3f);

    // 800 units at 200 per 100; the drawing goes on.
    dragtest::Run({Click(1800, 1000)});
    EXPECT_EQ(Balance(), start - 1600);
    EXPECT_TRUE(bridge->IsActive());
    EXPECT_TRUE(Linked(decks[0], piers[0]) && Linked(decks[0], piers[1]));
    // The ground around each pier is flat at the height under its centre.
    EXPECT_NEAR(Ground(1040.0f, 1040.0f), Ground(1000.0f, 1000.0f), 1e-3f);
    ASSERT_TRUE(BUILDSYSTEM().EndBuild());
    ExpectLinksConsistent();

    const Snapshot built = Take();
    ASSERT_EQ(built.size(), 3u);
    ASSERT_TRUE(BUILDSYSTEM().Undo());
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(Balance(), start);
    EXPECT_NEAR(Ground(1040.0f, 1040.0f), bump, 1e-3f);
    ASSERT_TRUE(BUILDSYSTEM().Redo());
    EXPECT_EQ(Take(), built);
    EXPECT_EQ(Balance(), start - 1600);
    SaveAndLoad();
    EXPECT_EQ(Take(), built);
    ExpectLinksConsistent();
}

TEST_F(BridgeBuildTest, StartObjectIsRaisedWhileDrawingAndLoweredWhenStopped)
{
    Ridge();
    const ObjectPtr pier = Place("bridge_j", "fence", 1000.0f, 1400.0f);
    ASSERT_TRUE(pier);
    const float height = Z(pier->GetId());
    Select("bridge");
    dragtest::Run({Click(1000, 1400), Move(1800, 1400)});
    ASSERT_TRUE(Bridge() && Bridge()->IsActive());
    // Raised to the deck, less the bridge's depth of 5.
    EXPECT_NEAR(Z(pier->GetId()), 295.0f, 1e-3f);
    ASSERT_TRUE(BUILDSYSTEM().EndBuild());
    EXPECT_FLOAT_EQ(Z(pier->GetId()), height);
}

TEST_F(BridgeBuildTest, BridgeWithoutLengthShowsNothingAndBuildsNothing)
{
    // The item has no DIMENSION: its walk would not advance.
    Select("plank");
    dragtest::Run({Click(1000, 1000), Move(1800, 1000)});
    BridgeBuildController* bridge = Bridge();
    ASSERT_TRUE(bridge && bridge->IsActive());
    EXPECT_TRUE(bridge->GetPosts().empty());
    const int64_t before = Balance();
    dragtest::Run({Click(1800, 1000)});
    EXPECT_EQ(Balance(), before);
    EXPECT_EQ(Built("plank_f"), 0u);
}

TEST_F(BridgeBuildTest, CatwalkKeepsItsStartHeightAndEndsAfterOneClick)
{
    for (float x : {950.0f, 1050.0f})
        for (float y : {1750.0f, 1850.0f})
            SetGround(x, y, 200.0f);
    const float deck = Ground(1000.0f, 1800.0f);
    ASSERT_GT(deck, 100.0f);
    Select("catwalk");
    dragtest::Run({Click(1000, 1800), Move(1800, 1800)});
    CatwalkBuildController* catwalk = Catwalk();
    ASSERT_TRUE(catwalk);
    const std::vector<uint32_t> posts = catwalk->GetPosts();
    ASSERT_EQ(posts.size(), 2u);
    for (uint32_t post : posts)
        EXPECT_NEAR(Z(post), deck, 1e-3f);
    const int64_t before = Balance();
    dragtest::Run({Click(1800, 1800)});
    // 800 units at 150 per 100, and the drawing is over.
    EXPECT_EQ(Balance(), before - 1200);
    EXPECT_FALSE(catwalk->IsActive());
    EXPECT_EQ(Built("catwalk_f"), 1u);
    EXPECT_TRUE(BUILDSYSTEM().GetFolder().empty());
    ExpectLinksConsistent();
}
} // namespace
