// Drawing fences with the mouse: posts and segments along the route, priced by length,
// refused without the money, linked, finished as one undo step, snapped onto existing posts
// and fences, continued from the built end, and kept by the save game.
#include "game/construction/FenceBuildController.h"
#include "game/construction/tests/DragBuildTestSupport.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/panels/ObjectInfoImpl.h"

#include <cmath>

namespace
{
using dragbuildtest::DragBuildFixture;
using dragbuildtest::Find;
using dragbuildtest::ObjectPtr;
using dragbuildtest::Vec3;
using dragtest::Click;
using dragtest::Move;

class FenceBuildTest : public DragBuildFixture
{
protected:
    static FenceBuildController* Fence()
    {
        return Controller<FenceBuildController>(BuildControllerManager::kFence);
    }
    static NiPoint3 At(uint32_t id) { return Vec3(Find(id), TRANSLATION); }
};

TEST_F(FenceBuildTest, StretchIsLaidPricedLinkedAndUndoneAsOneStep)
{
    const int64_t start = Balance();
    Select("wood");
    dragtest::Run({Click(1000, 1000), Move(1800, 1000)});
    FenceBuildController* fence = Fence();
    ASSERT_TRUE(fence);
    ASSERT_TRUE(fence->IsActive());
    // Posts every 200 units, the last one the end post; segments 200 long, 5 short of each post.
    const std::vector<uint32_t> posts = fence->GetPosts();
    const std::vector<uint32_t> segments = fence->GetSegments();
    ASSERT_EQ(posts.size(), 5u);
    ASSERT_EQ(segments.size(), 4u);
    for (size_t i = 0; i < posts.size(); ++i)
    {
        EXPECT_NEAR(At(posts[i]).x, 1000.0f + 200.0f * static_cast<float>(i), 1.0f);
        EXPECT_EQ(Find(posts[i])->GetName(), i + 1 == posts.size() ? "woodend_j" : "wood_j");
    }
    const ObjectPtr first = Find(segments[0]);
    EXPECT_FLOAT_EQ(Vec3(first, DIMENSION).x, 95.0f);
    EXPECT_NEAR(Vec3(first, FRONTTRANSLATION).x, 1195.0f, 0.01f);
    EXPECT_NEAR(Vec3(first, BACKTRANSLATION).x, 1005.0f, 0.01f);
    EXPECT_NEAR(OBJECTINFO().GetFenceLength(), 7.6f, 1e-4f);
    EXPECT_EQ(Balance(), start); // the preview costs nothing

    // 760 units at 40 per 100.
    dragtest::Run({Click(1800, 1000)});
    EXPECT_EQ(Balance(), start - 304);
    EXPECT_EQ(GAMEOBJECTIVES().GetBuiltCount("wood"), 7);
    EXPECT_TRUE(fence->GetPosts().empty());
    for (size_t i = 0; i < segments.size(); ++i)
    {
        EXPECT_TRUE(Linked(segments[i], posts[i])) << i;
        EXPECT_TRUE(Linked(segments[i], posts[i + 1])) << i;
        EXPECT_TRUE(COLLISIONSYSTEM().HasGameObject(segments[i]));
        // A built segment keeps the length it was fitted to.
        EXPECT_FLOAT_EQ(Vec3(Find(segments[i]), DIMENSION).x, 95.0f);
    }
    ExpectLinksConsistent();

    // Drawing goes on from the end post, which joins the two stretches.
    dragtest::Run({Move(1800, 1400), Click(1800, 1400)});
    EXPECT_EQ(Pieces("woodend_j").size(), 2u);
    EXPECT_EQ(LinkedObjects::Count(Find(posts.back()), FENCE), 2);
    EXPECT_EQ(Balance(), start - 304 - 152);
    ASSERT_TRUE(BUILDSYSTEM().EndBuild());
    ExpectLinksConsistent();

    const Snapshot built = Take();
    ASSERT_TRUE(BUILDSYSTEM().Undo());
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(Balance(), start);
    ASSERT_TRUE(BUILDSYSTEM().Redo());
    EXPECT_EQ(Take(), built);
    EXPECT_EQ(Balance(), start - 456);
    ExpectLinksConsistent();

    SaveAndLoad();
    EXPECT_EQ(Take(), built);
}

TEST_F(FenceBuildTest, RefusedWithoutMoneyAndFreeWhenItReturnsToItsStart)
{
    Select("wood");
    dragtest::Run({Click(1000, 1000), Move(1400, 1000)});
    FenceBuildController* fence = Fence();
    ASSERT_TRUE(fence);
    const cPosition before = fence->GetPosition();
    ECOSIM().SetMoneyAccount(151); // 380 units cost 152
    dragtest::Run({Click(1400, 1000)});
    EXPECT_EQ(Balance(), 151);
    EXPECT_TRUE(Pieces("wood_f").size() == 2u && !fence->GetSegments().empty());
    EXPECT_EQ(fence->GetPosition().x, before.x);
    EXPECT_FALSE(COLLISIONSYSTEM().HasGameObject(fence->GetSegments()[0]));

    ECOSIM().SetMoneyAccount(1000);
    dragtest::Run({Click(1400, 1000)});
    EXPECT_EQ(Balance(), 1000 - 152);
    // Back onto the post the stretch started at: the click clears the preview and charges
    // nothing.
    dragtest::Run({Move(1400, 1400), Move(1400, 1000), Click(1400, 1000)});
    EXPECT_EQ(Balance(), 1000 - 152);
    EXPECT_TRUE(fence->GetPosts().empty());
    EXPECT_EQ(Pieces("wood_f").size(), 2u);
}

TEST_F(FenceBuildTest, ShortStretchHasNoSegmentAndLockedCellsCutTheStretch)
{
    Select("wood");
    dragtest::Run({Click(1000, 1000), Move(1010, 1000)});
    FenceBuildController* fence = Fence();
    ASSERT_TRUE(fence);
    EXPECT_LE(fence->GetPosts().size(), 1u);
    EXPECT_TRUE(fence->GetSegments().empty());

    // The cell from x 1600 to 1700 is closed to building: the stretch stops before it.
    LockCell(CellAt(1650.0f, 1000.0f));
    dragtest::Run({Move(2200, 1000)});
    ASSERT_FALSE(fence->GetPosts().empty());
    for (uint32_t id : fence->GetPosts())
        EXPECT_LT(At(id).x, 1600.0f);
    const int64_t before = Balance();
    dragtest::Run({Click(2200, 1000)});
    EXPECT_LT(Balance(), before);
}

TEST_F(FenceBuildTest, EndPostMovesOnlyWhenTheStretchChanges)
{
    Select("wood");
    dragtest::Run({Click(1000, 1000), Move(1400, 1000)});
    FenceBuildController* fence = Fence();
    ASSERT_TRUE(fence);
    ASSERT_EQ(fence->GetPosts().size(), 3u);
    const uint32_t end = fence->GetPosts().back();
    // Growing keeps the end post where it was and makes the new last post an end post.
    dragtest::Run({Move(1800, 1000)});
    ASSERT_EQ(fence->GetPosts().size(), 5u);
    EXPECT_EQ(fence->GetPosts()[2], end);
    EXPECT_EQ(Find(fence->GetPosts().back())->GetName(), "woodend_j");
    // Shrinking destroys from the back.
    dragtest::Run({Move(1200, 1000)});
    EXPECT_EQ(fence->GetPosts().size(), 2u);
    EXPECT_FALSE(Find(end));
}

TEST_F(FenceBuildTest, EndingOnExistingPostsAndFences)
{
    // A smaller post is replaced by the new end post, a taller one takes the new post in.
    const ObjectPtr small = Place("wood_j", "fence", 1400.0f, 1000.0f);
    const ObjectPtr tall = Place("woodend_j", "fence", 1400.0f, 1600.0f);
    ASSERT_TRUE(small && tall);
    Select("wood");
    dragtest::Run({Click(1000, 1400), Move(1400, 1000), Click(1400, 1000)});
    ASSERT_TRUE(Fence());
    EXPECT_FALSE(Find(small->GetId()));
    const std::vector<uint32_t> ends = Pieces("woodend_j");
    ASSERT_EQ(ends.size(), 2u);
    ASSERT_TRUE(BUILDSYSTEM().EndBuild());

    Select("wood");
    dragtest::Run({Click(1000, 2000), Move(1400, 1600), Click(1400, 1600)});
    EXPECT_EQ(Pieces("woodend_j").size(), 2u); // the new end post merged into the tall one
    EXPECT_EQ(LinkedObjects::Count(tall, FENCE), 1);
    ASSERT_TRUE(BUILDSYSTEM().EndBuild());
    ExpectLinksConsistent();
}

TEST_F(FenceBuildTest, EndingInTheMiddleOfAFenceSplitsIt)
{
    Select("wood");
    dragtest::Run({Click(1000, 1000), Move(1400, 1000), Click(1400, 1000)});
    ASSERT_TRUE(BUILDSYSTEM().EndBuild());
    const size_t segments = Pieces("wood_f").size();
    ASSERT_EQ(segments, 2u);
    // A stretch from the south ends on the middle of the first segment.
    Select("wood");
    dragtest::Run({Click(1100, 1600), Move(1100, 1000), Click(1100, 1000)});
    // The segment is cut in two at a new post; the new stretch joins that post.
    EXPECT_EQ(Pieces("wood_f").size(), segments + 1 + 3);
    ExpectLinksConsistent();
    ASSERT_TRUE(BUILDSYSTEM().EndBuild());
}

TEST_F(FenceBuildTest, SharpTurnOntoAFenceEndIsRefused)
{
    // A fence running east ends in a post turned east (outwards).
    Select("hedge");
    dragtest::Run({Click(1000, 1000), Move(1400, 1000), Click(1400, 1000)});
    ASSERT_TRUE(BUILDSYSTEM().EndBuild());
    ASSERT_EQ(Built("hedge_f"), 2u);

    // Coming from the north the stretch would meet the end at a right angle: more than the
    // 45 degrees the hedge allows, the click builds nothing.
    Select("hedge");
    dragtest::Run({Click(1400, 1600), Move(1400, 1000)});
    FenceBuildController* fence = Fence();
    ASSERT_TRUE(fence);
    EXPECT_FALSE(fence->IsTargetValid());
    const int64_t before = Balance();
    dragtest::Run({Click(1400, 1000)});
    EXPECT_EQ(Balance(), before);
    EXPECT_EQ(Built("hedge_f"), 2u);
    ASSERT_TRUE(BUILDSYSTEM().EndBuild());

    // Coming from the east it continues the fence in line and is built.
    Select("hedge");
    dragtest::Run({Click(1800, 1000), Move(1400, 1000)});
    EXPECT_TRUE(Fence()->IsTargetValid());
    dragtest::Run({Click(1400, 1000)});
    EXPECT_LT(Balance(), before);
    EXPECT_EQ(Built("hedge_f"), 4u);
}

TEST_F(FenceBuildTest, StartWithoutGroundPointLeavesNoPost)
{
    const uint32_t id = BUILDSYSTEM().CreateObject("wood", "fencetool", 1000.0f, 1000.0f, 0.0f,
                                                   0.0f, 0, true, false);
    const ObjectPtr buildObject = Find(id);
    ASSERT_TRUE(buildObject);
    const uint32_t objects = GAMEOBJECTMANAGER().GetObjectCount();
    FenceBuildController fence;
    GRAPHICSYSTEM().m_MouseGroundPoint = {};
    EXPECT_TRUE(fence.Begin(buildObject));
    EXPECT_FALSE(fence.IsActive());
    EXPECT_EQ(fence.GetCursorPost(), 0u);
    EXPECT_EQ(GAMEOBJECTMANAGER().GetObjectCount(), objects);
    EXPECT_TRUE(Pieces("wood_j").empty());
}

TEST_F(FenceBuildTest, SnapToGroundFitsTheSegmentBetweenItsPoints)
{
    struct Row
    {
        float length;     // distance between the points
        bool connection;  // use the connection distance (5)
        float dimension;  // expected half length
        float frontInset; // expected distance of the front end from the front point
    };
    const Row rows[] = {
        {400.0f, true, 195.0f, 5.0f},
        {400.0f, false, 200.0f, 0.0f},
        {30.0f, true, 15.0f, 5.0f}, // r = 15 is not beyond c + 10: r stays
        {0.0f, true, 1.0f, 0.0f},   // never below 1; no direction to move the ends
    };
    for (const Row& row : rows)
    {
        const ObjectPtr segment = GAMEOBJECTMANAGER().CreateObject("wood_f", "fence", true, 0);
        ASSERT_TRUE(segment);
        const NiPoint3 back(1000.0f, 1000.0f, 0.0f), front(1000.0f + row.length, 1000.0f, 0.0f);
        FenceBuildController::SnapToGround(segment, front, back, row.connection, true);
        EXPECT_FLOAT_EQ(Vec3(segment, DIMENSION).x, row.dimension) << row.length;
        EXPECT_NEAR(Vec3(segment, FRONTTRANSLATION).x, front.x - row.frontInset, 1e-3f);
        EXPECT_NEAR(Vec3(segment, BACKTRANSLATION).x, back.x + row.frontInset, 1e-3f);
        EXPECT_NEAR(Vec3(segment, TRANSLATION).x, 1000.0f + row.length * 0.5f, 1e-3f);
    }
    FenceBuildController::SnapToGround(nullptr, NiPoint3(), NiPoint3(), true, true);
}
} // namespace

