// The build tools: start-up records, starting and ending drag tools, the brush sizes, the
// bulldozer, the first click of a structure (a gate set into a fence, a post set onto a jamb)
// and the log entries of missing items.
#include "game/construction/BuildController.h"
#include "game/construction/BuildControllerManager.h"
#include "game/construction/BuildTools.h"
#include "game/construction/FenceSnapper.h"
#include "game/construction/tests/BuildTestSupport.h"
#include "game/construction/tests/DragScript.h"
#include "game/shell/EventData.h"
#include "game/shell/EventSystemImpl.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <unistd.h>

namespace
{
using buildtest::BuildFixture;
using buildtest::Find;
using buildtest::ObjectPtr;
using buildtest::Vec3;

// Begins as told and counts its starts.
class StartCounter : public BuildController
{
public:
    // The comma expression counts the call and then yields true, so the start is accepted.
    bool Start(ObjectPtr) override { return ++starts, true; }
    bool Preview(ObjectPtr) override { return true; }
    bool Stop() override { return true; }
    // Read by the jamb test to see that one click starts the fence exactly once.
    int starts = 0;
};

// Runs the build tools on top of the build fixture, with helpers that press keys through the event
// system, read the log and build a linked fence by hand.
class BuildToolsTest : public BuildFixture
{
protected:
    // The base goes first, because the tools read their records from the store that it sets up.
    void SetUp() override
    {
        BuildFixture::SetUp();
        // DebugLog reads from this folder, relative to the working directory. An existing folder
        // is no error.
        std::filesystem::create_directories("Logging");
        ASSERT_TRUE(BUILDTOOLS().Initialize());
        EVENTSYSTEM().Start(EVENTSYSTEM().GetTime());
    }
    // Keys and tool are put back before the base destroys the objects. The event system is shared
    // between tests, so a key left down by a test that stopped halfway would still be down in the
    // next one.
    void TearDown() override
    {
        Hold(KEY_MOUSE_LEFT, false);
        Hold(16, false);
        BUILDTOOLS().EndTool();
        BuildFixture::TearDown();
        // Set only by the test that builds its own data tree. The error_code overload keeps a
        // failed deletion from throwing.
        if (!m_Folder.empty())
        {
            std::error_code ec;
            std::filesystem::remove_all(m_Folder, ec);
        }
    }
    // Brings a key into the wanted state by way of a queued event, as real input would arrive,
    // instead of setting the state directly. Asking for the state it already has does nothing,
    // which lets TearDown release keys that were never pressed.
    static void Hold(int32_t key, bool down)
    {
        EventSystemImpl& events = EVENTSYSTEM();
        if (events.IsKeyDown(key) == down)
            return;
        events.QueueEvent(EventData{down ? evtKeyPress : evtKeyRelease, key});
        // The queued event takes effect only when the queue is worked off.
        events.Update(0.04f);
        // A failed ASSERT leaves Hold but not the test that called it.
        ASSERT_EQ(events.IsKeyDown(key), down);
    }
    // Reads the whole log at once; a missing file gives an empty string.
    static std::string DebugLog()
    {
        std::ifstream in("Logging/debug.log", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A fence from (x0, y) to (x1, y): posts at both ends, the segment between, linked.
    struct Fence
    {
        // The back post stands at x0 and the front post at x1, matching BACKTRANSLATION and
        // FRONTTRANSLATION of the segment.
        ObjectPtr back, front, segment;
    };
    // Builds the fence without the fence tool, so the gate test does not depend on dragging. For
    // x0 = 1000 and x1 = 1400 the segment stands at 1200 with a DIMENSION x of 200.
    static Fence MakeFence(float x0, float x1, float y)
    {
        Fence fence;
        fence.back = Place("paling_j", "fence", x0, y);
        fence.front = Place("paling_j", "fence", x1, y);
        fence.segment = Place("paling_f", "fence", 0.5f * (x0 + x1), y);
        // The end points are overwritten where the item already has them and added by name where
        // it does not.
        for (const auto& [id, name, x] : {std::tuple{FRONTTRANSLATION, "fronttranslation", x1},
                                          std::tuple{BACKTRANSLATION, "backtranslation", x0}})
            if (NiPoint3* end = fence.segment->FindVec3Variable(id))
                *end = NiPoint3(x, y, 0.0f);
            else
                fence.segment->AddVec3Variable(name, NiPoint3(x, y, 0.0f));
        // Half the distance between the posts, since DIMENSION x counts from the centre.
        fence.segment->FindVec3Variable(DIMENSION)->x = 0.5f * (x1 - x0);
        // The segment is linked with both posts in both directions; splitting the fence later has
        // to undo exactly these links.
        LinkedObjects::LinkBothById(fence.segment->GetId(), fence.back->GetId());
        LinkedObjects::LinkBothById(fence.segment->GetId(), fence.front->GetId());
        return fence;
    }
    // Each object keeps its own list of links, so both lists are searched and a link known to one
    // side only counts as not linked.
    static bool Linked(const ObjectPtr& a, const ObjectPtr& b)
    {
        bool ab = false, ba = false;
        for (int32_t i = 0; i < LinkedObjects::Size(a); ++i)
            ab = ab || LinkedObjects::GetAt(a, i) == b->GetId();
        for (int32_t i = 0; i < LinkedObjects::Size(b); ++i)
            ba = ba || LinkedObjects::GetAt(b, i) == a->GetId();
        return ab && ba;
    }
    // The objects of an item.
    static std::vector<ObjectPtr> All(const std::string& name)
    {
        // Collects what the manager holds at this moment, including previews of that name. The
        // order is that of the manager's container, so callers tell the objects apart by position.
        std::vector<ObjectPtr> found;
        for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
            if (object->GetName() == name)
                found.push_back(object);
        return found;
    }

    // Temporary data tree, empty unless a test made one; TearDown deletes it.
    std::string m_Folder;
};

TEST_F(BuildToolsTest, StartUpMakesARecordPerToolAndNeedsTerraformItems)
{
    BuildTools& tools = BUILDTOOLS();
    for (const char* name : {"raise", "plateau", "setintarea", "snow", "path", "swamp"})
        EXPECT_TRUE(tools.FindSettings(name)) << name;
    // Initialize has already run in SetUp, so these are the values right after start-up.
    EXPECT_EQ(tools.FindSettings("path")->m_Surface, groundtest::Path);
    EXPECT_EQ(tools.GetTerraformBrushX(), BuildTools::kBrushSize);
    EXPECT_EQ(tools.GetGroundBrushY(), BuildTools::kBrushSize);
    ASSERT_TRUE(tools.GetControllers());
    // The fixture had reset these settings to their defaults, so the surface kind and the snow
    // were put there by Initialize.
    EXPECT_EQ(TERRAFORMSYSTEM().GetSettings().m_Kind, TerraformToolSettings::Surface);
    EXPECT_EQ(TERRAFORMSYSTEM().GetSettings().m_Surface, groundtest::Snow);

    // A data tree without the folder "terraform".
    std::string pattern = (std::filesystem::temp_directory_path() / "tamber_tools_XXXXXX").string();
    // mkdtemp replaces the six X in place and therefore needs the writable buffer of the string.
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    // Noted at once, so that the folder is deleted even if a later check ends the test.
    m_Folder = pattern;
    std::filesystem::create_directories(m_Folder + "/init/fence");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // store reads it.
    std::ofstream(m_Folder + "/init/fence/post.ini") << "jamb = 1\n";
    // Replaces the shared store, which is why the ground store is put back below.
    DATA() = ObjectDefinitionStore(m_Folder);
    DATA().AddObjectDirectory("init");
    DATA().Init();
    EXPECT_FALSE(tools.Initialize());
    // A failed start must also drop the records that the successful one in SetUp had made.
    EXPECT_FALSE(tools.FindSettings("path"));
    groundtest::UseGroundStore();
    // With the items back, a second start succeeds; a failure is not final.
    EXPECT_TRUE(tools.Initialize());
}

TEST_F(BuildToolsTest, TheBrushGrowsAndShrinksWithinItsLimits)
{
    BuildTools& tools = BUILDTOOLS();
    EXPECT_FALSE(tools.ChangeBuildSize(true)); // no tool
    dragtest::PointAt(1000.0f, 1000.0f);
    // A brush tool has no preview object, so 0 is its normal result. An unknown tool returns 0 as
    // well, and the two are told apart by whether the terraform system is active.
    EXPECT_EQ(tools.StartTool("terraformtool", "terraform", "raise"), 0u);
    // A reference to the live settings, so every later check sees the current brush.
    TerraformToolSettings& brush = TERRAFORMSYSTEM().GetSettings();
    EXPECT_TRUE(TERRAFORMSYSTEM().IsActive());
    EXPECT_EQ(brush.m_Kind, TerraformToolSettings::Raise);
    EXPECT_EQ(FOCUSSYSTEM().GetFocusTexture(), "raise");
    // Serves as the lower limit and also as the step: one growth from 400 gives 400 + m, and one
    // from m gives 2 m.
    const float m = brush.m_MinSize;
    ASSERT_GT(m, 0.0f);
    EXPECT_EQ(brush.m_HalfSizeX, 400.0f);
    // "maxradius" 500 stops the growth.
    const float grown[] = {400.0f + m, 500.0f, 500.0f};
    for (float expected : grown)
    {
        // At the limit the size stays put, but the call still reports true.
        EXPECT_TRUE(tools.ChangeBuildSize(true));
        EXPECT_FLOAT_EQ(brush.m_HalfSizeX, expected);
        EXPECT_FLOAT_EQ(tools.GetTerraformBrushY(), expected);
    }
    // More than enough steps: the second growth above ends at 500, so m is at least 50, and from
    // 500 nine steps of 50 already reach the lower limit.
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(tools.ChangeBuildSize(false));
    EXPECT_FLOAT_EQ(brush.m_HalfSizeX, m);
    EXPECT_FLOAT_EQ(brush.m_HalfSizeY, m);
    EXPECT_TRUE(tools.ChangeBuildSize(true));
    EXPECT_FLOAT_EQ(brush.m_HalfSizeX, 2.0f * m);
    // The terraform brush has changed many times by now, and the ground brush must still have its
    // first size.
    EXPECT_EQ(tools.GetGroundBrushX(), BuildTools::kBrushSize);

    // A ground tool keeps its own sizes; the terraform tool comes back with its last ones.
    EXPECT_EQ(tools.StartTool("groundtool", "ground", "mud"), 0u);
    EXPECT_EQ(brush.m_Kind, TerraformToolSettings::Surface);
    EXPECT_EQ(brush.m_Surface, groundtest::Mud);
    EXPECT_TRUE(tools.ChangeBuildSize(true));
    // One step up from its own 400, while the terraform size stays at 2 m.
    EXPECT_FLOAT_EQ(tools.GetGroundBrushX(), 400.0f + m);
    EXPECT_FLOAT_EQ(tools.GetTerraformBrushX(), 2.0f * m);
    tools.StartTool("terraformtool", "terraform", "raise");
    // Starting the tool again brings back the size it was left with, not the 400 it began with.
    EXPECT_FLOAT_EQ(brush.m_HalfSizeX, 2.0f * m);

    // The fence tool has no brush to change.
    tools.EndTool();
    EXPECT_FALSE(TERRAFORMSYSTEM().IsActive());
    EXPECT_EQ(brush.m_Kind, TerraformToolSettings::NoTool);
    // Unlike the brush tools, the fence tool has a preview object and returns its id.
    ASSERT_NE(tools.StartTool("fencetool", "fence", "paling"), 0u);
    // The result is left open; what matters is that neither stored size moves.
    tools.ChangeBuildSize(true);
    EXPECT_FLOAT_EQ(tools.GetTerraformBrushX(), 2.0f * m);
    EXPECT_FLOAT_EQ(tools.GetGroundBrushX(), 400.0f + m);
    // An unknown ground tool starts nothing.
    EXPECT_EQ(tools.StartTool("groundtool", "ground", "lava"), 0u);
    EXPECT_FALSE(TERRAFORMSYSTEM().IsActive());
}

TEST_F(BuildToolsTest, TheBulldozerClearsItsBrushWhileTheButtonIsHeld)
{
    BuildTools& tools = BUILDTOOLS();
    dragtest::PointAt(1000.0f, 1000.0f);
    tools.StartTool("terraformtool", "terraform", "bulldozer");
    // The brush shape exists while the bulldozer is active; the end of this test shows it gone
    // with the tool.
    ASSERT_TRUE(tools.GetBrushShape());
    const ObjectPtr stable = Place("stable", "buildings", 1000.0f, 1000.0f);
    // Stands 300 units from the brush centre, so clearing reaches beyond the object under the
    // mouse.
    const ObjectPtr dung = Place("dung", "dung", 1300.0f, 1000.0f);
    const ObjectPtr far = Place("stable", "buildings", 2800.0f, 2800.0f);
    const int32_t pathCell = CellAt(900.0f, 1100.0f);
    WORLD().m_GroundGrid.GetCells()[static_cast<size_t>(pathCell)].surface = groundtest::Path;
    // Read after placing, so the difference further down is the refund alone.
    const int64_t balance = Balance();

    // Held button, but key 16 held too: nothing happens.
    tools.SetBulldozing(true);
    Hold(KEY_MOUSE_LEFT, true);
    Hold(16, true);
    tools.UpdateCursor(0, dragtest::PointAt(1000.0f, 1000.0f));
    EXPECT_TRUE(Find(stable->GetId()));
    Hold(16, false);
    // The same call at the same point as before; only key 16 has changed, so the key alone held
    // the clearing back.
    tools.UpdateCursor(0, dragtest::PointAt(1000.0f, 1000.0f));
    EXPECT_FALSE(Find(stable->GetId()));
    EXPECT_FALSE(Find(dung->GetId()));
    EXPECT_TRUE(Find(far->GetId()));
    EXPECT_EQ(Balance(), balance + 500); // the stable's sell value
    // Path under the brush goes back to grass, and neither this nor the dung adds to the balance.
    EXPECT_EQ(WORLD().m_GroundGrid.GetCells()[static_cast<size_t>(pathCell)].surface,
              groundtest::Grass);
    // No cell may be left waiting as changed once the bulldozer is through.
    EXPECT_TRUE(TERRAFORMSYSTEM().GetChangedCells().empty());

    // Without the bulldozing flag the mouse moves the brush only.
    const ObjectPtr next = Place("stable", "buildings", 1000.0f, 1000.0f);
    // The left button is still down from above, so the flag is what saves the new stable.
    tools.SetBulldozing(false);
    tools.UpdateCursor(0, dragtest::PointAt(1000.0f, 1000.0f));
    EXPECT_TRUE(Find(next->GetId()));
    tools.EndTool();
    EXPECT_FALSE(tools.GetBrushShape());
    // Without a brush shape there is nothing to clear, and the call says so.
    EXPECT_FALSE(tools.Bulldoze());
}

TEST_F(BuildToolsTest, MissingItemsAreLoggedAndStartNothing)
{
    BuildTools& tools = BUILDTOOLS();
    dragtest::PointAt(1000.0f, 1000.0f);
    // The count before the first attempt; a preview or post left behind by a failed start would
    // raise it.
    const size_t objects = GAMEOBJECTMANAGER().GetObjects().size();
    struct Case
    {
        const char* tool;
        const char* item;
        // Looked for as a part of the log, so the rest of the line may vary.
        const char* entry;
    };
    const Case cases[] = {
        {"fencetool", "nosuchfence", "nosuchfence in fence not found"},
        {"fencetool", "drag", "drag_j in fence not found"},            // no post item
        {"fencetool", "palinggate", "palinggate in fence not found!"}, // no gate graphic
        {"waytool", "nosuchway", "nosuchway in waytool not found"},
    };
    for (const Case& c : cases)
    {
        // The way item is looked up in its own folder, the others among the fences.
        const std::string folder = std::string(c.tool) == "waytool" ? "waytool" : "fence";
        // A tool can fail halfway, as with the fence that exists but has no post item. Then the
        // post, the preview and the objects made so far must all be gone again.
        EXPECT_EQ(tools.StartTool(c.tool, folder, c.item), 0u) << c.item;
        EXPECT_NE(DebugLog().find(c.entry), std::string::npos) << c.entry;
        EXPECT_EQ(tools.GetCursorPost(), 0u) << c.item;
        EXPECT_EQ(GAMEOBJECTMANAGER().GetObjects().size(), objects) << c.item;
    }
    EXPECT_EQ(tools.StartTool("", "fence", "paling"), 0u);
    // Without a pick point nothing is created.
    GRAPHICSYSTEM().m_MouseGroundPoint = {};
    // The same tool and item start normally in the next test, so here the missing pick point is
    // the reason for 0.
    EXPECT_EQ(tools.StartTool("fencetool", "fence", "paling"), 0u);
    EXPECT_EQ(GAMEOBJECTMANAGER().GetObjects().size(), objects);
}

TEST_F(BuildToolsTest, TheFenceToolsPostFollowsTheMouseAndEndsWithTheTool)
{
    BuildSystemImpl& build = BUILDSYSTEM();
    // The folder is chosen first, because SelectTool is given no folder of its own.
    build.SelectFolder("fence");
    dragtest::PointAt(1000.0f, 1000.0f);
    ASSERT_TRUE(build.SelectTool("paling", 0.0f, 0));
    // The tool moves two objects: the fence piece as preview and the post at the cursor.
    const ObjectPtr preview = Find(build.PreviewObject());
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->GetName(), "paling");
    const ObjectPtr post = Find(BUILDTOOLS().GetCursorPost());
    ASSERT_TRUE(post);
    EXPECT_EQ(post->GetName(), "paling_j");
    EXPECT_EQ(FOCUSSYSTEM().GetFocusTexture(), "mfree");

    dragtest::Run({dragtest::Move(1500.0f, 700.0f)});
    // One coordinate is checked on each of the two, which shows that both follow the mouse.
    EXPECT_NEAR(Vec3(post, TRANSLATION).x, 1500.0f, 1.0f);
    EXPECT_NEAR(Vec3(preview, TRANSLATION).y, 700.0f, 1.0f);
    EXPECT_EQ(FOCUSSYSTEM().GetFocusTexture(), "mfree");
    // Off the mesh the post stays where it was.
    dragtest::Run({dragtest::Move(-500.0f, 700.0f)});
    EXPECT_NEAR(Vec3(post, TRANSLATION).x, 1500.0f, 1.0f);

    // Ending the build has to end the tool as well, which removes both objects and clears the
    // tool's name.
    EXPECT_TRUE(build.EndBuild());
    EXPECT_FALSE(Find(post->GetId()));
    EXPECT_FALSE(Find(preview->GetId()));
    EXPECT_EQ(BUILDTOOLS().GetActiveTool(), "");
}

TEST_F(BuildToolsTest, AGateClickedOntoAFenceSplitsIt)
{
    const Fence fence = MakeFence(1000.0f, 1400.0f, 1000.0f);
    // Either a new entry or one already present will do. Without the graphic the tool refuses the
    // gate and logs it as not found.
    ASSERT_TRUE(GRAPHICDATA().AddEntry("fence", "palinggate", "palinggate.nif", "NIF", 0) ||
                GRAPHICDATA().Exists("palinggate", "fence"));
    BuildSystemImpl& build = BUILDSYSTEM();
    build.SelectFolder("fence");
    // Points 20 units beside the line of the fence, so the gate has to snap onto it.
    dragtest::PointAt(1200.0f, 1020.0f);
    ASSERT_TRUE(build.SelectTool("palinggate", 0.0f, 0));
    const ObjectPtr gate = Find(build.PreviewObject());
    ASSERT_TRUE(gate);
    // A gate needs no separate post while it follows the mouse; it is the cursor post itself.
    EXPECT_EQ(BUILDTOOLS().GetCursorPost(), gate->GetId());
    const int64_t balance = Balance();
    const uint32_t steps = UNDOSYSTEM().GetUndoCount();

    dragtest::Run({dragtest::Move(1200.0f, 1020.0f), dragtest::Click(1200.0f, 1020.0f)});
    // The preview becomes the placed gate and keeps its id; a new preview takes over for the next
    // one.
    ASSERT_TRUE(Find(gate->GetId()));
    EXPECT_FALSE(Find(fence.segment->GetId()));
    EXPECT_EQ(Balance(), balance - 80); // the gate; the old fence goes without refund
    // The next gate follows the mouse.
    EXPECT_NE(build.PreviewObject(), gate->GetId());
    EXPECT_NE(build.PreviewObject(), 0u);

    const std::vector<ObjectPtr> parts = All("paling_f");
    ASSERT_EQ(parts.size(), 2u);
    // Sorted by position, as All promises no order.
    const ObjectPtr backPart =
        Vec3(parts[0], TRANSLATION).x < Vec3(parts[1], TRANSLATION).x ? parts[0] : parts[1];
    const ObjectPtr frontPart = backPart == parts[0] ? parts[1] : parts[0];
    EXPECT_NEAR(Vec3(backPart, BACKTRANSLATION).x, 1000.0f, 1.0f);
    // The gate stands at 1200 and reaches 50 to each side, so the gap runs from 1150 to 1250. The
    // back part is 150 long, which gives the half length of 75 checked below.
    EXPECT_NEAR(Vec3(backPart, FRONTTRANSLATION).x, 1150.0f, 1.0f);
    EXPECT_NEAR(Vec3(frontPart, BACKTRANSLATION).x, 1250.0f, 1.0f);
    EXPECT_NEAR(Vec3(frontPart, FRONTTRANSLATION).x, 1400.0f, 1.0f);
    EXPECT_NEAR(Vec3(backPart, DIMENSION).x, 75.0f, 1.0f);

    // Two new posts beside the gate, each linked with the gate and its part; the old posts
    // now hold the parts.
    std::vector<ObjectPtr> posts;
    // The old posts are left out by pointer, as they must survive the split as the same objects.
    for (const ObjectPtr& post : All("paling_j"))
        if (post != fence.back && post != fence.front)
            posts.push_back(post);
    ASSERT_EQ(posts.size(), 2u);
    for (const ObjectPtr& post : posts)
    {
        const float x = Vec3(post, TRANSLATION).x;
        EXPECT_TRUE(std::abs(x - 1150.0f) < 1.0f || std::abs(x - 1250.0f) < 1.0f) << x;
        EXPECT_TRUE(Linked(post, gate));
        EXPECT_TRUE(Linked(post, x < 1200.0f ? backPart : frontPart));
    }
    EXPECT_TRUE(Linked(fence.back, backPart));
    EXPECT_TRUE(Linked(fence.front, frontPart));
    // Exactly one, so the link to the old segment has been removed and not merely joined by a new
    // one.
    EXPECT_EQ(LinkedObjects::Count(fence.back, FENCE), 1);

    // One undo step takes it all back.
    build.EndBuild();
    // Removing the segment and adding the gate, two parts and two posts all count as a single
    // step.
    EXPECT_EQ(UNDOSYSTEM().GetUndoCount(), steps + 1);
    ASSERT_TRUE(build.Undo());
    EXPECT_FALSE(Find(gate->GetId()));
    // Looked up by name again, since the segment brought back need not be the object the test
    // still holds.
    ASSERT_EQ(All("paling_f").size(), 1u);
    EXPECT_TRUE(Linked(All("paling_f")[0], fence.back));
    EXPECT_EQ(All("paling_j").size(), 2u);
    EXPECT_EQ(Balance(), balance);
    ASSERT_TRUE(build.Redo());
    EXPECT_TRUE(Find(gate->GetId()));
    EXPECT_EQ(All("paling_f").size(), 2u);
    // The two old posts and the two beside the gate.
    EXPECT_EQ(All("paling_j").size(), 4u);
    EXPECT_EQ(Balance(), balance - 80);
}

TEST_F(BuildToolsTest, AGateStandingAloneGetsItsPostsUnlessItCollides)
{
    ASSERT_TRUE(GRAPHICDATA().AddEntry("fence", "palinggate", "palinggate.nif", "NIF", 0) ||
                GRAPHICDATA().Exists("palinggate", "fence"));
    // Another item than the gate's own posts, so counting paling_j below never includes it.
    const ObjectPtr jamb = Place("tall_j", "fence", 2000.0f, 2000.0f);
    BuildSystemImpl& build = BUILDSYSTEM();
    build.SelectFolder("fence");
    dragtest::PointAt(2000.0f, 2000.0f);
    ASSERT_TRUE(build.SelectTool("palinggate", 0.0f, 0));
    const int64_t balance = Balance();
    // Onto the jamb: refused, nothing charged, the gate still follows the mouse.
    const uint32_t first = build.PreviewObject();
    dragtest::Run({dragtest::Move(2000.0f, 2000.0f), dragtest::Click(2000.0f, 2000.0f)});
    EXPECT_EQ(build.PreviewObject(), first);
    EXPECT_EQ(Balance(), balance);
    EXPECT_TRUE(All("paling_j").empty());

    // On open ground: the gate stands with a post at each end.
    dragtest::Run({dragtest::Move(1000.0f, 1000.0f), dragtest::Click(1000.0f, 1000.0f)});
    const ObjectPtr gate = Find(first);
    ASSERT_TRUE(gate);
    EXPECT_NE(build.PreviewObject(), first);
    EXPECT_EQ(Balance(), balance - 80);
    const std::vector<ObjectPtr> posts = All("paling_j");
    ASSERT_EQ(posts.size(), 2u);
    for (const ObjectPtr& post : posts)
    {
        EXPECT_TRUE(Linked(post, gate));
        const NiPoint3 d = Vec3(post, TRANSLATION) - Vec3(gate, TRANSLATION);
        // Half the gate's width. Measuring the distance keeps the check independent of the gate's
        // heading.
        EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y), 50.0f, 1.0f);
    }
    build.EndBuild();
    ASSERT_TRUE(build.Undo());
    EXPECT_FALSE(Find(first));
    EXPECT_TRUE(All("paling_j").empty());
    EXPECT_EQ(Balance(), balance);
    // Undo takes back the gate and its posts but must leave the jamb, which was there before.
    EXPECT_TRUE(Find(jamb->GetId()));
}

