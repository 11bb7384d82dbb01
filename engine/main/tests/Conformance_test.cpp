/*
 * Holds the table that conformance rows register into, the rows for the engine's own scene
 * classes, and the parameterized test that runs each row. Static registrars fill the table before
 * main, and the instantiation at the end turns its entries into tests. A row's build function
 * makes the objects, the test saves, reloads and clones them, and the mutate function then changes
 * one copy to show that IsEqual notices. Object lifetimes matter throughout: the row's smart
 * pointers must be gone before the final live-object count.
 */
#include "Conformance.h"
#include "SceneTestSupport.h"

#include "engine/main/ClassRegistry.h"
#include "engine/main/CloningProcess.h"
#include "engine/main/NiAlphaAccumulator.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiAmbientLight.h"
#include "engine/main/NiBSPNode.h"
#include "engine/main/NiBillboardNode.h"
#include "engine/main/NiBltSource.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiDefaultAVObjectPalette.h"
#include "engine/main/NiDirectionalLight.h"
#include "engine/main/NiDitherProperty.h"
#include "engine/main/NiFogProperty.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiSkinData.h"
#include "engine/main/NiSkinInstance.h"
#include "engine/main/NiSkinPartition.h"
#include "engine/main/NiLODNode.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPointLight.h"
#include "engine/main/NiRangeLODData.h"
#include "engine/main/NiRendererSpecificProperty.h"
#include "engine/main/NiScreenLODData.h"
#include "engine/main/NiScreenSpaceCamera.h"
#include "engine/main/NiShadeProperty.h"
#include "engine/main/NiSortAdjustNode.h"
#include "engine/main/NiSpecularProperty.h"
#include "engine/main/NiSpotLight.h"
#include "engine/main/NiStencilProperty.h"
#include "engine/main/NiSwitchNode.h"
#include "engine/main/NiVertexColorProperty.h"
#include "engine/main/NiWireframeProperty.h"
#include "engine/main/NiZBufferProperty.h"

#include <gtest/gtest.h>

#include <cstring>

namespace conformance
{
// The table is a function-local static because registrars in several source files may call this
// during static initialization, in an order the language leaves open. The first caller constructs
// the vector, so no registrar can push into one that does not exist yet.
std::vector<Row>& Rows()
{
    static std::vector<Row> s_kRows;
    return s_kRows;
}
} // namespace conformance

