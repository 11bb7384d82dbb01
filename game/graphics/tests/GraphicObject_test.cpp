// Graphic objects: the scene graph of each resource kind, the warning image, the dirty flags of
// the setters and what the update does with them, levels of detail and animation codes.
#include "game/graphics/tests/GraphicObjectFixture.h"

#include "game/ai/AnimTables.h"

#include "engine/animation/ActorManager.h"
#include "engine/animation/KFMTool.h"
#include "engine/animation/NiBoneLODController.h"
#include "engine/animation/NiControllerSequence.h"
#include "engine/animation/NiQuatTransform.h"
#include "engine/animation/NiTransformInterpolator.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiLODNode.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiRangeLODData.h"
#include "engine/main/NiSkinData.h"
#include "engine/main/NiSkinInstance.h"
#include "engine/main/NiStringExtraData.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeData.h"
#include "engine/main/NifStream.h"
#include "engine/main/Quaternion.h"

#include <cmath>

namespace
{
using namespace graphicstest;

// A null root gives null, and so does a first child of another type, so a test can assert the
// result before it reads from the shape.
NiTriShape* FirstShape(NiNode* root)
{
    return root ? NiDynamicCast(NiTriShape, root->GetChildAt(0)) : nullptr;
}

// Compares entry by entry with an absolute tolerance of 1e-5, since a matrix multiplied together
// in the test may differ from the object's own by rounding. One entry beyond the tolerance decides
// the result.
bool Near(const Matrix33& a, const Matrix33& b)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (std::fabs(a.GetEntry(r, c) - b.GetEntry(r, c)) > 1e-5f)
                return false;
    return true;
}

// A scene file whose level-of-detail node has one child per authored near distance, in the
// order given.
void SaveLodScene(const std::string& path, const std::vector<float>& authoredNears)
{
    NiNodePtr root = new NiNode;
    NiPointer<NiLODNode> lod = new NiLODNode;
    NiPointer<NiRangeLODData> ranges = new NiRangeLODData;
    // The table gets its length first, because the loop below then fills it by index.
    ranges->SetNumRanges(static_cast<uint32_t>(authoredNears.size()));
    for (uint32_t i = 0; i < authoredNears.size(); ++i)
    {
        // The far value is just the near one plus 1, so nears of 500, 0 and 100 are stored as
        // (500, 501), (0, 1) and (100, 101). The range test expects none of these numbers back;
        // what counts there is the order of the nears. Range i is written in the same pass that
        // attaches child i, which keeps the two indices together.
        ranges->SetRange(i, authoredNears[i], authoredNears[i] + 1.0f);
        lod->AttachChild(TexturedShape("rock.dds"));
    }
    lod->SetLODData(ranges);
    root->AttachChild(lod);
    // A fatal assertion returns from this helper alone, which is why it has to be a void function.
    // The calling test goes on and fails at its own checks.
    ASSERT_TRUE(SaveScene(path, {root}));
}

