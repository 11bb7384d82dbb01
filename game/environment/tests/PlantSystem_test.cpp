// The plant system: start-up with the wind usage in any letter case and the wind file, restart,
// the grass switches, the tree list, and the update that drives the library's clock and camera
// and hands the wind to every loaded tree.
#include "game/environment/PlantSystemImpl.h"

#include "game/environment/CGrass.h"
#include "game/environment/CSpeedTreeWrapper.h"
#include "game/environment/tests/EnvironmentTestSupport.h"
#include "platform/speedtree/tests/TreeTestSupport.h"

#include "engine/main/NiCamera.h"
#include "engine/main/NiGeometry.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiRenderer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace
{
// A grass that records what the plant system asks of it.
struct GrassLog
{
    // The counters live in the fixture, not in the grass, so they add up over every grass a test
    // creates and can still be read after a grass has been destroyed.
    int built = 0, destroyed = 0, updates = 0, renders = 0, notices = 0;
    bool lastAlphaBlend = false;
};

class FakeGrass : public CGrass
{
public:
    // The setting is recorded at construction, before Build runs, so lastAlphaBlend tells how the
    // newest grass was asked for.
    FakeGrass(GrassLog& log, bool alphaBlend) : m_Log(log), alphaBlend(alphaBlend)
    {
        log.lastAlphaBlend = alphaBlend;
    }
    ~FakeGrass() override { ++m_Log.destroyed; }
    bool Build() override
    {
        ++m_Log.built;
        return false; // whatever Build says, the grass stays
    }
    void Release() override {}
    bool OnCellsChanged(int32_t, const std::set<int32_t>&) override
    {
        ++m_Log.notices;
        return true;
    }
    bool Update(NiCamera*) override
    {
        ++m_Log.updates;
        return true;
    }
    void Render(NiCamera*) override { ++m_Log.renders; }

    GrassLog& m_Log;
    const bool alphaBlend;
};

// The file asks for two matrices on purpose: the tests expect four, which shows that this value is
// not used, while the five leaf angles must come through.
const char* const kWind = "[General]\nNumMatrices=2\nNumLeafAngles=5\n";

class PlantSystemTest : public ::testing::Test
{
protected:
    // The tree library and the wrapper's wind table are static state shared by all tests in the
    // process, so they are reset before and after each one. Both files are written anew because a
    // test may delete or change them.
    void SetUp() override
    {
        envtest::WriteFile("Init/SpeedWind.ini", kWind);
        envtest::WriteFile("trees/small.spt", treetest::kSmallTree);
        treetest::ResetLibrary();
        CSpeedTreeWrapper::ResetSharedWind();
    }
    void TearDown() override
    {
        // Initialize writes this global. Putting it back to software wind keeps a test that chose
        // another mode from changing how trees behave in the next test.
        g_TreeWindMode = TreeWindSoftware;
        CSpeedTreeWrapper::ResetSharedWind();
        treetest::ResetLibrary();
    }
    // Returns an uninitialised system whose grass comes from the fake. The factory must be set
    // before Initialize, which may already create a grass. It captures the fixture, so the system
    // must not outlive the test; with failingGrass it returns null, as a creation that failed.
    std::unique_ptr<PlantSystemImpl> MakePlants(bool failingGrass = false)
    {
        auto plants = std::make_unique<PlantSystemImpl>();
        plants->SetGrassFactory(
            [this, failingGrass](bool alphaBlend) -> std::unique_ptr<CGrass>
            {
                if (failingGrass)
                    return nullptr;
                return std::make_unique<FakeGrass>(m_Grass, alphaBlend);
            });
        return plants;
    }
    static std::unique_ptr<CSpeedTreeWrapper> LoadTree()
    {
        auto tree = std::make_unique<CSpeedTreeWrapper>();
        // EXPECT is used because the ASSERT macros return without a value and so do not compile in
        // a function that returns a tree.
        EXPECT_TRUE(tree->LoadTree("trees/small.spt"));
        EXPECT_TRUE(tree->Setup(1, -1.0f, -1.0f));
        return tree;
    }

    // Gives Initialize the renderer it requires. It is constructed with the fixture, before SetUp
    // runs, and holds the reference that one test drops to get a start without a renderer.
    envtest::RecordingRenderer m_Renderer;
    GrassLog m_Grass;
};

TEST_F(PlantSystemTest, WindUsageInAnyLetterCaseChoosesTheTreeWind)
{
    // Only the words hw and none select their own mode. Anything else, such as gpu, ends as
    // software wind instead of failing the start-up.
    const struct
    {
        const char* usage;
        ETreeWindMode mode;
    } cases[] = {{"hw", TreeWindHardware}, {"HW", TreeWindHardware}, {"Hw", TreeWindHardware},
                 {"none", TreeWindNone},   {"NONE", TreeWindNone},   {"sw", TreeWindSoftware},
                 {"", TreeWindSoftware},   {"gpu", TreeWindSoftware}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.usage);
        // Starts from a mode that differs from the expected one, so the check below fails if
        // Initialize leaves the global untouched: hardware before the none cases, none before the
        // others.
        g_TreeWindMode = TreeWindNone == c.mode ? TreeWindHardware : TreeWindNone;
        std::unique_ptr<PlantSystemImpl> plants = MakePlants();
        ASSERT_TRUE(plants->Initialize(c.usage, false, true, true));
        EXPECT_EQ(g_TreeWindMode, c.mode);
        EXPECT_TRUE(plants->IsInitialized());
        // Four matrices whatever the file says; the file's leaf angles.
        EXPECT_EQ(plants->GetWind().GetNumMatrices(), 4);
        EXPECT_EQ(plants->GetWind().GetNumLeafAngles(), 5);
        EXPECT_EQ(CSpeedTreeRT::GetNumWindMatrices(), 4u);
    }
}

