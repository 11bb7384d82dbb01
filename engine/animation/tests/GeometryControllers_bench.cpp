// Per-frame cost of the geometry controllers and B-spline curves on a crowd: 200 actors, each
// a 30-bone skeleton whose bones follow compact B-spline transforms, and a 1,000-vertex mesh
// with a four-target morpher and a UV controller. One frame is the scene update of every actor
// and the display step of every mesh (the vertex and texture-coordinate rewrite).
#include "engine/animation/NiAnimationLibrary.h"
#include "engine/animation/NiBSplineCompTransformInterpolator.h"
#include "engine/animation/NiFloatInterpolator.h"
#include "engine/animation/NiGeomMorpherController.h"
#include "engine/animation/NiTransformController.h"
#include "engine/animation/NiUVController.h"
#include "engine/main/CloningProcess.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeData.h"
#include "engine/main/SceneGraphClasses.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// With 30 bones each, one frame updates 6,000 bone controllers, plus a morpher and a UV controller
// for each of the 200 meshes.
constexpr int kGeometryControllersActors = 200;
constexpr int kGeometryControllersBones = 30;
// Sixteen bits wide like the triangle indices, which have to be able to name each vertex.
constexpr uint16_t kVertices = 1000;
constexpr uint32_t kTargets = 4;
constexpr uint32_t kControlPoints = 20;
constexpr float kGeometryControllersFrame = 1.0f / 30.0f;

// The benchmark library may enter the benchmark function several times while it settles the number
// of iterations, so the set-up runs on the first call and later calls return at once.
void GeometryControllersEnsureLibraries()
{
    static bool s_bDone = false;
    if (s_bDone)
        return;
    s_bDone = true;
    NiMainInitialize();
    RegisterSceneGraphClasses();
    // The default alpha property stands for the whole set here: if it exists, the defaults are not
    // created again.
    if (!NiProperty::GetDefaultProperty(NiProperty::ALPHA))
        NiProperty::CreateDefaultProperties();
    AnimationLibrary::Init();
}

NiFloatInterpolator* Ramp(float fPhase)
{
    NiFloatDataPtr spData = new NiFloatData;
    AnimationKey* pkKeys =
        AnimationKeys::GetCreateKeyArray(AnimationKeys::FLOATKEY, AnimationKeys::LINKEY)(11);
    const uint8_t ucStride = AnimationKeys::GetFloatKeySize(AnimationKeys::LINKEY);
    for (uint32_t k = 0; k < 11; ++k)
    {
        // The array is typed as the base key, so plain indexing would step by the wrong size.
        // GetKeyAt steps by the stride that belongs to the key type.
        FloatKey* pkKey = static_cast<FloatKey*>(AnimationKeys::GetKeyAt(pkKeys, k, ucStride));
        pkKey->m_fTime = 0.2f * k;
        pkKey->m_fValue = 0.5f + 0.5f * std::sin(fPhase + k);
    }
    spData->ReplaceKeys(pkKeys, 11, AnimationKeys::LINKEY);
    return new NiFloatInterpolator(spData);
}