// "<folder>/<name>.kfm" over a model whose bone "Root" holds a shape, with one still sequence
// per animation code, each in its own sequence file.
// With bone levels the bones "Root" (level 1) and "Spine" (level 0) carry bone level-of-detail
// tags and the model gets its bone level-of-detail controller.
void SaveAnimatedModel(const std::string& folder, const std::string& name,
                       std::initializer_list<int32_t> codes, bool boneLevels = false)
{
    NiNodePtr root = new NiNode;
    // The root carries the model's name because the same name is given to the KFM tool as the
    // model root further down.
    root->SetName(name.c_str());
    NiNodePtr bone = new NiNode;
    // The sequences below address their interpolator to a node called "Root", so this name and
    // that one must stay equal.
    bone->SetName("Root");
    bone->AttachChild(TexturedShape("skin.dds"));
    root->AttachChild(bone);
    if (boneLevels)
    {
        NiNodePtr spine = new NiNode;
        spine->SetName("Spine");
        bone->AttachChild(spine);
        // The controller creation further down works from these tags, so they have to be on the
        // nodes before it is called.
        bone->AddExtraData(new NiStringExtraData("NiBoneLOD#BoneRoot#"));
        bone->AddExtraData(new NiStringExtraData("NiBoneLOD#Bone#1"));
        spine->AddExtraData(new NiStringExtraData("NiBoneLOD#Bone#0"));
        // A body skinned on both bones, drawn at levels 0 to 1.
        auto* vertices = new NiPoint3[3]{NiPoint3(0, 0, 0), NiPoint3(0, 0, 1), NiPoint3(1, 0, 1)};
        NiPointer<NiTriShape> body = new NiTriShape(3, vertices, nullptr, nullptr, nullptr, 0, 0, 1,
                                                    new uint16_t[3]{0, 1, 2});
        body->SetName("Body");
        root->AttachChild(body);
        // One weight list per bone, each entry a vertex index and its weight. Vertex 0 hangs
        // wholly on bone 0 and vertex 1 wholly on bone 1, while vertex 2 takes 0.5 from both. The
        // weights of a vertex thus add up to 1.
        auto* boneData = new NiSkinData::SkinBoneData[2];
        boneData[0].m_pkWeights = new NiSkinData::SkinWeight[2]{{0, 1.0f}, {2, 0.5f}};
        boneData[0].m_usVerts = 2;
        boneData[1].m_pkWeights = new NiSkinData::SkinWeight[2]{{1, 1.0f}, {2, 0.5f}};
        boneData[1].m_usVerts = 2;
        auto* skin = new NiSkinInstance;
        skin->SetSkinData(new NiSkinData(2, boneData, SpatialTransform(), vertices));
        skin->SetRootParent(root);
        // The bone indices must match the order of the weight lists above: index 0 is "Root" and
        // index 1 is "Spine".
        skin->SetBone(0, bone);
        skin->SetBone(1, spine);
        body->SetSkinInstance(skin);
        body->AddExtraData(new NiStringExtraData("NiBoneLOD#Skin#0#1#"));
        // Comes after the skin and its tag are in place and before the save, so that the
        // controller is written to the scene file along with the nodes it governs.
        ASSERT_TRUE(NiBoneLODController::CreateBoneLODControllers(root));
    }
    ASSERT_TRUE(SaveScene(folder + "/" + name + ".nif", {root}));
    KFMToolPtr tool = new KFMTool;
    // The tool gets bare file names, while the files themselves are written below the folder. The
    // paths stored in the KFM file are therefore relative to the place where it is saved.
    tool->SetModelPath((name + ".nif").c_str());
    tool->SetModelRoot(name.c_str());
    for (int32_t code : codes)
    {
        // Code 110 gives the sequence "anim110" in the file "anim110.kf". The code itself becomes
        // the sequence's id in the tool, so tests can compare it directly with the actor manager's
        // target animation.
        const std::string sequenceName = "anim" + std::to_string(code);
        NiPointer<NiControllerSequence> sequence =
            new NiControllerSequence(sequenceName.c_str(), 1, 0);
        // A constant transform with no translation, the identity rotation and scale 1. The
        // sequence has a length of one second but does not move the bone.
        sequence->AddInterpolator(new NiTransformInterpolator(NiQuatTransform(
                                      NiPoint3(0, 0, 0), Quaternion(1, 0, 0, 0), 1)),
                                  "Root", nullptr, "NiTransformController", nullptr, nullptr);
        sequence->SetBeginKeyTime(0.0f);
        sequence->SetEndKeyTime(1.0f);
        ASSERT_TRUE(SaveScene(folder + "/" + sequenceName + ".kf", {sequence}));
        ASSERT_EQ(tool->AddSequence(code, sequenceName.c_str(), (sequenceName + ".kf").c_str(), 0),
                  KFMTool::Success);
    }
    ASSERT_EQ(tool->SaveFile(folder + "/" + name + ".kfm", true), KFMTool::Success);
}

using GraphicObjectCore = GraphicObjectTest;

