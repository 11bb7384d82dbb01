/*
 * Runs a particle simulation as an ordered chain of modifiers over one block of particle data. The
 * list owns the modifiers and fixes their running order, while the name table holds plain pointers
 * for lookup, so the two must be changed together. Each UpdateParticles call commits new
 * particles, restarts if needed, lets the active modifiers change the data and then records the
 * time. Cloning and loading both work in two passes, first the objects and then the links between
 * them. After linking, a system whose contents lead back to itself is emptied.
 */
#include "engine/particle/NiParticleSystem.h"

#include "engine/main/CloningProcess.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiPSysModifier.h"
#include "engine/particle/NiPSysModifierCtlr.h"
#include "engine/particle/ParticleLinks.h"

#include <cstring>
#include <vector>

NiImplementRTTI(NiParticleSystem, NiParticles);
NiImplementCreateObject(NiParticleSystem)

    NiParticleSystem::NiParticleSystem() = default;

NiParticleSystem::NiParticleSystem(NiPSysData* pkData, bool bWorldSpace)
    : NiParticles(pkData), m_bWorldSpace(bWorldSpace)
{
}

NiParticleSystem::NiParticleSystem(uint16_t usCapacity, NiPoint3* pkPositions, NiColorA* pkColors,
                                   Quaternion* pkRotations, NiPSysParticleRecord* pkRecords,
                                   bool bWorldSpace)
    : NiParticles(new NiPSysData(usCapacity, pkPositions, pkColors, pkRotations, pkRecords)),
      m_bWorldSpace(bWorldSpace)
{
}

NiParticleSystem::~NiParticleSystem()
{
    // The name table goes first because its pointers are not counted; clearing the list may free
    // the modifiers they point to.
    m_kModifierMap.RemoveAll();
    m_kModifierList.RemoveAll();
}

NiPSysData* NiParticleSystem::GetPSysData() const
{
    // Null when there is no model data or when it is of another type, so callers check the result.
    return NiDynamicCast(NiPSysData, GetModelData());
}

void NiParticleSystem::AddModifier(NiPSysModifier* pkModifier)
{
    if (!pkModifier)
        return;
    NiPointer<NiPSysModifier> spModifier = pkModifier;
    // Take off the tail every modifier of greater order, append the new one, put them back.
    std::vector<NiPointer<NiPSysModifier>> kLater;
    // Stopping at an equal order keeps modifiers of the same order in the sequence they were
    // added. Adding order 3 to 1, 3, 5 takes off the 5, appends, and puts it back: 1, 3, 3 (new),
    // 5. The counted pointers in kLater keep the removed ones alive meanwhile.
    while (!m_kModifierList.IsEmpty() &&
           m_kModifierList.GetTail()->GetOrder() > pkModifier->GetOrder())
        kLater.push_back(m_kModifierList.RemoveTail());
    m_kModifierList.AddTail(spModifier);
    for (size_t i = kLater.size(); i-- > 0;)
        m_kModifierList.AddTail(kLater[i]);
    m_kModifierMap.SetAt(pkModifier->GetName(), pkModifier);
    pkModifier->SetSystemPointer(this);
}

void NiParticleSystem::RemoveModifier(NiPSysModifier* pkModifier)
{
    // This counted pointer keeps the modifier alive after the list lets go of it, since its name
    // is read and its owner cleared below.
    NiPointer<NiPSysModifier> spModifier = pkModifier;
    if (!pkModifier || !m_kModifierList.FindPos(spModifier))
        return;
    m_kModifierList.Remove(spModifier);
    // The table entry is touched only if it belongs to this modifier; a namesake added later may
    // have replaced it. The scan then keeps the last remaining modifier of that name in list
    // order.
    if (pkModifier->GetName() && FindModifier(pkModifier->GetName()) == pkModifier)
    {
        m_kModifierMap.RemoveAt(pkModifier->GetName());
        NiPSysModifier* pkLast = nullptr;
        for (auto pos = m_kModifierList.GetHeadPos(); pos; pos = m_kModifierList.GetNextPos(pos))
        {
            NiPSysModifier* pkOther = m_kModifierList.Get(pos);
            if (pkOther->GetName() && std::strcmp(pkOther->GetName(), pkModifier->GetName()) == 0)
                pkLast = pkOther;
        }
        if (pkLast)
            m_kModifierMap.SetAt(pkLast->GetName(), pkLast);
    }
    pkModifier->SetSystemPointer(nullptr);
}

