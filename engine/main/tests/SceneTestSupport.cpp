/*
 * Registers the test classes with the core library and holds the out-of-line code of the test
 * shape, controller and collision object. Each CreateClone makes a new object of its own class and
 * then passes it to CopyMembers, so construction supplies only starting values.
 */
#include "SceneTestSupport.h"

#include "RecordingRenderer.h"

#include "engine/main/ClassRegistry.h"
#include "engine/main/CloningProcess.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NiProperty.h"
#include "engine/main/SceneGraphClasses.h"

namespace scenetest
{
NiImplementRTTI(TestShape, NiGeometry);
NiImplementRTTI(CountingController, NiTimeController);
NiImplementRTTI(TestCollisionObject, NiCollisionObject);

void EnsureSceneClasses()
{
    NiMainInitialize();
    RegisterSceneGraphClasses();
    RegisterCreateFunction("CountingController", &CountingController::CreateObject);
    RegisterCreateFunction("TestCollisionObject", &TestCollisionObject::CreateObject);
    // The ALPHA default stands for the whole set: while it exists, a repeated call leaves the
    // default properties as they are.
    if (!NiProperty::GetDefaultProperty(NiProperty::ALPHA))
        NiProperty::CreateDefaultProperties();
}

TestShape::TestShape(const char* pcName, const NiPoint3& kCenter, float fRadius)
{
    SetName(pcName);
    NiGeometryData* pkData = new NiGeometryData;
    pkData->SetBound(BoundingSphere(kCenter, fRadius));
    m_spModelData = pkData;
}

void TestShape::RenderImmediate(NiRenderer* pkRenderer)
{
    NiGeometry::RenderImmediate(pkRenderer);
    ++m_uiRenderCount;
    // Another kind of renderer gives a null cast, and the draw is then counted but not recorded.
    if (RecordingRenderer* pkRecorder = dynamic_cast<RecordingRenderer*>(pkRenderer))
        pkRecorder->RecordDraw(this);
}

NiObject* TestShape::CreateClone(CloningProcess& kCloning)
{
    TestShape* pkClone = new TestShape(nullptr, NiPoint3::ZERO, 0.0f);
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

NiObject* CountingController::CreateClone(CloningProcess& kCloning)
{
    // The transform flag is handed over at construction.
    CountingController* pkClone = new CountingController(m_bTransform);
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

NiObject* TestCollisionObject::CreateClone(CloningProcess& kCloning)
{
    TestCollisionObject* pkClone = new TestCollisionObject;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}
} // namespace scenetest
