/*
 * Keeps the techniques that implement one shader in an array indexed by implementation number and
 * hands out effect shaders from it. A request for a filled slot goes to that technique; other
 * requests start a search in ascending order, whose winner is remembered for later calls. The
 * shader description is assembled once from the techniques' requirements and then cached, so
 * techniques added after the first request for it do not appear in it.
 */
#include "engine/shaders/NiD3DXEffectTechniqueSet.h"

#include "engine/dx9/NiD3DUtility.h"
#include "engine/shaders/NiD3DXEffectAttributeTable.h"
#include "engine/shaders/NiD3DXEffectShader.h"
#include "engine/shaders/NiD3DXEffectTechnique.h"
#include "engine/shaders/ShaderInfo.h"

// A null name becomes an empty one, because std::string cannot be built from a null pointer.
NiD3DXEffectTechniqueSet::NiD3DXEffectTechniqueSet(const char* pcName)
    : m_kName(pcName ? pcName : "")
{
}

NiD3DXEffectTechniqueSet::~NiD3DXEffectTechniqueSet()
{
    ShaderDebugMessage("Killing NiD3DXEffectTechniqueSet %s\n", m_kName.c_str());
}

void NiD3DXEffectTechniqueSet::SetTechnique(NiD3DXEffectTechnique* pkTechnique)
{
    if (!pkTechnique)
        return;
    const uint32_t uiIndex = pkTechnique->GetImplementation();
    // An implementation number far beyond any real set would make a huge array.
    if (uiIndex >= 0x10000)
        return;
    // The array only grows, and skipped numbers stay as null slots: implementation 5 put into an
    // empty set gives six slots, five of them null.
    if (uiIndex >= m_kTechniques.size())
        m_kTechniques.resize(uiIndex + 1);
    // m_pkBest is a plain pointer kept valid by the slot's reference. It is dropped before the
    // slot is overwritten, since that assignment may release the technique it points to.
    if (m_pkBest == m_kTechniques[uiIndex])
        m_pkBest = nullptr;
    m_kTechniques[uiIndex] = pkTechnique;
}

NiD3DXEffectTechnique* NiD3DXEffectTechniqueSet::GetTechnique(uint32_t uiImplementation) const
{
    return uiImplementation < m_kTechniques.size() ? m_kTechniques[uiImplementation] : nullptr;
}

uint32_t NiD3DXEffectTechniqueSet::GetTechniqueCount() const
{
    uint32_t uiCount = 0;
    for (const NiD3DXEffectTechniquePtr& spTechnique : m_kTechniques)
        uiCount += spTechnique ? 1 : 0;
    return uiCount;
}

NiD3DXEffectShader* NiD3DXEffectTechniqueSet::GetD3DShader(NiDX9Renderer* pkRenderer,
                                                           uint32_t uiImplementation)
{
    // An empty slot counts as no match, but a technique that exists and fails to validate returns
    // null here without falling back to the best one.
    if (NiD3DXEffectTechnique* pkTechnique = GetTechnique(uiImplementation))
        return pkTechnique->GetD3DShader(pkRenderer);
    return GetBestD3DShader(pkRenderer);
}

NiD3DXEffectShader* NiD3DXEffectTechniqueSet::GetBestD3DShader(NiDX9Renderer* pkRenderer)
{
    if (m_pkBest)
        return m_pkBest->GetD3DShader(pkRenderer);
    for (const NiD3DXEffectTechniquePtr& spTechnique : m_kTechniques)
    {
        if (!spTechnique)
            continue;
        // The lowest implementation number that validates wins, so the order of the slots is the
        // order of preference.
        if (NiD3DXEffectShader* pkShader = spTechnique->GetD3DShader(pkRenderer))
        {
            m_pkBest = spTechnique;
            pkShader->SetImplementation(0xFFFFFFFFu);
            return pkShader;
        }
    }
    return nullptr;
}

ShaderInfo* NiD3DXEffectTechniqueSet::GetShaderDesc(NiD3DXEffectAttributeTable* pkTable)
{
    if (m_spShaderDesc)
        return m_spShaderDesc;
    m_spShaderDesc = new ShaderInfo;
    m_spShaderDesc->SetName(m_kName);
    // The description text comes from implementation 0 alone; with that slot empty, none is set.
    if (NiD3DXEffectTechnique* pkFirst = GetTechnique(0))
        if (pkFirst->GetRequirements())
            m_spShaderDesc->SetDescription(pkFirst->GetRequirements()->GetDescription());
    m_spShaderDesc->SetImplementationCount(GetTechniqueCount());
    if (pkTable)
    {
        for (ShaderAttributeInfo* pkInfo = pkTable->First(); pkInfo; pkInfo = pkTable->Next())
        {
            ShaderAttributeInfo* pkCopy = new ShaderAttributeInfo;
            pkCopy->CopyFrom(*pkInfo);
            m_spShaderDesc->AddAttributeInfo(pkCopy);
        }
    }
    for (uint32_t i = 0; i < m_kTechniques.size(); ++i)
    {
        ShaderRequirementsInfo* R =
            m_kTechniques[i] ? m_kTechniques[i]->GetRequirements() : nullptr;
        // Empty slots add nothing, yet i still advances, so each requirements record is filed
        // under its implementation number.
        if (!R)
            continue;
        m_spShaderDesc->AddPixelShaderVersion(R->GetMinPixelShaderVersion());
        m_spShaderDesc->AddPixelShaderVersion(R->GetMaxPixelShaderVersion());
        m_spShaderDesc->AddVertexShaderVersion(R->GetMinVertexShaderVersion());
        m_spShaderDesc->AddVertexShaderVersion(R->GetMaxVertexShaderVersion());
        m_spShaderDesc->AddUserVersion(R->GetMinUserVersion());
        m_spShaderDesc->AddUserVersion(R->GetMaxUserVersion());
        m_spShaderDesc->AddPlatformFlags(R->GetPlatformFlags());
        m_spShaderDesc->SetBonesPerPartition(R->GetBonesPerPartition());
        m_spShaderDesc->SetBinormalTangentMethod(R->GetBinormalTangentMethod());
        m_spShaderDesc->SetSoftwareVPFallback(R->GetSoftwareVPFallback());
        m_spShaderDesc->SetSoftwareVPRequired(R->GetSoftwareVPRequired());
        m_spShaderDesc->SetImplementationInfo(i, R);
    }
    return m_spShaderDesc;
}