NiPSysModifier* NiParticleSystem::FindModifier(const char* pcName) const
{
    NiPSysModifier* pkModifier = nullptr;
    return m_kModifierMap.GetAt(pcName, pkModifier) ? pkModifier : nullptr;
}

void NiParticleSystem::UpdateParticles(float fTime)
{
    NiPSysData* pkData = GetPSysData();
    if (pkData)
        pkData->CommitAddedParticles();
    // Time running backwards, as from 5.0 to 0.2 when an animation loops, also forces a restart.
    // NEVER_UPDATED is the lowest float, so a system not yet updated does not trigger this.
    if (m_bResetPending || m_fLastTime > fTime)
    {
        RestartSimulation();
        m_bResetPending = false;
    }
    // On the first step, or right after a restart, last time equals the current time, so modifiers
    // that compare the two see no elapsed time.
    if (m_fLastTime == NEVER_UPDATED)
        m_fLastTime = fTime;
    if (pkData)
    {
        for (NiTListIterator pos = m_kModifierList.GetHeadPos(); pos;)
        {
            NiPSysModifier* pkModifier = m_kModifierList.GetNext(pos);
            if (pkModifier->GetActive())
                pkModifier->Update(fTime, pkData);
        }
        // Flagged even if no modifier was active, because particles may have been committed or
        // reset above.
        pkData->FlagAsChanged(NiGeometryData::VERTEX_MASK | NiGeometryData::NORMAL_MASK |
                              NiGeometryData::COLOR_MASK);
    }
    // Set only after the modifiers have run, so during their Update GetLastTime still gives the
    // previous step's time.
    m_fLastTime = fTime;
}

void NiParticleSystem::RestartSimulation()
{
    if (NiPSysData* pkData = GetPSysData())
        pkData->ResetParticles();
    m_fLastTime = NEVER_UPDATED;
    for (NiTListIterator pos = m_kModifierList.GetHeadPos(); pos;)
        m_kModifierList.GetNext(pos)->OnSystemRestart();
    // Controllers hang on the system, not on the modifiers, so the whole chain is searched and
    // only modifier controllers are told.
    for (NiTimeController* pkController = GetControllers(); pkController;
         pkController = pkController->GetNext())
    {
        if (NiPSysModifierCtlr* pkModifierCtlr = NiDynamicCast(NiPSysModifierCtlr, pkController))
            pkModifierCtlr->OnSystemReset();
    }
}

void NiParticleSystem::AnnounceNewParticle(uint16_t usSlot)
{
    NiPSysData* pkData = GetPSysData();
    for (NiTListIterator pos = m_kModifierList.GetHeadPos(); pos;)
        m_kModifierList.GetNext(pos)->OnParticleBorn(pkData, usSlot);
}

// ---- scene object ------------------------------------------------------------------------

void NiParticleSystem::SetSelectiveUpdateFlags(bool& bSelectiveUpdate, bool, bool& bRigid)
{
    // The flags are fixed whatever the caller passes: a simulated system must be visited on
    // selective updates and is never treated as rigid.
    bSelectiveUpdate = true;
    SetSelectiveUpdate(true);
    SetSelectiveUpdateTransforms(true);
    SetSelectiveUpdatePropertyControllers(true);
    bRigid = false;
    SetSelectiveUpdateRigid(false);
}

