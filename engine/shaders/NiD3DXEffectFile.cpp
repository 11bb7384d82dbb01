#include "engine/shaders/NiD3DXEffectFile.h"

#include "engine/dx9/NiD3DUtility.h"
#include "engine/shaders/NiD3DXEffectFactory.h"
#include "engine/shaders/NiD3DXEffectParameter.h"
#include "engine/shaders/NiD3DXEffectParameterDesc.h"
#include "engine/shaders/NiD3DXEffectShader.h"
#include "engine/shaders/NiD3DXEffectTechnique.h"
#include "engine/shaders/NiD3DXEffectTechniqueSet.h"
#include "engine/shaders/ShaderInfo.h"
#include "platform/d3dx9/D3DXEffect.h"

#include <cstring>

using namespace platform;

namespace
{
ID3DXEffect* EffectInterface(ID3DXBaseEffect* pkEffect)
{
    void* pvEffect = nullptr;
    if (!pkEffect || FAILED(pkEffect->QueryInterface(IID_ID3DXEffect, &pvEffect)))
        return nullptr;
    return static_cast<ID3DXEffect*>(pvEffect);
}
} // namespace

NiD3DXEffectFile::NiD3DXEffectFile() : m_kSetCursor(m_kSets.end()) {}

NiD3DXEffectFile::~NiD3DXEffectFile()
{
    ShaderDebugMessage("Killing NiD3DXEffectFile %s\n", m_kName.c_str());
    if (NiD3DXEffectFactory* pkFactory = NiD3DXEffectFactory::GetExisting())
        if (pkFactory->FindFile(m_kName.c_str()) == this)
            pkFactory->RemoveFile(m_kName.c_str());
    ReleaseEffect();
    // The techniques' shaders may outlive the file (the renderer holds them); they forget it.
    for (NiD3DXEffectTechnique* pkTechnique : AllTechniques())
        pkTechnique->SetFile(nullptr);
    m_kSets.clear();
    for (NiD3DXEffectParameter* pkParameter : m_kParameters)
        delete pkParameter;
    m_kParameters.clear();
    m_kAttributeTable.RemoveAll();
}

bool NiD3DXEffectFile::SetEffect(ID3DXBaseEffect* pkEffect, IDirect3DDevice9* pkDevice)
{
    if (pkEffect == m_pkEffect)
        return false;
    if (m_pkEffect)
        m_pkEffect->Release();
    m_bDeviceBound = false;
    m_pkEffect = pkEffect;
    if (!ParseEffect())
        return false;
    if (!pkDevice)
        return true;
    m_bDeviceBound = true;
    return BindParameterHandles();
}

bool NiD3DXEffectFile::ParseEffect()
{
    if (!m_pkEffect || m_bParsed)
        return true;
    D3DXEFFECT_DESC kDesc{};
    if (FAILED(m_pkEffect->GetDesc(&kDesc)))
        return false;
    NiD3DXEffectParameterDesc::RestartShaderMapNumbering();
    NiD3DXEffectParameterDesc kParameterDesc;
    for (uint32_t i = 0; i < kDesc.Parameters; ++i)
    {
        if (!NiD3DXEffectParameterDesc::BuildAt(m_pkEffect, i, kParameterDesc))
            continue;
        NiD3DXEffectParameter* pkParameter = new NiD3DXEffectParameter;
        if (pkParameter->Initialize(kParameterDesc, &m_kAttributeTable))
            m_kParameters.push_back(pkParameter);
        else
            delete pkParameter;
    }
    NiD3DXEffectTechniqueDesc kTechniqueDesc;
    for (uint32_t i = 0; i < kDesc.Techniques; ++i)
    {
        if (!NiD3DXEffectTechniqueDesc::BuildAt(m_pkEffect, i, kTechniqueDesc))
            continue;
        NiD3DXEffectTechniquePtr spTechnique = new NiD3DXEffectTechnique;
        spTechnique->Initialize(kTechniqueDesc);
        spTechnique->SetFile(this);
        AddTechniqueToSet(spTechnique);
    }
    // Parameters no technique uses are of no further interest.
    std::vector<NiD3DXEffectParameter*> kUsed;
    for (NiD3DXEffectParameter* pkParameter : m_kParameters)
    {
        if (pkParameter->IsUsed())
            kUsed.push_back(pkParameter);
        else
            delete pkParameter;
    }
    m_kParameters.swap(kUsed);
    m_bParsed = true;
    return true;
}

void NiD3DXEffectFile::AddTechniqueToSet(NiD3DXEffectTechnique* pkTechnique)
{
    ID3DXEffect* pkEffect = EffectInterface(m_pkEffect);
    D3DXHANDLE hTechnique =
        pkEffect ? pkEffect->GetTechniqueByName(pkTechnique->GetTechniqueName()) : nullptr;
    for (NiD3DXEffectParameter* pkParameter : m_kParameters)
    {
        // Without the full interface (an effect compiler) every parameter counts as used.
        const bool bUsed =
            !pkEffect ||
            pkEffect->IsParameterUsed(pkEffect->GetParameterByName(nullptr, pkParameter->GetName()),
                                      hTechnique);
        if (!bUsed)
            continue;
        pkParameter->SetUsed(true);
        pkTechnique->AddParameter(pkParameter);
        if (pkParameter->IsTimeMapping())
            pkTechnique->SetUsesTime(true);
    }
    if (pkEffect)
        pkEffect->Release();

    const char* pcSetName = pkTechnique->GetShaderName() ? pkTechnique->GetShaderName()
                                                         : pkTechnique->GetTechniqueName();
    NiPointer<NiD3DXEffectTechniqueSet>& rspSet = m_kSets[pcSetName];
    if (!rspSet)
        rspSet = new NiD3DXEffectTechniqueSet(pcSetName);
    rspSet->SetTechnique(pkTechnique);
}

