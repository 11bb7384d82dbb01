#pragma once
// Fixtures of the scene-graph tests: library set-up, a drawable test shape that reports its
// draws to the recording renderer, a controller that counts its updates (optionally a
// transform controller), and a collision object that counts its world updates.
#include "engine/main/NiCollisionObject.h"
#include "engine/main/NiGeometry.h"
#include "engine/main/NiTimeController.h"
#include "engine/main/NifStream.h"
#include "engine/main/tests/FileTestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace scenetest
{
// Initialises the core library, registers the scene-graph classes and the test classes, and
// makes the default properties. Safe to call in every test.
void EnsureSceneClasses();

// A drawable leaf with a model bound; it reports its draws to a RecordingRenderer.
class TestShape : public NiGeometry
{
    NiDeclareRTTI

        public : TestShape(const char* pcName, const NiPoint3& kCenter, float fRadius);
    void RenderImmediate(NiRenderer* pkRenderer) override;
    NiObject* CreateClone(CloningProcess& kCloning) override;
    uint32_t m_uiRenderCount = 0;
};

// Counts its updates; a transform controller when asked.
class CountingController : public NiTimeController
{
    NiDeclareRTTI

        public : explicit CountingController(bool bTransform = false)
        : m_bTransform(bTransform)
    {
    }
    static NiObject* CreateObject() { return new CountingController; }
    void Update(float fTime) override
    {
        ++m_uiUpdates;
        m_fLastTime = fTime;
    }
    bool IsTransformController() const override { return m_bTransform; }
    bool TargetIsRequiredType() const override { return true; }
    NiObject* CreateClone(CloningProcess& kCloning) override;
    uint32_t m_uiUpdates = 0;
    float m_fLastTime = 0.0f;
    bool m_bTransform;
};

// A collision object that counts the world updates of its scene object.
class TestCollisionObject : public NiCollisionObject
{
    NiDeclareRTTI

        public : static NiObject*
                 CreateObject()
    {
        return new TestCollisionObject;
    }
    TestCollisionObject() = default;
    explicit TestCollisionObject(NiAVObject* pkObject) : NiCollisionObject(pkObject) {}
    void UpdateWorldData() override { ++m_uiWorldUpdates; }
    void OnModelDataChanged() override {}
    void ConvertOldFlags(uint32_t uiFileVersion, uint32_t) override
    {
        m_kConvertedVersions.push_back(uiFileVersion);
    }
    // Keeps the record; an old bounding volume is a u32 here.
    void ConvertOldBoundingVolume(const OldBoundingVolume& kRecord) override
    {
        m_uiPropagationMode = kRecord.m_uiPropagationMode;
        m_bHadBoundingVolume = kRecord.m_bHasBoundingVolume;
        SetSceneObject(kRecord.m_pkSceneObject);
        if (kRecord.m_bHasBoundingVolume)
            kRecord.m_pkStream->ReadValue(m_uiOldVolume);
    }
    NiObject* CreateClone(CloningProcess& kCloning) override;
    uint32_t m_uiWorldUpdates = 0;
    std::vector<uint32_t> m_kConvertedVersions;
    uint32_t m_uiPropagationMode = 0xFFFFFFFFu;
    bool m_bHadBoundingVolume = false;
    uint32_t m_uiOldVolume = 0;
};

using filetest::RoundTrip;
using filetest::ViewerLines;
// Loads a hand-made file; empty on failure (the error text goes to pkError).
inline std::vector<NiObjectPtr> LoadFile(const std::vector<uint8_t>& kBytes,
                                         std::string* pkError = nullptr)
{
    return filetest::LoadBytes(kBytes, pkError);
}
} // namespace scenetest