// Follows an image from load to unload. The 4 x 2 texel image must become a quad 4 units wide and
// 2 high that stands on z = 0 and is centred on x = 0, and the use count of the resource must rise
// and fall with the object.
TEST_F(GraphicObjectCore, AnImageStandsUprightAsADoubleSidedQuadOfItsTexelSize)
{
    WriteFile("cast/signs/sign.tga", TgaImage(4, 2));
    Scan();
    // The renderer prepares the texture so that its size is known.
    RecordingRenderer device;
    ASSERT_NE(device.renderer, nullptr);
    GraphicObjectPtr object = new GraphicObject;
    // The file and its folder are written in lower case, so this load also shows that the case of
    // name and group does not matter.
    ASSERT_TRUE(object->LoadGraphic("Sign", "Signs"));
    // An object that already holds a graphic refuses a second load. The use count of 1 below shows
    // that the refused call took no further use of the resource.
    EXPECT_FALSE(object->LoadGraphic("Sign", "Signs"));
    EXPECT_EQ(object->GetKind(), 3);
    EXPECT_EQ(UseCount("sign", "signs"), 1u);
    NiTriShape* shape = FirstShape(object->GetRoot());
    ASSERT_NE(shape, nullptr);
    auto* data = static_cast<NiTriShapeData*>(shape->GetModelData());
    ASSERT_EQ(data->GetVertexCount(), 4);
    // Half the width goes to either side: 4 texels give x from -2 to 2. The 2 texels of height go
    // upwards from 0, and y stays 0.
    const NiPoint3 corners[4] = {{-2, 0, 0}, {2, 0, 0}, {-2, 0, 2}, {2, 0, 2}};
    // The v coordinate runs down the image, so the two lower corners have v = 1 and the two upper
    // ones v = 0. With the values swapped the image would stand on its head.
    const NiPoint2 uvs[4] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(data->GetVertices()[i], corners[i]) << i;
        EXPECT_EQ(data->GetTextures()[i].x, uvs[i].x) << i;
        EXPECT_EQ(data->GetTextures()[i].y, uvs[i].y) << i;
    }
    // The last two triangles are the first two with their winding reversed: 0 1 2 comes back as 2
    // 1 0, and 2 1 3 as 3 1 2. One of the two windings faces the viewer from either side, so the
    // quad shows even with back faces culled.
    const uint16_t triangles[12] = {0, 1, 2, 2, 1, 3, 2, 1, 0, 3, 1, 2};
    ASSERT_EQ(data->GetTriangleCount(), 4);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(data->GetTriList()[i], triangles[i]) << i;
    auto* texturing =
        static_cast<NiTexturingProperty*>(shape->FindPropertyOfType(NiProperty::TEXTURING));
    ASSERT_NE(texturing, nullptr);
    // The quad must point at the texture held by the resource entry and not at a second one made
    // from the same file.
    EXPECT_EQ(texturing->GetBaseMap()->GetTexture(),
              GRAPHICDATA().FindEntry("sign", "signs")->GetTexture());

    // The first unload drops the root and returns the use; the second finds nothing loaded and
    // reports false. The count of 0 below would be missed if the second call gave a use back as
    // well.
    EXPECT_TRUE(object->UnloadGraphic());
    EXPECT_FALSE(object->UnloadGraphic());
    EXPECT_EQ(object->GetRoot(), nullptr);
    EXPECT_EQ(UseCount("sign", "signs"), 0u);
}

TEST_F(GraphicObjectCore, UnknownNamesShowTheWarningImageAndBareSequencesNeverLoad)
{
    WriteFile("cast/warning.tga", TgaImage(2, 2));
    WriteFile("cast/anims/walk.kf", "sequence");
    Scan();
    GraphicObjectPtr unknown = new GraphicObject;
    // The load succeeds although the name is unknown. From then on the object reports the name and
    // group of the image it really shows; the image lies directly in the root folder, whose group
    // is ".".
    ASSERT_TRUE(unknown->LoadGraphic("nothing", "props"));
    EXPECT_EQ(unknown->GetName(), "warning");
    EXPECT_EQ(unknown->GetGroup(), ".");
    EXPECT_EQ(unknown->GetKind(), 4);
    EXPECT_NE(unknown->GetRoot(), nullptr);

    GraphicObjectPtr sequence = new GraphicObject;
    // This name is known to the table, so the warning image does not step in. The load fails
    // outright and leaves the object unloaded and without a root.
    EXPECT_FALSE(sequence->LoadGraphic("walk", "anims"));
    EXPECT_FALSE(sequence->IsLoaded());
    EXPECT_EQ(sequence->GetRoot(), nullptr);
    // The failed build gives its use of the resource back.
    EXPECT_EQ(UseCount("walk", "anims"), 0u);

    // Without the warning image the failing load is logged with the caller's name and group.
    RemoveTree("cast/warning.tga");
    // The scan has to follow the removal, so that the resource table no longer offers the image as
    // a fallback.
    Scan();
    // Emptied right before the load under test, so that a match in the log can come from this load
    // alone.
    ClearLogs();
    GraphicObjectPtr missing = new GraphicObject;
    EXPECT_FALSE(missing->LoadGraphic("nothing", "props"));
    EXPECT_NE(LogText("error.log").find("load graphic data (nothing/props) failed"),
              std::string::npos)
        << LogText("error.log");
}