// Builds the mesh with its two controllers. Each is attached through SetTarget, which puts it in
// the controller list of the shape, where Display later finds it.
NiTriShape* MorphedMesh()
{
    NiPoint3* pkPoints = new NiPoint3[kVertices];
    NiPoint2* pkTexture = new NiPoint2[kVertices];
    for (uint16_t i = 0; i < kVertices; ++i)
    {
        pkPoints[i] = NiPoint3(i * 0.01f, std::sin(i * 0.1f), 0);
        // Lays the vertices on a grid of 32 columns: vertex 33 has column 1 and row 1 and gets
        // (1/32, 1/32). The row is a whole-number division, done before the division by 32.0f.
        pkTexture[i] = NiPoint2((i % 32) / 32.0f, (i / 32) / 32.0f);
    }
    // Rounds down: 1000 / 3 gives 333 triangles and 999 indices, so the last vertex is morphed but
    // belongs to no triangle.
    const uint16_t usTriangles = kVertices / 3;
    uint16_t* pusList = new uint16_t[usTriangles * 3];
    for (uint16_t i = 0; i < usTriangles * 3; ++i)
        pusList[i] = i;
    NiTriShape* pkShape = new NiTriShape(new NiTriShapeData(kVertices, pkPoints, nullptr, nullptr,
                                                            pkTexture, 1, 0, usTriangles, pusList));

    std::vector<NiMorphData::MorphTarget> kMorphTargets(kTargets);
    for (uint32_t t = 0; t < kTargets; ++t)
    {
        NiPoint3* pkTarget = new NiPoint3[kVertices];
        for (uint16_t i = 0; i < kVertices; ++i)
            pkTarget[i] = NiPoint3(std::cos(i * 0.01f * (t + 1)), 0.1f * t, std::sin(i * 0.02f));
        kMorphTargets[t].ReplaceTargetVerts(pkTarget);
        kMorphTargets[t].SetName(("Target" + std::to_string(t)).c_str());
    }
    NiGeomMorpherController* pkMorpher = new NiGeomMorpherController;
    // Comes before the interpolators, because the morpher has one slot per target. The vector is
    // moved from and must not be used afterwards. False marks the targets as absolute positions,
    // so all four are blended by their weights and none serves as a fixed base.
    pkMorpher->SetMorphTargets(std::move(kMorphTargets), kVertices, false);
    for (uint16_t t = 0; t < kTargets; ++t)
        pkMorpher->SetInterpolator(Ramp(static_cast<float>(t)), t);
    pkMorpher->SetCycleType(NiTimeController::LOOP);
    pkMorpher->SetTarget(pkShape);
    // Has to follow the SetInterpolator calls, so that the time range is worked out from the keys
    // of all four.
    pkMorpher->ResetKeyTimeRange();

    NiUVController* pkUV = new NiUVController;
    AnimationKey* pkKeys =
        AnimationKeys::GetCreateKeyArray(AnimationKeys::FLOATKEY, AnimationKeys::LINKEY)(2);
    const uint8_t ucStride = AnimationKeys::GetFloatKeySize(AnimationKeys::LINKEY);
    static_cast<FloatKey*>(AnimationKeys::GetKeyAt(pkKeys, 0, ucStride))->m_fValue = 0.0f;
    FloatKey* pkLast = static_cast<FloatKey*>(AnimationKeys::GetKeyAt(pkKeys, 1, ucStride));
    pkLast->m_fTime = 2.0f;
    pkLast->m_fValue = 1.0f;
    // The U offset runs from 0 to 1 in two seconds, the same length as the morph weights and the
    // bone curves.
    pkUV->ReplaceKeys(NiUVData::U_OFFSET, pkKeys, 2, AnimationKeys::LINKEY, true);
    pkUV->SetCycleType(NiTimeController::LOOP);
    pkUV->SetTarget(pkShape);
    return pkShape;
}

