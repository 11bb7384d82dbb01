#include "engine/main/NiParticleMeshes.h"

#include "engine/main/DynamicEffectSet.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiParticleMeshesData.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/main/RenderPropertyState.h"

#include <cmath>

NiImplementRTTI(NiParticleMeshes, NiParticles);
NiImplementCreateObject(NiParticleMeshes)

    NiParticleMeshes::NiParticleMeshes() = default;

NiParticleMeshes::NiParticleMeshes(NiParticleMeshesData* pkData) : NiParticles(pkData) {}

NiParticleMeshes::NiParticleMeshes(uint16_t usVertices, NiPoint3* pkVertex, NiPoint3* pkNormal,
                                   NiColorA* pkColor, Quaternion* pkRotations)
    : NiParticles(new NiParticleMeshesData(usVertices, pkVertex, pkNormal, pkColor, pkRotations))
{
}

NiParticleMeshes::~NiParticleMeshes() = default;

NiParticleMeshesData* NiParticleMeshes::GetMeshesData() const
{
    NiGeometryData* pkData = GetModelData();
    return pkData && pkData->IsKindOf(&NiParticleMeshesData::ms_RTTI)
               ? static_cast<NiParticleMeshesData*>(pkData)
               : nullptr;
}

void NiParticleMeshes::Update(float fTime, bool bUpdateControllers)
{
    m_fLastTime = fTime;
    m_bUpdateControllers = bUpdateControllers;
    NiParticles::Update(fTime, bUpdateControllers);
}

void NiParticleMeshes::UpdateSelected(float fTime)
{
    m_fLastTime = fTime;
    NiParticles::UpdateSelected(fTime);
}

void NiParticleMeshes::UpdateRigid(float fTime)
{
    m_fLastTime = fTime;
    NiParticles::UpdateRigid(fTime);
}

void NiParticleMeshes::SetSelectiveUpdateFlags(bool& bSelectiveUpdate, bool,
                                               bool& bRigid)
{
    NiParticles::SetSelectiveUpdateFlags(bSelectiveUpdate, true, bRigid);
    NiParticleMeshesData* pkData = GetMeshesData();
    if (pkData && pkData->GetContainerNode())
    {
        bool bNodeSelective = false, bNodeRigid = false;
        NiNode* pkNode = pkData->GetContainerNode();
        pkNode->SetSelectiveUpdateFlags(bNodeSelective, true, bNodeRigid);
        pkNode->SetSelectiveUpdateRigid(false);
    }
    bRigid = false;
}

void NiParticleMeshes::UpdatePropertiesDownward(RenderPropertyState* pkState)
{
    NiParticles::UpdatePropertiesDownward(pkState);
    NiParticleMeshesData* pkData = GetMeshesData();
    if (pkData && pkData->GetContainerNode())
        pkData->GetContainerNode()->UpdatePropertiesDownward(m_spPropertyState);
}

void NiParticleMeshes::UpdateEffectsDownward(DynamicEffectSet* pkEffects)
{
    NiParticles::UpdateEffectsDownward(pkEffects);
    NiParticleMeshesData* pkData = GetMeshesData();
    if (pkData && pkData->GetContainerNode())
        pkData->GetContainerNode()->UpdateEffectsDownward(m_spEffectState);
}

void NiParticleMeshes::UpdateWorldData()
{
    NiAVObject::UpdateWorldData();
    NiParticleMeshesData* pkData = GetMeshesData();
    if (!pkData || !pkData->GetContainerNode())
        return;
    pkData->UpdateMeshTransforms();
    NiNode* pkNode = pkData->GetContainerNode();
    pkNode->SetRotate(m_kWorld.m_Rotate);
    pkNode->SetTranslate(m_kWorld.m_Translate);
    pkNode->SetScale(std::fabs(m_kWorld.m_fScale));
    pkNode->Update(m_fLastTime, false);
    if (pkData->GetMeshesChanged())
    {
        UpdateProperties();
        UpdateEffects();
        pkData->SetMeshesChanged(false);
    }
}

void NiParticleMeshes::OnVisible(NiCamera& kCamera)
{
    NiParticleMeshesData* pkData = GetMeshesData();
    if (pkData && pkData->GetContainerNode())
        pkData->GetContainerNode()->OnVisible(kCamera);
}

void NiParticleMeshes::PurgeRendererData(NiRenderer* pkRenderer)
{
    NiParticles::PurgeRendererData(pkRenderer);
    NiParticleMeshesData* pkData = GetMeshesData();
    if (pkData && pkData->GetContainerNode())
        pkData->GetContainerNode()->PurgeRendererData(pkRenderer);
}

NiObject* NiParticleMeshes::CreateClone(CloningProcess& kCloning)
{
    NiParticleMeshes* pkClone = new NiParticleMeshes;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiParticleMeshes::LoadBinary(NifStream& kStream)
{
    NiParticles::LoadBinary(kStream);
}

void NiParticleMeshes::LinkObject(NifStream& kStream)
{
    NiParticles::LinkObject(kStream);
}

bool NiParticleMeshes::RegisterStreamables(NifStream& kStream)
{
    return NiParticles::RegisterStreamables(kStream);
}

void NiParticleMeshes::SaveBinary(NifStream& kStream)
{
    NiParticles::SaveBinary(kStream);
}

bool NiParticleMeshes::IsEqual(NiObject* pkObject)
{
    return NiParticles::IsEqual(pkObject);
}

void NiParticleMeshes::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiParticles::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiParticleMeshes::ms_RTTI.GetName()));
}