TEST_F(GraphicObjectCore, SceneFilesAreSharedClonesOrPrivateCopiesSharingTextures)
{
    NiNodePtr root = new NiNode;
    root->AttachChild(TexturedShape("crate.dds"));
    ASSERT_TRUE(SaveScene("cast/props/crate.nif", {root}));
    Scan();
    NiNode* file =
        NiDynamicCast(NiNode,
                      []
                      {
                          // A non-fatal check, because the fatal kind returns without a value and
                          // cannot be used in a lambda that returns a pointer. This direct load
                          // also takes a use of its own, which the counts at the end of the test
                          // include.
                          EXPECT_TRUE(GRAPHICDATA().LoadResource("crate", "props"));
                          return GRAPHICDATA().FindEntry("crate", "props")->GetSceneRoot();
                      }());
    ASSERT_NE(file, nullptr);
    NiTriShape* fileShape = FirstShape(file);

    GraphicObjectPtr clone = new GraphicObject;
    ASSERT_TRUE(clone->LoadGraphic("crate", "props"));
    // The clone has nodes of its own but refers to the same geometry data as the file's scene, so
    // changing vertices through it would change the shared scene too.
    EXPECT_NE(clone->GetRoot(), file);
    EXPECT_EQ(FirstShape(clone->GetRoot())->GetModelData(), fileShape->GetModelData());

    GraphicObjectPtr copy = new GraphicObject;
    // Set before the load, because the load is where the choice between a shared clone and a
    // private copy takes effect.
    copy->m_Copy = true;
    ASSERT_TRUE(copy->LoadGraphic("crate", "props"));
    NiTriShape* copied = FirstShape(copy->GetRoot());
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied->GetModelData(), fileShape->GetModelData());
    // Gives null for a shape without a texturing property or base map. The copy is therefore
    // checked for null first, as two nulls would compare equal below.
    auto base = [](NiAVObject* o)
    {
        auto* t = static_cast<NiTexturingProperty*>(o->FindPropertyOfType(NiProperty::TEXTURING));
        return t && t->GetBaseMap() ? t->GetBaseMap()->GetTexture() : nullptr;
    };
    EXPECT_NE(base(copied), nullptr);
    // The private copy ends at the texture: its geometry data is its own, yet it uses the very
    // texture object of the file's shape.
    EXPECT_EQ(base(copied), base(fileShape));
    // Making the private copy must not leave the resource table marked as loading.
    EXPECT_FALSE(GRAPHICDATA().IsLoading());
    // Three uses: the direct load at the top of the test, the clone and the copy. Releasing the
    // two objects gives theirs back and leaves the one of the direct load.
    EXPECT_EQ(UseCount("crate", "props"), 3u);
    clone = nullptr;
    copy = nullptr;
    EXPECT_EQ(UseCount("crate", "props"), 1u);
}

