/*
 * Keeps the scene object of each mesh particle in step with the particle arrays. A birth picks a
 * mesh by generation and stores a pooled or cloned object in the particle's slot of the
 * NiMeshPSysData, where Update later finds it. An index in m_kMeshes is both a generation and a
 * pool number, so cloning and saving keep null entries in place. Loading takes three steps in
 * order: LoadBinary reads the link IDs, LinkObject turns them into meshes, and PostLinkObject
 * prepares the pools.
 */
#include "engine/particle/NiPSysMeshUpdateModifier.h"

#include "engine/main/Matrix33.h"
#include "engine/main/NiAVObject.h"
#include "engine/main/NiGeometry.h"
#include "engine/main/NiTimeController.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/main/Quaternion.h"
#include "engine/particle/NiMeshPSysData.h"
#include "engine/particle/NiParticleSystem.h"
#include "engine/particle/ParticleLinks.h"

#include <algorithm>
#include <cmath>

NiImplementRTTI(NiPSysMeshUpdateModifier, NiPSysModifier);
NiImplementCreateObject(NiPSysMeshUpdateModifier)

    NiPSysMeshUpdateModifier::NiPSysMeshUpdateModifier()
    : m_kMeshes(0, 1)
{
}

NiPSysMeshUpdateModifier::NiPSysMeshUpdateModifier(const char* pcName)
    : NiPSysModifier(pcName, ORDER_MESH_UPDATE), m_kMeshes(0, 1)
{
}

NiPSysMeshUpdateModifier::~NiPSysMeshUpdateModifier() = default;

NiAVObject* NiPSysMeshUpdateModifier::GetMeshAt(uint32_t uiIndex) const
{
    return uiIndex < m_kMeshes.GetSize() ? m_kMeshes.GetAt(uiIndex) : nullptr;
}

void NiPSysMeshUpdateModifier::SetMeshAt(uint32_t uiIndex, NiAVObject* pkMesh)
{
    m_kMeshes.SetAtGrow(uiIndex, pkMesh);
}

void NiPSysMeshUpdateModifier::OnParticleBorn(NiPSysData* pkData, uint16_t usSlot)
{
    NiMeshPSysData* pkMeshData = NiDynamicCast(NiMeshPSysData, pkData);
    // The empty-list test also protects the subtraction below, where a size of 0 minus 1 would
    // wrap to the largest uint32_t.
    if (!pkMeshData || !pkMeshData->GetParticleRecords() || m_kMeshes.GetSize() == 0 ||
        usSlot >= pkMeshData->GetCapacity())
        return;
    const uint32_t uiGeneration = pkMeshData->GetParticleRecords()[usSlot].m_usGeneration;
    // With three meshes, generation 1 uses mesh 1, while generation 5 gives min(5, 2) = 2, the
    // last mesh.
    const uint32_t uiMesh = std::min<uint32_t>(uiGeneration, m_kMeshes.GetSize() - 1);
    // The pool is asked under the clamped index, so a spare object comes from the same mesh that
    // would be cloned below.
    NiAVObjectPtr spObject = pkMeshData->TakeFromPool(uiMesh);
    if (!spObject)
    {
        NiAVObject* pkMesh = m_kMeshes.GetAt(uiMesh);
        if (!pkMesh)
            return;
        spObject = static_cast<NiAVObject*>(pkMesh->Clone());
    }
    // Hidden until the particle becomes live.
    spObject->SetAppCulled(true);
    NiTimeController::StartAnimations(spObject, 0.0f);
    pkMeshData->SetParticleMesh(usSlot, spObject);
    // The object may come from a pool or a fresh clone, so it takes over the property and effect
    // state of the owning system here.
    if (m_pkTarget)
    {
        spObject->UpdatePropertiesDownward(m_pkTarget->GetPropertyState());
        spObject->UpdateEffectsDownward(m_pkTarget->GetEffectState());
    }
}

// The time argument is unused: each object is animated by its own particle's age, so two particles
// born at different times show different phases of the same animation.
void NiPSysMeshUpdateModifier::Update(float, NiPSysData* pkData)
{
    NiMeshPSysData* pkMeshData = NiDynamicCast(NiMeshPSysData, pkData);
    if (!pkMeshData || !pkMeshData->GetParticleRecords())
        return;
    const NiPoint3* pkPositions = pkMeshData->GetVertices();
    const Quaternion* pkRotations = pkMeshData->GetRotations();
    const float* pfRadii = pkMeshData->GetRadii();
    const float* pfSizes = pkMeshData->GetSizes();
    for (uint16_t i = 0; i < pkMeshData->GetActiveVertexCount(); ++i)
    {
        NiAVObject* pkObject = pkMeshData->GetParticleMesh(i);
        if (!pkObject)
            continue;
        // Positions and rotations are optional arrays; without one, the object keeps the value it
        // already has.
        if (pkPositions)
            pkObject->SetTranslate(pkPositions[i]);
        if (pkRotations)
            pkObject->SetRotate(pkRotations[i].ToRotationMatrix());
        // A missing array counts as 1, so radius 2 with size 0.5 gives scale 1, and radius 2
        // without sizes gives 2. The absolute value below keeps a negative product from becoming a
        // negative scale.
        const float fScale = (pfRadii ? pfRadii[i] : 1.0f) * (pfSizes ? pfSizes[i] : 1.0f);
        pkObject->SetScale(std::fabs(fScale));
        pkObject->Update(pkMeshData->GetParticleRecords()[i].m_fAge, true);
    }
}

