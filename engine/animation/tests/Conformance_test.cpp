// The animation classes in the engine's conformance table (save, load, compare both ways, save
// the same bytes again, clone, compare, change the clone, viewer title, no leaks), and the older
// stream layouts that the classes still read.
#include "ActorTestSupport.h"
#include "AnimTestSupport.h"
#include "ControllerTestSupport.h"

#include "engine/main/tests/ConformanceRunner.h"

#include "engine/animation/NiAnimationLibrary.h"
#include "engine/animation/NiBlendAccumTransformInterpolator.h"
#include "engine/animation/NiBlendBoolInterpolator.h"
#include "engine/animation/NiBlendColorInterpolator.h"
#include "engine/animation/NiBlendFloatInterpolator.h"
#include "engine/animation/NiBlendPoint3Interpolator.h"
#include "engine/animation/NiBlendQuaternionInterpolator.h"
#include "engine/animation/NiBlendTransformInterpolator.h"
#include "engine/animation/NiBoneLODController.h"
#include "engine/animation/NiBoolInterpolator.h"
#include "engine/animation/NiBoolTimelineInterpolator.h"
#include "engine/animation/NiColorInterpolator.h"
#include "engine/animation/NiControllerManager.h"
#include "engine/animation/NiControllerSequence.h"
#include "engine/animation/NiFloatInterpolator.h"
#include "engine/animation/NiLookAtController.h"
#include "engine/animation/NiLookAtInterpolator.h"
#include "engine/animation/NiMultiTargetTransformController.h"
#include "engine/animation/NiPathController.h"
#include "engine/animation/NiPathInterpolator.h"
#include "engine/animation/NiRollController.h"
#include "engine/animation/NiPoint3Interpolator.h"
#include "engine/animation/NiQuaternionInterpolator.h"
#include "engine/animation/NiStringPalette.h"
#include "engine/animation/NiTextKeyExtraData.h"
#include "engine/animation/NiTransformController.h"
#include "engine/animation/NiTransformInterpolator.h"
#include "engine/main/ClassRegistry.h"
#include "engine/main/CloningProcess.h"
#include "engine/main/NiNode.h"
#include "engine/main/NifStream.h"
#include "engine/animation/NiAlphaController.h"
#include "engine/animation/NiBSplineCompColorInterpolator.h"
#include "engine/animation/NiBSplineCompFloatInterpolator.h"
#include "engine/animation/NiBSplineCompPoint3Interpolator.h"
#include "engine/animation/NiBSplineCompTransformInterpolator.h"
#include "engine/animation/NiColorExtraDataController.h"
#include "engine/animation/NiFlipController.h"
#include "engine/animation/NiFloatExtraDataController.h"
#include "engine/animation/NiFloatsExtraDataController.h"
#include "engine/animation/NiGeomMorpherController.h"
#include "engine/animation/NiLightColorController.h"
#include "engine/animation/NiMaterialColorController.h"
#include "engine/animation/NiTextureTransformController.h"
#include "engine/animation/NiUVController.h"
#include "engine/animation/NiVisController.h"
#include "engine/main/NiColorExtraData.h"
#include "engine/main/NiFloatExtraData.h"
#include "engine/main/NiFloatsExtraData.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiPointLight.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiTriShape.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace conformance
{
// The table is a function-local static, so it is built on the first call and exists for any
// caller, even one that runs during static initialisation, where the order between translation
// units is not fixed.
std::vector<Row>& Rows()
{
    static std::vector<Row> s_kRows;
    return s_kRows;
}
} // namespace conformance

