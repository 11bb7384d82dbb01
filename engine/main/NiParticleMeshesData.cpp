#include "engine/main/NiParticleMeshesData.h"

#include "engine/main/NiGeometry.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/main/Quaternion.h"

#include <cmath>
#include <unordered_set>
#include <vector>

NiImplementRTTI(NiParticleMeshesData, NiParticlesData);
NiImplementCreateObject(NiParticleMeshesData)

    NiParticleMeshesData::NiParticleMeshesData()
    : m_spMeshNode(new NiNode)
{
    m_bRotating = true;
}

NiParticleMeshesData::NiParticleMeshesData(uint16_t usVertices, NiPoint3* pkVertex,
                                           NiPoint3* pkNormal, NiColorA* pkColor,
                                           Quaternion* pkRotations)
    : NiParticlesData(usVertices, pkVertex, pkNormal, pkColor, pkRotations),
      m_spMeshNode(new NiNode)
{
}

NiParticleMeshesData::~NiParticleMeshesData() = default;

NiNode* NiParticleMeshesData::GetContainerNode() const
{
    return m_spMeshNode;
}

void NiParticleMeshesData::SetMesh(uint16_t usIndex, NiAVObject* pkMesh)
{
    if (!m_spMeshNode)
        return;
    m_spMeshNode->SetAt(usIndex, pkMesh);
    m_bMeshesChanged = true;
}

NiAVObject* NiParticleMeshesData::GetMesh(uint16_t usIndex) const
{
    return m_spMeshNode && usIndex < m_spMeshNode->GetChildCount()
               ? m_spMeshNode->GetChildAt(usIndex)
               : nullptr;
}

void NiParticleMeshesData::SetActiveVertexCount(uint16_t usActive)
{
    if (m_spMeshNode)
    {
        for (uint32_t i = usActive; i < m_usActive && i < m_spMeshNode->GetChildCount(); ++i)
            m_spMeshNode->DetachChildAt(i);
    }
    NiParticlesData::SetActiveVertexCount(usActive);
}

void NiParticleMeshesData::RemoveParticle(uint16_t usIndex)
{
    if (m_usActive == 0 || usIndex >= m_usActive)
        return;
    const uint16_t usLast = static_cast<uint16_t>(m_usActive - 1);
    if (m_spMeshNode && usLast < m_spMeshNode->GetChildCount())
    {
        NiAVObjectPtr spLast = m_spMeshNode->DetachChildAt(usLast);
        if (usIndex != usLast)
        {
            if (usIndex < m_spMeshNode->GetChildCount())
                m_spMeshNode->DetachChildAt(usIndex);
            m_spMeshNode->SetAt(usIndex, spLast);
        }
    }
    NiParticlesData::RemoveParticle(usIndex);
}

void NiParticleMeshesData::UpdateMeshTransforms()
{
    if (!m_spMeshNode)
        return;
    for (uint16_t i = 0; i < m_usActive && i < m_spMeshNode->GetChildCount(); ++i)
    {
        NiAVObject* pkMesh = m_spMeshNode->GetChildAt(i);
        if (!pkMesh)
            continue;
        if (m_pkVertex)
            pkMesh->SetTranslate(m_pkVertex[i]);
        if (m_pkRotations)
            pkMesh->SetRotate(m_pkRotations[i].ToRotationMatrix());
        const float fRadius = m_pfRadii ? m_pfRadii[i] : 1.0f;
        const float fSize = m_pfSizes ? m_pfSizes[i] : 1.0f;
        pkMesh->SetScale(std::fabs(fRadius * fSize));
    }
}

void NiParticleMeshesData::LoadBinary(NifStream& kStream)
{
    NiParticlesData::LoadBinary(kStream);
    kStream.ReadLinkID();
}

void NiParticleMeshesData::LinkObject(NifStream& kStream)
{
    NiParticlesData::LinkObject(kStream);
    m_spMeshNode = static_cast<NiNode*>(kStream.ResolveNextLink(&NiNode::ms_RTTI));
    if (!m_spMeshNode)
        m_spMeshNode = new NiNode;
}

void NiParticleMeshesData::PostLinkObject(NifStream& kStream)
{
    NiParticlesData::PostLinkObject(kStream);
    // Counted links below the mesh node: node children, geometry data, other mesh nodes.
    std::unordered_set<const NiObject*> kSeen;
    std::vector<NiObject*> kPending;
    auto kPush = [&](NiObject* pkObject)
    {
        if (pkObject && kSeen.insert(pkObject).second)
            kPending.push_back(pkObject);
    };
    kPush(m_spMeshNode);
    while (!kPending.empty())
    {
        NiObject* pkObject = kPending.back();
        kPending.pop_back();
        if (pkObject == this)
        {
            m_spMeshNode = new NiNode; // breaks the loop so that the refused objects are freed
            kStream.ReportBadData("a particle mesh node leads back to its own data");
            return;
        }
        if (NiNode* pkNode = NiDynamicCast(NiNode, pkObject))
        {
            for (uint32_t i = 0; i < pkNode->GetChildCount(); ++i)
                kPush(pkNode->GetChildAt(i));
        }
        else if (NiGeometry* pkGeometry = NiDynamicCast(NiGeometry, pkObject))
            kPush(pkGeometry->GetModelData());
        else if (NiParticleMeshesData* pkData = NiDynamicCast(NiParticleMeshesData, pkObject))
            kPush(pkData->m_spMeshNode);
    }
}

bool NiParticleMeshesData::RegisterStreamables(NifStream& kStream)
{
    if (!NiParticlesData::RegisterStreamables(kStream))
        return false;
    if (m_spMeshNode)
        m_spMeshNode->RegisterStreamables(kStream);
    return true;
}

void NiParticleMeshesData::SaveBinary(NifStream& kStream)
{
    NiParticlesData::SaveBinary(kStream);
    kStream.SaveLinkID(m_spMeshNode);
}

bool NiParticleMeshesData::IsEqual(NiObject* pkObject)
{
    if (!NiParticlesData::IsEqual(pkObject))
        return false;
    NiParticleMeshesData* pkOther = static_cast<NiParticleMeshesData*>(pkObject);
    if ((m_spMeshNode == nullptr) != (pkOther->m_spMeshNode == nullptr))
        return false;
    return !m_spMeshNode || m_spMeshNode->IsEqual(pkOther->m_spMeshNode);
}

void NiParticleMeshesData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiParticlesData::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiParticleMeshesData::ms_RTTI.GetName()));
}