bool NiD3DXEffectFile::BindParameterHandles()
{
    if (!m_pkEffect || !m_bDeviceBound)
        return false;
    ID3DXEffect* pkEffect = EffectInterface(m_pkEffect);
    if (!pkEffect)
        return false;
    for (NiD3DXEffectParameter* pkParameter : m_kParameters)
        pkParameter->SetHandle(pkEffect->GetParameterByName(nullptr, pkParameter->GetName()));
    for (NiD3DXEffectTechnique* pkTechnique : AllTechniques())
        pkTechnique->UpdateHandle(pkEffect);
    pkEffect->Release();
    return true;
}

void NiD3DXEffectFile::ReleaseEffect()
{
    if (!m_pkEffect)
        return;
    if (m_bDeviceBound)
    {
        if (ID3DXEffect* pkEffect = EffectInterface(m_pkEffect))
        {
            pkEffect->SetStateManager(nullptr);
            pkEffect->Release();
        }
    }
    ID3DXBaseEffect* pkEffect = m_pkEffect;
    m_pkEffect = nullptr;
    m_bDeviceBound = false;
    pkEffect->Release();
    for (NiD3DXEffectTechnique* pkTechnique : AllTechniques())
        pkTechnique->ClearHandle();
    for (NiD3DXEffectParameter* pkParameter : m_kParameters)
        pkParameter->ReleaseTexture();
}

NiD3DXEffectShader* NiD3DXEffectFile::GetD3DShader(NiDX9Renderer* pkRenderer, const char* pcName,
                                                   uint32_t uiImplementation)
{
    PrepareEffect(pkRenderer);
    NiD3DXEffectTechniqueSet* pkSet = FindTechniqueSet(pcName);
    return pkSet ? pkSet->GetD3DShader(pkRenderer, uiImplementation) : nullptr;
}

bool NiD3DXEffectFile::PrepareEffect(NiDX9Renderer* pkRenderer)
{
    // A factory made afresh (after a shut-down) learns this file again rather than loading a
    // second copy that nothing would own.
    NiD3DXEffectFactory* pkFactory = NiD3DXEffectFactory::Get();
    if (!m_kName.empty() && pkFactory->FindFile(m_kName.c_str()) != this)
        pkFactory->InsertFile(this);
    NiD3DXEffectFactory::SetRenderer(pkRenderer);
    NiD3DXEffectFactory::GetOrLoad(m_kName.c_str());
    return BindParameterHandles();
}

NiD3DXEffectTechniqueSet* NiD3DXEffectFile::FindTechniqueSet(const char* pcName) const
{
    if (!pcName)
        return nullptr;
    auto kFound = m_kSets.find(pcName);
    return kFound == m_kSets.end() ? nullptr : kFound->second;
}

NiD3DXEffectTechnique* NiD3DXEffectFile::FindTechnique(const char* pcSetName,
                                                       uint32_t uiImplementation) const
{
    NiD3DXEffectTechniqueSet* pkSet = FindTechniqueSet(pcSetName);
    return pkSet ? pkSet->GetTechnique(uiImplementation) : nullptr;
}

NiD3DXEffectParameter* NiD3DXEffectFile::FindParameter(const char* pcName) const
{
    if (!pcName)
        return nullptr;
    for (NiD3DXEffectParameter* pkParameter : m_kParameters)
        if (std::strcmp(pkParameter->GetName(), pcName) == 0)
            return pkParameter;
    return nullptr;
}

ShaderInfo* NiD3DXEffectFile::GetFirstShaderInfo()
{
    m_kSetCursor = m_kSets.begin();
    return GetNextShaderInfo();
}

ShaderInfo* NiD3DXEffectFile::GetNextShaderInfo()
{
    if (m_kSetCursor == m_kSets.end())
        return nullptr;
    NiD3DXEffectTechniqueSet* pkSet = m_kSetCursor->second;
    ++m_kSetCursor;
    return pkSet->GetShaderDesc(&m_kAttributeTable);
}

std::vector<NiD3DXEffectTechnique*> NiD3DXEffectFile::AllTechniques() const
{
    std::vector<NiD3DXEffectTechnique*> kAll;
    for (const auto& kEntry : m_kSets)
        for (uint32_t i = 0; i < kEntry.second->GetTechniqueArrayCount(); ++i)
            if (NiD3DXEffectTechnique* pkTechnique = kEntry.second->GetTechnique(i))
                kAll.push_back(pkTechnique);
    return kAll;
}

NiD3DXEffectTechnique* NiD3DXEffectFile::GetFirstTechnique()
{
    m_kTechniqueWalk = AllTechniques();
    m_uiTechniqueCursor = 0;
    return GetNextTechnique();
}

NiD3DXEffectTechnique* NiD3DXEffectFile::GetNextTechnique()
{
    return m_uiTechniqueCursor < m_kTechniqueWalk.size() ? m_kTechniqueWalk[m_uiTechniqueCursor++]
                                                         : nullptr;
}