TEST_F(PlantSystemTest, InitializeFailsWithoutRendererWindFileOrGrassAndOnlyOnce)
{
    std::unique_ptr<PlantSystemImpl> plants = MakePlants();
    ASSERT_TRUE(plants->Initialize("sw", false, true, false));
    EXPECT_FALSE(plants->Initialize("sw", false, true, false)); // already initialised

    // Grass is wanted here but the factory returns null. That must fail the whole start-up and
    // leave the system uninitialised.
    std::unique_ptr<PlantSystemImpl> failing = MakePlants(true);
    EXPECT_FALSE(failing->Initialize("sw", false, true, false));
    EXPECT_FALSE(failing->IsInitialized());
    // Without grass wanted, nothing is created and the start-up succeeds.
    std::unique_ptr<PlantSystemImpl> bare = MakePlants(true);
    EXPECT_TRUE(bare->Initialize("sw", false, false, false));
    EXPECT_EQ(bare->GetGrass(), nullptr);

    // The renderer and the grass factory are both good here, so the missing wind file is the only
    // possible cause of the failure. No grass may remain after it.
    std::filesystem::remove(envtest::WorkFolder() + "/Init/SpeedWind.ini");
    std::unique_ptr<PlantSystemImpl> windless = MakePlants();
    EXPECT_FALSE(windless->Initialize("sw", false, true, false));
    EXPECT_EQ(windless->GetGrass(), nullptr);
    EXPECT_EQ(windless->GetWind().GetError(), "Failed to open 'Init/SpeedWind.ini'");
    // The file now opens but holds a negative matrix count, so this second failure comes from its
    // content. It also shows that a failed system can be asked to initialise again.
    envtest::WriteFile("Init/SpeedWind.ini", "NumMatrices=-4\n");
    EXPECT_FALSE(windless->Initialize("sw", false, true, false));
    // A valid file is put back so that the last case can fail only for want of a renderer.
    envtest::WriteFile("Init/SpeedWind.ini", kWind);

    // Dropping the fixture's reference must also clear the global renderer pointer. The ASSERT
    // confirms this before the start-up is tried.
    m_Renderer.renderer = nullptr;
    ASSERT_EQ(NiRenderer::GetRenderer(), nullptr);
    std::unique_ptr<PlantSystemImpl> early = MakePlants();
    EXPECT_FALSE(early->Initialize("sw", false, true, false));
}

