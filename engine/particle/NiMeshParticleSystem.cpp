/*
 * Runs a particle system whose particles are scene objects hanging under one node, by handing most
 * scene graph calls on to that node. The node comes from the mesh particle data and is looked up
 * anew on each call, so a system without such data skips the node work. Update drives the flow:
 * controllers run, the world transform is copied onto the node, and the node's bound comes back as
 * the system's own. Streaming, comparison and member copying are left to the base class, since no
 * fields are added here.
 */
#include "engine/particle/NiMeshParticleSystem.h"

#include "engine/main/NiNode.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiTimeController.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiMeshPSysData.h"
#include "engine/particle/NiPSysMeshEmitter.h"
#include "engine/particle/NiPSysMeshUpdateModifier.h"
#include "engine/particle/NiPSysUpdateCtlr.h"

#include <cmath>

NiImplementRTTI(NiMeshParticleSystem, NiParticleSystem);
NiImplementCreateObject(NiMeshParticleSystem)

    namespace
{
    // Whether the controller is a kind of the system's update controller, which runs last.
    bool IsUpdateController(const NiTimeController* pkController)
    {
        // This is a kind-of test, so controllers derived from NiPSysUpdateCtlr are held back as
        // well.
        return NiIsKindOf(NiPSysUpdateCtlr, pkController);
    }
} // namespace

NiMeshParticleSystem::NiMeshParticleSystem() = default;

NiMeshParticleSystem::NiMeshParticleSystem(NiMeshPSysData* pkData, bool bWorldSpace)
    : NiParticleSystem(pkData, bWorldSpace)
{
}

// The data object is created inside the base initialiser, so the base class receives it exactly as
// if a caller had built it and used the shorter constructor.
NiMeshParticleSystem::NiMeshParticleSystem(uint16_t usCapacity, NiPoint3* pkPositions,
                                           NiColorA* pkColors, Quaternion* pkRotations,
                                           NiPSysParticleRecord* pkRecords, uint32_t uiPoolCount,
                                           uint32_t uiDefaultPoolSize, bool bFillPoolsOnLoad,
                                           bool bWorldSpace)
    : NiParticleSystem(new NiMeshPSysData(usCapacity, pkPositions, pkColors, pkRotations, pkRecords,
                                          uiPoolCount, uiDefaultPoolSize, bFillPoolsOnLoad),
                       bWorldSpace)
{
}

NiMeshParticleSystem::~NiMeshParticleSystem() = default;

// Gives null when the model data is of another kind, so callers must test the result before using
// it.
NiMeshPSysData* NiMeshParticleSystem::GetMeshPSysData() const
{
    return NiDynamicCast(NiMeshPSysData, GetModelData());
}

NiNode* NiMeshParticleSystem::GetParticleMeshes() const
{
    NiMeshPSysData* pkData = GetMeshPSysData();
    return pkData ? pkData->GetParticleMeshes() : nullptr;
}

void NiMeshParticleSystem::SetSelectiveUpdateFlags(bool& bSelectiveUpdate,
                                                   bool bSelectiveUpdateTransforms, bool& bRigid)
{
    NiParticleSystem::SetSelectiveUpdateFlags(bSelectiveUpdate, bSelectiveUpdateTransforms, bRigid);
    if (NiNode* pkNode = GetParticleMeshes())
    {
        // The node gets flags of its own, and what it writes back into them is dropped. Transform
        // updates are requested for it whatever the caller passed, because UpdateWorldData
        // rewrites its transform.
        bool bNodeSelective = true;
        bool bNodeRigid = false;
        pkNode->SetSelectiveUpdateFlags(bNodeSelective, true, bNodeRigid);
        pkNode->SetSelectiveUpdateRigid(false);
    }
    // Set after the base call so that it overrides the base's answer: the particle objects move
    // against each other, so the system must not be treated as rigid.
    bRigid = false;
}

// Replaces the base Update instead of extending it, so the order of steps below is the whole
// update.
void NiMeshParticleSystem::Update(float fTime, bool bUpdateControllers)
{
    if (bUpdateControllers)
    {
        for (NiTListIterator pos = m_kPropertyList.GetHeadPos(); pos;)
        {
            NiProperty* pkProperty = m_kPropertyList.GetNext(pos);
            if (pkProperty && pkProperty->GetControllers())
                pkProperty->Update(fTime);
        }
        // The update controller is remembered during the walk and run after it, so its place in
        // the list does not matter. Values animated by the other controllers are then already in
        // place.
        NiTimeController* pkUpdateController = nullptr;
        for (NiTimeController* pkController = GetControllers(); pkController;
             pkController = pkController->GetNext())
        {
            if (IsUpdateController(pkController))
                pkUpdateController = pkController;
            else
                pkController->Update(fTime);
        }
        // Must come before the update controller, which would otherwise work with the transform of
        // the previous update.
        UpdateWorldData();
        if (pkUpdateController)
            pkUpdateController->Update(fTime);
    }
    else
    {
        UpdateWorldData();
    }
    // Comes last because the update controller may have moved particles, and the bound is taken
    // from their node.
    UpdateWorldBound();
}