TEST_F(BuildToolsTest, APostSetOntoAJambReplacesALowerOneAndVanishesOnAHigherOne)
{
    BuildSystemImpl& build = BUILDSYSTEM();
    struct Case
    {
        const char* jamb;
        // True when the post takes the jamb's place, false when the jamb stays and the post goes.
        bool replaced;
    };
    for (const Case c : {Case{"stub_j", true}, Case{"tall_j", false}})
    {
        auto counter = std::make_unique<StartCounter>();
        // Taken before the pointer is moved away; from then on the manager owns the controller,
        // and this reference is how the test still reaches it.
        StartCounter& controller = *counter;
        BUILDTOOLS().GetControllers()->SetController(BuildControllerManager::kFence,
                                                     std::move(counter));
        const ObjectPtr jamb = Place(c.jamb, "fence", 1000.0f, 1000.0f);
        const ObjectPtr neighbour = Place("paling_f", "fence", 1200.0f, 1000.0f);
        // The neighbour shows whether the link passes to whichever post is left standing.
        LinkedObjects::LinkBothById(jamb->GetId(), neighbour->GetId());
        const int64_t balance = Balance();

        build.SelectFolder("fence");
        dragtest::PointAt(1000.0f, 1000.0f);
        ASSERT_TRUE(build.SelectTool("paling", 0.0f, 0));
        const ObjectPtr post = Find(BUILDTOOLS().GetCursorPost());
        ASSERT_TRUE(post);
        dragtest::Run({dragtest::Move(1000.0f, 1000.0f), dragtest::Click(1000.0f, 1000.0f)});
        EXPECT_EQ(controller.starts, 1) << c.jamb;
        EXPECT_TRUE(controller.IsActive());
        // Once the fence has begun, no post hangs on the mouse any more.
        EXPECT_EQ(BUILDTOOLS().GetCursorPost(), 0u);
        // The first click only fixes the start and costs nothing, whether or not a jamb was
        // replaced.
        EXPECT_EQ(Balance(), balance);
        // The fence must start from the survivor: the new post in the first case, the old jamb in
        // the second.
        const ObjectPtr start = FENCESNAPPER().GetSnapTarget();
        ASSERT_TRUE(start);
        if (c.replaced)
        {
            EXPECT_FALSE(Find(jamb->GetId()));
            ASSERT_TRUE(Find(post->GetId()));
            EXPECT_EQ(start, post);
            EXPECT_TRUE(Linked(post, neighbour));
        }
        else
        {
            EXPECT_TRUE(Find(jamb->GetId()));
            EXPECT_FALSE(Find(post->GetId()));
            EXPECT_EQ(start, jamb);
            EXPECT_TRUE(Linked(jamb, neighbour));
        }
        build.EndBuild();
        // Ending the build must also stop a controller that is in the middle of a fence.
        EXPECT_FALSE(controller.IsActive());
        // Both cases use the same spot, so the leftovers of the first would be snapped to in the
        // second.
        GAMEOBJECTMANAGER().DestroyAllObjects();
    }
}
} // namespace