namespace
{
using conformance::Objects;
using conformance::Row;

// Lets a rotation be written as a call argument, since MakeZRotation fills an existing matrix in
// place.
Matrix33 RotationZ(float fAngle)
{
    Matrix33 kRotate;
    kRotate.MakeZRotation(fAngle);
    return kRotate;
}

// A node with a transform, a property, a controller, a collision object, three child slots
// (a node with a property of its own, an empty slot, a point light) and the light attached as
// its effect. (One property per list: a clone holds its list in reverse order.)
NiNodePtr MakePopulatedNode()
{
    // A smart pointer holds the root from the start, so references taken and dropped by the calls
    // below cannot bring its count to zero before it is returned.
    NiNodePtr spRoot = new NiNode;
    spRoot->SetName("root");
    spRoot->SetTranslate(NiPoint3(1.0f, 2.0f, 3.0f));
    spRoot->SetRotate(RotationZ(0.5f));
    spRoot->SetScale(2.0f);
    spRoot->SetAppCulled(true);

    NiAlphaProperty* pkAlpha = new NiAlphaProperty;
    pkAlpha->SetAlphaBlending(true);
    spRoot->AddProperty(pkAlpha);

    // Neither the controller nor the collision object is kept in a smart pointer here. Their
    // lifetime hangs on the link made with the root, and the live-object count of the test would
    // show one that is left over.
    scenetest::CountingController* pkController = new scenetest::CountingController;
    pkController->SetTarget(spRoot);
    new scenetest::TestCollisionObject(spRoot);

    // The first child attached lands in slot 0, where the mutation of the NiNode row finds it with
    // GetChildAt(0). That mutation moves it from (0, 0, 5) to (0, 1, 5), so IsEqual has to descend
    // into the children, and the clone needs a child of its own: with a shared child both trees
    // would change together and still compare equal.
    NiNode* pkChild = new NiNode;
    pkChild->SetName("child");
    pkChild->SetTranslate(NiPoint3(0.0f, 0.0f, 5.0f));
    NiMaterialProperty* pkMaterial = new NiMaterialProperty;
    pkMaterial->SetAlpha(0.5f);
    pkChild->AddProperty(pkMaterial);
    spRoot->AttachChild(pkChild);
    // Slot 2 is stored as null first and then filled with the lamp. Slot 1 is not written at all,
    // which leaves the hole between the two children.
    spRoot->SetAt(2, nullptr);
    NiPointLight* pkLamp = new NiPointLight;
    pkLamp->SetName("lamp");
    pkLamp->SetLinearAttenuation(0.25f);
    spRoot->SetAt(2, pkLamp);
    // The same light is now both child and effect, so saving and cloning meet one object along two
    // paths.
    spRoot->AttachEffect(pkLamp);
    return spRoot;
}

// Gives rows a cheap child. The name and the x translation are what tell siblings apart in a
// comparison.
NiNodePtr MakeNamedNode(const char* pcName, float fX)
{
    NiNodePtr spNode = new NiNode;
    spNode->SetName(pcName);
    spNode->SetTranslate(NiPoint3(fX, 0.0f, 0.0f));
    return spNode;
}

// ---- properties ----------------------------------------------------------------------------

TAMBER_CONFORMANCE_ROW(
    NiAlphaProperty,
    []
    {
        // The mutation lowers only the test reference, from 128 to 7. Everything else still
        // matches, so the comparison has to include that one number.
        NiAlphaPropertyPtr sp = new NiAlphaProperty;
        sp->SetName("alpha");
        sp->SetAlphaBlending(true);
        sp->SetSrcBlendMode(NiAlphaProperty::ALPHA_ONE);
        sp->SetDestBlendMode(NiAlphaProperty::ALPHA_DESTALPHA);
        sp->SetAlphaTesting(true);
        sp->SetTestMode(NiAlphaProperty::TEST_GREATER);
        sp->SetNoSorter(true);
        sp->SetTestRef(128);
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiAlphaProperty*>(p)->SetTestRef(7); });

// A single switch is the state under test. The clone must first carry the true over, or it would
// fail the equality check before the mutation sets it to false.
TAMBER_CONFORMANCE_ROW(
    NiDitherProperty,
    []
    {
        NiDitherPropertyPtr sp = new NiDitherProperty;
        sp->SetDithering(true);
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiDitherProperty*>(p)->SetDithering(false); });

// The mutation changes only the red channel, from 0.1 to 1.0. Green and blue keep 0.2 and 0.3, so
// comparing part of the colour would not be enough.
TAMBER_CONFORMANCE_ROW(
    NiFogProperty,
    []
    {
        NiFogPropertyPtr sp = new NiFogProperty;
        sp->SetFog(true);
        sp->SetFogFunction(NiFogProperty::FOG_RANGE_SQ);
        sp->SetDepth(0.25f);
        sp->SetFogColor(NiColor(0.1f, 0.2f, 0.3f));
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiFogProperty*>(p)->SetFogColor(NiColor(1.0f, 0.2f, 0.3f)); });

// The four colours differ from one another, so a loader that put one into the field of another
// would produce a different material.
TAMBER_CONFORMANCE_ROW(
    NiMaterialProperty,
    []
    {
        NiMaterialPropertyPtr sp = new NiMaterialProperty;
        sp->SetAmbientColor(NiColor(0.1f, 0.2f, 0.3f));
        sp->SetDiffuseColor(NiColor(0.4f, 0.5f, 0.6f));
        sp->SetSpecularColor(NiColor(0.7f, 0.8f, 0.9f));
        sp->SetEmittance(NiColor(0.0f, 0.25f, 0.5f));
        sp->SetShininess(12.0f);
        sp->SetAlpha(0.75f);
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiMaterialProperty*>(p)->SetShininess(3.0f); });

// The name is the only state this row sets, so its mutation works only if names take part in
// IsEqual. It also relies on the cloning pass copying names exactly; a renamed clone would already
// fail the first comparison.
TAMBER_CONFORMANCE_ROW(
    NiRendererSpecificProperty,
    []
    {
        NiRendererSpecificPropertyPtr sp = new NiRendererSpecificProperty;
        sp->SetName("special");
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiRendererSpecificProperty*>(p)->SetName("other"); });

// Runs the other way round from the dither row: built with false, changed to true.
TAMBER_CONFORMANCE_ROW(
    NiShadeProperty,
    []
    {
        NiShadePropertyPtr sp = new NiShadeProperty;
        sp->SetSmooth(false);
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiShadeProperty*>(p)->SetSmooth(true); });

TAMBER_CONFORMANCE_ROW(
    NiSpecularProperty,
    []
    {
        NiSpecularPropertyPtr sp = new NiSpecularProperty;
        sp->SetSpecular(true);
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiSpecularProperty*>(p)->SetSpecular(false); });

// The three actions are all different (zero, replace, invert), so mixing up two of them on the way
// through the file changes the object.
TAMBER_CONFORMANCE_ROW(
    NiStencilProperty,
    []
    {
        NiStencilPropertyPtr sp = new NiStencilProperty;
        sp->SetStencilOn(true);
        sp->SetStencilFunction(NiStencilProperty::TEST_EQUAL);
        sp->SetStencilReference(3);
        sp->SetStencilMask(0xF0);
        sp->SetStencilFailAction(NiStencilProperty::ACTION_ZERO);
        sp->SetStencilPassZFailAction(NiStencilProperty::ACTION_REPLACE);
        sp->SetStencilPassAction(NiStencilProperty::ACTION_INVERT);
        sp->SetDrawMode(NiStencilProperty::DRAW_CW);
        return Objects{sp};
    },
    [](NiObject* p)
    { static_cast<NiStencilProperty*>(p)->SetDrawMode(NiStencilProperty::DRAW_BOTH); });

// The mutation calls only the source mode setter, going from SOURCE_AMB_DIFF to SOURCE_EMISSIVE.
TAMBER_CONFORMANCE_ROW(
    NiVertexColorProperty,
    []
    {
        NiVertexColorPropertyPtr sp = new NiVertexColorProperty;
        sp->SetFlags(5);
        sp->SetSourceMode(NiVertexColorProperty::SOURCE_AMB_DIFF);
        sp->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
        return Objects{sp};
    },
    [](NiObject* p) {
        static_cast<NiVertexColorProperty*>(p)->SetSourceMode(
            NiVertexColorProperty::SOURCE_EMISSIVE);
    });

TAMBER_CONFORMANCE_ROW(
    NiWireframeProperty,
    []
    {
        NiWireframePropertyPtr sp = new NiWireframeProperty;
        sp->SetWireframe(true);
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiWireframeProperty*>(p)->SetWireframe(false); });

// The mutation clears the write flag, which the build function does not set. The row therefore
// relies on a new property having writing enabled; with a default of false the mutation would
// change nothing and the last comparison would fail.
TAMBER_CONFORMANCE_ROW(
    NiZBufferProperty,
    []
    {
        NiZBufferPropertyPtr sp = new NiZBufferProperty;
        sp->SetZBufferTest(false);
        sp->SetTestFunction(NiZBufferProperty::TEST_GREATER);
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiZBufferProperty*>(p)->SetZBufferWrite(false); });

// ---- nodes ---------------------------------------------------------------------------------

TAMBER_CONFORMANCE_ROW(
    NiNode, [] { return Objects{MakePopulatedNode()}; },
    [](NiObject* p)
    { static_cast<NiNode*>(p)->GetChildAt(0)->SetTranslate(NiPoint3(0.0f, 1.0f, 5.0f)); });

// The children are attached before SetIndex(1), so the index names a slot that is already filled.
// The mutation selects slot 0, which is filled too.
TAMBER_CONFORMANCE_ROW(
    NiSwitchNode,
    []
    {
        NiSwitchNodePtr sp = new NiSwitchNode;
        sp->AttachChild(MakeNamedNode("first", 1.0f));
        sp->AttachChild(MakeNamedNode("second", 2.0f));
        sp->SetIndex(1);
        sp->UpdateOnlyActiveChild(false);
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiSwitchNode*>(p)->SetIndex(0); });

TAMBER_CONFORMANCE_ROW(
    NiLODNode,
    []
    {
        NiLODNodePtr sp = new NiLODNode;
        sp->AttachChild(MakeNamedNode("near", 0.0f));
        sp->AttachChild(MakeNamedNode("far", 0.0f));
        NiRangeLODData* pkData = new NiRangeLODData;
        pkData->SetCenter(NiPoint3(1.0f, 0.0f, 0.0f));
        // The count comes first so that the indexes 0 and 1 used next lie inside it.
        pkData->SetNumRanges(2);
        pkData->SetRange(0, 0.0f, 10.0f);
        pkData->SetRange(1, 10.0f, 100.0f);
        sp->SetLODData(pkData);
        return Objects{sp};
    },
    [](NiObject* p)
    {
        // Shortens the second range from 10-100 to 10-50 through the clone's own data. This shows
        // a difference only if the clone does not share its LOD data with the subject. The
        // unchecked cast holds because the build function stores a NiRangeLODData.
        static_cast<NiRangeLODData*>(static_cast<NiLODNode*>(p)->GetLODData())
            ->SetRange(1, 10.0f, 50.0f);
    });

// The mutation keeps the vector (0, 1, 0) and changes only the second plane argument from 2 to 3,
// so comparing directions alone would miss it.
TAMBER_CONFORMANCE_ROW(
    NiBSPNode,
    []
    {
        NiBSPNodePtr sp = new NiBSPNode;
        sp->SetModelPlane(Plane(NiPoint3(0.0f, 1.0f, 0.0f), 2.0f));
        sp->SetAt(0, MakeNamedNode("front", 0.0f));
        sp->SetAt(1, MakeNamedNode("back", 0.0f));
        return Objects{sp};
    },
    [](NiObject* p)
    { static_cast<NiBSPNode*>(p)->SetModelPlane(Plane(NiPoint3(0.0f, 1.0f, 0.0f), 3.0f)); });

// Only the mode differs after the mutation; the sprite child stays equal on both sides.
TAMBER_CONFORMANCE_ROW(
    NiBillboardNode,
    []
    {
        NiBillboardNodePtr sp = new NiBillboardNode;
        sp->SetMode(NiBillboardNode::RIGID_FACE_CENTER);
        sp->AttachChild(MakeNamedNode("sprite", 0.0f));
        return Objects{sp};
    },
    [](NiObject* p)
    { static_cast<NiBillboardNode*>(p)->SetMode(NiBillboardNode::ALWAYS_FACE_CAMERA); });

// The accumulator is handed over without a local pointer, so after the build the node is its only
// holder from this row. The mutation leaves it in place and changes just the sorting mode.
TAMBER_CONFORMANCE_ROW(
    NiSortAdjustNode,
    []
    {
        NiSortAdjustNodePtr sp = new NiSortAdjustNode;
        sp->SetSortingMode(NiSortAdjustNode::SORTING_SUBSORT);
        sp->SetAccumulator(new NiAlphaAccumulator);
        sp->AttachChild(MakeNamedNode("glass", 0.0f));
        return Objects{sp};
    },
    [](NiObject* p)
    { static_cast<NiSortAdjustNode*>(p)->SetSortingMode(NiSortAdjustNode::SORTING_OFF); });

// ---- LOD records ---------------------------------------------------------------------------

TAMBER_CONFORMANCE_ROW(
    NiRangeLODData,
    []
    {
        // The ranges join end to end: 0-5, 5-20, 20-1000. The mutation moves only the start of the
        // last one, from 20 to 21, so the comparison must reach the final entry and look at both
        // of its ends.
        NiRangeLODDataPtr sp = new NiRangeLODData;
        sp->SetCenter(NiPoint3(0.0f, 1.0f, 2.0f));
        sp->SetNumRanges(3);
        sp->SetRange(0, 0.0f, 5.0f);
        sp->SetRange(1, 5.0f, 20.0f);
        sp->SetRange(2, 20.0f, 1000.0f);
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiRangeLODData*>(p)->SetRange(2, 21.0f, 1000.0f); });

// The two spheres share no number, so a swap of bound and world bound during loading would show.
// The mutation changes the last proportion from 0.125 to 0.25, which a comparison stopping after
// the first entry would miss.
TAMBER_CONFORMANCE_ROW(
    NiScreenLODData,
    []
    {
        NiScreenLODDataPtr sp = new NiScreenLODData;
        sp->SetBound(BoundingSphere(NiPoint3(1.0f, 2.0f, 3.0f), 4.0f));
        sp->SetWorldBound(BoundingSphere(NiPoint3(5.0f, 6.0f, 7.0f), 8.0f));
        sp->SetNumProportions(2);
        sp->SetProportion(0, 0.5f);
        sp->SetProportion(1, 0.125f);
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiScreenLODData*>(p)->SetProportion(1, 0.25f); });

// ---- lights --------------------------------------------------------------------------------

TAMBER_CONFORMANCE_ROW(
    NiAmbientLight,
    []
    {
        // The dimmer is halved by the mutation, from 0.5 to 0.25, while the colour and the switch
        // stay as built.
        NiAmbientLightPtr sp = new NiAmbientLight;
        sp->SetDimmer(0.5f);
        sp->SetAmbientColor(NiColor(0.2f, 0.3f, 0.4f));
        sp->SetSwitch(false);
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiAmbientLight*>(p)->SetDimmer(0.25f); });

// The mutation sets the specular colour to black although the build leaves that colour alone. The
// row thus depends on a new light having a specular colour other than black.
TAMBER_CONFORMANCE_ROW(
    NiDirectionalLight,
    []
    {
        NiDirectionalLightPtr sp = new NiDirectionalLight;
        sp->SetRotate(RotationZ(1.0f));
        sp->SetDiffuseColor(NiColor(0.9f, 0.8f, 0.7f));
        return Objects{sp};
    },
    [](NiObject* p)
    { static_cast<NiDirectionalLight*>(p)->SetSpecularColor(NiColor(0.0f, 0.0f, 0.0f)); });

// The three attenuation terms are distinct (1, 0.5, 0.125), so exchanging two of them is visible.
// The mutation drops the quadratic one to zero.
TAMBER_CONFORMANCE_ROW(
    NiPointLight,
    []
    {
        NiPointLightPtr sp = new NiPointLight;
        sp->SetTranslate(NiPoint3(0.0f, 10.0f, 0.0f));
        sp->SetConstantAttenuation(1.0f);
        sp->SetLinearAttenuation(0.5f);
        sp->SetQuadraticAttenuation(0.125f);
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiPointLight*>(p)->SetQuadraticAttenuation(0.0f); });

// The spot angle stays 0.75 on both sides, so the exponent alone, 4 against 2, has to make the
// difference.
TAMBER_CONFORMANCE_ROW(
    NiSpotLight,
    []
    {
        NiSpotLightPtr sp = new NiSpotLight;
        sp->SetSpotAngle(0.75f);
        sp->SetSpotExponent(4.0f);
        sp->SetLinearAttenuation(0.0f);
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiSpotLight*>(p)->SetSpotExponent(2.0f); });

// ---- cameras -------------------------------------------------------------------------------

TAMBER_CONFORMANCE_ROW(
    NiCamera,
    []
    {
        NiCameraPtr sp = new NiCamera;
        sp->SetTranslate(NiPoint3(0.0f, 0.0f, -10.0f));
        sp->AssignFrustum(ViewFrustum(-0.4f, 0.4f, 0.3f, -0.3f, 1.0f, 500.0f, true));
        sp->SetViewPort(NiRect<float>(0.0f, 0.5f, 1.0f, 0.25f));
        sp->SetLODAdjust(1.5f);
        sp->SetCameraFlags(0x0102);
        // The scene node is created inline and not returned with the camera, unlike the root in
        // the palette row below. Only the camera's link leads to it when the row is saved and
        // cloned.
        sp->SetScene(MakeNamedNode("scene", 0.0f));
        return Objects{sp};
    },
    [](NiObject* p)
    { static_cast<NiCamera*>(p)->SetViewPort(NiRect<float>(0.0f, 1.0f, 1.0f, 0.0f)); });

// Sets and changes nothing but the LOD adjustment, 0.5 against 2.
TAMBER_CONFORMANCE_ROW(
    NiScreenSpaceCamera,
    []
    {
        NiScreenSpaceCameraPtr sp = new NiScreenSpaceCamera;
        sp->SetLODAdjust(0.5f);
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiScreenSpaceCamera*>(p)->SetLODAdjust(2.0f); });

// ---- object palette and accumulator --------------------------------------------------------

TAMBER_CONFORMANCE_ROW(
    NiDefaultAVObjectPalette,
    []
    {
        NiNodePtr spRoot = MakeNamedNode("palette root", 0.0f);
        spRoot->AttachChild(MakeNamedNode("a", 1.0f));
        spRoot->AttachChild(MakeNamedNode("b", 2.0f));
        NiDefaultAVObjectPalettePtr sp = new NiDefaultAVObjectPalette(spRoot);
        // The lookups discard their results, so they matter only for what they leave behind in the
        // palette. The mutation later replaces the entry for "a" with null.
        sp->GetAVObject("a");
        sp->GetAVObject("b");
        // The palette must stay first, because the test takes element 0 as its subject. Returning
        // the root as well keeps the scene alive for as long as the palette is examined.
        return Objects{sp, spRoot};
    },
    [](NiObject* p) { static_cast<NiDefaultAVObjectPalette*>(p)->SetAVObject("a", nullptr); });

// The null mutate function becomes an empty std::function, which tests as false, so the
// changed-copy step is skipped for this class.
TAMBER_CONFORMANCE_ROW(
    NiAlphaAccumulator, [] { return Objects{NiObjectPtr(new NiAlphaAccumulator)}; }, nullptr);

// ---- the runner ----------------------------------------------------------------------------

class ConformanceTest : public ::testing::TestWithParam<Row>
{
protected:
    // Runs before the test body, so objects that this setup may create are already part of the
    // baseline count and are not taken for leaks.
    void SetUp() override { scenetest::EnsureSceneClasses(); }
};

// The result borrows its pointers and adds no references, so the Objects passed in must outlive
// it.
std::vector<NiObject*> Raw(const Objects& kObjects)
{
    std::vector<NiObject*> kRaw;
    for (NiObject* pkObject : kObjects)
        kRaw.push_back(pkObject);
    return kRaw;
}

// Walks one row through all checks. The copies are mutated near the end because a change is
// irreversible here: every equality and byte comparison has to be finished by then.
TEST_P(ConformanceTest, SaveLoadCompareCloneCompare)
{
    const Row& kRow = GetParam();
    // An ASSERT that fails inside the block leaves the test body early, so the count at the bottom
    // is compared only for rows that get through it.
    const int32_t iLiveBefore = NiRefObject::GetTotalObjectCount();
    {
        const Objects kObjects = kRow.m_fnBuild();
        ASSERT_FALSE(kObjects.empty());
        NiObject* pkSubject = kObjects[0];
        ASSERT_NE(pkSubject, nullptr);
        // The left side is a std::string, so this compares text. A row registered under the wrong
        // class name stops matching here.
        EXPECT_EQ(kRow.m_kClassName, pkSubject->GetRTTI()->GetName());

        // The registry creates the class under its name.
        NiObjectPtr spCreated = CreateObjectByName(kRow.m_kClassName.c_str());
        ASSERT_NE(spCreated, nullptr) << "no create function";
        EXPECT_TRUE(spCreated->IsExactly(pkSubject->GetRTTI()));

        // Save, load, compare both ways.
        std::vector<uint8_t> kBytes;
        // The loaded list matches the saved one by position, so element 0 is the counterpart of
        // the subject.
        const Objects kLoaded = scenetest::RoundTrip(Raw(kObjects), &kBytes);
        ASSERT_EQ(kLoaded.size(), kObjects.size());
        NiObject* pkLoaded = kLoaded[0];
        ASSERT_NE(pkLoaded, nullptr);
        EXPECT_NE(pkLoaded, pkSubject);
        EXPECT_TRUE(pkSubject->IsEqual(pkLoaded));
        EXPECT_TRUE(pkLoaded->IsEqual(pkSubject));

        // What was read writes the same file again.
        std::vector<uint8_t> kBytesAgain;
        // Only the bytes of this second pass are used; the objects it returns are ignored. It has
        // to run before the mutation, which for shared classes changes pkLoaded.
        const Objects kReloaded = scenetest::RoundTrip(Raw(kLoaded), &kBytesAgain);
        EXPECT_EQ(kBytes, kBytesAgain);

        // Clone every object in one pass (names copied exactly), then compare.
        Objects kClones;
        {
            CloningProcess kCloning(CloningProcess::COPY_EXACT, '$');
            for (NiObject* pkObject : kObjects)
                kClones.push_back(pkObject->CreateClone(kCloning));
            // A second loop, so that ProcessClone sees a pass in which every listed object already
            // has its clone. In one combined loop, the palette would be processed before its scene
            // root had been cloned.
            for (NiObject* pkObject : kObjects)
                pkObject->ProcessClone(kCloning);
        }
        NiObject* pkClone = kClones[0];
        ASSERT_NE(pkClone, nullptr);
        // Shared classes (model data, skin data and partitions, and a skin instance whose
        // skeleton is not cloned first, and blit sources) answer a clone with themselves.
        const bool bShared = pkSubject->IsKindOf(&NiGeometryData::ms_RTTI) ||
                             pkSubject->IsKindOf(&NiSkinInstance::ms_RTTI) ||
                             pkSubject->IsKindOf(&NiBltSource::ms_RTTI) ||
                             pkSubject->IsKindOf(&NiSkinData::ms_RTTI) ||
                             pkSubject->IsKindOf(&NiSkinPartition::ms_RTTI);
        // Identity is checked in both directions: a shared class that starts copying fails, and so
        // does an ordinary class that returns itself.
        if (bShared)
            EXPECT_EQ(pkClone, pkSubject);
        else
            EXPECT_NE(pkClone, pkSubject);
        EXPECT_TRUE(pkSubject->IsEqual(pkClone));
        EXPECT_TRUE(pkClone->IsEqual(pkSubject));
        EXPECT_FALSE(pkSubject->IsEqual(nullptr));

        // A changed reloaded copy must no longer compare equal (a shared clone is the subject).
        if (kRow.m_fnMutate && bShared)
        {
            kRow.m_fnMutate(pkLoaded);
            EXPECT_FALSE(pkSubject->IsEqual(pkLoaded)) << "a changed copy still compares equal";
        }
        else if (kRow.m_fnMutate)
        {
            // The clone may be changed freely because it was shown above to be a different object
            // from the subject.
            kRow.m_fnMutate(pkClone);
            EXPECT_FALSE(pkSubject->IsEqual(pkClone)) << "a changed clone still compares equal";
        }

        // The class's own title line (the sort-adjust node adds no lines to its base's).
        const std::string kTitle = "--- " + kRow.m_kClassName + " ---";
        bool bTitle = kRow.m_kClassName == "NiSortAdjustNode";
        // The whole line must match, so for NiLODNode only "--- NiLODNode ---" counts and the
        // title of a base class does not. Once found, the flag stays true for the remaining lines.
        for (const std::string& kLine : scenetest::ViewerLines(pkSubject))
            bTitle = bTitle || kLine == kTitle;
        EXPECT_TRUE(bTitle) << "no viewer line " << kTitle;
    }
    // By now the block has destroyed the built, created, loaded, reloaded and cloned objects, so
    // any surplus comes from a reference nobody dropped.
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), iLiveBefore) << "objects leaked";
}

// Test names within a suite must be unique, so a repeated class needs a suffix. With the same
// class at rows 2 and 9, the names are the plain class name and the class name followed by _9. The
// lookup in Rows() is valid because the suite takes its parameters from that table in order.
std::string RowName(const ::testing::TestParamInfo<Row>& kInfo)
{
    std::string kName = kInfo.param.m_kClassName;
    // Later rows of the same class get their index.
    for (size_t i = 0; i < kInfo.index; ++i)
    {
        if (conformance::Rows()[i].m_kClassName == kInfo.param.m_kClassName)
            return kName + "_" + std::to_string(kInfo.index);
    }
    return kName;
}

// Rows() is read when the test framework registers its parameterized tests, after static
// initialization, so rows from files initialized later than this one are included.
INSTANTIATE_TEST_SUITE_P(Classes, ConformanceTest, ::testing::ValuesIn(conformance::Rows()),
                         RowName);
} // namespace