NiObject* NiPSysMeshUpdateModifier::CreateClone(CloningProcess& kCloning)
{
    NiPSysMeshUpdateModifier* pkClone = new NiPSysMeshUpdateModifier;
    CopyMembers(pkClone, kCloning);
    for (uint32_t i = 0; i < m_kMeshes.GetSize(); ++i)
    {
        NiAVObject* pkMesh = m_kMeshes.GetAt(i);
        // GetOrCreateClone goes through the cloning process, so a mesh already cloned there is
        // shared and not copied twice. A null entry is still written, or later generations would
        // move down one mesh.
        pkClone->m_kMeshes.SetAtGrow(
            i, pkMesh ? static_cast<NiAVObject*>(pkMesh->GetOrCreateClone(kCloning)) : nullptr);
    }
    return pkClone;
}

void NiPSysMeshUpdateModifier::ProcessClone(CloningProcess& kCloning)
{
    NiPSysModifier::ProcessClone(kCloning);
    for (uint32_t i = 0; i < m_kMeshes.GetSize(); ++i)
        if (NiAVObject* pkMesh = m_kMeshes.GetAt(i))
            pkMesh->ProcessClone(kCloning);
}

void NiPSysMeshUpdateModifier::LoadBinary(NifStream& kStream)
{
    NiPSysModifier::LoadBinary(kStream);
    kStream.ReadLinkIDList();
    // Replaces whatever order the base just read, so a loaded modifier runs at 6500: after the
    // position step at 6000 and before the bound step at 7000.
    m_uiOrder = ORDER_MESH_UPDATE;
}

void NiPSysMeshUpdateModifier::LinkObject(NifStream& kStream)
{
    // The base must go first because links are resolved in the order they were read, and its link
    // to the system precedes the mesh list.
    NiPSysModifier::LinkObject(kStream);
    const uint32_t uiCount = kStream.NextLinkCount();
    for (uint32_t i = 0; i < uiCount; ++i)
        m_kMeshes.SetAtGrow(
            i, static_cast<NiAVObject*>(kStream.ResolveNextLink(&NiAVObject::ms_RTTI)));
}

void NiPSysMeshUpdateModifier::PostLinkObject(NifStream& kStream)
{
    NiPSysModifier::PostLinkObject(kStream);
    NiMeshPSysData* pkData =
        m_pkTarget ? NiDynamicCast(NiMeshPSysData, m_pkTarget->GetModelData()) : nullptr;
    if (!pkData)
        return;
    if (kStream.GetFileVersion() <= NifStream::MakeVersion(10, 1, 0, 0))
    {
        pkData->SetPoolCount(m_kMeshes.GetSize());
        return;
    }
    if (!pkData->GetFillPoolsOnLoad())
        return;
    // The two counts can differ, so only indices valid in both are used: 4 pools and 2 meshes fill
    // pools 0 and 1.
    const uint32_t uiPools = std::min(pkData->GetPoolCount(), m_kMeshes.GetSize());
    for (uint32_t k = 0; k < uiPools; ++k)
    {
        // A mesh that leads back to the system is refused by the system; never copy it.
        if (!ParticleLinks::Reaches(m_kMeshes.GetAt(k), m_pkTarget))
            pkData->FillPool(k, m_kMeshes.GetAt(k));
    }
}

bool NiPSysMeshUpdateModifier::RegisterStreamables(NifStream& kStream)
{
    if (!NiPSysModifier::RegisterStreamables(kStream))
        return false;
    for (uint32_t i = 0; i < m_kMeshes.GetSize(); ++i)
        if (NiAVObject* pkMesh = m_kMeshes.GetAt(i))
            pkMesh->RegisterStreamables(kStream);
    return true;
}

void NiPSysMeshUpdateModifier::SaveBinary(NifStream& kStream)
{
    NiPSysModifier::SaveBinary(kStream);
    kStream.WriteValue(m_kMeshes.GetSize());
    for (uint32_t i = 0; i < m_kMeshes.GetSize(); ++i)
        kStream.SaveLinkID(m_kMeshes.GetAt(i));
}

bool NiPSysMeshUpdateModifier::IsEqual(NiObject* pkObject)
{
    if (!NiPSysModifier::IsEqual(pkObject))
        return false;
    // The cast relies on the base comparison having turned down objects of another class.
    const NiPSysMeshUpdateModifier* pkOther = static_cast<NiPSysMeshUpdateModifier*>(pkObject);
    if (m_kMeshes.GetSize() != pkOther->m_kMeshes.GetSize())
        return false;
    for (uint32_t i = 0; i < m_kMeshes.GetSize(); ++i)
        if (!ParticleLinks::LinksEqual(m_kMeshes.GetAt(i), pkOther->m_kMeshes.GetAt(i)))
            return false;
    return true;
}

void NiPSysMeshUpdateModifier::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysModifier::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysMeshUpdateModifier::ms_RTTI.GetName()));
}