void NiParticleSystem::Update(float fTime, bool bUpdateControllers)
{
    // Emitters and modifiers then see the current system transform.
    UpdateWorldData();
    NiParticles::Update(fTime, bUpdateControllers);
}

void NiParticleSystem::UpdateSelected(float fTime)
{
    if (GetSelectiveUpdateTransforms())
        UpdateWorldData();
    NiParticles::UpdateSelected(fTime);
}

void NiParticleSystem::UpdateRigid(float fTime)
{
    if (GetSelectiveUpdateTransforms())
        UpdateWorldData();
    NiParticles::UpdateRigid(fTime);
}

void NiParticleSystem::ComputeWorldTransform()
{
    NiParticles::UpdateWorldData();
    // The base has already combined the parent's transform. A system at (10,0,0) with scale 2 ends
    // up at the origin, unrotated, still with scale 2.
    if (m_bWorldSpace)
    {
        m_kWorld.m_Rotate = Matrix33::IDENTITY;
        m_kWorld.m_Translate = NiPoint3(0.0f, 0.0f, 0.0f);
    }
}

void NiParticleSystem::UpdateWorldData()
{
    ComputeWorldTransform();
}

void NiParticleSystem::UpdateWorldBound()
{
    NiParticles::UpdateWorldBound();
    if (m_bWorldSpace && m_spModelData)
    {
        const BoundingSphere& kModel = m_spModelData->GetBound();
        // Only scale is left in the transform, so only scale is applied: centre (1,0,0) and radius
        // 3 at scale 2 become (2,0,0) and 6.
        m_kWorldBound = BoundingSphere(kModel.m_Center * m_kWorld.m_fScale,
                                       kModel.m_fRadius * m_kWorld.m_fScale);
    }
}

void NiParticleSystem::SetModelData(NiGeometryData* pkData)
{
    NiParticles::SetModelData(pkData);
}

// ---- cloning -----------------------------------------------------------------------------

NiObject* NiParticleSystem::CreateClone(CloningProcess& kCloning)
{
    NiParticleSystem* pkClone = new NiParticleSystem;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiParticleSystem::CopyMembers(NiParticleSystem* pkDest, CloningProcess& kCloning)
{
    NiParticles::CopyMembers(pkDest, kCloning);
    pkDest->m_bWorldSpace = m_bWorldSpace;
    pkDest->m_fLastTime = m_fLastTime;
    // The source list is already sorted, so appending keeps the order. The clone's name table
    // stays empty until ProcessClone fills it.
    for (NiTListIterator pos = m_kModifierList.GetHeadPos(); pos;)
    {
        NiPSysModifier* pkModifier = m_kModifierList.GetNext(pos);
        pkDest->m_kModifierList.AddTail(
            static_cast<NiPSysModifier*>(pkModifier->CreateClone(kCloning)));
    }
    // The clone gets its own data, because each system's UpdateParticles changes the data it
    // holds.
    if (m_spModelData)
        pkDest->m_spModelData = static_cast<NiGeometryData*>(m_spModelData->CreateClone(kCloning));
}

void NiParticleSystem::ProcessClone(CloningProcess& kCloning)
{
    NiParticles::ProcessClone(kCloning);
    NiObject* pkCloneObject = nullptr;
    if (kCloning.GetCloneMap().GetAt(this, pkCloneObject) && pkCloneObject)
    {
        NiParticleSystem* pkClone = static_cast<NiParticleSystem*>(pkCloneObject);
        // Names are carried over by looking up each modifier's clone in the clone map; a modifier
        // without a clone gets no entry.
        for (NiTMapIterator pos = m_kModifierMap.GetFirstPos(); pos;)
        {
            const char* pcName = nullptr;
            NiPSysModifier* pkModifier = nullptr;
            m_kModifierMap.GetNext(pos, pcName, pkModifier);
            NiObject* pkModifierClone = nullptr;
            if (kCloning.GetCloneMap().GetAt(pkModifier, pkModifierClone) && pkModifierClone)
                pkClone->m_kModifierMap.SetAt(pcName,
                                              static_cast<NiPSysModifier*>(pkModifierClone));
        }
    }
    for (NiTListIterator pos = m_kModifierList.GetHeadPos(); pos;)
        m_kModifierList.GetNext(pos)->ProcessClone(kCloning);
    if (m_spModelData)
        m_spModelData->ProcessClone(kCloning);
}

// ---- streaming ---------------------------------------------------------------------------

void NiParticleSystem::LoadBinary(NifStream& kStream)
{
    NiParticles::LoadBinary(kStream);
    kStream.ReadBool(m_bWorldSpace);
    kStream.ReadLinkIDList();
}

void NiParticleSystem::LinkObject(NifStream& kStream)
{
    NiParticles::LinkObject(kStream);
    const uint32_t uiCount = kStream.NextLinkCount();
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        // Going through AddModifier sorts by order again, fills the name table and sets the owner;
        // the file's sequence only decides between equal orders.
        NiObject* pkObject = kStream.ResolveNextLink(&NiPSysModifier::ms_RTTI);
        AddModifier(static_cast<NiPSysModifier*>(pkObject));
    }
}