void NiMeshParticleSystem::UpdatePropertiesDownward(RenderPropertyState* pkState)
{
    NiParticleSystem::UpdatePropertiesDownward(pkState);
    // The node receives the system's own m_spPropertyState, not the incoming pkState, so the base
    // call has to come first.
    if (NiNode* pkNode = GetParticleMeshes())
        pkNode->UpdatePropertiesDownward(m_spPropertyState);
}

void NiMeshParticleSystem::UpdateEffectsDownward(DynamicEffectSet* pkEffects)
{
    NiParticleSystem::UpdateEffectsDownward(pkEffects);
    if (NiNode* pkNode = GetParticleMeshes())
        pkNode->UpdateEffectsDownward(m_spEffectState);
}

void NiMeshParticleSystem::UpdateWorldData()
{
    ComputeWorldTransform();
    if (NiNode* pkNode = GetParticleMeshes())
    {
        // The system's world transform becomes the node's local one. The two agree as long as the
        // node has no parent that adds a transform of its own.
        pkNode->SetRotate(m_kWorld.m_Rotate);
        pkNode->SetTranslate(m_kWorld.m_Translate);
        // The node gets the size without the sign: a world scale of -2 is passed on as 2.
        pkNode->SetScale(std::fabs(m_kWorld.m_fScale));
        pkNode->UpdateWorldData();
    }
}

void NiMeshParticleSystem::UpdateWorldBound()
{
    // Without a node the previous bound stays as it was.
    if (NiNode* pkNode = GetParticleMeshes())
        m_kWorldBound = pkNode->GetWorldBound();
}

void NiMeshParticleSystem::OnVisible(NiCamera& kCamera)
{
    // The system submits nothing itself; the particle objects are reached through their node.
    if (NiNode* pkNode = GetParticleMeshes())
        pkNode->OnVisible(kCamera);
}

void NiMeshParticleSystem::PurgeRendererData(NiRenderer* pkRenderer)
{
    NiParticleSystem::PurgeRendererData(pkRenderer);
    if (NiNode* pkNode = GetParticleMeshes())
        pkNode->PurgeRendererData(pkRenderer);
    // Modifiers can hold meshes that are not under the particle node, such as those the update
    // modifier keeps and those used as emitter geometry. Both lists may contain null entries.
    for (NiTListIterator pos = m_kModifierList.GetHeadPos(); pos;)
    {
        NiPSysModifier* pkModifier = m_kModifierList.GetNext(pos);
        if (NiPSysMeshUpdateModifier* pkUpdate =
                NiDynamicCast(NiPSysMeshUpdateModifier, pkModifier))
        {
            for (uint32_t i = 0; i < pkUpdate->GetMeshCount(); ++i)
                if (NiAVObject* pkMesh = pkUpdate->GetMeshAt(i))
                    pkMesh->PurgeRendererData(pkRenderer);
        }
        else if (NiPSysMeshEmitter* pkEmitter = NiDynamicCast(NiPSysMeshEmitter, pkModifier))
        {
            for (uint32_t i = 0; i < pkEmitter->GetGeometryEmitterCount(); ++i)
                if (NiAVObject* pkMesh = pkEmitter->GetGeometryEmitter(i))
                    pkMesh->PurgeRendererData(pkRenderer);
        }
    }
}

NiObject* NiMeshParticleSystem::CreateClone(CloningProcess& kCloning)
{
    NiMeshParticleSystem* pkClone = new NiMeshParticleSystem;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiMeshParticleSystem::LoadBinary(NifStream& kStream)
{
    NiParticleSystem::LoadBinary(kStream);
}

void NiMeshParticleSystem::LinkObject(NifStream& kStream)
{
    NiParticleSystem::LinkObject(kStream);
}

bool NiMeshParticleSystem::RegisterStreamables(NifStream& kStream)
{
    return NiParticleSystem::RegisterStreamables(kStream);
}

void NiMeshParticleSystem::SaveBinary(NifStream& kStream)
{
    NiParticleSystem::SaveBinary(kStream);
}

bool NiMeshParticleSystem::IsEqual(NiObject* pkObject)
{
    return NiParticleSystem::IsEqual(pkObject);
}

void NiMeshParticleSystem::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiParticleSystem::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiMeshParticleSystem::ms_RTTI.GetName()));
}