namespace
{
using AK = AnimationKeys;
using animtest::Bytes;
using conformance::Objects;
using conformance::Row;

// Short form for the layout builders below, which compare the results with < and <= to decide
// which fields a stream version carries. Being constexpr, it costs nothing at run time.
constexpr uint32_t ConformanceV(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return NifStream::MakeVersion(a, b, c, d);
}

// Data objects and palettes are shared, not copied, by clones.
const std::set<std::string> kSharedByClones = {"NiFloatData", "NiColorData", "NiBoolData", "NiRotData",
                                               "NiPosData",   "NiTransformData", "NiStringPalette",
                                               "NiUVData",    "NiMorphData",     "NiBSplineData"};
// Classes whose viewer shows only the base object's lines.
const std::set<std::string> kNoViewerTitle = {"NiStringPalette", "NiControllerSequence", "NiFlipController"};

// ---- populated instances -------------------------------------------------------------------

NiFloatDataPtr FloatData(uint32_t uiType)
{
    NiFloatDataPtr sp = new NiFloatData;
    // The key type is given twice, once to build the array and once to describe it, and the count
    // must match the list; NiFloatData has to read the array as the type it was built with. The
    // times 0, 0.5 and 1.5 are unevenly spaced, so a swapped or lost time shows in the comparison.
    sp->ReplaceKeys(animtest::MakeFloatKeys(uiType, {{0, 1}, {0.5f, -2}, {1.5f, 4}}), 3, uiType);
    return sp;
}

// Builds one Euler key that holds a separate float track per axis: two linear keys on the first,
// none on the second, two Bezier keys on the third. Callers pass a key count of 1, since the array
// has one element however many keys the axes hold. The empty axis is deliberate input for saving
// and loading a null track.
AnimationKey* EulerKeys()
{
    EulerRotationKey* pk = new EulerRotationKey[1];
    pk->SetAxes(static_cast<FloatKey*>(animtest::MakeFloatKeys(AK::LINKEY, {{0, 0}, {1, 0.5f}})), 2, AK::LINKEY,
                nullptr, 0, 0, static_cast<FloatKey*>(animtest::MakeFloatKeys(AK::BEZKEY, {{0, 1}, {2, -1}})), 2,
                AK::BEZKEY);
    return pk;
}

// Gives each channel its own key type, Bezier for position, step for scale and TCB or Euler for
// rotation, so that a type stored for the wrong channel breaks the comparison. The last key lies
// at time 2 in both forms, which Sequence relies on for its end time.
NiTransformDataPtr TransformData(bool bEuler)
{
    NiTransformDataPtr sp = new NiTransformData;
    if (bEuler)
        sp->ReplaceRotKeys(EulerKeys(), 1, AK::EULERKEY);
    else
        sp->ReplaceRotKeys(animtest::MakeRotationKeysZ(AK::TCBKEY, {{0, 0}, {1, 1}, {2, 0.5f}}), 3, AK::TCBKEY);
    sp->ReplacePosKeys(animtest::MakePositionKeys(AK::BEZKEY, {{0, NiPoint3(0, 0, 0)}, {2, NiPoint3(1, 2, 3)}}), 2,
                       AK::BEZKEY);
    sp->ReplaceScaleKeys(animtest::MakeFloatKeys(AK::STEPKEY, {{0, 1}, {1, 2}}), 2, AK::STEPKEY);
    return sp;
}

NiTextKeyExtraDataPtr TextKeys()
{
    // The array is owned by the unique_ptr until it is moved into the extra data, so the count 3
    // has to be passed beside it. The third key has a null text, which covers a key without any
    // string.
    std::unique_ptr<NiTextKey[]> pk(new NiTextKey[3]);
    pk[0] = NiTextKey(0.0f, "start");
    pk[1] = NiTextKey(0.5f, "morph:step");
    pk[2] = NiTextKey(1.0f, nullptr);
    NiTextKeyExtraDataPtr sp = new NiTextKeyExtraData(std::move(pk), 3);
    sp->SetName("keys");
    return sp;
}

// A sequence with two tagged interpolators, one with TCB rotation and one with Euler rotation. The
// tags name the bones of Skeleton, so the manager row can put the same sequence on a matching
// tree.
NiControllerSequencePtr Sequence(const char* pcName)
{
    NiControllerSequencePtr sp = new NiControllerSequence(pcName, 3, 2);
    sp->AddInterpolator(new NiTransformInterpolator(TransformData(false)), "Spine", nullptr, "NiTransformController",
                        nullptr, nullptr);
    sp->AddInterpolator(new NiTransformInterpolator(TransformData(true)), "Head", nullptr, "NiTransformController",
                        nullptr, nullptr);
    sp->SetTextKeys(TextKeys());
    // The range 0 to 2 spans the keys of TransformData. The values that follow differ from each
    // other, 1.5, 0.25 and 0.75, so a field read into the wrong member is noticed.
    sp->SetBeginKeyTime(0.0f);
    sp->SetEndKeyTime(2.0f);
    sp->SetFrequency(1.5f);
    sp->SetPhase(0.25f);
    sp->SetCycleType(NiControllerSequence::CLAMP);
    sp->SetSequenceWeight(0.75f);
    sp->SetAccumRootName("Spine");
    return sp;
}

// A root with two bones, each posed.
NiNodePtr Skeleton()
{
    NiNodePtr spRoot = new NiNode;
    spRoot->SetName("Root");
    NiNode* pkSpine = new NiNode;
    pkSpine->SetName("Spine");
    pkSpine->SetTranslate(NiPoint3(0, 1, 0));
    NiNode* pkHead = new NiNode;
    pkHead->SetName("Head");
    pkHead->SetScale(0.5f);
    // Head hangs below Spine and not directly below the root, so lookups by name have to search
    // deeper than one level. The returned root pointer keeps the whole chain alive; callers fetch
    // the bones from it by name.
    spRoot->AttachChild(pkSpine);
    pkSpine->AttachChild(pkHead);
    return spRoot;
}

template <class T> void Blend(NiBlendInterpolator* pk, NiInterpolator* pkA, NiInterpolator* pkB)
{
    // The two entries disagree on purpose: the first has the higher priority, 2 against 1, and the
    // second the greater weight, 3 against 1. The weights are normalised after both have been
    // added, because the result depends on the full set.
    pk->AddInterpInfo(pkA, 1.0f, 2, 0.5f);
    pk->AddInterpInfo(pkB, 3.0f, 1, 1.0f);
    pk->ComputeNormalizedWeights();
}

// ---- rows ----------------------------------------------------------------------------------

TAMBER_CONFORMANCE_ROW(NiFloatData, [] { return Objects{FloatData(AK::TCBKEY)}; }, nullptr);
// A row names a class, a function that builds the objects to check and a function that changes a
// clone. The changer is null for exactly those classes listed in kSharedByClones: their clones are
// the same object, so a change would hit the original too.
TAMBER_CONFORMANCE_ROW(
    NiColorData,
    [] {
        NiColorDataPtr sp = new NiColorData;
        // The content type given to the track and the key struct used with At must agree, here
        // COLORKEY with ColorKey. The second key has alpha 0.5, so the fourth component is checked
        // with a value other than 1.
        animtest::Track k(AK::COLORKEY, AK::LINKEY, 2);
        k.At<ColorKey>(0) = ColorKey{{0.0f}, NiColorA(1, 0, 0, 1)};
        k.At<ColorKey>(1) = ColorKey{{1.0f}, NiColorA(0, 1, 0, 0.5f)};
        sp->ReplaceKeys(k.Release(), 2, AK::LINKEY);
        return Objects{sp};
    },
    nullptr);
// Boolean keys are stepped, as there is nothing to interpolate between true and false. The two
// keys hold 1 and 0, so both values go through the stream.
TAMBER_CONFORMANCE_ROW(
    NiBoolData,
    [] {
        NiBoolDataPtr sp = new NiBoolData;
        animtest::Track k(AK::BOOLKEY, AK::STEPKEY, 2);
        k.At<BoolKey>(0) = BoolKey{{0.0f}, 1};
        k.At<BoolKey>(1) = BoolKey{{1.0f}, 0};
        sp->ReplaceKeys(k.Release(), 2, AK::STEPKEY);
        return Objects{sp};
    },
    nullptr);
// Rotation data has two rows because it takes two forms: this one holds an array of quaternion
// keys, the next a single Euler key with its own tracks inside.
TAMBER_CONFORMANCE_ROW(
    NiRotData,
    [] {
        NiRotDataPtr sp = new NiRotData;
        sp->ReplaceKeys(animtest::MakeRotationKeysZ(AK::BEZKEY, {{0, 0}, {1, 2}, {3, -1}}), 3, AK::BEZKEY);
        return Objects{sp};
    },
    nullptr);
TAMBER_CONFORMANCE_ROW(
    NiRotData,
    [] {
        NiRotDataPtr sp = new NiRotData;
        // The count is 1 although the tracks hold four keys between them, because the three axes
        // sit together in one EulerRotationKey.
        sp->ReplaceKeys(EulerKeys(), 1, AK::EULERKEY);
        return Objects{sp};
    },
    nullptr);
TAMBER_CONFORMANCE_ROW(
    NiPosData,
    [] {
        NiPosDataPtr sp = new NiPosData;
        sp->ReplaceKeys(animtest::MakePositionKeys(AK::TCBKEY, {{0, NiPoint3(1, 2, 3)}, {1, NiPoint3(0, 0, 0)},
                                                                {2, NiPoint3(-1, 5, 2)}}),
                        3, AK::TCBKEY);
        return Objects{sp};
    },
    nullptr);
TAMBER_CONFORMANCE_ROW(NiTransformData, [] { return Objects{TransformData(false)}; }, nullptr);
// The same class again with Euler rotation, so that both branches of TransformData are saved,
// loaded and compared.
TAMBER_CONFORMANCE_ROW(NiTransformData, [] { return Objects{TransformData(true)}; }, nullptr);

// The interpolator is built on key data, while the changer touches the pose value. The shared key
// data is left alone, so the original must still differ from its changed clone.
TAMBER_CONFORMANCE_ROW(
    NiFloatInterpolator, [] { return Objects{NiObjectPtr(new NiFloatInterpolator(FloatData(AK::BEZKEY)))}; },
    [](NiObject* p) { static_cast<NiFloatInterpolator*>(p)->SetPoseValue(3.0f); });
// This interpolator has a constant value and no key data, which covers saving an empty data link.
// The four components all differ, so a mixed-up order would be seen.
TAMBER_CONFORMANCE_ROW(
    NiColorInterpolator, [] { return Objects{NiObjectPtr(new NiColorInterpolator(NiColorA(0.1f, 0.2f, 0.3f, 0.4f)))}; },
    [](NiObject* p) { static_cast<NiColorInterpolator*>(p)->SetPoseValue(NiColorA(1, 1, 1, 1)); });
TAMBER_CONFORMANCE_ROW(
    NiBoolInterpolator, [] { return Objects{NiObjectPtr(new NiBoolInterpolator(true))}; },
    [](NiObject* p) { static_cast<NiBoolInterpolator*>(p)->SetPoseValue(false); });
TAMBER_CONFORMANCE_ROW(
    NiBoolTimelineInterpolator,
    [] {
        NiBoolDataPtr spData = new NiBoolData;
        animtest::Track k(AK::BOOLKEY, AK::STEPKEY, 1);
        // A single key is the smallest track that still has data; the changer then sets the pose
        // value beside it.
        k.At<BoolKey>(0) = BoolKey{{0.0f}, 1};
        spData->ReplaceKeys(k.Release(), 1, AK::STEPKEY);
        return Objects{NiObjectPtr(new NiBoolTimelineInterpolator(spData))};
    },
    [](NiObject* p) { static_cast<NiBoolTimelineInterpolator*>(p)->SetPoseValue(false); });
TAMBER_CONFORMANCE_ROW(
    NiTransformInterpolator,
    [] {
        // Key data and a pose are both present here. The pose translation is set in the builder
        // and the scale in the changer, so two separate parts of the pose are exercised.
        NiTransformInterpolatorPtr sp = new NiTransformInterpolator(TransformData(true));
        sp->SetPoseTranslate(NiPoint3(4, 5, 6));
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiTransformInterpolator*>(p)->SetPoseScale(9.0f); });
TAMBER_CONFORMANCE_ROW(
    NiQuaternionInterpolator,
    [] {
        NiRotDataPtr spData = new NiRotData;
        spData->ReplaceKeys(animtest::MakeRotationKeysZ(AK::LINKEY, {{0, 0}, {1, 1}}), 2, AK::LINKEY);
        return Objects{NiObjectPtr(new NiQuaternionInterpolator(spData))};
    },
    [](NiObject* p) { static_cast<NiQuaternionInterpolator*>(p)->SetPoseValue(Quaternion(1, 0, 0, 0)); });
TAMBER_CONFORMANCE_ROW(
    NiPoint3Interpolator, [] { return Objects{NiObjectPtr(new NiPoint3Interpolator(NiPoint3(1, -2, 3)))}; },
    [](NiObject* p) { static_cast<NiPoint3Interpolator*>(p)->SetPoseValue(NiPoint3(0, 0, 0)); });
// The controller comes first in the list because the changer casts the object it is handed to the
// controller's class. The node follows so that the controller's target stays alive after the local
// pointers of the builder are gone.
TAMBER_CONFORMANCE_ROW(
    NiTransformController,
    [] {
        NiNodePtr spNode = Skeleton();
        NiTransformControllerPtr sp = new NiTransformController;
        sp->SetInterpolator(new NiTransformInterpolator(TransformData(false)));
        sp->SetTarget(spNode);
        // This has to come after SetInterpolator, since the range is taken from the interpolator's
        // keys; called earlier it would find none.
        sp->ResetKeyTimeRange();
        sp->SetFrequency(2.0f);
        return Objects{sp, spNode};
    },
    [](NiObject* p) { static_cast<NiTransformController*>(p)->SetInterpolator(nullptr); });

// ---- property, texture, flip, extra-data and morph controllers; B-spline curves -------------

using ctltest::MorphData;
using ctltest::MorphShape;
using ctltest::NodeWithExtraData;
using ctltest::SplinePool;
using ctltest::TexturingWithMaps;

// Gives any of the spline interpolators the time range 0 to 2 and passes the pointer on, so that a
// row can build, set up and list its object in one expression.
template <class T> NiPointer<T> Spline(NiPointer<T> sp)
{
    sp->SetTimeRange(0.0f, 2.0f);
    return sp;
}

TAMBER_CONFORMANCE_ROW(
    NiAlphaController,
    [] {
        NiMaterialPropertyPtr spMaterial = new NiMaterialProperty;
        NiAlphaControllerPtr sp = new NiAlphaController;
        sp->SetInterpolator(new NiFloatInterpolator(FloatData(AK::LINKEY)));
        sp->SetTarget(spMaterial);
        // As in the transform row, the key range is read once the interpolator is in place.
        sp->ResetKeyTimeRange();
        return Objects{sp, spMaterial};
    },
    [](NiObject* p) { static_cast<NiAlphaController*>(p)->SetInterpolator(nullptr); });
TAMBER_CONFORMANCE_ROW(
    NiVisController,
    [] {
        NiNodePtr spNode = new NiNode;
        NiVisControllerPtr sp = new NiVisController;
        // The builder uses false and the changer installs an interpolator that yields true, so
        // original and changed clone differ in the value itself and not just in whether an
        // interpolator exists.
        sp->SetInterpolator(new NiBoolInterpolator(false));
        sp->SetTarget(spNode);
        return Objects{sp, spNode};
    },
    [](NiObject* p) { static_cast<NiVisController*>(p)->SetInterpolator(new NiBoolInterpolator(true)); });
TAMBER_CONFORMANCE_ROW(
    NiMaterialColorController,
    [] {
        NiMaterialPropertyPtr spMaterial = new NiMaterialProperty;
        NiMaterialColorControllerPtr sp = new NiMaterialColorController;
        // The colour field is set away from the one the changer picks, SPEC against DIFF; with the
        // same field on both sides the changed clone would still equal the original.
        sp->SetColorField(NiMaterialColorController::SPEC);
        sp->SetInterpolator(new NiPoint3Interpolator(NiPoint3(0.5f, 0.25f, 1)));
        sp->SetTarget(spMaterial);
        return Objects{sp, spMaterial};
    },
    [](NiObject* p) { static_cast<NiMaterialColorController*>(p)->SetColorField(NiMaterialColorController::DIFF); });
TAMBER_CONFORMANCE_ROW(
    NiLightColorController,
    [] {
        NiPointLightPtr spLight = new NiPointLight;
        NiLightColorControllerPtr sp = new NiLightColorController;
        // Set to true here and back to false by the changer, so the flag must be both saved and
        // compared for the row to pass.
        sp->SetAmbient(true);
        sp->SetInterpolator(new NiPoint3Interpolator(NiPoint3(0.5f, 0.25f, 1)));
        sp->SetTarget(spLight);
        return Objects{sp, spLight};
    },
    [](NiObject* p) { static_cast<NiLightColorController*>(p)->SetAmbient(false); });
TAMBER_CONFORMANCE_ROW(
    NiTextureTransformController,
    [] {
        NiTexturingPropertyPtr spTexturing = TexturingWithMaps();
        // The constructor takes the property and the map to move, so there is no separate
        // SetTarget call as in the neighbouring rows. The map is a shader map, which the
        // controller must find again after loading.
        NiTextureTransformControllerPtr sp = new NiTextureTransformController(
            spTexturing, spTexturing->GetShaderMap(0), NiTextureTransformController::TT_ROTATE);
        sp->SetInterpolator(new NiFloatInterpolator(FloatData(AK::BEZKEY)));
        return Objects{sp, spTexturing};
    },
    [](NiObject* p) {
        static_cast<NiTextureTransformController*>(p)->SetOperation(NiTextureTransformController::TT_SCALE_V);
    });
TAMBER_CONFORMANCE_ROW(
    NiFlipController,
    [] {
        NiTexturingPropertyPtr spTexturing = TexturingWithMaps();
        NiFlipControllerPtr sp = new NiFlipController;
        sp->SetTarget(spTexturing);
        // Textures go in at index 0 and 2, which leaves index 1 without one. The saved list
        // therefore has to keep the position of a texture and cope with an empty place.
        sp->SetTexture(NiSourceTexture::CreateFromFile("flip0.tga", TextureFormatPrefs()), 0);
        sp->SetTexture(NiSourceTexture::CreateFromFile("flip2.tga", TextureFormatPrefs()), 2);
        sp->SetAffectedMapIndex(NiFlipController::SHADER_MAP_BASE);
        sp->SetInterpolator(new NiFloatInterpolator(FloatData(AK::STEPKEY)));
        return Objects{sp, spTexturing};
    },
    [](NiObject* p) { static_cast<NiFlipController*>(p)->SetAffectedMapIndex(0); });
TAMBER_CONFORMANCE_ROW(
    NiUVData,
    [] {
        NiUVDataPtr sp = new NiUVData;
        // Two of the channels get keys, of different types and counts, and the others stay empty.
        // A stream that packed the filled channels together would load them into the wrong places.
        sp->ReplaceKeys(NiUVData::V_OFFSET, animtest::MakeFloatKeys(AK::LINKEY, {{0, 0}, {1, 1}}), 2, AK::LINKEY);
        sp->ReplaceKeys(NiUVData::U_TILING, animtest::MakeFloatKeys(AK::STEPKEY, {{0, 2}}), 1, AK::STEPKEY);
        return Objects{sp};
    },
    nullptr);
TAMBER_CONFORMANCE_ROW(
    NiUVController,
    [] {
        NiTriShapePtr spShape = MorphShape();
        NiUVControllerPtr sp = new NiUVController;
        // The keys are handed to the controller directly, since the row passes it no interpolator.
        // The changer alters the texture set and leaves the keys as they are.
        sp->ReplaceKeys(NiUVData::U_OFFSET, animtest::MakeFloatKeys(AK::LINKEY, {{0, 0}, {2, 1}}), 2, AK::LINKEY,
                        true);
        sp->SetTarget(spShape);
        return Objects{sp, spShape};
    },
    [](NiObject* p) { static_cast<NiUVController*>(p)->SetTextureSet(1); });
TAMBER_CONFORMANCE_ROW(
    NiFloatExtraDataController,
    [] {
        NiNodePtr spNode = NodeWithExtraData();
        // The controller refers to its extra data by name and the node carries the data, so the
        // node is returned with it. The changer switches the name, which is part of what the
        // comparison looks at.
        NiFloatExtraDataControllerPtr sp = new NiFloatExtraDataController("Glow");
        sp->SetInterpolator(new NiFloatInterpolator(2.0f));
        sp->SetTarget(spNode);
        return Objects{sp, spNode};
    },
    [](NiObject* p) { static_cast<NiFloatExtraDataController*>(p)->SetExtraDataName("Other"); });
TAMBER_CONFORMANCE_ROW(
    NiFloatsExtraDataController,
    [] {
        NiNodePtr spNode = NodeWithExtraData();
        // Besides the name this controller needs the index of one float in the array. The changer
        // moves the index from 2 to 1 and leaves the name alone, so the index is tested by itself.
        NiFloatsExtraDataControllerPtr sp = new NiFloatsExtraDataController("Wave", 2);
        sp->SetInterpolator(new NiFloatInterpolator(FloatData(AK::LINKEY)));
        sp->SetTarget(spNode);
        return Objects{sp, spNode};
    },
    [](NiObject* p) { static_cast<NiFloatsExtraDataController*>(p)->SetFloatsExtraDataIndex(1); });
TAMBER_CONFORMANCE_ROW(
    NiColorExtraDataController,
    [] {
        NiNodePtr spNode = NodeWithExtraData();
        // Same pattern with a colour; here the changer takes the interpolator away, so a
        // controller without one is compared against one that has it.
        NiColorExtraDataControllerPtr sp = new NiColorExtraDataController("Tint");
        sp->SetInterpolator(new NiColorInterpolator(NiColorA(0, 1, 0, 1)));
        sp->SetTarget(spNode);
        return Objects{sp, spNode};
    },
    [](NiObject* p) { static_cast<NiColorExtraDataController*>(p)->SetInterpolator(nullptr); });
TAMBER_CONFORMANCE_ROW(NiMorphData, [] { return Objects{MorphData()}; }, nullptr);
TAMBER_CONFORMANCE_ROW(
    NiGeomMorpherController,
    [] {
        NiTriShapePtr spShape = MorphShape();
        NiGeomMorpherControllerPtr sp = new NiGeomMorpherController(MorphData());
        // The interpolator goes into slot 1 and slot 0 is not set here, so the slot number has to
        // survive saving. The changer empties the same slot.
        sp->SetInterpolator(new NiFloatInterpolator(FloatData(AK::LINKEY)), 1);
        sp->SetUpdateNormals(true);
        sp->SetTarget(spShape);
        // Called after the interpolator is in its slot, because the range comes from the keys
        // found there.
        sp->ResetKeyTimeRange();
        return Objects{sp, spShape};
    },
    [](NiObject* p) { static_cast<NiGeomMorpherController*>(p)->SetInterpolator(nullptr, 1); });
// The data object holds no more than the basis, so its control point count is the thing to change,
// from 5 to 4.
TAMBER_CONFORMANCE_ROW(
    NiBSplineBasisData, [] { return Objects{NiObjectPtr(new NiBSplineBasisData(5))}; },
    [](NiObject* p) { static_cast<NiBSplineBasisData*>(p)->GetBasis().SetControlPointCount(4); });
TAMBER_CONFORMANCE_ROW(NiBSplineData, [] { return Objects{SplinePool()}; }, nullptr);
TAMBER_CONFORMANCE_ROW(
    NiBSplineFloatInterpolator,
    [] {
        // The interpolator is given the pool of control values, a handle that says where its curve
        // starts in it, and a basis with four control points. Several rows use different handles
        // into a pool from the same helper.
        return Objects{Spline(NiBSplineFloatInterpolatorPtr(
            new NiBSplineFloatInterpolator(SplinePool(), 0, new NiBSplineBasisData(4))))};
    },
    [](NiObject* p) { static_cast<NiBSplineFloatInterpolator*>(p)->SetPoseValue(1.0f); });
// The changer moves the handle from 1 to 4, so the clone refers to another stretch of the pool
// while the pool itself stays unchanged.
TAMBER_CONFORMANCE_ROW(
    NiBSplinePoint3Interpolator,
    [] {
        return Objects{Spline(NiBSplinePoint3InterpolatorPtr(
            new NiBSplinePoint3Interpolator(SplinePool(), 1, new NiBSplineBasisData(4))))};
    },
    [](NiObject* p) { static_cast<NiBSplinePoint3Interpolator*>(p)->SetControlHandle(4, 0); });
TAMBER_CONFORMANCE_ROW(
    NiBSplineColorInterpolator,
    [] {
        return Objects{Spline(NiBSplineColorInterpolatorPtr(
            new NiBSplineColorInterpolator(SplinePool(), 4, new NiBSplineBasisData(4))))};
    },
    [](NiObject* p) { static_cast<NiBSplineColorInterpolator*>(p)->SetPoseValue(NiColorA(1, 1, 1, 1)); });
TAMBER_CONFORMANCE_ROW(
    NiBSplineTransformInterpolator,
    [] {
        // One of the three handles is INVALID_HANDLE, so the row covers a transform in which one
        // channel has no curve. The other two, 4 and 0, differ so that swapping them is noticed.
        NiBSplineTransformInterpolatorPtr sp = new NiBSplineTransformInterpolator(
            SplinePool(), NiBSplineInterpolator::INVALID_HANDLE, 4, 0, new NiBSplineBasisData(4));
        sp->SetPoseTranslate(NiPoint3(1, 2, 3));
        return Objects{Spline(sp)};
    },
    [](NiObject* p) { static_cast<NiBSplineTransformInterpolator*>(p)->SetPoseScale(2.0f); });
TAMBER_CONFORMANCE_ROW(
    NiBSplineCompFloatInterpolator,
    [] {
        // Compressed curves also carry an offset and a half range that scale the stored values
        // back: with 5 and 5 the values run from 5 - 5 = 0 to 5 + 5 = 10. The changer alters the
        // half range alone.
        return Objects{Spline(NiBSplineCompFloatInterpolatorPtr(
            new NiBSplineCompFloatInterpolator(SplinePool(), 0, new NiBSplineBasisData(4), 5.0f, 5.0f)))};
    },
    [](NiObject* p) { static_cast<NiBSplineCompFloatInterpolator*>(p)->SetHalfRange(1.0f, 0); });
TAMBER_CONFORMANCE_ROW(
    NiBSplineCompPoint3Interpolator,
    [] {
        // Offset and half range of 0.5 give the span 0 to 1. The changer sets the offset to 0 and
        // so shifts the span without touching the control values in the pool.
        return Objects{Spline(NiBSplineCompPoint3InterpolatorPtr(
            new NiBSplineCompPoint3Interpolator(SplinePool(), 1, new NiBSplineBasisData(4), 0.5f, 0.5f)))};
    },
    [](NiObject* p) { static_cast<NiBSplineCompPoint3Interpolator*>(p)->SetOffset(0.0f, 0); });
TAMBER_CONFORMANCE_ROW(
    NiBSplineCompColorInterpolator,
    [] {
        return Objects{Spline(NiBSplineCompColorInterpolatorPtr(
            new NiBSplineCompColorInterpolator(SplinePool(), 4, new NiBSplineBasisData(4), 0.5f, 0.5f)))};
    },
    [](NiObject* p) { static_cast<NiBSplineCompColorInterpolator*>(p)->SetOffset(0.25f, 0); });
TAMBER_CONFORMANCE_ROW(
    NiBSplineCompTransformInterpolator,
    [] {
        NiBSplineCompTransformInterpolatorPtr sp = new NiBSplineCompTransformInterpolator(
            SplinePool(), NiBSplineInterpolator::INVALID_HANDLE, 4, 0, new NiBSplineBasisData(4));
        // Offset and half range are kept per channel. The builder sets them for the rotation, and
        // the changer writes to channel 2, so a value stored for the wrong channel would show.
        sp->SetOffset(0.5f, NiBSplineTransformInterpolator::ROTATION);
        sp->SetHalfRange(0.5f, NiBSplineTransformInterpolator::ROTATION);
        return Objects{Spline(sp)};
    },
    [](NiObject* p) { static_cast<NiBSplineCompTransformInterpolator*>(p)->SetOffset(1.0f, 2); });

// The constructor takes the manager flag, the weight threshold and the number of slots; two slots
// fit the two entries that Blend adds.
TAMBER_CONFORMANCE_ROW(
    NiBlendFloatInterpolator,
    [] {
        NiBlendFloatInterpolatorPtr sp = new NiBlendFloatInterpolator(false, 0.1f, 2);
        Blend<float>(sp, new NiFloatInterpolator(1.0f), new NiFloatInterpolator(FloatData(AK::LINKEY)));
        float f;
        // One update before the check leaves behind whatever the interpolator stores while it
        // runs, so the saved state is that of one in use. The value in f is not needed.
        sp->UpdateFloat(0.25f, nullptr, f);
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiBlendFloatInterpolator*>(p)->SetWeight(0.5f, 0); });
TAMBER_CONFORMANCE_ROW(
    NiBlendColorInterpolator,
    [] {
        NiBlendColorInterpolatorPtr sp = new NiBlendColorInterpolator(false, 0.0f, 2);
        Blend<NiColorA>(sp, new NiColorInterpolator(NiColorA(1, 0, 0, 1)), new NiColorInterpolator(NiColorA(0, 0, 1, 1)));
        NiColorA k;
        sp->UpdateColor(0.0f, nullptr, k);
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiBlendColorInterpolator*>(p)->SetPriority(9, 1); });
// Three slots for two entries leave one empty, which the stream must keep as a gap. The
// highest-weight option is set before the update so that the update already runs with it.
TAMBER_CONFORMANCE_ROW(
    NiBlendBoolInterpolator,
    [] {
        NiBlendBoolInterpolatorPtr sp = new NiBlendBoolInterpolator(false, 0.0f, 3);
        Blend<bool>(sp, new NiBoolInterpolator(true), new NiBoolInterpolator(false));
        sp->SetOnlyUseHighestWeight(true);
        bool b;
        sp->UpdateBool(0.0f, nullptr, b);
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiBlendBoolInterpolator*>(p)->SetOnlyUseHighestWeight(false); });
TAMBER_CONFORMANCE_ROW(
    NiBlendPoint3Interpolator,
    [] {
        NiBlendPoint3InterpolatorPtr sp = new NiBlendPoint3Interpolator(false, 0.0f, 2);
        // A single entry is added without Blend, which makes the interpolator take its path for
        // one source in place of mixing. The second slot stays empty.
        sp->AddInterpInfo(new NiPoint3Interpolator(NiPoint3(1, 2, 3)), 1.0f);
        NiPoint3 k;
        sp->UpdatePoint3(0.0f, nullptr, k);
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiBlendPoint3Interpolator*>(p)->SetWeightThreshold(0.5f); });
TAMBER_CONFORMANCE_ROW(
    NiBlendQuaternionInterpolator,
    [] {
        NiBlendQuaternionInterpolatorPtr sp = new NiBlendQuaternionInterpolator(false, 0.0f, 2);
        // Both sources are constant rotations about Z, 0.3 and -1 radians. The changer removes
        // entry 0, so the clone is left with one source while the original keeps two.
        Blend<Quaternion>(sp, new NiQuaternionInterpolator(animtest::RotationZ(0.3f)),
                          new NiQuaternionInterpolator(animtest::RotationZ(-1.0f)));
        Quaternion q;
        sp->UpdateQuaternion(0.0f, nullptr, q);
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiBlendQuaternionInterpolator*>(p)->RemoveInterpInfo(0); });
TAMBER_CONFORMANCE_ROW(
    NiBlendTransformInterpolator,
    [] {
        NiBlendTransformInterpolatorPtr sp = new NiBlendTransformInterpolator(false, 0.0f, 2);
        Blend<NiQuatTransform>(sp, new NiTransformInterpolator(TransformData(false)),
                               new NiTransformInterpolator(TransformData(true)));
        // No update runs in this row. The time of entry 1 is set by hand, so a value that is
        // stored per entry is present and must come back in the right place.
        sp->SetTime(0.5f, 1);
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiBlendTransformInterpolator*>(p)->SetEaseSpinner(0.75f, 0); });
// The second row for this class is built with the manager flag set and gets no entries, as its
// interpolators belong to the manager. The changer may therefore touch just what is kept, here the
// threshold.
TAMBER_CONFORMANCE_ROW(
    NiBlendTransformInterpolator,
    [] {
        // Manager controlled: only flags, size and threshold are kept.
        return Objects{NiObjectPtr(new NiBlendTransformInterpolator(true, 0.2f, 4))};
    },
    [](NiObject* p) { static_cast<NiBlendTransformInterpolator*>(p)->SetWeightThreshold(0.0f); });
TAMBER_CONFORMANCE_ROW(
    NiBlendAccumTransformInterpolator,
    [] {
        NiBlendAccumTransformInterpolatorPtr sp = new NiBlendAccumTransformInterpolator(false, 0.0f, 2);
        sp->AddInterpInfo(new NiTransformInterpolator(TransformData(false)), 1.0f);
        NiQuatTransform k;
        // Two updates are needed because accumulation works on the movement between one update and
        // the next; the step from 0.25 to 0.5 gives it something to add up. The changer then
        // overwrites that sum.
        sp->UpdateTransform(0.25f, nullptr, k);
        sp->UpdateTransform(0.5f, nullptr, k);
        return Objects{sp};
    },
    [](NiObject* p) {
        static_cast<NiBlendAccumTransformInterpolator*>(p)->SetAccumulatedValue(NiQuatTransform());
    });

TAMBER_CONFORMANCE_ROW(
    NiMultiTargetTransformController,
    [] {
        NiNodePtr spRoot = Skeleton();
        NiMultiTargetTransformControllerPtr sp = new NiMultiTargetTransformController(3);
        sp->SetTarget(spRoot);
        // Both targets are bones below the controller's own target, so the root has to be returned
        // with the controller or the bones would go away with the local pointer.
        sp->AddTarget(spRoot->GetObjectByName("Spine"));
        sp->AddTarget(spRoot->GetObjectByName("Head"));
        sp->SetManagerControlled(true);
        return Objects{sp, spRoot};
    },
    [](NiObject* p) { static_cast<NiMultiTargetTransformController*>(p)->SetTargetAt(1, nullptr); });

TAMBER_CONFORMANCE_ROW(
    NiStringPalette,
    [] {
        NiStringPalettePtr sp = new NiStringPalette(64);
        // Two strings of different length make the offset of the second depend on the first, so an
        // error in the stored layout would surface in the comparison.
        sp->AddString("Bip01");
        sp->AddString("NiTransformController");
        return Objects{sp};
    },
    nullptr);
// The changer edits the middle key's text in place. If the clone shared its key array with the
// original, the original would change along with it and the difference check would fail.
TAMBER_CONFORMANCE_ROW(
    NiTextKeyExtraData, [] { return Objects{TextKeys()}; },
    [](NiObject* p) { static_cast<NiTextKeyExtraData*>(p)->GetKeys()[1].SetText("morph:other"); });
// Removing entry 1 from the clone leaves it with one interpolator; the original must keep its two.
TAMBER_CONFORMANCE_ROW(
    NiControllerSequence, [] { return Objects{Sequence("Swing")}; },
    [](NiObject* p) { static_cast<NiControllerSequence*>(p)->RemoveInterpolator(1); });
TAMBER_CONFORMANCE_ROW(
    NiControllerManager,
    [] {
        NiNodePtr spRoot = Skeleton();
        NiControllerManagerPtr sp = new NiControllerManager(spRoot, false);
        // Both sequences drive the same two bones and differ in name alone, so the manager has to
        // tell them apart by name. The changer removes one by that name.
        sp->AddSequence(Sequence("Swing"));
        sp->AddSequence(Sequence("Nod"));
        return Objects{sp, spRoot};
    },
    [](NiObject* p) { static_cast<NiControllerManager*>(p)->RemoveSequence("Nod"); });

TAMBER_CONFORMANCE_ROW(
    NiBoneLODController,
    [] {
        actortest::Character k;
        NiBoneLODController::CreateBoneLODControllers(k.spRoot);
        // The smart pointer takes a reference before the character goes out of scope, and its root
        // is returned as well, because the controller's bones and skins belong to that scene.
        NiBoneLODControllerPtr sp = static_cast<NiBoneLODController*>(
            k.pkBip->GetController(&NiBoneLODController::ms_RTTI));
        // Level 1 is chosen because a fresh controller starts at 0, and a level that was lost in
        // the stream would go unseen there. The changer uses -1, the level at which nothing is
        // shown.
        sp->SetBoneLOD(1);
        return Objects{sp, k.spRoot};
    },
    [](NiObject* p) { static_cast<NiBoneLODController*>(p)->SetBoneLOD(-1); });

// ---- path and look-at -----------------------------------------------------------------------

NiPosDataPtr LoopPath()
{
    // The first and last of the four keys share one position, so the path closes on itself.
    NiPosDataPtr sp = new NiPosData;
    sp->ReplaceKeys(animtest::MakePositionKeys(AK::TCBKEY, {{0, NiPoint3(0, 0, 0)}, {1, NiPoint3(2, 0, 1)},
                                                            {2, NiPoint3(2, 2, 0)}, {3, NiPoint3(0, 0, 0)}}),
                    4, AK::TCBKEY);
    return sp;
}

TAMBER_CONFORMANCE_ROW(
    NiPathInterpolator,
    [] {
        NiPathInterpolatorPtr sp = new NiPathInterpolator(LoopPath(), FloatData(AK::LINKEY));
        sp->SetFollow(true);
        sp->SetBank(true);
        sp->SetBankDir(-1);
        sp->SetMaxBankAngle(0.5f);
        sp->SetSmoothing(0.25f);
        sp->SetFollowAxis(1);
        // The options are set before the update below so that it computes its path state with all
        // of them active, and the state saved afterwards fits the settings.
        sp->SetConstantSpeed(true);
        NiQuatTransform k;
        sp->UpdateTransform(0.25f, nullptr, k);
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiPathInterpolator*>(p)->SetFollowAxis(2); });
TAMBER_CONFORMANCE_ROW(
    NiLookAtInterpolator,
    [] {
        NiNodePtr spRoot = Skeleton();
        NiLookAtInterpolatorPtr sp = new NiLookAtInterpolator(spRoot->GetObjectByName("Head"), 1, true);
        sp->SetTranslateInterpolator(new NiPoint3Interpolator(NiPoint3(1, 2, 3)));
        sp->SetRollInterpolator(new NiFloatInterpolator(FloatData(AK::LINKEY)));
        sp->SetScaleInterpolator(new NiFloatInterpolator(1.5f));
        // The look-at needs world positions, which the nodes get from an update of the tree. It
        // must run before UpdateTransform, or Spine would be turned using positions that were not
        // yet worked out.
        spRoot->Update(0.0f);
        NiQuatTransform k;
        sp->UpdateTransform(0.5f, spRoot->GetObjectByName("Spine"), k);
        return Objects{sp, spRoot};
    },
    [](NiObject* p) { static_cast<NiLookAtInterpolator*>(p)->SetAxis(2); });

TAMBER_CONFORMANCE_ROW(
    NiPathController,
    [] {
        NiNodePtr spNode = Skeleton();
        NiPathControllerPtr sp = new NiPathController;
        // Path settings are made on the path object inside the controller, reached through
        // GetPath, while the progress keys belong to the controller call. Progress runs from 0 to
        // 1 in 2 seconds, so the path's end is reached at time 2.
        sp->GetPath()->ReplacePathKeys(
            animtest::MakePositionKeys(AK::LINKEY, {{0, NiPoint3(0, 0, 0)}, {1, NiPoint3(1, 2, 0)}}), 2, AK::LINKEY);
        sp->ReplaceProgressKeys(animtest::MakeFloatKeys(AK::LINKEY, {{0, 0}, {2, 1}}), 2, AK::LINKEY);
        sp->GetPath()->SetFollow(true);
        sp->GetPath()->SetBankDir(-1);
        sp->SetTarget(spNode);
        return Objects{sp, spNode};
    },
    [](NiObject* p) { static_cast<NiPathController*>(p)->GetPath()->SetFollowAxis(2); });
TAMBER_CONFORMANCE_ROW(
    NiLookAtController,
    [] {
        NiNodePtr spRoot = Skeleton();
        NiLookAtControllerPtr sp = new NiLookAtController;
        sp->SetLookAtFlags(0x0003);
        // Spine is the node being turned and Head, its own child, is the point it looks at. Both
        // links lead into the tree under spRoot, which is why the root goes into the list.
        sp->SetLookAt(spRoot->GetObjectByName("Head"));
        sp->SetTarget(spRoot->GetObjectByName("Spine"));
        return Objects{sp, spRoot};
    },
    [](NiObject* p) { static_cast<NiLookAtController*>(p)->SetLookAtFlags(0x0004); });
// The changer removes the float data, so a controller with keys is compared against one that has
// none.
TAMBER_CONFORMANCE_ROW(
    NiRollController,
    [] {
        NiNodePtr spNode = Skeleton();
        NiRollControllerPtr sp = new NiRollController;
        sp->ReplaceKeys(animtest::MakeFloatKeys(AK::LINKEY, {{0, 0}, {1, 1.5f}}), 2, AK::LINKEY);
        sp->SetTarget(spNode);
        return Objects{sp, spNode};
    },
    [](NiObject* p) { static_cast<NiRollController*>(p)->SetFloatData(nullptr); });

// ---- the runner ----------------------------------------------------------------------------

class ConformanceTest : public ::testing::TestWithParam<Row>
{
protected:
    void SetUp() override { animtest::EnsureAnimationClasses(); }
};

TEST_P(ConformanceTest, SaveLoadCompareCloneCompare)
{
    const Row& kRow = GetParam();
    conformance::CheckOptions kOptions;
    // The lists are matched by class name as a string, so a class that gets renamed has to be
    // renamed there as well, or the runner would check it with the wrong expectations.
    kOptions.m_bSharedByClones = kSharedByClones.count(kRow.m_kClassName) != 0;
    kOptions.m_bNoViewerTitle = kNoViewerTitle.count(kRow.m_kClassName) != 0;
    conformance::CheckRow(kRow, kOptions);
}

// Makes one test of each row and takes its name from RowName, so a failure points to the class at
// once. A class with two rows appears as two tests.
INSTANTIATE_TEST_SUITE_P(Classes, ConformanceTest, ::testing::ValuesIn(conformance::Rows()),
                         conformance::RowName);

// Guards the table against gaps: it walks the class names the library reports and fails for one
// that has no row, unless it is on the list of old names. A newly added class therefore needs a
// row here before this test passes.
TEST(AnimationLibraryTest, EveryBuiltClassIsInTheTableAndOldNamesLoadAsTheirSuccessors)
{
    animtest::EnsureAnimationClasses();
    std::set<std::string> kCovered;
    for (const Row& kRow : conformance::Rows())
        kCovered.insert(kRow.m_kClassName);
    // Old names load as their successors; the legacy keyframe forms are read, never written,
    // and are covered by the older layouts below.
    const std::set<std::string> kOldNames = {"NiKeyframeController", "NiKeyframeData",   "NiVisData",
                                             "NiKeyframeManager",    "NiSequence",       "NiSequenceStreamHelper"};
    for (uint32_t i = 0; i < AnimationLibrary::GetClassNameCount(); ++i)
    {
        const std::string kName = AnimationLibrary::GetClassName(i);
        if (kOldNames.count(kName))
            continue;
        EXPECT_TRUE(kCovered.count(kName)) << kName << " has no conformance row";
    }
    NiObjectPtr spOld = CreateObjectByName("NiKeyframeController");
    // The exact kind is tested because a class derived from the successor would also pass an
    // ordinary kind check.
    EXPECT_TRUE(NiIsExactKindOf(NiTransformController, static_cast<NiObject*>(spOld)));
    spOld = CreateObjectByName("NiKeyframeData");
    EXPECT_TRUE(NiIsExactKindOf(NiTransformData, static_cast<NiObject*>(spOld)));
    spOld = CreateObjectByName("NiVisData");
    EXPECT_TRUE(NiIsExactKindOf(NiBoolData, static_cast<NiObject*>(spOld)));

    // Shut down, the names are gone; initialised again, they are back.
    AnimationLibrary::Shutdown();
    EXPECT_EQ(CreateObjectByName("NiControllerSequence"), nullptr);
    // Besides being part of the check, this leaves the classes registered for tests that run later
    // in the same process.
    AnimationLibrary::Init();
    NiObjectPtr spBack = CreateObjectByName("NiControllerSequence");
    EXPECT_NE(spBack, nullptr);
}

// ---- older stream layouts ------------------------------------------------------------------

struct Legacy
{
    const char* pcWhat;
    // Kept as a function so that the bytes are made while the test runs and not when the table is
    // set up during static initialisation.
    std::function<std::vector<uint8_t>()> fnBytes;
    // Checks the first loaded object.
    std::function<void(NiObject*)> fnCheck;
};

// The object that SequenceWithStrings must load as. The two have to be changed together, since the
// check compares them with IsEqual: name, the numbers 1 and 4, the tags, the times 0 and 1 and the
// root name all appear in both.
NiControllerSequencePtr ExpectedOldSequence()
{
    NiControllerSequencePtr sp = new NiControllerSequence("Old", 1, 4);
    sp->AddInterpolator(new NiFloatInterpolator(2.0f), "Bip01", nullptr, "NiTransformController", nullptr, "X");
    sp->SetBeginKeyTime(0.0f);
    sp->SetEndKeyTime(1.0f);
    sp->SetAccumRootName("Bip01");
    return sp;
}

// A 10.1.0.104 .. 10.1.0.112 sequence: tag texts as strings.
std::vector<uint8_t> SequenceWithStrings(uint32_t uiVersion)
{
    Bytes b;
    // The header names the classes and then gives, for each object, an index into those names:
    // object 0 is the sequence and object 1 the interpolator. Links further down are these object
    // numbers, and 0xFFFFFFFF is a link to nothing.
    b.Header(uiVersion, {"NiControllerSequence", "NiFloatInterpolator"}, {0, 1});
    b.Object(uiVersion).Str("Old").U32(1).U32(4);
    b.U32(1).U32(0xFFFFFFFF);
    if (uiVersion <= ConformanceV(10, 1, 0, 110))
        b.U32(0xFFFFFFFF).U16(0);
    // A length of zero stands for a tag that is not set, which the expected sequence gives as null
    // in the same places.
    b.Str("Bip01").U32(0).Str("NiTransformController").U32(0).Str("X");
    b.F32(1.0f).U32(0xFFFFFFFF).U32(0).F32s({1, 0, 0, 1});
    if (uiVersion < ConformanceV(10, 1, 0, 107))
        b.U8(0);
    // A null link followed by the name of the accumulation root, which the expected sequence sets
    // to the same bone.
    b.U32(0xFFFFFFFF).Str("Bip01");
    b.Object(uiVersion).F32(2.0f).U32(0xFFFFFFFF);
    b.Roots({0});
    return b.m_k;
}

const Legacy kLegacy[] = {
    {"sequence 10.1.0.106", [] { return SequenceWithStrings(ConformanceV(10, 1, 0, 106)); },
     [](NiObject* p) { EXPECT_TRUE(ExpectedOldSequence()->IsEqual(p)); }},
    {"sequence 10.1.0.112", [] { return SequenceWithStrings(ConformanceV(10, 1, 0, 112)); },
     [](NiObject* p) { EXPECT_TRUE(ExpectedOldSequence()->IsEqual(p)); }},
    {"sequence 10.1.0.103 with whole controllers",
     [] {
         const uint32_t v = ConformanceV(10, 1, 0, 103);
         Bytes b;
         b.Header(v, {"NiControllerSequence", "NiKeyframeController", "NiKeyframeData", "NiTextKeyExtraData"},
                  {0, 1, 2, 3});
         // In this layout the sequence stores the name of its target and a link to a whole
         // controller. It has no timing of its own, which is why the checks below look for the
         // controller's values in the sequence.
         b.Object(v).Str("Old").Str("Bip01").U32(3).U32(1).Str("Bip01").U32(1);
         // Clamp, frequency 2, keys 0.5 .. 1.5, no target.
         b.Object(v).U32(0xFFFFFFFF).U16(0x000C).F32s({2, 0, 0.5f, 1.5f}).U32(0xFFFFFFFF).U32(2);
         // No rotation keys, two linear position keys at 0.5 and 1.5, and no scale keys. The key
         // times match the range stored in the controller.
         b.Object(v).U32(0).U32(2).U32(AK::LINKEY).F32s({0.5f, 0, 0, 0, 1.5f, 1, 0, 0}).U32(0);
         b.Object(v).Str("keys").U32(1).F32(1.0f).Str("hit");
         b.Roots({0});
         return b.m_k;
     },
     [](NiObject* p) {
         NiControllerSequence* pk = NiDynamicCast(NiControllerSequence, p);
         ASSERT_NE(pk, nullptr);
         // Cycle type, frequency and key range stand in the bytes of the controller, not of the
         // sequence. Finding 2, 0.5 and 1.5 here shows that they were carried over on loading.
         EXPECT_EQ(pk->GetCycleType(), NiControllerSequence::CLAMP);
         EXPECT_EQ(pk->GetFrequency(), 2.0f);
         EXPECT_EQ(pk->GetBeginKeyTime(), 0.5f);
         EXPECT_EQ(pk->GetEndKeyTime(), 1.5f);
         EXPECT_STREQ(pk->GetAccumRootName(), "Bip01");
         EXPECT_EQ(pk->GetKeyTimeAt("hit"), 1.0f);
         ASSERT_EQ(pk->GetInterpolatorCount(), 1u);
         EXPECT_STREQ(pk->GetIDTag(0)->GetAVObjectName(), "Bip01");
         // The stream says NiKeyframeController, but the tag must hold the successor's name,
         // because that is the type a binding has to look for now.
         EXPECT_STREQ(pk->GetIDTag(0)->GetCtlrType(), "NiTransformController");
         EXPECT_NE(NiDynamicCast(NiTransformInterpolator, pk->GetInterpolatorAt(0)), nullptr);
         EXPECT_NE(pk->GetControlledBlock(0)->m_spInterpCtlr, nullptr);
     }},
    {"model 10.1.0.103: old sequence, keyframe controller, manager without palette",
     [] {
         const uint32_t v = ConformanceV(10, 1, 0, 103);
         Bytes b;
         // Six objects share five classes: 0 and 1 are the nodes, 2 the sequence, 3 the keyframe
         // controller, 4 its data and 5 the manager. The links written below use these numbers.
         b.Header(v, {"NiNode", "NiControllerSequence", "NiKeyframeController", "NiKeyframeData",
                      "NiControllerManager"},
                  {0, 0, 1, 2, 3, 4});
         // Writes one node with the thirteen floats of its transform: three for the position at
         // the origin, nine for an identity rotation and one for a scale of 1. Children are
         // written as a count followed by their object numbers.
         auto Node = [&](const char* pcName, uint32_t uiController, std::initializer_list<uint32_t> kChildren) {
             b.Object(v).Str(pcName).U32(0).U32(uiController).U16(0);
             b.F32s({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1}).U32(0).U32(0xFFFFFFFF);
             b.U32(static_cast<uint32_t>(kChildren.size()));
             for (uint32_t u : kChildren)
                 b.U32(u);
             b.U32(0);
         };
         Node("Root", 5, {1});
         Node("Bone", 0xFFFFFFFF, {});
         b.Object(v).Str("Old").Str("Root").U32(0xFFFFFFFF).U32(1).Str("Bone").U32(3);
         b.Object(v).U32(0xFFFFFFFF).U16(0x0008).F32s({1, 0, 0, 1}).U32(0xFFFFFFFF).U32(4);
         // Two linear position keys: the origin at time 0 and x = 2 at time 1. The check at half
         // time relies on these numbers.
         b.Object(v).U32(0).U32(2).U32(AK::LINKEY).F32s({0, 0, 0, 0, 1, 2, 0, 0}).U32(0);
         // The manager points back to object 0 as its target and lists one sequence, object 2. No
         // palette is written, so one has to be made while loading.
         b.Object(v).U32(0xFFFFFFFF).U16(0x0008).F32s({1, 0, 0, 1}).U32(0).U8(0).U32(1).U32(2);
         b.Roots({0});
         return b.m_k;
     },
     [](NiObject* p) {
         NiNode* pkRoot = NiDynamicCast(NiNode, p);
         ASSERT_NE(pkRoot, nullptr);
         NiControllerManager* pkManager =
             static_cast<NiControllerManager*>(pkRoot->GetController(&NiControllerManager::ms_RTTI));
         ASSERT_NE(pkManager, nullptr);
         EXPECT_NE(pkManager->GetObjectPalette(), nullptr);
         NiControllerSequence* pkOld = pkManager->GetSequenceByName("Old");
         ASSERT_NE(pkOld, nullptr);
         // Bound: the bone is driven by a multi-target controller on the root.
         ASSERT_NE(pkRoot->GetController(&NiMultiTargetTransformController::ms_RTTI), nullptr);
         ASSERT_TRUE(pkOld->Activate(0, true, 1.0f, 0.0f, nullptr, false));
         // The first update starts the sequence at time 0, so that the second one is half a second
         // into it. Halfway between x = 0 and x = 2 the bone must stand at 1.
         pkRoot->Update(0.0f);
         pkRoot->Update(0.5f);
         EXPECT_NEAR(pkRoot->GetObjectByName("Bone")->GetTranslate().x, 1.0f, 1e-5f);
     }},
    {"blend transform 10.1.0.109 with its dropped transform",
     [] {
         const uint32_t v = ConformanceV(10, 1, 0, 109);
         Bytes b;
         b.Header(v, {"NiBlendTransformInterpolator"}, {0});
         b.Object(v).U16(0).U16(2).U8(1).F32(0.0f).U8(0).U16(0).U16(255).U32(0xFFFFFFFF).F32(-FLT_MAX);
         b.I32(static_cast<int32_t>(0x80000000)).I32(static_cast<int32_t>(0x80000000));
         // Eight floats for a translation, a rotation and a scale, then three bytes. The class no
         // longer keeps them, but the reader has to step over them, or whatever follows would be
         // read from the wrong place.
         b.F32s({0, 0, 0, 1, 0, 0, 0, 1}).U8(1).U8(1).U8(1);
         b.Roots({0});
         return b.m_k;
     },
     [](NiObject* p) {
         NiBlendTransformInterpolator* pk = NiDynamicCast(NiBlendTransformInterpolator, p);
         ASSERT_NE(pk, nullptr);
         // The flag comes from the byte of 1 near the start of the object. A managed interpolator
         // stores no entries, so its array is expected to be empty.
         EXPECT_TRUE(pk->GetManagerControlled());
         EXPECT_EQ(pk->GetArraySize(), 0);
     }},
    {"blend float 10.1.0.110 (byte sizes, no single link before 10.1.0.108 is not this one)",
     [] {
         const uint32_t v = ConformanceV(10, 1, 0, 110);
         Bytes b;
         b.Header(v, {"NiBlendFloatInterpolator", "NiFloatInterpolator"}, {0, 1});
         // Sizes and priorities take one byte in this version. The array has one entry, which
         // links to object 1 with priority 3.
         b.Object(v).U8(1).U32(1).F32(1).F32(1).U8(3).F32(1);
         b.U8(0).F32(0.0f).U8(0).U8(1).U8(0).U32(1).F32(0.5f).U8(3).U8(0x80);
         b.F32(-FLT_MAX);
         b.Object(v).F32(4.0f).U32(0xFFFFFFFF);
         b.Roots({0});
         return b.m_k;
     },
     [](NiObject* p) {
         NiBlendFloatInterpolator* pk = NiDynamicCast(NiBlendFloatInterpolator, p);
         ASSERT_NE(pk, nullptr);
         EXPECT_EQ(pk->GetHighPriority(), 3);
         // The byte 0x80 written for the second priority has to be read as no priority, since
         // there is just one entry.
         EXPECT_EQ(pk->GetNextHighPriority(), NiBlendInterpolator::NO_PRIORITY);
         EXPECT_EQ(pk->GetSingleTime(), 0.5f);
         float f = 0;
         // With one source there is nothing to mix, so the result is exactly the 4 stored in the
         // float interpolator, and an exact comparison is fine.
         EXPECT_TRUE(pk->UpdateFloat(0.0f, nullptr, f));
         EXPECT_EQ(f, 4.0f);
     }},
    {"blend float 10.1.0.107 (wide fields, no single link or time)",
     [] {
         const uint32_t v = ConformanceV(10, 1, 0, 107);
         Bytes b;
         b.Header(v, {"NiBlendFloatInterpolator", "NiFloatInterpolator"}, {0, 1});
         // Sizes are two bytes and priorities four here, against one byte each in the case above.
         // Reading one layout with the widths of the other would shift the fields that come after.
         b.Object(v).U16(2).U16(2);
         b.U32(1).F32(1).F32(1).I32(2).F32(1);
         // The second entry is empty: it has a null link and zeros, but still takes up its full
         // length in the stream.
         b.U32(0xFFFFFFFF).F32(0).F32(0).I32(0).F32(0);
         b.U8(0).F32(0.0f).U8(0).U16(1).U16(0).I32(2).I32(static_cast<int32_t>(0x80000000));
         b.F32(-FLT_MAX);
         b.Object(v).F32(6.0f).U32(0xFFFFFFFF);
         b.Roots({0});
         return b.m_k;
     },
     [](NiObject* p) {
         NiBlendFloatInterpolator* pk = NiDynamicCast(NiBlendFloatInterpolator, p);
         ASSERT_NE(pk, nullptr);
         EXPECT_EQ(pk->GetSingleIdx(), 0);
         // The stream holds an index but no link for the single source, so the loader must fetch
         // the interpolator from the entry at that index. The time is missing as well and comes
         // back as -FLT_MAX, the mark for no time.
         EXPECT_NE(pk->GetSingleInterpolator(), nullptr);
         EXPECT_EQ(pk->GetSingleTime(), -FLT_MAX);
         EXPECT_EQ(pk->GetHighPriority(), 2);
         float f = 0;
         EXPECT_TRUE(pk->UpdateFloat(0.0f, nullptr, f));
         EXPECT_EQ(f, 6.0f);
     }},
    {"Euler rotation keys 10.1.0.103 with their leading word",
     [] {
         const uint32_t v = ConformanceV(10, 1, 0, 103);
         Bytes b;
         b.Header(v, {"NiRotData"}, {0});
         b.Object(v).U32(1).U32(AK::EULERKEY).U32(0xDEADBEEF);
         // An axis without keys is written as a bare zero, with no key type after it. The third
         // axis has two linear keys, so its type follows the count.
         b.U32(0).U32(0).U32(2).U32(AK::LINKEY).F32s({0, 0, 1, 1});
         b.Roots({0});
         return b.m_k;
     },
     [](NiObject* p) {
         NiRotData* pk = NiDynamicCast(NiRotData, p);
         ASSERT_NE(pk, nullptr);
         uint32_t uiCount, uiType;
         uint8_t ucStride;
         // GetKeys returns a general key pointer; the cast holds because the type written in the
         // stream is EULERKEY, which is confirmed two lines further on.
         EulerRotationKey* pkEuler = static_cast<EulerRotationKey*>(pk->GetKeys(uiCount, uiType, ucStride));
         ASSERT_EQ(uiCount, 1u);
         EXPECT_EQ(uiType, AK::EULERKEY);
         EXPECT_EQ(pkEuler->GetNumKeys(0), 0u);
         EXPECT_EQ(pkEuler->GetNumKeys(2), 2u);
         // Saved again without the leading word, the same keys come back.
         const auto kAgain = animtest::RoundTrip({pk});
         ASSERT_EQ(kAgain.size(), 1u);
         EXPECT_TRUE(pk->IsEqual(kAgain[0]));
     }},
};

TEST(LegacyLayoutTest, OlderLayoutsLoad)
{
    animtest::EnsureAnimationClasses();
    for (const Legacy& kCase : kLegacy)
    {
        // Adds the name of the layout to a failure inside the loop, as the checks themselves do
        // not say which case they belong to.
        SCOPED_TRACE(kCase.pcWhat);
        std::string kError;
        // The list must stay alive while the check runs, because the check is given a plain
        // pointer to its first object.
        const auto kLoaded = animtest::LoadBytes(kCase.fnBytes(), &kError);
        // A layout that fails to load ends the whole test here. An ASSERT inside fnCheck, by
        // contrast, leaves just that function, and the loop goes on to the next layout.
        ASSERT_FALSE(kLoaded.empty()) << kError;
        kCase.fnCheck(kLoaded[0]);
    }
}
} // namespace