// The authored nears serve as a sort key and the object's own distances supply the numbers. Sorted
// by near, the first level ends at the near distance and the last one at the cull distance, while
// the levels between share the span from near to far. A single level is the exception and starts
// at the far distance.
TEST_F(GraphicObjectCore, LevelRangesFollowTheAuthoredNearDistancesWhateverTheChildOrder)
{
    struct Case
    {
        // For 500, 0, 100 the second child is nearest and gets (0, 100), the third gets (100,
        // 1000) and the first (1000, 5000). With four children the middle span of 900 is halved,
        // which puts the border at 100 + 450 = 550. Of two equal nears, the child with the lower
        // index gets the nearer range.
        std::vector<float> authored;
        // Expected (near, far) per child index.
        std::vector<std::pair<float, float>> ranges;
    };
    // near 100, far 1000, cull 5000.
    const Case cases[] = {
        {{0}, {{1000, 5000}}},
        {{0, 50}, {{0, 100}, {100, 5000}}},
        {{500, 0, 100}, {{1000, 5000}, {0, 100}, {100, 1000}}},
        {{0, 10, 20, 30}, {{0, 100}, {100, 550}, {550, 1000}, {1000, 5000}}},
        {{30, 20, 20, 0}, {{1000, 5000}, {100, 550}, {550, 1000}, {0, 100}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.authored.size());
        // Every case saves its scene under the same name, so the old folder goes first and the
        // scan follows the save.
        RemoveTree("cast");
        SaveLodScene("cast/trees/bush.nif", c.authored);
        Scan();
        GraphicObjectPtr object = new GraphicObject;
        // The distances are set before the load, and the ranges are checked without an update in
        // between. The load itself must therefore apply them.
        object->SetLodDistances(100.0f, 1000.0f, 5000.0f, 0.0f);
        ASSERT_TRUE(object->LoadGraphic("bush", "trees"));
        ASSERT_NE(object->GetLodNode(), nullptr);
        auto* data = NiDynamicCast(NiRangeLODData, object->GetLodNode()->GetLODData());
        ASSERT_NE(data, nullptr);
        for (uint32_t i = 0; i < c.ranges.size(); ++i)
        {
            EXPECT_FLOAT_EQ(data->GetRange(i).m_fNear, c.ranges[i].first) << i;
            EXPECT_FLOAT_EQ(data->GetRange(i).m_fFar, c.ranges[i].second) << i;
        }
    }
    // A far distance beyond the cull distance is clamped to it, and the ranges follow a change
    // of the distances at the next update.
    GraphicObjectPtr object = new GraphicObject;
    // Still the file of the last case, with the nears 30, 20, 20, 0: child 3 is the nearest level
    // and child 0 the farthest.
    ASSERT_TRUE(object->LoadGraphic("bush", "trees"));
    // The far distance of 9000 is cut down to the cull distance of 3000. The last level then
    // starts and ends at 3000, so its range is empty, while the nearest one now reaches to 2000.
    object->SetLodDistances(2000.0f, 9000.0f, 3000.0f, 0.0f);
    EXPECT_TRUE(object->IsLodDirty());
    object->Update(0.0f, nullptr);
    EXPECT_FALSE(object->IsLodDirty());
    auto* data = NiDynamicCast(NiRangeLODData, object->GetLodNode()->GetLODData());
    EXPECT_FLOAT_EQ(data->GetRange(3).m_fNear, 0.0f);
    EXPECT_FLOAT_EQ(data->GetRange(3).m_fFar, 2000.0f);
    EXPECT_FLOAT_EQ(data->GetRange(0).m_fNear, 3000.0f);
    EXPECT_FLOAT_EQ(data->GetRange(0).m_fFar, 3000.0f);
}

// Runs one setter at a time through the same cycle: flag down, set, flag up, update, flag down,
// and the same value again with the flag staying down. Every setter gets a fresh object, so no
// flag can be left over from the case before.
TEST_F(GraphicObjectCore, SettersRaiseTheirFlagOnlyForAChangedValue)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*set)(GraphicObject&);
        bool (GraphicObject::*flag)() const;
    };
    // The values have to differ from what a freshly loaded and updated object holds; otherwise the
    // setter would see no change and the flag would stay down.
    const Case cases[] = {
        {"position", [](GraphicObject& o) { o.SetPosition(1, 2, 3); },
         &GraphicObject::IsTransformDirty},
        {"front", [](GraphicObject& o) { o.SetFrontPoint(0, 0, 1); },
         &GraphicObject::IsTransformDirty},
        {"back", [](GraphicObject& o) { o.SetBackPoint(0, 1, 0); },
         &GraphicObject::IsTransformDirty},
        {"pivot", [](GraphicObject& o) { o.SetPivotRotation(1, 0, 0); },
         &GraphicObject::IsTransformDirty},
        {"rotation", [](GraphicObject& o) { o.SetRotation(0, 0, 1); },
         &GraphicObject::IsTransformDirty},
        {"scale", [](GraphicObject& o) { o.SetScale(2); }, &GraphicObject::IsTransformDirty},
        {"dimension", [](GraphicObject& o) { o.SetDimension(1, 1, 1); },
         &GraphicObject::IsDimensionChanged},
        {"time scale", [](GraphicObject& o) { o.SetTimeScale(2); }, &GraphicObject::IsTimeDirty},
        {"decay", [](GraphicObject& o) { o.SetDecay(0.5f); }, &GraphicObject::IsDecayChanged},
        {"loop", [](GraphicObject& o) { o.SetLoop(true); }, &GraphicObject::IsLoopChanged},
        {"distances", [](GraphicObject& o) { o.SetLodDistances(1, 2, 3, 4); },
         &GraphicObject::IsLodDirty},
        {"texture index", [](GraphicObject& o) { o.SetTextureIndex(2); },
         &GraphicObject::IsTextureVariantPending},
    };
    WriteFile("cast/signs/sign.tga", TgaImage(2, 2));
    Scan();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GraphicObjectPtr object = new GraphicObject;
        ASSERT_TRUE(object->LoadGraphic("sign", "signs"));
        // Consumes what the load itself has raised, so that a flag seen later belongs to the
        // setter of the case.
        object->Update(0.0f, nullptr);
        // No update follows these two calls before the flags are checked, so for the decay and
        // loop cases they must already count as unchanged values. They also fix the starting point
        // from which 0.5 and true are real changes.
        object->SetDecay(0.0f);
        object->SetLoop(false);
        // The image update consumes everything but these flags.
        if (c.flag != &GraphicObject::IsLodDirty && c.flag != &GraphicObject::IsDimensionChanged &&
            c.flag != &GraphicObject::IsTextureVariantPending)
        {
            EXPECT_FALSE(((*object).*c.flag)());
        }
        c.set(*object);
        EXPECT_TRUE(((*object).*c.flag)());
        object->Update(0.0f, nullptr);
        // These three flags may still be up after the update of an image, so the second half of
        // the cycle does not apply to them.
        if (c.flag == &GraphicObject::IsLodDirty || c.flag == &GraphicObject::IsDimensionChanged ||
            c.flag == &GraphicObject::IsTextureVariantPending)
            continue;
        EXPECT_FALSE(((*object).*c.flag)());
        // The same value once more: the setter compares with what is stored and must leave the
        // flag down.
        c.set(*object);
        EXPECT_FALSE(((*object).*c.flag)());
    }
}

