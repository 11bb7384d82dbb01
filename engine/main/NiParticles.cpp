#include "engine/main/NiParticles.h"

#include "engine/main/DynamicEffectSet.h"
#include "engine/main/NiLines.h"
#include "engine/main/NiParticlesData.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiParticles, NiGeometry);
NiImplementCreateObject(NiParticles)

    NiParticles::NiParticles(NiParticlesData* pkData)
    : NiGeometry(pkData)
{
}

NiParticles::NiParticles(uint16_t usVertices, NiPoint3* pkVertex, NiPoint3* pkNormal,
                         NiColorA* pkColor, Quaternion* pkRotations)
    : NiGeometry(new NiParticlesData(usVertices, pkVertex, pkNormal, pkColor, pkRotations))
{
}

NiParticles::~NiParticles() = default;

NiParticlesData* NiParticles::GetParticlesData() const
{
    NiGeometryData* pkData = GetModelData();
    return pkData && pkData->IsKindOf(&NiParticlesData::ms_RTTI)
               ? static_cast<NiParticlesData*>(pkData)
               : nullptr;
}

void NiParticles::RenderImmediate(NiRenderer* pkRenderer)
{
    NiGeometry::RenderImmediate(pkRenderer);
    if (pkRenderer)
        pkRenderer->RenderParticles(this);
}

void NiParticles::SetConsistencyFromControllers(bool)
{
    if (m_spModelData)
        m_spModelData->SetConsistency(NiGeometryData::CONSISTENCY_VOLATILE);
}

void NiParticles::UpdateEffectsDownward(DynamicEffectSet* pkEffects)
{
    m_spEffectState = NiLines::LightsOnly(pkEffects);
}

NiObject* NiParticles::CreateClone(CloningProcess& kCloning)
{
    NiParticles* pkClone = new NiParticles;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiParticles::LoadBinary(NifStream& kStream)
{
    NiGeometry::LoadBinary(kStream);
}

void NiParticles::LinkObject(NifStream& kStream)
{
    NiGeometry::LinkObject(kStream);
}

bool NiParticles::RegisterStreamables(NifStream& kStream)
{
    return NiGeometry::RegisterStreamables(kStream);
}

void NiParticles::SaveBinary(NifStream& kStream)
{
    NiGeometry::SaveBinary(kStream);
}

bool NiParticles::IsEqual(NiObject* pkObject)
{
    return NiGeometry::IsEqual(pkObject);
}

void NiParticles::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiGeometry::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiParticles::ms_RTTI.GetName()));
}
