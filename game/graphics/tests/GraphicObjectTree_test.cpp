// Tree graphic objects: geometry under texture and material nodes, instances and copies, the
// per-frame placement and wind, the level selection of the tree passes, shadows and picking.
#include "game/graphics/tests/GraphicObjectFixture.h"

#include "platform/speedtree/CSpeedTreeRT.h"
#include "game/environment/PlantSystemImpl.h"

#include "engine/main/NiGeometry.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriBasedGeomData.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiVertexColorProperty.h"

#include <cmath>

namespace
{
using namespace graphicstest;

// Each test starts from a small tree description and its texture files in the cast folder
// "plants", and most of them obtain their tree through LoadTree.
class TreeTest : public GraphicObjectTest
{
protected:
    void SetUp() override
    {
        GraphicObjectTest::SetUp();
        // The branch texture is given with a folder, a capital letter and an extension, yet the
        // tests find it as "bark", so the build has to reduce the path to the bare entry name.
        WriteTree("textures\\Bark.dds");
        // The files hold a single byte. The tests compare texture entries and their use counts,
        // never pixels.
        for (const char* texture : {"bark", "bark_n", "leaves", "shadow"})
            WriteFile(std::string("cast/plants/") + texture + ".dds", "x");
        Scan();
    }
    // A tree of one frond level per level of detail (four), 10 leaves at the first leaf level
    // and 6 at the second.
    static void WriteTree(const std::string& branchTexture)
    {
        // The leaf reduction gives the second level's count: 10 * 0.6 = 6. The material line is
        // read back as diffuse, ambient, specular and emissive colours of three numbers each, then
        // the shininess of 12.
        WriteFile("cast/plants/oak.spt",
                  "branches 2 2 3 0.5 0.5 45 0.3\n"
                  "fronds 1 1 2 0.5 0.3\n"
                  "leaves 1 5 0.5 0.2\n"
                  "leafreduction 0.6\n"
                  "lods 1 4 2\n"
                  "billboards 4 0 0 1 0.5\n"
                  "branchtexture \"" + branchTexture + "\"\n"
                  "compositetexture leaves.dds\n"
                  "shadowtexture maps/Shadow.dds\n"
                  "branchmaterial 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9 0.05 0.06 0.07 12\n");
    }
    GraphicObjectPtr LoadTree(bool copy = false)
    {
        GraphicObjectPtr tree = new GraphicObject;
        // The copy flag is set before loading because the load decides whether the tree shares the
        // table's geometry or gets its own.
        tree->m_Copy = copy;
        // Near 50, far 400, cull 300. The load passes 50 and 400 to the library as they are; the
        // first Update lowers the far limit to min(400, 300) = 300.
        tree->SetLodDistances(50, 400, 300, 0);
        EXPECT_TRUE(tree->LoadGraphic("oak", "plants"));
        return tree;
    }
    static NiTexture* Texture(const char* name)
    {
        // The entry is used without a check for null, so only names known to the cast may be asked
        // for.
        return GRAPHICDATA().FindEntry(name, "plants")->GetTexture();
    }
    static NiTexturingProperty* Texturing(NiAVObject* node)
    {
        return static_cast<NiTexturingProperty*>(node->FindPropertyOfType(NiProperty::TEXTURING));
    }
};

TEST_F(TreeTest, GeometryHangsUnderTextureAndMaterialNodes)
{
    GraphicObjectPtr tree = LoadTree();
    ASSERT_EQ(tree->GetKind(), 8);
    NiNode* root = tree->GetRoot();
    // One texture node for branches, leaves and fronds, in that order. The billboards get no node
    // of their own at this level but hang below the leaf texture node.
    ASSERT_EQ(root->GetChildCount(), 3u);
    CSpeedTreeWrapper* instance = tree->GetTreeInstance();
    ASSERT_NE(instance, nullptr);

    auto* branchTexture = NiDynamicCast(NiNode, root->GetChildAt(0));
    auto* leafTexture = NiDynamicCast(NiNode, root->GetChildAt(1));
    auto* frondTexture = NiDynamicCast(NiNode, root->GetChildAt(2));
    ASSERT_TRUE(branchTexture && leafTexture && frondTexture);
    NiTexturingProperty* branch = Texturing(branchTexture);
    ASSERT_NE(branch->GetBaseMap(), nullptr);
    EXPECT_EQ(branch->GetBaseMap()->GetTexture(), Texture("bark"));
    EXPECT_EQ(branch->GetBaseMap()->GetFilterMode(), NiTexturingProperty::FILTER_TRILERP);
    EXPECT_EQ(branch->GetApplyMode(), NiTexturingProperty::APPLY_MODULATE);
    // Shader map 0 carries the shadow texture for branches and fronds, while the leaves leave that
    // slot empty. Map 1 of the branches takes the texture named like the base map with "_n" added.
    EXPECT_EQ(branch->GetShaderMap(0)->GetTexture(), Texture("shadow"));
    EXPECT_EQ(branch->GetShaderMap(1)->GetTexture(), Texture("bark_n"));
    EXPECT_EQ(Texturing(leafTexture)->GetBaseMap()->GetTexture(), Texture("leaves"));
    EXPECT_EQ(Texturing(leafTexture)->GetShaderMap(0), nullptr);
    EXPECT_EQ(Texturing(frondTexture)->GetShaderMap(0)->GetTexture(), Texture("shadow"));

    auto* branchMaterialNode = NiDynamicCast(NiNode, branchTexture->GetChildAt(0));
    ASSERT_NE(branchMaterialNode, nullptr);
    // The chain is texture node, material node, then the instance's own geometry node. The wrapper
    // and the scene graph therefore refer to the same node, and placing it through the wrapper
    // moves what is drawn.
    EXPECT_EQ(branchMaterialNode->GetChildAt(0), instance->GetBranchGeometry());
    auto* material = static_cast<NiMaterialProperty*>(
        branchMaterialNode->FindPropertyOfType(NiProperty::MATERIAL));
    ASSERT_NE(material, nullptr);
    EXPECT_FLOAT_EQ(material->GetDiffuseColor().g, 0.2f);
    EXPECT_FLOAT_EQ(material->GetAmbientColor().r, 0.4f);
    EXPECT_FLOAT_EQ(material->GetSpecularColor().b, 0.9f);
    EXPECT_FLOAT_EQ(material->GetEmittance().r, 0.05f);
    EXPECT_FLOAT_EQ(material->GetShininess(), 12.0f);
    auto* colors = static_cast<NiVertexColorProperty*>(
        branchMaterialNode->FindPropertyOfType(NiProperty::VERTEX_COLOR));
    ASSERT_NE(colors, nullptr);
    // Vertex colours are ignored as a source, so the material's colours checked above are the ones
    // that light the branches.
    EXPECT_EQ(colors->GetSourceMode(), NiVertexColorProperty::SOURCE_IGNORE);
    EXPECT_EQ(colors->GetLightingMode(), NiVertexColorProperty::LIGHTING_E_A_D);

    auto* leafMaterialNode = NiDynamicCast(NiNode, leafTexture->GetChildAt(0));
    EXPECT_EQ(leafMaterialNode->GetChildAt(0), instance->GetLeafGeometry());
    // The billboards are the second child of the leaf texture node: they share its texture but not
    // the leaf material, and carry a material of their own with full emittance.
    EXPECT_EQ(leafTexture->GetChildAt(1), instance->GetBillboardGeometry());
    auto* white = static_cast<NiMaterialProperty*>(
        instance->GetBillboardGeometry()->FindPropertyOfType(NiProperty::MATERIAL));
    ASSERT_NE(white, nullptr);
    EXPECT_FLOAT_EQ(white->GetEmittance().g, 1.0f);
    EXPECT_FLOAT_EQ(white->GetShininess(), 10.0f);
    EXPECT_EQ(NiDynamicCast(NiNode, frondTexture->GetChildAt(0))->GetChildAt(0),
              instance->GetFrondGeometry());

    // Level-of-detail limits as given, vertex counts of the first leaf and frond levels.
    float nearLimit = 0.0f, farLimit = 0.0f;
    // The far limit is still 400 here although the cull distance is 300, because no Update has run
    // yet.
    instance->GetSpeedTree()->GetLodLimits(nearLimit, farLimit);
    EXPECT_FLOAT_EQ(nearLimit, 50.0f);
    EXPECT_FLOAT_EQ(farLimit, 400.0f);
    // Four vertices for each of the 10 leaves of the first level.
    EXPECT_EQ(tree->GetLeafVertexCount(), 40u);
    CSpeedTreeRT::Geometry fronds;
    instance->GetSpeedTree()->GetGeometry(fronds, CSpeedTreeRT::GEOMETRY_FRONDS, -1, 0);
    // Checked first so that the comparison below cannot pass with zero on both sides.
    EXPECT_GT(fronds.fronds.vertexCount, 0u);
    EXPECT_EQ(tree->GetFrondVertexCount(), fronds.fronds.vertexCount);
    // A loaded tree starts out with its wind pending; the first Update feeds it and clears the
    // flag.
    EXPECT_TRUE(tree->IsWindDirty());
    EXPECT_EQ(tree->GetLodGeometry(0), instance->GetBranchGeometry()->GetChildAt(0));
}

TEST_F(TreeTest, InstancesShareTheTreeGeometryAndCopiesOwnTheirs)
{
    NiNode* shared = nullptr;
    {
        GraphicObjectPtr instance = LoadTree(false);
        GraphicObjectPtr copy = LoadTree(true);
        shared = GRAPHICDATA().FindEntry("oak", "plants")->GetTree()->GetBranchGeometry();
        // Nodes always differ between trees, so sharing is judged by the model data of the first
        // branch level.
        auto data = [](NiNode* levels)
        { return static_cast<NiGeometry*>(levels->GetChildAt(0))->GetModelData(); };
        // Both ways of telling an instance from a copy must agree: the library object names its
        // source, and the geometry data is the table's. A copy has neither.
        EXPECT_NE(instance->GetTreeInstance()->GetSpeedTree()->InstanceOf(), nullptr);
        EXPECT_EQ(data(instance->GetTreeInstance()->GetBranchGeometry()), data(shared));
        EXPECT_EQ(copy->GetTreeInstance()->GetSpeedTree()->InstanceOf(), nullptr);
        EXPECT_NE(data(copy->GetTreeInstance()->GetBranchGeometry()), data(shared));
        // Each of the two trees uses the texture twice, 2 * 2 = 4. For the shadow texture these
        // are the branch and the frond node; copying the geometry does not change the count.
        EXPECT_EQ(UseCount("leaves", "plants"), 4u);
        EXPECT_EQ(UseCount("shadow", "plants"), 4u);
    }
    // Every texture use is given back, and the tree with them.
    for (const char* texture : {"bark", "bark_n", "leaves", "shadow", "oak"})
        EXPECT_EQ(UseCount(texture, "plants"), 0u) << texture;
}

TEST_F(TreeTest, ABranchTextureWithoutAFileNameFailsTheBuildAndGivesEverythingBack)
{
    // The path ends in a separator, so nothing remains once the folder is cut off, and the build
    // has no branch texture to ask for.
    WriteTree("textures\\");
    // SetUp has already scanned the intact description. Clearing the table and scanning again
    // makes the load read the file just written.
    GRAPHICDATA().ClearAll();
    Scan();
    GraphicObjectPtr tree = new GraphicObject;
    EXPECT_FALSE(tree->LoadGraphic("oak", "plants"));
    EXPECT_EQ(tree->GetRoot(), nullptr);
    EXPECT_EQ(tree->GetTreeInstance(), nullptr);
    // The leaf and shadow textures do exist, so the count of zero shows that a failed build keeps
    // no use of them, nor of the tree itself.
    for (const char* texture : {"bark", "leaves", "shadow", "oak"})
        EXPECT_EQ(UseCount(texture, "plants"), 0u) << texture;
}

TEST_F(TreeTest, TheUpdatePlacesTheGeometryWithoutTurningAboutZAndFeedsTheWindOnce)
{
    GraphicObjectPtr tree = LoadTree();
    tree->SetPosition(10, 20, 3);
    // The third angle, 1.5 about z, must not reach the geometry: the expected matrix further down
    // is made from the x and y angles alone.
    tree->SetRotation(0.2f, 0.1f, 1.5f);
    // A negative scale is applied by its size, so the geometry ends up at 2.0.
    tree->SetScale(-2.0f);
    tree->Update(0.0f, nullptr);
    CSpeedTreeWrapper* instance = tree->GetTreeInstance();
    CSpeedTreeRT* speedTree = instance->GetSpeedTree();
    EXPECT_FLOAT_EQ(speedTree->GetTreePosition()[1], 20.0f);
    Matrix33 x, y;
    x.MakeXRotation(0.2f);
    y.MakeYRotation(0.1f);
    // The two rotations do not commute, so the order of the factors is part of what is checked.
    const Matrix33 expected = y * x;
    for (NiAVObject* geometry : {static_cast<NiAVObject*>(instance->GetBranchGeometry()),
                                 static_cast<NiAVObject*>(instance->GetFrondGeometry()),
                                 static_cast<NiAVObject*>(instance->GetLeafGeometry())})
    {
        EXPECT_EQ(geometry->GetTranslate(), NiPoint3(10, 20, 3));
        EXPECT_FLOAT_EQ(geometry->GetScale(), 2.0f);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(geometry->GetRotate().GetEntry(r, c), expected.GetEntry(r, c), 1e-6f);
    }
    NiAVObject* billboard = instance->GetBillboardGeometry();
    EXPECT_EQ(billboard->GetTranslate(), NiPoint3(10, 20, 3));
    // The billboard takes the position but no rotation. With the x and y angles applied, this
    // entry would be about 0.1 * 0.2 = 0.02 instead of 0.
    EXPECT_FLOAT_EQ(billboard->GetRotate().GetEntry(0, 1), 0.0f);
    // The root stays at the origin. The geometry below it already carries the world position, and
    // moving the root as well would shift the tree twice.
    EXPECT_EQ(tree->GetRoot()->GetTranslate(), NiPoint3(0, 0, 0));

    // An unfed tree keeps 0.3, as the last check of this test shows, so 0.5 proves that the update
    // has set the wind.
    EXPECT_FLOAT_EQ(speedTree->GetWindStrength(), 0.5f);
    EXPECT_EQ(speedTree->GetRockAngles(), PLANTSYSTEM().GetLeafRockAngles());
    EXPECT_FALSE(tree->IsWindDirty());
    // Fed once: a strength set afterwards stays.
    speedTree->SetWindStrengthAndLeafAngles(0.25f, nullptr, nullptr, 0);
    tree->Update(1.0f, nullptr);
    EXPECT_FLOAT_EQ(speedTree->GetWindStrength(), 0.25f);

    // The level-of-detail limits follow the clamped distances.
    tree->SetLodDistances(500, 800, 600, 0);
    // The cull distance caps the far limit again: min(800, 600) = 600.
    tree->Update(1.0f, nullptr);
    float nearLimit = 0.0f, farLimit = 0.0f;
    speedTree->GetLodLimits(nearLimit, farLimit);
    EXPECT_FLOAT_EQ(nearLimit, 500.0f);
    EXPECT_FLOAT_EQ(farLimit, 600.0f);

    // A tree with a wind of its own is not fed: it keeps the tree object's starting strength.
    GraphicObjectPtr own = LoadTree();
    // The flag is set between the load and the first Update, since that Update would otherwise
    // feed the wind. The tree above has been fed already and could not show this.
    own->GetTreeInstance()->m_OwnWind = true;
    own->Update(0.0f, nullptr);
    EXPECT_FLOAT_EQ(own->GetTreeInstance()->GetSpeedTree()->GetWindStrength(), 0.3f);
}

TEST_F(TreeTest, FrondLevelsOnlyRiseWithDecayAndLeavesThinOutUpToNineTenths)
{
    GraphicObjectPtr tree = LoadTree();
    NiNode* fronds = tree->GetTreeInstance()->GetFrondGeometry();
    // Gives the index of the frond level that is not culled, or -1 when all are, and reports a
    // failure if a second one shows.
    auto shownFrond = [fronds]
    {
        int32_t shown = -1;
        for (uint32_t i = 0; i < fronds->GetChildCount(); ++i)
            if (!fronds->GetChildAt(i)->GetAppCulled())
            {
                EXPECT_EQ(shown, -1) << "one level only";
                shown = static_cast<int32_t>(i);
            }
        return shown;
    };
    // The order of the steps matters because the tree remembers its level: 0.3 after 0.6 stays at
    // level 2, and going back to 0.0 after 1.0 stays at 3.
    const struct
    {
        float decay;
        int32_t level;
    } frondSteps[] = {{0.0f, 0}, {0.6f, 2}, {0.3f, 2}, {1.0f, 3}, {0.0f, 3}};
    for (const auto& step : frondSteps)
    {
        tree->SetDecay(step.decay);
        // The first argument picks the geometry: 1 for the fronds here, 2 for the leaves below.
        tree->SelectTreeLevel(1, false);
        EXPECT_EQ(shownFrond(), step.level) << step.decay;
    }

    NiNode* leaves = tree->GetTreeInstance()->GetLeafGeometry();
    // Both leaf levels showing, as while the tree fades from one to the other.
    leaves->GetChildAt(1)->SetAppCulled(false);
    auto active = [leaves](uint32_t level)
    {
        auto* data = static_cast<NiTriBasedGeomData*>(
            static_cast<NiGeometry*>(leaves->GetChildAt(level))->GetModelData());
        return std::make_pair(data->GetActiveTriangleCount(), data->GetActiveVertexCount());
    };
    const auto full = active(0);
    tree->SetDecay(0.95f);
    // At 0.95 the decay is past nine tenths and the active counts are left alone, so they still
    // equal the full ones.
    tree->SelectTreeLevel(2, true);
    EXPECT_EQ(active(0), full);
    // Half of 10 leaves: 10 triangles, down to a multiple of 4, and twice as many vertices.
    tree->SetDecay(0.5f);
    tree->SelectTreeLevel(2, true);
    EXPECT_EQ(active(0), std::make_pair(uint16_t(8), uint16_t(16)));
    // The second level has 6 leaves with 12 triangles: half is 6, down to a multiple of 4 is 4,
    // with 8 vertices.
    EXPECT_EQ(active(1), std::make_pair(uint16_t(4), uint16_t(8)));
    // Without reduce only the first level is shown, and reduced.
    tree->SetDecay(0.0f);
    // The counts are worked out from the full geometry and not from the last active ones, so a
    // decay of 0 brings back all 20 triangles and 40 vertices after the cut to 8 and 16.
    tree->SelectTreeLevel(2, false);
    EXPECT_FALSE(leaves->GetChildAt(0)->GetAppCulled());
    EXPECT_TRUE(leaves->GetChildAt(1)->GetAppCulled());
    EXPECT_EQ(active(0), std::make_pair(uint16_t(20), uint16_t(40)));
}

TEST_F(TreeTest, TreeGeometryGoesToTheBatchByTypeAndTreesHaveALeafShadow)
{
    NiShader* leafShadowShader = AddShader(15);
    GraphicObjectPtr tree = LoadTree();
    // Counts the calls instead of drawing. Shapes and strips go into one counter, so the checks do
    // not depend on which of the two the tree geometry is made of.
    class CountingBatch : public GraphicObject::Batch
    {
    public:
        void SetModelData(NiGeometry*) override { ++models; }
        void SetRenderState(NiGeometry*) override { ++states; }
        void AddShape(NiTriShape*) override { ++shapes; }
        void AddStrips(NiTriStrips*) override { ++shapes; }
        int models = 0, states = 0, shapes = 0;
    } batch;
    bool first = true;
    // The general path refuses a tree; its geometry is handed over one type at a time by
    // SubmitTreeGeometryToBatch.
    EXPECT_FALSE(tree->SubmitToBatch(batch, first));
    tree->SetDecay(0.0f);
    tree->SelectTreeLevel(1, false);
    tree->SubmitTreeGeometryToBatch(1, batch, first);
    EXPECT_EQ(batch.shapes, 1);
    // Both leaf levels showing, as while the tree fades from one to the other.
    tree->GetTreeInstance()->GetLeafGeometry()->GetChildAt(1)->SetAppCulled(false);
    // The model data is set only while first is true. The call clears the flag through the
    // reference, so the leaf submission below adds shapes without setting it again.
    EXPECT_EQ(batch.models, 1);
    EXPECT_FALSE(first);
    const uint32_t refreshes = tree->GetTreeInstance()->GetLeafRefreshCount();
    tree->SubmitTreeGeometryToBatch(2, batch, first);
    // The leaves are refreshed once for the whole call, although two levels are showing.
    EXPECT_EQ(tree->GetTreeInstance()->GetLeafRefreshCount(), refreshes + 1);
    // One frond level from before plus two leaf levels.
    EXPECT_EQ(batch.shapes, 3);
    EXPECT_EQ(batch.models, 1);

    NiNodePtr ground = new NiNode;
    // The ground has to be in place before CreateShadows, because the leaf shadow takes it as its
    // receiver there.
    tree->SetShadowGround(ground);
    tree->CreateShadows();
    EXPECT_EQ(tree->GetPlainShadow(), nullptr);
    ShadowGeometry* leafShadow = tree->GetLeafShadow();
    ASSERT_NE(leafShadow, nullptr);
    EXPECT_EQ(leafShadow->GetInitShader(), leafShadowShader);
    EXPECT_EQ(leafShadow->GetTexture(), Texture("shadow"));
    EXPECT_EQ(leafShadow->GetReceiver(), ground);
}

// The object's own wrapper follows the library every frame: a tree past its far distance is
// shown as a billboard (and so left out of the draw list), a near one is not.
TEST_F(TreeTest, TheUpdateShowsTheBillboardOnlyPastTheFarDistance)
{
    // As the plant system sets the library up: trees drop to their billboards.
    CSpeedTreeRT::SetDropToBillboard(true);
    GraphicObjectPtr tree = LoadTree();
    tree->m_Billboard = true;
    CSpeedTreeWrapper* instance = tree->GetTreeInstance();
    NiAVObject* billboard = instance->GetBillboardGeometry();
    ASSERT_NE(billboard, nullptr);
    struct Case
    {
        float distance;
        bool shown;
    };
    // Near 50, far min(400, cull 300) = 300.
    for (const Case& c : {Case{20.0f, false}, Case{1000.0f, true}, Case{100.0f, false}})
    {
        SCOPED_TRACE(c.distance);
        const float eye[3] = {c.distance, 0.0f, 0.0f};
        const float towards[3] = {1.0f, 0.0f, 0.0f};
        // The camera belongs to the library and must be moved before Update, which asks the
        // library what to show.
        CSpeedTreeRT::SetCamera(eye, towards);
        tree->Update(0.0f, nullptr);
        EXPECT_EQ(!billboard->GetAppCulled(), c.shown);
        EXPECT_EQ(tree->IsBillboardShown(), c.shown);
    }
    // Camera and billboard setting are static and outlive this tree, so they are set back for the
    // tests that follow.
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float down[3] = {0.0f, -1.0f, 0.0f};
    CSpeedTreeRT::SetCamera(origin, down);
    CSpeedTreeRT::SetDropToBillboard(false);
}

TEST_F(TreeTest, PickingInTheShaderDrivenModeSwitchesThePickingShadersUnlessABillboardShows)
{
    GraphicObject::SetShaderDrivenTrees(true);
    GraphicObjectPtr tree = LoadTree();
    CSpeedTreeWrapper* instance = tree->GetTreeInstance();
    // No Update runs in this test; the billboard's culling is set by hand and decides between the
    // two cases.
    instance->GetBillboardGeometry()->SetAppCulled(true);
    tree->RenderForPicking(nullptr);
    // Two switches make one picking pass: to the picking shaders and back again, which is why none
    // are in use afterwards.
    EXPECT_EQ(instance->GetPickingSwitchCount(), 2u);
    EXPECT_FALSE(instance->IsUsingPickingShaders());
    instance->GetBillboardGeometry()->SetAppCulled(false);
    tree->RenderForPicking(nullptr);
    // Still 2: with the billboard showing, the pass switched nothing.
    EXPECT_EQ(instance->GetPickingSwitchCount(), 2u);
    tree->m_Billboard = true;
    EXPECT_TRUE(tree->IsBillboardShown());
}
} // namespace