namespace
{
// The sample data tree's fence items carry their settings with the types the tool reads.
TEST(FenceBuildData, SampleTreeFenceItemsAreTyped)
{
    DATA() = ObjectDefinitionStore(std::string(TAMBER_SOURCE_DIR) + "/data");
    DATA().AddObjectDirectory("init");
    DATA().AddDataTypeDirectory("init");
    DATA().Init();
    const GameObject tool("fence", "fencetool", true);
    const GameObject post("fence_j", "fence", true);
    const GameObject segment("fence_f", "fence", true);
    bool found = false;
    EXPECT_EQ(tool.FindStringVariableByName("buildtool", found), "fencetool");
    EXPECT_GT(tool.FindFloatVariable(STEPLENGTH, found), 0.0f);
    EXPECT_TRUE(found);
    EXPECT_GT(post.FindFloatVariable(DEEPNESS, found), 0.0f);
    EXPECT_TRUE(found && post.GetBoolVariable(JAMB));
    EXPECT_GT(segment.FindFloatVariable(CONNECTIONDISTANCE, found), 0.0f);
    EXPECT_TRUE(found && segment.GetBoolVariable(FENCE));
    EXPECT_GT(segment.FindFloatVariable(MINHEIGHT, found), 0.0f);
    EXPECT_TRUE(found);
    EXPECT_GT(segment.FindVec3Variable(DIMENSION, found).x, 1.0f);
}
} // namespace