TEST_F(PlantSystemTest, GrassSwitchesAndRestart)
{
    std::unique_ptr<PlantSystemImpl> plants = MakePlants();
    // Before Initialize the switches only store.
    plants->SetGrassEnabled(false);
    plants->SetGrassEnabled(true);
    plants->SetGrassAlphaBlend(true);
    EXPECT_EQ(m_Grass.built, 0);
    ASSERT_TRUE(plants->Initialize("sw", false, true, true));
    EXPECT_EQ(m_Grass.built, 1);
    EXPECT_FALSE(m_Grass.lastAlphaBlend); // the start-up's setting counts
    ASSERT_NE(plants->GetGrass(), nullptr);
    EXPECT_TRUE(plants->GetGrass()->IsAnimated());

    plants->SetGrassAnimation(false);
    EXPECT_FALSE(plants->GetGrass()->IsAnimated());
    // A changed blend setting replaces the grass: a second one is built, and the animation
    // switched off above must be carried over to it.
    plants->SetGrassAlphaBlend(true);
    EXPECT_EQ(m_Grass.built, 2);
    EXPECT_TRUE(m_Grass.lastAlphaBlend);
    EXPECT_FALSE(plants->GetGrass()->IsAnimated());
    plants->SetGrassAlphaBlend(true); // unchanged: nothing happens
    EXPECT_EQ(m_Grass.built, 2);

    plants->SetGrassEnabled(false);
    EXPECT_EQ(plants->GetGrass(), nullptr);
    // Two grasses are gone by now: the one replaced by the blend change and the one just switched
    // off.
    EXPECT_EQ(m_Grass.destroyed, 2);
    // The setting is still stored while there is no grass; the grass created by the next
    // SetGrassEnabled(true) is made with it.
    plants->SetGrassAlphaBlend(false); // grass that is off stays off
    EXPECT_EQ(plants->GetGrass(), nullptr);
    // Without grass this must do nothing, and the cell notice below must return false. The counts
    // of one further down prove that neither call reached a grass.
    plants->UpdateGrass(nullptr);
    EXPECT_FALSE(plants->OnCellsChanged(1, {3}));
    plants->SetGrassEnabled(true);
    ASSERT_NE(plants->GetGrass(), nullptr);
    EXPECT_FALSE(m_Grass.lastAlphaBlend);

    plants->UpdateGrass(nullptr);
    plants->RenderGrass(nullptr);
    EXPECT_TRUE(plants->OnCellsChanged(1, {3}));
    EXPECT_EQ(m_Grass.updates, 1);
    EXPECT_EQ(m_Grass.renders, 1);
    EXPECT_EQ(m_Grass.notices, 1);

    // Restart: a new grass and a wind that starts again.
    plants->SetWindStrength(0.8f);
    // Thirty updates, from time 0 to 0.58, let the wind build up a bend. The ASSERT after the loop
    // makes sure it is not zero, as otherwise the zero expected after Restart would prove nothing.
    for (int k = 0; k < 30; ++k)
        plants->Update(0.02f * float(k));
    ASSERT_NE(plants->GetWind().GetMatrixState(0).bendAngle, 0.0f);
    const int built = m_Grass.built;
    ASSERT_TRUE(plants->Restart());
    EXPECT_EQ(m_Grass.built, built + 1);
    EXPECT_EQ(plants->GetWind().GetMatrixState(0).bend.value, 0.0);
    // Releasing the grass also ends the initialised state, although Restart had just succeeded.
    plants->ReleaseGrass();
    EXPECT_EQ(plants->GetGrass(), nullptr);
    EXPECT_FALSE(plants->IsInitialized());
}

TEST_F(PlantSystemTest, TheTreeListIsNewestFirstAndDoesNotOwnItsTrees)
{
    // The list works without Initialize. The system is declared before the trees and so is
    // destroyed after them, while the test never removes a; the list may therefore neither delete
    // nor follow its pointers at the end.
    PlantSystemImpl plants;
    CSpeedTreeWrapper a, b;
    EXPECT_FALSE(plants.AddTree(nullptr));
    EXPECT_TRUE(plants.AddTree(&a));
    EXPECT_TRUE(plants.AddTree(&b));
    EXPECT_EQ(plants.GetTrees().front(), &b);
    CSpeedTreeWrapper other;
    EXPECT_TRUE(plants.RemoveTree(&other)); // not in the list: true, nothing changes
    EXPECT_EQ(plants.GetTreeCount(), 2u);
    // Null is refused with false, unlike a tree that is merely not in the list, for which the
    // result is true.
    EXPECT_FALSE(plants.RemoveTree(nullptr));
    EXPECT_TRUE(plants.RemoveTree(&b));
    EXPECT_EQ(plants.GetTreeCount(), 1u);
    EXPECT_TRUE(plants.HasTree(&a));
}