// One actor: a bone chain whose bones follow compact B-spline transforms over one pool, and
// the morphed mesh.
NiNodePtr Actor()
{
    // The pool and the basis are shared by all the bones of the actor; each curve finds its own
    // part of the pool through its handles.
    NiBSplineDataPtr spPool = new NiBSplineData;
    NiBSplineBasisDataPtr spBasis = new NiBSplineBasisData(kControlPoints);
    NiNodePtr spRoot = new NiNode;
    NiNode* pkParent = spRoot;
    for (int b = 0; b < kGeometryControllersBones; ++b)
    {
        std::vector<float> kTranslate(kControlPoints * 3);
        std::vector<float> kRotate(kControlPoints * 4);
        for (uint32_t c = 0; c < kControlPoints; ++c)
        {
            kTranslate[c * 3] = 0.1f * b;
            kTranslate[c * 3 + 1] = std::sin(0.3f * c);
            kTranslate[c * 3 + 2] = 0.0f;
            // The angle stays within 0.2 either way, and a cosine and sine of the same angle give
            // a rotation of unit length at each control point.
            const float fAngle = 0.2f * std::sin(0.5f * c + b);
            kRotate[c * 4] = std::cos(fAngle);
            kRotate[c * 4 + 3] = std::sin(fAngle);
        }
        float fTransOffset, fTransHalf, fRotOffset, fRotHalf;
        // A bone adds 20 x 3 = 60 translation values and 20 x 4 = 80 rotation values, so bone 1
        // starts at handles 140 and 200.
        const uint32_t uiTrans = spPool->AppendCompactControlPoints(
            kTranslate.data(), kControlPoints, 3, fTransOffset, fTransHalf);
        const uint32_t uiRot = spPool->AppendCompactControlPoints(kRotate.data(), kControlPoints, 4,
                                                                  fRotOffset, fRotHalf);
        // The scale has no curve, hence the invalid handle; the constant pose scale set next takes
        // its place.
        NiBSplineCompTransformInterpolator* pkCurve = new NiBSplineCompTransformInterpolator(
            spPool, uiTrans, uiRot, NiBSplineInterpolator::INVALID_HANDLE, spBasis);
        pkCurve->SetPoseScale(1.0f);
        // Compact values only have meaning together with the offset and half range that came back
        // from their own append call. Pairs mixed up between position and rotation would unpack to
        // wrong transforms.
        pkCurve->SetOffset(fTransOffset, NiBSplineTransformInterpolator::POSITION);
        pkCurve->SetHalfRange(fTransHalf, NiBSplineTransformInterpolator::POSITION);
        pkCurve->SetOffset(fRotOffset, NiBSplineTransformInterpolator::ROTATION);
        pkCurve->SetHalfRange(fRotHalf, NiBSplineTransformInterpolator::ROTATION);
        pkCurve->SetTimeRange(0.0f, 2.0f);

        NiNode* pkBone = new NiNode;
        pkBone->SetName(("Bone" + std::to_string(b)).c_str());
        pkParent->AttachChild(pkBone);
        NiTransformController* pkController = new NiTransformController;
        pkController->SetInterpolator(pkCurve);
        pkController->SetCycleType(NiTimeController::LOOP);
        pkController->SetTarget(pkBone);
        pkController->ResetKeyTimeRange();
        // Makes the next bone a child of this one, so the result is one chain 30 deep and not 30
        // children of the root.
        pkParent = pkBone;
    }
    // Has to stay after the bone loop: the root then has the first bone as child 0 and the mesh as
    // child 1, the index Display relies on.
    spRoot->AttachChild(MorphedMesh());
    return spRoot;
}

// The display step of the mesh: what drawing it runs before the draw call.
void Display(NiNode* pkActor)
{
    // The cast is unchecked and holds only because of the order in which Actor attaches the
    // children.
    NiTriShape* pkShape = static_cast<NiTriShape*>(pkActor->GetChildAt(1));
    for (NiTimeController* pk = pkShape->GetControllers(); pk; pk = pk->GetNext())
        pk->PreDisplay();
}

// Clones one actor 200 times before the timed loop, so building and cloning are not part of the
// result. The template itself is never updated.
void BM_MorphUVAndBSplineCrowdFrame(benchmark::State& kState)
{
    GeometryControllersEnsureLibraries();
    NiNodePtr spTemplate = Actor();
    std::vector<NiNodePtr> kCrowd;
    for (int a = 0; a < kGeometryControllersActors; ++a)
        kCrowd.push_back(static_cast<NiNode*>(spTemplate->Clone()));
    // Runs on across iterations, so each frame has a new time and no update can be skipped as a
    // repeat. The two-second curves loop every 60 frames.
    float fTime = 0.0f;
    for (auto _ : kState)
    {
        fTime += kGeometryControllersFrame;
        for (NiNode* pkActor : kCrowd)
        {
            pkActor->Update(fTime);
            Display(pkActor);
        }
    }
    kState.counters["actors"] = static_cast<double>(kCrowd.size());
}
BENCHMARK(BM_MorphUVAndBSplineCrowdFrame)->Unit(benchmark::kMillisecond);
} // namespace
