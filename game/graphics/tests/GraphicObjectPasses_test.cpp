// A graphic object in the frame's passes (culling, batches, shadows, picking) and its debug
// displays.
#include "game/graphics/tests/GraphicObjectFixture.h"

#include "engine/main/NiAccumulator.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiLines.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeData.h"
#include "engine/main/NiVertexColorProperty.h"
#include "engine/main/NiWireframeProperty.h"
#include "engine/main/NiZBufferProperty.h"
#include "platform/pathengine/PathEngine.h"

#include <cmath>

namespace
{
using namespace graphicstest;

// Collects what a camera's scene pass hands the renderer's sorter.
class RecordingSorter : public NiAccumulator
{
public:
    // Stores plain pointers in the order of arrival without holding a reference, so the entries
    // are usable just as long as the culled scene lives.
    bool RegisterObject(NiGeometry* geometry) override
    {
        registered.push_back(geometry);
        return true;
    }
    std::vector<NiGeometry*> registered;
};

// Writes each call down as a word and the geometry's name, such as "model inner", so a test can
// compare both the choice of shape and the order of calls with a list of strings.
class RecordingBatch : public GraphicObject::Batch
{
public:
    void SetModelData(NiGeometry* geometry) override { calls.push_back("model " + Name(geometry)); }
    void SetRenderState(NiGeometry* geometry) override
    {
        calls.push_back("state " + Name(geometry));
    }
    void AddShape(NiTriShape* shape) override { calls.push_back("shape " + Name(shape)); }
    void AddStrips(NiTriStrips* strips) override
    {
        // The cast changes the pointer's type without adjusting its address, so it relies on the
        // NiGeometry part lying at the start of the strips object.
        calls.push_back("strips " + Name(reinterpret_cast<NiGeometry*>(strips)));
    }
    static std::string Name(NiAVObject* object)
    {
        // A null object and an unnamed one both give "?", which keeps the string building valid
        // for either.
        return object && object->GetName() ? object->GetName() : "?";
    }
    std::vector<std::string> calls;
};

// A path of one point.
class OnePointPath : public iPath
{
public:
    int32_t size() const override { return 1; }
    cPosition position(int32_t) const override { return cPosition{0, 0, 0}; }
    uint32_t getLength() const override { return 0; }
    // Nothing to release: the test keeps the path on its stack.
    void destroy() override {}
};

// Builds a shape that differs from its siblings in just what the passes look at: its name, alpha
// blending and the culled flag. By default it is opaque and visible.
NiPointer<NiTriShape> Named(const char* name, bool blended = false, bool culled = false)
{
    NiPointer<NiTriShape> shape = TexturedShape("crate.dds");
    shape->SetName(name);
    if (blended)
    {
        auto* alpha = new NiAlphaProperty;
        alpha->SetAlphaBlending(true);
        shape->AddProperty(alpha);
    }
    shape->SetAppCulled(culled);
    return shape;
}

// The children may be temporaries passed as plain pointers. They live until the end of the
// caller's full expression, and by then AttachChild has made the node hold its own references.
NiNodePtr NamedNode(const char* name, std::initializer_list<NiAVObject*> children)
{
    NiNodePtr node = new NiNode;
    node->SetName(name);
    for (NiAVObject* child : children)
        node->AttachChild(child);
    return node;
}

// "cast/props/<name>.nif" with the root and its children, loaded as a graphic object.
GraphicObjectPtr LoadScene(const char* name, NiNode* root)
{
    // The file has to be on disk before the scan, and the scan has to come before the load. Tests
    // may reuse a name: the new file replaces the earlier one and is scanned again.
    EXPECT_TRUE(SaveScene(std::string("cast/props/") + name + ".nif", {root}));
    GraphicObjectTest::Scan();
    GraphicObjectPtr object = new GraphicObject;
    EXPECT_TRUE(object->LoadGraphic(name, "props"));
    return object;
}

using PassesTest = GraphicObjectTest;

TEST_F(PassesTest, CompanionShadersFollowTheShaderNumberTable)
{
    // A row holds the shader number, its picking shader and its shadow shader. Several numbers
    // share companions, such as 1 and 60 with 3 and 2, and a 0 stands where there is no companion,
    // as for 2, which is itself a shadow shader.
    const int32_t table[][3] = {{0, 4, 0},    {1, 3, 2},   {5, 4, 6},   {7, 9, 8},   {11, 10, 12},
                                {13, 10, 12}, {51, 54, 0}, {52, 55, 0}, {53, 56, 0}, {57, 58, 0},
                                {59, 4, 6},   {60, 3, 2},  {2, 0, 0},   {14, 0, 0},  {61, 0, 0}};
    for (const auto& row : table)
    {
        EXPECT_EQ(GraphicObject::PickingShaderOf(row[0]), row[1]) << row[0];
        EXPECT_EQ(GraphicObject::ShadowShaderOf(row[0]), row[2]) << row[0];
    }
}

TEST_F(PassesTest, DebugDisplaysAreBuiltOnceAndReleasedWhenSwitchedOff)
{
    GraphicObjectPtr object = LoadScene("crate", NamedNode("root", {Named("box")}));

    // The list is read as x, y pairs: (10, 0), (0, 10) and (-10, 0). With the centre added in
    // front they make the four vertices checked below.
    object->ShowFootprint(true, {10, 0, 0, 10, -10, 0});
    NiNode* footprint = object->GetFootprintNode();
    ASSERT_NE(footprint, nullptr);
    // Different points are passed on purpose: while the display exists a second call keeps the old
    // node and its old shape.
    object->ShowFootprint(true, {1, 1});
    EXPECT_EQ(object->GetFootprintNode(), footprint);
    auto* fan = NiDynamicCast(NiTriShape, footprint->GetChildAt(0));
    ASSERT_NE(fan, nullptr);
    auto* fanData = static_cast<NiTriShapeData*>(fan->GetModelData());
    ASSERT_EQ(fanData->GetVertexCount(), 4);
    EXPECT_EQ(fanData->GetVertices()[0], NiPoint3(0, 0, 0));
    EXPECT_EQ(fanData->GetVertices()[2], NiPoint3(0, 10, 0));
    // The triangles fan out from vertex 0 as (0, i + 1, i) for i = 1 and 2, and the last one, (0,
    // 1, 3), closes the ring back to the first point.
    const uint16_t fanTriangles[9] = {0, 2, 1, 0, 3, 2, 0, 1, 3};
    ASSERT_EQ(fanData->GetTriangleCount(), 3);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(fanData->GetTriList()[i], fanTriangles[i]) << i;
    EXPECT_FLOAT_EQ(fanData->GetColors()[3].a, 0.3f);
    auto* alpha = static_cast<NiAlphaProperty*>(fan->FindPropertyOfType(NiProperty::ALPHA));
    ASSERT_NE(alpha, nullptr);
    EXPECT_TRUE(alpha->GetAlphaBlending());

    object->ShowAxes(true);
    NiNode* axes = object->GetAxesNode();
    ASSERT_NE(axes, nullptr);
    object->ShowAxes(true);
    EXPECT_EQ(object->GetAxesNode(), axes);
    auto* lines = NiDynamicCast(NiLines, axes->GetChildAt(0));
    ASSERT_NE(lines, nullptr);
    NiGeometryData* lineData = lines->GetModelData();
    ASSERT_EQ(lineData->GetVertexCount(), 28);
    EXPECT_EQ(lineData->GetVertices()[7], NiPoint3(195, -15, 0));
    EXPECT_EQ(lineData->GetVertices()[27], NiPoint3(30, 0, 105));
    // The checked indices sit on both sides of the colour changes: red reaches up to 9, green
    // starts at 10, and blue starts at 22. A shifted vertex count for one axis would show here.
    EXPECT_FLOAT_EQ(lineData->GetColors()[9].r, 1.0f);
    EXPECT_FLOAT_EQ(lineData->GetColors()[10].g, 1.0f);
    EXPECT_FLOAT_EQ(lineData->GetColors()[21].r, 0.0f);
    EXPECT_FLOAT_EQ(lineData->GetColors()[22].b, 1.0f);
    auto* depth = static_cast<NiZBufferProperty*>(lines->FindPropertyOfType(NiProperty::ZBUFFER));
    ASSERT_NE(depth, nullptr);
    // With the depth test off the axes are drawn even where the model would cover them.
    EXPECT_FALSE(depth->GetZBufferTest());
    EXPECT_TRUE(depth->GetZBufferWrite());

    // The dimension is set before the volumes are shown, and its z of 3 also sets the height of
    // their centre further down.
    object->SetDimension(1, 2, 3);
    object->ShowBoundingVolumes(true);
    NiAVObject* box = object->GetBoxVolumeNode();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(object->GetSphereVolumeNode(), nullptr);
    object->ShowBoundingVolumes(true);
    EXPECT_EQ(object->GetBoxVolumeNode(), box);

    object->SetWireframe(true);
    NiWireframeProperty* wireframe = object->GetWireframeProperty();
    ASSERT_NE(wireframe, nullptr);
    EXPECT_TRUE(wireframe->GetWireframe());
    // The property has to hang on the object's root to affect the meshes below it, so holding it
    // in the object alone would not do.
    EXPECT_EQ(object->GetRoot()->FindPropertyOfType(NiProperty::WIREFRAME), wireframe);
    object->SetWireframe(true);
    EXPECT_EQ(object->GetWireframeProperty(), wireframe);

    // Placed on the object: footprint just above it, volumes at its centre turned about z.
    object->SetPosition(1, 2, 3);
    object->SetRotation(0, 0, 0.5f);
    object->PlaceDebugDisplays(0.0f);
    // The heights come from the position's z of 3: the footprint is raised by 2 to 5, and the
    // volumes by the dimension's z of 3 to 6. The axes stay at 3.
    EXPECT_EQ(footprint->GetTranslate(), NiPoint3(1, 2, 5));
    EXPECT_EQ(box->GetTranslate(), NiPoint3(1, 2, 6));
    EXPECT_NEAR(box->GetRotate().GetEntry(0, 1), std::sin(0.5f), 1e-6f);
    EXPECT_EQ(object->GetSphereVolumeNode()->GetTranslate(), NiPoint3(1, 2, 6));
    // A sphere looks the same from every side, so it is moved but keeps its unturned matrix,
    // unlike the box.
    EXPECT_FLOAT_EQ(object->GetSphereVolumeNode()->GetRotate().GetEntry(0, 1), 0.0f);
    EXPECT_EQ(axes->GetTranslate(), NiPoint3(1, 2, 3));

    // The points do not matter when switching off, so an empty list will do.
    object->ShowFootprint(false, {});
    object->ShowAxes(false);
    object->ShowBoundingVolumes(false);
    object->SetWireframe(false);
    EXPECT_EQ(object->GetFootprintNode(), nullptr);
    EXPECT_EQ(object->GetAxesNode(), nullptr);
    EXPECT_EQ(object->GetBoxVolumeNode(), nullptr);
    EXPECT_EQ(object->GetSphereVolumeNode(), nullptr);
    EXPECT_EQ(object->GetWireframeProperty(), nullptr);
    // Clearing the object's pointer is not enough; the property must also leave the root, or the
    // meshes would stay in wireframe.
    EXPECT_EQ(object->GetRoot()->FindPropertyOfType(NiProperty::WIREFRAME), nullptr);

    // A placement shape of one point draws no lines.
    OnePointPath path;
    object->ShowPlacementLines(true, &path);
    EXPECT_EQ(object->GetPlacementLineNode(), nullptr);
}

TEST_F(PassesTest, ShadowsNeedAGroundAndRenderWithTheShadowShaderOfTheObject)
{
    // The shadow's render target needs a renderer; the test shaders stay installed.
    RecordingRenderer device;
    s_factory->Install();
    // Shader 14 is the one a new shadow is initialised with, and 2 is the shadow shader that the
    // model's number leads to.
    AddShader(14);
    NiShader* shadowShader = AddShader(2);
    GraphicObjectPtr object = LoadScene("crate", NamedNode("root", {Named("box")}));
    object->m_ShadowsEnabled = true;

    // Without a ground, or with a size exponent of 0: no shadow, but the flags are raised.
    object->CreateShadows();
    EXPECT_EQ(object->GetPlainShadow(), nullptr);
    EXPECT_TRUE(object->IsShadowStale());
    EXPECT_TRUE(object->IsShadowDirty());
    NiNodePtr ground = new NiNode;
    object->SetShadowGround(ground);
    // The ground is now present, so the exponent of 0 is the one thing left that prevents the
    // shadow.
    object->m_ShadowSizeExponent = 0;
    object->CreateShadows();
    EXPECT_EQ(object->GetPlainShadow(), nullptr);

    object->m_ShadowSizeExponent = 7;
    object->CreateShadows();
    ShadowGeometry* shadow = object->GetPlainShadow();
    ASSERT_NE(shadow, nullptr);
    // Created for tree leaves alone; this plain scene has the one shadow.
    EXPECT_EQ(object->GetLeafShadow(), nullptr);
    EXPECT_EQ(shadow->GetSizeExponent(), 7u);
    EXPECT_EQ(shadow->GetInitShader(), s_shaders[14]);
    EXPECT_EQ(shadow->GetCaster(), object->GetRoot());
    EXPECT_EQ(shadow->GetReceiver(), ground);
    EXPECT_TRUE(shadow->m_Update);

    // A failed draw leaves the shadow stale; a good one clears both flags; nothing to do then.
    bool draws = false;
    ShadowGeometry::Script script;
    // The lambda captures draws by reference, so flipping the variable later changes the outcome
    // of the next draw without a new script.
    script.render = [&draws](const ShadowGeometry&) { return draws; };
    ShadowGeometry::SetScript(&script);
    object->RenderShadows(nullptr);
    EXPECT_EQ(shadow->GetRenderCount(), 1u);
    // No shader is passed because this object's shader number has no shadow companion.
    EXPECT_EQ(shadow->GetLastRenderShader(), nullptr);
    EXPECT_TRUE(shadow->GetLastDirty());
    EXPECT_TRUE(object->IsShadowStale());
    // The dirty flag is spent by the attempt even though the draw failed, while the stale flag
    // stays and brings about the retry below.
    EXPECT_FALSE(object->IsShadowDirty());
    draws = true;
    object->RenderShadows(nullptr);
    EXPECT_FALSE(object->IsShadowStale());
    object->RenderShadows(nullptr);
    // The third call found both flags clear and drew nothing, so the count stays at 2.
    EXPECT_EQ(shadow->GetRenderCount(), 2u);
    // An animated object changes shape without raising a flag, so playing alone forces a new draw.
    object->SetPlay(true);
    object->RenderShadows(nullptr);
    EXPECT_EQ(shadow->GetRenderCount(), 3u);
    object->SetPlay(false);

    // A model's shader number picks its shadow shader; shadows switched off draw nothing.
    ASSERT_TRUE(SaveModel("cast/animals/lion", "lion"));
    Scan();
    GraphicObjectPtr model = new GraphicObject;
    ASSERT_TRUE(model->LoadGraphic("lion", "animals/lion"));
    model->SetShadowGround(ground);
    // Creation does not depend on m_ShadowsEnabled, which is still off here. The flag holds back
    // the drawing, hence the count of 0 after the next call.
    model->CreateShadows();
    ASSERT_NE(model->GetPlainShadow(), nullptr);
    model->RenderShadows(nullptr);
    EXPECT_EQ(model->GetPlainShadow()->GetRenderCount(), 0u);
    model->m_ShadowsEnabled = true;
    model->RenderShadows(nullptr);
    EXPECT_EQ(model->GetPlainShadow()->GetLastRenderShader(), shadowShader);
    // Besides raising the stale flag, the call hands back the plain shadow.
    EXPECT_EQ(model->InvalidateShadows(), model->GetPlainShadow());
    EXPECT_TRUE(model->IsShadowStale());
}

TEST_F(PassesTest, TheBatchSearchTakesTheFirstOpaqueShapeWithinTwoLevels)
{
    struct Case
    {
        const char* name;
        NiNodePtr root;
        std::vector<std::string> calls;
    };
    // In the first case glass is blended, hidden is culled and deep lies one node too far down, so
    // the search returns to the root's last. In the second, inner wins over last because a child
    // node is searched at its place in the order. In the third, the empty a uses up the one
    // descent, so far is not reached.
    Case cases[] = {
        {"skips",
         NamedNode("root", {Named("glass", true), Named("hidden", false, true),
                            NamedNode("a", {NamedNode("b", {Named("deep")})}), Named("last")}),
         {"model last", "state last", "shape last"}},
        {"child node",
         NamedNode("root", {NamedNode("a", {Named("inner")}), Named("last")}),
         {"model inner", "state inner", "shape inner"}},
        {"one descent",
         NamedNode("root", {NamedNode("a", {}), NamedNode("c", {Named("far")})}),
         {}},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GraphicObjectPtr object = LoadScene("crate", c.root);
        RecordingBatch batch;
        bool first = true;
        EXPECT_EQ(object->SubmitToBatch(batch, first), !c.calls.empty());
        EXPECT_EQ(batch.calls, c.calls);
        // The flag is cleared when a shape was handed over and stays true otherwise, so the next
        // object can still supply the model data and render state.
        EXPECT_EQ(first, c.calls.empty());
        // Later objects of the batch hand over their geometry only.
        RecordingBatch next;
        object->SubmitToBatch(next, first);
        if (!c.calls.empty())
        {
            // With the flag already cleared the model and state calls drop out, and the closing
            // shape call is what remains.
            EXPECT_EQ(next.calls, std::vector<std::string>{c.calls.back()});
        }
    }
}

TEST_F(PassesTest, CullingHandsTheSceneAndTheShownShadowsAndDisplaysToTheCamera)
{
    RecordingRenderer device;
    ASSERT_NE(device.renderer, nullptr);
    NiPointer<RecordingSorter> sorter = new RecordingSorter;
    // Puts the recording sorter where the renderer passes its geometry, so culling can be observed
    // without drawing.
    device.renderer->SetSorter(sorter);
    NiPointer<NiCamera> camera = new NiCamera;
    camera->SetRenderer(device.renderer);
    // With no frustum plane active nothing is rejected for its position, so the camera needs no
    // placement.
    camera->SetActivePlaneMask(0);

    GraphicObjectPtr object = LoadScene("crate", NamedNode("root", {Named("box")}));
    // Brings the world transforms and bounds up to date before the scene is culled.
    object->Update(0.0f, nullptr);
    object->Cull(camera);
    ASSERT_EQ(sorter->registered.size(), 1u);
    EXPECT_STREQ(sorter->registered[0]->GetName(), "box");
    // A null camera is accepted and adds nothing to the sorter.
    object->Cull(nullptr);
    EXPECT_EQ(sorter->registered.size(), 1u);

    object->ShowAxes(true);
    object->ShowFootprint(true, {1, 0, 0, 1, -1, 0});
    object->CullDebugDisplays(*camera);
    // The sorter is not emptied in between: the box from before, the axes' lines and the
    // footprint's fan make 3.
    EXPECT_EQ(sorter->registered.size(), 3u);

    device.renderer->SetSorter(nullptr);
}

TEST_F(PassesTest, ABillboardShowsFromTheFarDistanceOn)
{
    GraphicObjectPtr object = LoadScene("crate", NamedNode("root", {Named("box")}));
    // The second distance, 100, is the one that counts. It is inclusive: 100 shows the billboard
    // and 99 does not, and without m_Billboard even 150 does not.
    object->SetLodDistances(10, 100, 1000, 0);
    object->m_CameraDistance = 150;
    EXPECT_FALSE(object->IsBillboardShown());
    object->m_Billboard = true;
    EXPECT_TRUE(object->IsBillboardShown());
    object->m_CameraDistance = 100;
    EXPECT_TRUE(object->IsBillboardShown());
    object->m_CameraDistance = 99;
    EXPECT_FALSE(object->IsBillboardShown());
}
} // namespace