void NiParticleSystem::PostLinkObject(NifStream& kStream)
{
    NiParticles::PostLinkObject(kStream);
    // The search starts from the data and the modifiers, not from this system, which would count
    // as reached at once.
    bool bLoop = ParticleLinks::Reaches(m_spModelData, this);
    for (NiTListIterator pos = m_kModifierList.GetHeadPos(); pos && !bLoop;)
        bLoop = ParticleLinks::Reaches(m_kModifierList.GetNext(pos), this);
    if (!bLoop)
        return;
    // Break the loop so that the refused objects can be freed.
    m_kModifierMap.RemoveAll();
    m_kModifierList.RemoveAll();
    m_spModelData = nullptr;
    kStream.ReportBadData("a particle system's modifiers or data lead back to it");
}

bool NiParticleSystem::RegisterStreamables(NifStream& kStream)
{
    if (!NiParticles::RegisterStreamables(kStream))
        return false;
    for (NiTListIterator pos = m_kModifierList.GetHeadPos(); pos;)
        m_kModifierList.GetNext(pos)->RegisterStreamables(kStream);
    return true;
}

void NiParticleSystem::SaveBinary(NifStream& kStream)
{
    NiParticles::SaveBinary(kStream);
    kStream.WriteBool(m_bWorldSpace);
    // The count followed by the link IDs is what LoadBinary takes back with ReadLinkIDList.
    kStream.WriteValue(m_kModifierList.GetSize());
    for (NiTListIterator pos = m_kModifierList.GetHeadPos(); pos;)
        kStream.SaveLinkID(m_kModifierList.GetNext(pos));
}

bool NiParticleSystem::IsEqual(NiObject* pkObject)
{
    if (!NiParticles::IsEqual(pkObject))
        return false;
    NiParticleSystem* pkOther = static_cast<NiParticleSystem*>(pkObject);
    if (m_bWorldSpace != pkOther->m_bWorldSpace)
        return false;
    for (NiTListIterator pos = m_kModifierList.GetHeadPos(); pos;)
    {
        NiPSysModifier* pkModifier = m_kModifierList.GetNext(pos);
        // Modifiers are paired by name, not by position in the list.
        NiPSysModifier* pkCounterpart = pkOther->FindModifier(pkModifier->GetName());
        if (!pkCounterpart || !pkModifier->IsEqual(pkCounterpart))
            return false;
    }
    return true;
}

void NiParticleSystem::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiParticles::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiParticleSystem::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerBool("World Space", m_bWorldSpace));
    for (NiTListIterator pos = m_kModifierList.GetHeadPos(); pos;)
        m_kModifierList.GetNext(pos)->GetViewerStrings(pkStrings);
}
