#include "SceneTestSupport.h"

#include "RecordingRenderer.h"

#include "engine/main/ClassRegistry.h"
#include "engine/main/CloningProcess.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiTArray.h"
#include "engine/main/SceneGraphClasses.h"

#include <memory>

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

std::vector<NiObjectPtr> RoundTrip(const std::vector<NiObject*>& kObjects,
                                   std::vector<uint8_t>* pkBytes)
{
    std::unique_ptr<uint8_t[]> spBuffer;
    uint32_t uiSize = 0;
    {
        NifStream kOut;
        for (NiObject* pkObject : kObjects)
            kOut.InsertObject(pkObject);
        if (!kOut.SaveToMemory(spBuffer, uiSize))
            return {};
    }
    if (pkBytes)
        pkBytes->assign(spBuffer.get(), spBuffer.get() + uiSize);
    NifStream kIn;
    if (!kIn.LoadFromMemory(spBuffer.get(), uiSize))
        return {};
    std::vector<NiObjectPtr> kLoaded;
    for (uint32_t i = 0; i < kIn.GetObjectCount(); ++i)
        kLoaded.push_back(kIn.GetObjectAt(i));
    return kLoaded;
}

std::vector<NiObjectPtr> LoadFile(const std::vector<uint8_t>& kBytes, std::string* pkError)
{
    NifStream kIn;
    if (!kIn.LoadFromMemory(kBytes.data(), static_cast<uint32_t>(kBytes.size())))
    {
        if (pkError)
            *pkError = kIn.GetLastErrorMessage();
        return {};
    }
    std::vector<NiObjectPtr> kLoaded;
    for (uint32_t i = 0; i < kIn.GetObjectCount(); ++i)
        kLoaded.push_back(kIn.GetObjectAt(i));
    return kLoaded;
}

std::vector<std::string> ViewerLines(NiObject* pkObject)
{
    NiViewerStringsArray kStrings(0, 8);
    pkObject->GetViewerStrings(&kStrings);
    std::vector<std::string> kLines;
    for (uint32_t i = 0; i < kStrings.GetSize(); ++i)
    {
        char* pcLine = kStrings.GetAt(i);
        kLines.push_back(pcLine ? pcLine : "");
        delete[] pcLine;
    }
    return kLines;
}
} // namespace scenetest
