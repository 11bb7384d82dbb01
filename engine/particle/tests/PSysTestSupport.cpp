/*
 * Builds particle systems, single particles and small triangle shapes in memory, so that tests
 * need no asset files. Class registration has to come first, then a system is made with an empty
 * pool. Particles are then written straight into reserved slots of its data, where they stay
 * pending until the pool commits them. The byte builder serves the tests that write a file by hand
 * instead.
 */
#include "PSysTestSupport.h"

#include "engine/animation/NiAnimationLibrary.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeData.h"
#include "engine/main/NifStream.h"
#include "engine/main/Quaternion.h"
#include "engine/main/SceneGraphClasses.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiParticleLibrary.h"
#include "engine/particle/NiParticleSystem.h"

#include <cmath>

namespace psystest
{
void EnsureParticleClasses()
{
    NiMainInitialize();
    RegisterSceneGraphClasses();
    // Each test's set-up can come through here again, so the defaults are created only when the
    // alpha one is missing.
    if (!NiProperty::GetDefaultProperty(NiProperty::ALPHA))
        NiProperty::CreateDefaultProperties();
    AnimationLibrary::Init();
    ParticleLibrary::Init();
}

NiPointer<NiParticleSystem> MakeSystem(uint16_t usCapacity, bool bColors, bool bRotations)
{
    NiPSysData* pkData = new NiPSysData(
        usCapacity, new NiPoint3[usCapacity], bColors ? new NiColorA[usCapacity] : nullptr,
        bRotations ? new Quaternion[usCapacity] : nullptr, new NiPSysParticleRecord[usCapacity]);
    // The live count starts at zero, which leaves the whole capacity free: the first reserved slot
    // is 0.
    pkData->SetActiveVertexCount(0);
    return new NiParticleSystem(pkData, true);
}

uint16_t AddParticle(NiPSysData* pkData, const NiPoint3& kPosition, const NiPoint3& kVelocity,
                     float fAge, float fLifeSpan, float fLastUpdate)
{
    const uint16_t usSlot = pkData->ReserveParticleSlot();
    if (usSlot == NiPSysData::INVALID_PARTICLE)
        return usSlot;
    pkData->GetVertices()[usSlot] = kPosition;
    NiPSysParticleRecord& kRecord = pkData->GetParticleRecords()[usSlot];
    // A slot may have held an earlier particle, so the record is reset before the given fields are
    // set.
    kRecord = NiPSysParticleRecord();
    kRecord.m_kVelocity = kVelocity;
    kRecord.m_fAge = fAge;
    kRecord.m_fLifeSpan = fLifeSpan;
    kRecord.m_fLastUpdate = fLastUpdate;
    return usSlot;
}

NiPointer<NiTriShape> MakeShape(const char* pcName, std::initializer_list<NiPoint3> kVertices,
                                std::initializer_list<NiPoint3> kNormals,
                                std::initializer_list<uint16_t> kTriangles)
{
    // Three indices make one triangle, so 6 indices give a count of 2. An empty normal list is
    // passed as null.
    NiTriShapeData* pkData =
        new NiTriShapeData(static_cast<uint16_t>(kVertices.size()), Copy(kVertices),
                           kNormals.size() ? Copy(kNormals) : nullptr, nullptr, nullptr, 0, 0,
                           static_cast<uint16_t>(kTriangles.size() / 3), Copy(kTriangles));
    NiPointer<NiTriShape> spShape = new NiTriShape(pkData);
    spShape->SetName(pcName);
    return spShape;
}

bool Near(const NiPoint3& kA, const NiPoint3& kB, float fTolerance)
{
    return std::fabs(kA.x - kB.x) <= fTolerance && std::fabs(kA.y - kB.y) <= fTolerance &&
           std::fabs(kA.z - kB.z) <= fTolerance;
}

Bytes& Bytes::Modifier(const std::string& kName, uint32_t uiOrder, uint32_t uiSystem)
{
    Str(kName);
    U32(uiOrder);
    U32(uiSystem);
    return U8(1);
}
} // namespace psystest