TEST_F(PlantSystemTest, EveryLoadedTreeTakesTheWindEachUpdate)
{
    // The same scene runs in both modes: the wind values each tree receives must agree, and only
    // the way the leaves are moved differs, as checked at the end.
    for (const char* usage : {"sw", "hw"})
    {
        SCOPED_TRACE(usage);
        std::unique_ptr<PlantSystemImpl> plants = MakePlants();
        ASSERT_TRUE(plants->Initialize(usage, false, false, false));
        std::unique_ptr<CSpeedTreeWrapper> near = LoadTree();
        std::unique_ptr<CSpeedTreeWrapper> far = LoadTree();
        far->SetPosition(100000.0f, 0.0f, 0.0f); // far out of sight, updated all the same
        plants->AddTree(near.get());
        plants->AddTree(far.get());
        plants->SetWindStrength(0.7f);

        NiPointer<NiCamera> camera = new NiCamera;
        camera->SetTranslate(NiPoint3(0.0f, -20.0f, 5.0f));
        camera->Update(0.0f);
        plants->SetCamera(camera);
        plants->SetCamera(nullptr); // ignored

        NiGeometryData* leaves = near->GetLod(CSpeedTreeWrapper::PART_LEAVES, 0)->GetModelData();
        // Loading may have left change flags set. Clearing them means that any flag seen after the
        // loop was set by the updates.
        leaves->ClearChangeFlags(NiGeometryData::DIRTY_MASK);
        for (int k = 0; k < 50; ++k)
            plants->Update(1.0f + 0.02f * float(k));
        // The library's clock must hold the time of the last update, 1.98, not a sum of steps.
        EXPECT_FLOAT_EQ(CSpeedTreeRT::GetTime(), 1.0f + 0.02f * 49.0f);
        for (CSpeedTreeWrapper* tree : {near.get(), far.get()})
        {
            CSpeedTreeRT* speedTree = tree->GetSpeedTree();
            EXPECT_FLOAT_EQ(speedTree->GetWindStrength(), 0.7f);
            // The count of five comes from the wind file. It is an ASSERT because index 4 is read
            // from an angle table next.
            ASSERT_EQ(speedTree->GetRockAngles().size(), 5u);
            // Table 1 of the wind holds the rustle angles; its last entry must arrive in both
            // trees.
            EXPECT_EQ(speedTree->GetRustleAngles()[4], plants->GetWind().GetLeafAngleTable(1)[4]);
        }
        EXPECT_EQ(plants->GetLeafRockAngles(), near->GetSpeedTree()->GetRockAngles());
        // At 100000 units the far tree drops to detail level 0 while the near one stays above it,
        // yet both passed the wind checks above.
        EXPECT_EQ(far->GetSpeedTree()->GetLodLevel(), 0.0f);
        EXPECT_GT(near->GetSpeedTree()->GetLodLevel(), 0.0f);
        // The matrices lie one after another in a flat array of 16 floats each, so matrix 3, the
        // last of four, starts at 3 * 16 = 48.
        const float* matrix = plants->GetWind().GetMatrix(3);
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(plants->GetWindMatrices()[48 + k], matrix[k]);
        if (g_TreeWindMode == TreeWindSoftware)
        {
            // The moved leaves were flagged by the plant system, once per frame.
            EXPECT_EQ(leaves->GetChangeFlags() & 0x21, 0x21);
            EXPECT_TRUE(CSpeedTreeWrapper::GetWindMatrixTable().empty());
        }
        else
        {
            // In hardware wind the leaf data on the CPU side stays untouched. The four matrices go
            // to the wrapper's shared table instead, which software wind leaves empty.
            EXPECT_EQ(leaves->GetChangeFlags(), 0);
            ASSERT_EQ(CSpeedTreeWrapper::GetWindMatrixTable().size(), 4u);
            EXPECT_EQ(CSpeedTreeWrapper::GetWindMatrixTable()[2][5],
                      plants->GetWind().GetMatrix(2)[5]);
        }
    }
}
} // namespace