TEST_F(GraphicObjectCore, TheUpdatePlacesTheRootAndKeepsTheTimeForANegativeOne)
{
    WriteFile("cast/signs/sign.tga", TgaImage(2, 2));
    Scan();
    GraphicObjectPtr object = new GraphicObject;
    ASSERT_TRUE(object->LoadGraphic("sign", "signs"));
    object->SetPosition(10, 20, 30);
    object->SetRotation(0.1f, 0.2f, 0.3f);
    // A negative scale reaches the root as its absolute value, so -2 is expected as 2 below.
    object->SetScale(-2.0f);
    object->Update(5.0f, nullptr);
    EXPECT_FLOAT_EQ(object->GetTime(), 5.0f);
    NiNode* root = object->GetRoot();
    EXPECT_EQ(root->GetTranslate(), NiPoint3(10, 20, 30));
    EXPECT_FLOAT_EQ(root->GetScale(), 2.0f);
    Matrix33 x, y, z;
    x.MakeXRotation(0.1f);
    y.MakeYRotation(0.2f);
    z.MakeZRotation(0.3f);
    // The product applies the turn about x first, then y, then z. With three different angles
    // another order would give a matrix outside the tolerance.
    EXPECT_TRUE(Near(root->GetRotate(), z * y * x));
    // Moving the object must also mark its shadow, which would otherwise keep the former
    // placement.
    EXPECT_TRUE(object->IsShadowDirty());
    EXPECT_TRUE(object->IsShadowStale());

    // A negative time means that the clock stands still: the 5 seconds remain and the time flag is
    // down afterwards. The next update with a real time carries on as usual.
    object->Update(-1.0f, nullptr);
    EXPECT_FLOAT_EQ(object->GetTime(), 5.0f);
    EXPECT_FALSE(object->IsTimeDirty());
    object->Update(6.0f, nullptr);
    EXPECT_FLOAT_EQ(object->GetTime(), 6.0f);
    EXPECT_FALSE(object->IsTimeDirty());

    // Without a root nothing happens.
    GraphicObjectPtr empty = new GraphicObject;
    // The object has not loaded anything. Its update returns before it takes the time over, hence
    // 0 and not 3.
    empty->Update(3.0f, nullptr);
    EXPECT_FLOAT_EQ(empty->GetTime(), 0.0f);
}

TEST_F(GraphicObjectCore, ModelsCloneTheirActorManagerAndKeepTheirTexturesWithoutAVariant)
{
    ASSERT_TRUE(SaveModel("cast/animals/lion", "lion"));
    WriteFile("cast/animals/lion/lion.dds", "x");
    Scan();
    GraphicObjectPtr object = new GraphicObject;
    ASSERT_TRUE(object->LoadGraphic("lion", "animals/lion"));
    EXPECT_EQ(object->GetKind(), 6);
    // The actor manager kept by the resource entry. The object must work on a clone with a scene
    // root of its own, since a change to this one would show on other objects of the same model.
    ActorManager* shared = GRAPHICDATA().FindEntry("lion", "animals/lion")->GetActorManager();
    ASSERT_NE(object->GetActorManager(), nullptr);
    EXPECT_NE(object->GetActorManager(), shared);
    EXPECT_EQ(object->GetRoot(), object->GetActorManager()->GetModelRoot());
    EXPECT_NE(object->GetRoot(), shared->GetModelRoot());
    EXPECT_TRUE(object->GetRoot()->GetSelectiveUpdate());
    EXPECT_EQ(object->GetShaderNumber(), 1);
    // The load leaves the choice of texture variant to the first update. That update clears the
    // mark and, having no variant here, must keep the texture the model came with.
    EXPECT_TRUE(object->IsTextureVariantPending());
    NiTriShape* shape = FirstShape(object->GetRoot());
    ASSERT_NE(shape, nullptr);
    auto* texturing =
        static_cast<NiTexturingProperty*>(shape->FindPropertyOfType(NiProperty::TEXTURING));
    NiTexture* before = texturing->GetBaseMap()->GetTexture();
    ASSERT_NE(before, nullptr);
    object->Update(0.0f, nullptr);
    EXPECT_FALSE(object->IsTextureVariantPending());
    EXPECT_EQ(texturing->GetBaseMap()->GetTexture(), before);
    EXPECT_EQ(object->GetLodGeometry(0), shape);

    // A model without the sequence keeps its target, whichever fallbacks it tries.
    const int32_t target = object->GetActorManager()->GetTargetAnimation();
    // The code is stored as asked for even though the model has no sequence for it. The actor
    // manager is left on its former target.
    object->SetAnimation(114);
    EXPECT_EQ(object->GetAnimationCode(), 114);
    EXPECT_EQ(object->GetActorManager()->GetTargetAnimation(), target);
}
} // namespace

namespace
{
// Each case builds a model with certain sequences and asks for one code. The object tries the code
// itself and then at most three substitutes in turn, and takes the first for which the model has a
// sequence.
TEST_F(GraphicObjectCore, AnimationCodesFallBackThroughUpToThreeSubstitutes)
{
    struct Case
    {
        std::initializer_list<int32_t> sequences;
        int32_t code;
        int32_t target; // 0: the target before
    };
    // 254 falls back to 116, 114 and 110; 146 needs four steps to reach 110.
    ASSERT_TRUE(AnimTables::SetUp());
    // Code 254 is found at once in the first case, at its second substitute 114 in the next and at
    // its third, 110, in the one after. Code 146 would reach 110 at the fourth step, one too many,
    // so the target stays; with 152 in the model it stops there.
    const Case cases[] = {{{110, 254}, 254, 254},
                          {{110, 114}, 254, 114},
                          {{110}, 254, 110},
                          {{110}, 146, 0},
                          {{110, 152}, 146, 152}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        RemoveTree("cast");
        SaveAnimatedModel("cast/animals/bear", "bear", c.sequences);
        Scan();
        GraphicObjectPtr object = new GraphicObject;
        ASSERT_TRUE(object->LoadGraphic("bear", "animals/bear"));
        ASSERT_NE(object->GetRootBone(), nullptr);
        EXPECT_STREQ(object->GetRootBone()->GetName(), "Root");
        ActorManager* manager = object->GetActorManager();
        const int32_t before = manager->GetTargetAnimation();
        object->SetAnimation(c.code);
        // The object reports the code it was asked for, not the substitute that is playing.
        EXPECT_EQ(object->GetAnimationCode(), c.code);
        EXPECT_EQ(manager->GetTargetAnimation(), c.target ? c.target : before);
        // The same code again does nothing.
        manager->SetTargetAnimation(110);
        // The target was moved to 110 behind the object's back. Had the repeated call run the
        // search again, the target would return to 254, 114 or 152 in the cases that ended on
        // those.
        object->SetAnimation(c.code);
        EXPECT_EQ(manager->GetTargetAnimation(), 110);
    }
}
} // namespace

namespace
{
// The model's bones carry the levels, so the object keeps a level node for the distances alone.
// The update measures the distance to the camera, picks the level, passes it to the bone
// controller and hands the shadow the geometry of that level.
TEST_F(GraphicObjectCore, BoneLevelsFollowTheCameraDistanceAndMoveTheShadowCaster)
{
    SaveAnimatedModel("cast/animals/bear", "bear", {110}, true);
    Scan();
    GraphicObjectPtr object = new GraphicObject;
    object->SetLodDistances(100.0f, 1000.0f, 5000.0f, 0.0f);
    ASSERT_TRUE(object->LoadGraphic("bear", "animals/bear"));
    NiBoneLODController* bones = object->GetActorManager()->GetBoneLODController();
    ASSERT_NE(bones, nullptr);
    // The bone tags name the levels 0 and 1, which makes two.
    ASSERT_EQ(bones->GetNumLODs(), 2u);
    NiLODNode* lod = object->GetLodNode();
    ASSERT_NE(lod, nullptr);
    // The level node hangs under no parent: it supplies ranges and is not part of the drawn scene.
    EXPECT_EQ(lod->GetParent(), nullptr);
    auto* ranges = NiDynamicCast(NiRangeLODData, lod->GetLODData());
    // With two levels the border lies at the near distance of 100, and the second level reaches to
    // the cull distance of 5000. The far distance of 1000 plays no part.
    EXPECT_FLOAT_EQ(ranges->GetRange(0).m_fFar, 100.0f);
    EXPECT_FLOAT_EQ(ranges->GetRange(1).m_fNear, 100.0f);
    EXPECT_FLOAT_EQ(ranges->GetRange(1).m_fFar, 5000.0f);

    NiNodePtr ground = new NiNode;
    object->SetShadowGround(ground);
    // The ground is handed over first, so that it is known when the shadows are made.
    object->CreateShadows();
    ASSERT_NE(object->GetPlainShadow(), nullptr);
    // A camera 500 units away, looking at the object.
    NiPointer<NiCamera> camera = new NiCamera;
    // At 500 units the object lies between 100 and 5000 and so in level 1. The camera's own update
    // below carries the new position into its world transform.
    camera->SetTranslate(NiPoint3(-500, 0, 0));
    camera->Update(0.0f);
    object->SetPosition(0, 0, 0);
    // Starts from the other level, so that the 1 expected below can come only from the object's
    // update.
    bones->SetBoneLOD(0);
    object->Update(0.0f, camera);
    EXPECT_EQ(bones->GetBoneLOD(), 1);
    EXPECT_EQ(object->GetPlainShadow()->GetCaster(), object->GetLodGeometry(1));
    EXPECT_TRUE(object->IsShadowDirty());
}
} // namespace
