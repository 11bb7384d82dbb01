/*
 * Describes one technique of a compiled effect and turns it into a shader the renderer can use.
 * Build reads the annotations and pass programs into a plain description, which Initialize copies
 * into the technique. UpdateHandle then finds the technique by name in a live effect and notes
 * which passes have programs, so it needs Initialize first. GetD3DShader needs that handle; it
 * validates the technique on the device, makes the shader once and keeps it. ClearHandle drops the
 * handle and the shader's device objects, after which UpdateHandle can connect the technique
 * again.
 */
#include "engine/shaders/NiD3DXEffectTechnique.h"

#include "engine/dx9/NiD3DUtility.h"
#include "engine/dx9/NiDX9RenderStateManager.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/shaders/NiD3DXEffectFile.h"
#include "engine/shaders/NiD3DXEffectParameter.h"
#include "engine/shaders/NiD3DXEffectShader.h"
#include "engine/shaders/NiD3DXEffectStateManager.h"
#include "engine/shaders/ShaderRequirementsInfo.h"
#include "platform/d3dx9/D3DXEffect.h"

#include <strings.h>

using namespace platform;

namespace
{
// Ignores case, so annotation names may be written in any case. Null equals nothing, not even
// another null.
bool Same(const char* pcA, const char* pcB)
{
    return pcA && pcB && strcasecmp(pcA, pcB) == 0;
}

// The effect's full interface (one reference), or null for an effect compiler.
ID3DXEffect* EffectInterface(ID3DXBaseEffect* pkEffect)
{
    void* pvEffect = nullptr;
    // A successful QueryInterface adds a reference, so whoever calls this must release the result
    // on every way out.
    if (!pkEffect || FAILED(pkEffect->QueryInterface(IID_ID3DXEffect, &pvEffect)))
        return nullptr;
    return static_cast<ID3DXEffect*>(pvEffect);
}

uint32_t ShaderVersion(const uint32_t* puiFunction)
{
    // A pass without a program gives 0, which is below every real version and so does not affect
    // the maximum taken in Build.
    if (!puiFunction)
        return 0;
    return D3DXGetShaderVersion(puiFunction, D3DXGetShaderSize(puiFunction));
}
} // namespace

// The results are 1, 2 and 3 times 4096, so bits 12 and 13 form one number. They are not separate
// flags: the value for "ATI" has both bits set and must be compared as a whole. Other text gives
// 0.
uint32_t NiD3DXEffectTechniqueDesc::BinormalTangentMethod(const char* pcText)
{
    if (Same(pcText, "VAV"))
        return 4096;
    if (Same(pcText, "MAX"))
        return 8192;
    if (Same(pcText, "ATI"))
        return 12288;
    return 0;
}

bool NiD3DXEffectTechniqueDesc::BuildAt(ID3DXBaseEffect* pkEffect, uint32_t uiIndex,
                                        NiD3DXEffectTechniqueDesc& rkDesc)
{
    // When the index has no technique, rkDesc stays as it was; Build, by contrast, resets it
    // before it can fail.
    D3DXHANDLE hTechnique = pkEffect ? pkEffect->GetTechnique(uiIndex) : nullptr;
    return hTechnique && Build(pkEffect, hTechnique, rkDesc);
}

bool NiD3DXEffectTechniqueDesc::Build(ID3DXBaseEffect* pkEffect, D3DXHANDLE hTechnique,
                                      NiD3DXEffectTechniqueDesc& rkDesc)
{
    // Clears what an earlier call left, so that annotations that are absent keep their defaults.
    rkDesc = NiD3DXEffectTechniqueDesc();
    D3DXTECHNIQUE_DESC kDesc{};
    // The name is required because UpdateHandle later finds the technique by it.
    if (!pkEffect || FAILED(pkEffect->GetTechniqueDesc(hTechnique, &kDesc)) || !kDesc.Name)
        return false;
    rkDesc.m_kTechniqueName = kDesc.Name;
    std::string kMethod;
    for (uint32_t i = 0; i < kDesc.Annotations; ++i)
    {
        D3DXHANDLE h = pkEffect->GetAnnotation(hTechnique, i);
        D3DXPARAMETER_DESC kAnnotation{};
        // An annotation that cannot be read is skipped and does not fail the technique.
        if (!h || FAILED(pkEffect->GetParameterDesc(h, &kAnnotation)) || !kAnnotation.Name)
            continue;
        const char* pcName = kAnnotation.Name;
        const char* pcText = nullptr;
        int32_t iValue = 0;
        bool bValue = false;
        // Copies the text, so the description does not depend on the effect's memory. A value that
        // is not a string gives an empty text, which replaces what was there.
        auto Text = [&]() -> std::string
        { return SUCCEEDED(pkEffect->GetString(h, &pcText)) && pcText ? pcText : ""; };
        // Int and Bool leave the default in place when the value cannot be read. A negative
        // integer wraps: -1 is stored as 4294967295.
        auto Int = [&](uint32_t& ruiOut)
        {
            if (SUCCEEDED(pkEffect->GetInt(h, &iValue)))
                ruiOut = uint32_t(iValue);
        };
        auto Bool = [&](bool& rbOut)
        {
            if (SUCCEEDED(pkEffect->GetBool(h, &bValue)))
                rbOut = bValue;
        };
        // Three names share one field, so if a technique has more than one of them the last in
        // annotation order wins.
        if (Same(pcName, "desc") || Same(pcName, "description") || Same(pcName, "uihelp"))
            rkDesc.m_kDescription = Text();
        else if (Same(pcName, "shadername"))
            rkDesc.m_kShaderName = Text();
        else if (Same(pcName, "implementation"))
            Int(rkDesc.m_uiImplementation);
        else if (Same(pcName, "userversion"))
            Int(rkDesc.m_uiUserVersion);
        else if (Same(pcName, "bonesperpartition"))
            Int(rkDesc.m_uiBonesPerPartition);
        else if (Same(pcName, "nbtmethod"))
            kMethod = Text();
        else if (Same(pcName, "usesnirenderstate"))
            Bool(rkDesc.m_bUsesNiRenderState);
        else if (Same(pcName, "usesnilightstate"))
            Bool(rkDesc.m_bUsesNiLightState);
        else if (Same(pcName, "softwarevprequired"))
            Bool(rkDesc.m_bSoftwareVPRequired);
        else if (Same(pcName, "softwarevpfallback"))
            Bool(rkDesc.m_bSoftwareVPFallback);
    }
    rkDesc.m_uiBinormalTangentMethod = BinormalTangentMethod(kMethod.c_str());
    // The technique needs the highest version among its passes. The version token holds the major
    // number above the minor, so plain comparison works within one kind of program: vs_1_1
    // (0xFFFE0101) followed by vs_2_0 (0xFFFE0200) leaves the second. Passes that cannot be read
    // do not count.
    for (uint32_t uiPass = 0; uiPass < kDesc.Passes; ++uiPass)
    {
        D3DXPASS_DESC kPass{};
        D3DXHANDLE hPass = pkEffect->GetPass(hTechnique, uiPass);
        if (!hPass || FAILED(pkEffect->GetPassDesc(hPass, &kPass)))
            continue;
        const uint32_t uiVertex = ShaderVersion(kPass.pVertexShaderFunction);
        const uint32_t uiPixel = ShaderVersion(kPass.pPixelShaderFunction);
        if (uiVertex > rkDesc.m_uiVertexShaderVersion)
            rkDesc.m_uiVertexShaderVersion = uiVertex;
        if (uiPixel > rkDesc.m_uiPixelShaderVersion)
            rkDesc.m_uiPixelShaderVersion = uiPixel;
    }
    return true;
}

NiD3DXEffectTechnique::NiD3DXEffectTechnique() = default;

NiD3DXEffectTechnique::~NiD3DXEffectTechnique()
{
    ShaderDebugMessage("Killing NiD3DXEffectTechnique %u\n", m_uiImplementation);
    // The shader holds a pointer back to this technique, set in GetD3DShader. It is cleared
    // because a shader that is referenced elsewhere can live longer than the technique.
    if (m_spShader)
        m_spShader->SetTechnique(nullptr);
}

// Copies the description only; no effect or device is touched. The requirements object is made
// anew, so versions from an earlier call do not add up. A shader that GetD3DShader has already
// made keeps its old settings.
void NiD3DXEffectTechnique::Initialize(const NiD3DXEffectTechniqueDesc& kDesc)
{
    m_kShaderName = kDesc.m_kShaderName;
    m_spRequirements = new ShaderRequirementsInfo;
    m_spRequirements->SetName(kDesc.m_kTechniqueName);
    m_spRequirements->SetDescription(kDesc.m_kDescription);
    m_spRequirements->AddPixelShaderVersion(kDesc.m_uiPixelShaderVersion);
    m_spRequirements->AddVertexShaderVersion(kDesc.m_uiVertexShaderVersion);
    m_spRequirements->AddUserVersion(kDesc.m_uiUserVersion);
    m_spRequirements->SetDX8(false);
    m_spRequirements->SetDX9(true);
    m_spRequirements->SetXBOX(false);
    m_spRequirements->SetBonesPerPartition(kDesc.m_uiBonesPerPartition);
    m_spRequirements->SetBinormalTangentMethod(kDesc.m_uiBinormalTangentMethod);
    m_uiImplementation = kDesc.m_uiImplementation;
    m_bUsesNiRenderState = kDesc.m_bUsesNiRenderState;
    m_bUsesNiLightState = kDesc.m_bUsesNiLightState;
    m_bSoftwareVPRequired = kDesc.m_bSoftwareVPRequired;
    m_bSoftwareVPFallback = kDesc.m_bSoftwareVPFallback;
}

ShaderRequirementsInfo* NiD3DXEffectTechnique::GetRequirements() const
{
    return m_spRequirements;
}

const char* NiD3DXEffectTechnique::GetTechniqueName() const
{
    // Gives an empty string rather than null before Initialize, so that callers can build a
    // std::string from it, as the library's name map does.
    return m_spRequirements ? m_spRequirements->GetName().c_str() : "";
}

NiD3DXEffectShader* NiD3DXEffectTechnique::GetExistingShader() const
{
    return m_spShader;
}

void NiD3DXEffectTechnique::AddParameter(NiD3DXEffectParameter* pkParameter)
{
    // Null is dropped here so that the loops over the list can use the entries without a test. The
    // order of adding matters, since GetD3DShader takes the first bone palette that fits.
    if (pkParameter)
        m_kParameters.push_back(pkParameter);
}

NiD3DXEffectParameter* NiD3DXEffectTechnique::GetFirstParameter()
{
    // The cursor belongs to the technique, so only one walk can run at a time; a nested walk would
    // move the outer one.
    m_uiParameterCursor = 0;
    return GetNextParameter();
}

NiD3DXEffectParameter* NiD3DXEffectTechnique::GetNextParameter()
{
    return m_uiParameterCursor < m_kParameters.size() ? m_kParameters[m_uiParameterCursor++]
                                                      : nullptr;
}

NiD3DXEffectParameter* NiD3DXEffectTechnique::FindParameter(const char* pcName) const
{
    if (!pcName)
        return nullptr;
    // Compares with case, unlike the annotation names, and returns the first match.
    for (NiD3DXEffectParameter* pkParameter : m_kParameters)
        if (std::strcmp(pkParameter->GetName(), pcName) == 0)
            return pkParameter;
    return nullptr;
}

void NiD3DXEffectTechnique::UpdateHandle(ID3DXBaseEffect* pkEffect)
{
    if (!pkEffect)
        return;
    D3DXHANDLE hTechnique = pkEffect->GetTechniqueByName(GetTechniqueName());
    // The same handle means that the pass data below is already filled in, so it is not read
    // again. ClearHandle sets the handle to null, which makes the next call read it afresh.
    if (hTechnique == m_hTechnique)
        return;
    m_hTechnique = hTechnique;
    D3DXTECHNIQUE_DESC kDesc{};
    if (!hTechnique || FAILED(pkEffect->GetTechniqueDesc(hTechnique, &kDesc)))
    {
        // With a count of 0 the pass queries ignore whatever the arrays still hold.
        m_uiPassCount = 0;
        return;
    }
    m_uiPassCount = kDesc.Passes;
    // The arrays grow but do not shrink. Going from 3 passes to 1 leaves two old entries behind,
    // which is why the queries test against m_uiPassCount as well as the array size.
    if (m_uiPassCount > m_kVertexPasses.size())
    {
        m_kVertexPasses.assign(m_uiPassCount, 0);
        m_kPixelPasses.assign(m_uiPassCount, 0);
    }
    for (uint32_t uiPass = 0; uiPass < m_uiPassCount; ++uiPass)
    {
        D3DXPASS_DESC kPass{};
        D3DXHANDLE hPass = pkEffect->GetPass(hTechnique, uiPass);
        const bool bRead = hPass && SUCCEEDED(pkEffect->GetPassDesc(hPass, &kPass));
        // A pass that cannot be read counts as having neither program.
        m_kVertexPasses[uiPass] = bRead && kPass.pVertexShaderFunction;
        m_kPixelPasses[uiPass] = bRead && kPass.pPixelShaderFunction;
    }
}

// Keeps the shader object, so pointers to it stay valid and GetD3DShader goes on returning the
// same one; just its device objects are released.
void NiD3DXEffectTechnique::ClearHandle()
{
    m_hTechnique = nullptr;
    if (m_spShader)
        m_spShader->ReleaseDeviceObjects();
}

bool NiD3DXEffectTechnique::HasVertexShader(uint32_t uiPass) const
{
    return uiPass < m_uiPassCount && uiPass < m_kVertexPasses.size() && m_kVertexPasses[uiPass];
}

bool NiD3DXEffectTechnique::HasPixelShader(uint32_t uiPass) const
{
    return uiPass < m_uiPassCount && uiPass < m_kPixelPasses.size() && m_kPixelPasses[uiPass];
}

// A technique without passes gives true here but false from AnyPassHasVertexShader, so a caller to
// whom that matters must look at the pass count. The pixel shader pair behaves alike.
bool NiD3DXEffectTechnique::AllPassesHaveVertexShader() const
{
    for (uint32_t i = 0; i < m_uiPassCount; ++i)
        if (!HasVertexShader(i))
            return false;
    return true;
}

bool NiD3DXEffectTechnique::AnyPassHasVertexShader() const
{
    for (uint32_t i = 0; i < m_uiPassCount; ++i)
        if (HasVertexShader(i))
            return true;
    return false;
}

bool NiD3DXEffectTechnique::AllPassesHavePixelShader() const
{
    for (uint32_t i = 0; i < m_uiPassCount; ++i)
        if (!HasPixelShader(i))
            return false;
    return true;
}

bool NiD3DXEffectTechnique::AnyPassHasPixelShader() const
{
    for (uint32_t i = 0; i < m_uiPassCount; ++i)
        if (HasPixelShader(i))
            return true;
    return false;
}

NiD3DXEffectShader* NiD3DXEffectTechnique::GetD3DShader(NiDX9Renderer* pkRenderer)
{
    // A shader made earlier is returned without looking at the handle or pkRenderer again.
    if (m_spShader)
        return m_spShader;
    if (!m_hTechnique || !pkRenderer || !m_pkFile)
        return nullptr;
    // The reference taken here must be released on each way out below.
    ID3DXEffect* pkEffect = EffectInterface(m_pkFile->GetEffect());
    NiDX9RenderStateManager* pkRenderState = pkRenderer->GetRenderStateManager();
    if (!pkEffect || !pkRenderState)
    {
        if (pkEffect)
            pkEffect->Release();
        return nullptr;
    }

    // The palette the technique's bones go to: the first used bone-palette parameter large
    // enough for the bones per partition.
    const uint32_t uiBones = m_spRequirements ? m_spRequirements->GetBonesPerPartition() : 0;
    // These values stay when no palette fits, and are still given to the shader if the technique
    // uses bones.
    uint32_t uiPaletteRows = 4;
    bool bWorldSpace = false;
    if (uiBones > 0)
    {
        for (NiD3DXEffectParameter* pkParameter : m_kParameters)
        {
            // A palette must hold a whole partition and be used by this very technique. For 20
            // bones a palette of 16 elements is passed over and a following one of 30 is taken.
            if (!pkParameter->IsBonePalette() ||
                pkParameter->GetPredefinedElementCount() < uiBones ||
                !pkEffect->IsParameterUsed(pkParameter->GetHandle(), m_hTechnique))
                continue;
            const uint32_t uiId = pkParameter->GetPredefinedId();
            // Two properties are read from the id: 33 gives 3 rows in world space, 34 gives 4 rows
            // in world space, 35 gives 3 rows not in world space, and the other palettes give 4
            // rows not in world space.
            uiPaletteRows = (uiId == 33 || uiId == 35) ? 3 : 4;
            bWorldSpace = uiId == 33 || uiId == 34;
            break;
        }
    }

    // Vertex processing: software where the technique requires it, hardware where it only
    // allows the fall-back; the mode is always put back.
    const bool bSoftwareAvailable = pkRenderer->GetSWVertexProcessing();
    const bool bSwitchable = pkRenderer->GetMixedVertexProcessing();
    const bool bStartSoftware = pkRenderState->GetSoftwareVertexProcessing();
    // Set once the mode has been changed, so that it is put back only when needed.
    bool bRestore = false;
    bool bUseSoftware = bStartSoftware;
    // Common way out before validation: puts the mode back if it was changed and releases the
    // effect.
    auto Fail = [&]() -> NiD3DXEffectShader*
    {
        if (bRestore)
            pkRenderState->SetSoftwareVertexProcessing(bStartSoftware);
        pkEffect->Release();
        return nullptr;
    };
    if (m_bSoftwareVPRequired)
    {
        if (!bSoftwareAvailable)
            return Fail();
        if (!bStartSoftware)
        {
            // A device that runs in hardware mode can go over to software only with mixed vertex
            // processing.
            if (!bSwitchable)
                return Fail();
            pkRenderState->SetSoftwareVertexProcessing(true);
            bRestore = true;
        }
        // Also reached when the device was in software mode already; then nothing was switched and
        // nothing needs restoring.
        bUseSoftware = true;
    }
    else if (m_bSoftwareVPFallback && bStartSoftware)
    {
        // The fall-back case tries hardware first, so a device fixed in software mode is turned
        // down here.
        if (!bSwitchable)
            return Fail();
        pkRenderState->SetSoftwareVertexProcessing(false);
        bRestore = true;
        bUseSoftware = false;
    }

    // Validation judges the technique against the device's current state, so the vertex processing
    // mode had to be set before this call.
    bool bValid = SUCCEEDED(pkEffect->ValidateTechnique(m_hTechnique));
    // Second try in software. For example, a mixed device in hardware mode that fails the first
    // validation is switched, validated again and, if that succeeds, gets a shader marked for
    // software.
    if (!bValid && m_bSoftwareVPFallback && bSwitchable)
    {
        pkRenderState->SetSoftwareVertexProcessing(true);
        bValid = SUCCEEDED(pkEffect->ValidateTechnique(m_hTechnique));
        bUseSoftware = true;
        // If the device started in software mode, the end state is right or bRestore was already
        // set above.
        if (!bStartSoftware)
            bRestore = true;
    }
    // The mode used for the test must not leak into other drawing; the shader remembers its own
    // mode through bUseSoftware.
    if (bRestore)
        pkRenderState->SetSoftwareVertexProcessing(bStartSoftware);

    // After a failed validation m_spShader stays null, so the next call goes through the whole
    // test again.
    if (bValid)
    {
        // From now on the state changes of this effect pass through the shared manager and so
        // reach the renderer's render-state manager.
        pkEffect->SetStateManager(NiD3DXEffectStateManager::GetEffectStateManager(pkRenderer));
        m_spShader = new NiD3DXEffectShader;
        m_spShader->SetTechnique(this);
        // The same choice of names that the library enters in its map, so the shader carries a
        // name by which it can be found.
        m_spShader->SetName(m_kShaderName.empty() ? GetTechniqueName() : m_kShaderName.c_str());
        m_spShader->SetImplementation(m_uiImplementation);
        m_spShader->SetEffectImplementation(m_uiImplementation);
        m_spShader->SetUsesNiRenderState(m_bUsesNiRenderState);
        m_spShader->SetUsesNiLightState(m_bUsesNiLightState);
        m_spShader->SetSoftwareVertexProcessing(bUseSoftware);
        if (uiBones > 0)
            m_spShader->SetBonePalette(uiPaletteRows, bWorldSpace);
    }
    // Gives back the reference from EffectInterface; the file keeps the effect itself.
    pkEffect->Release();
    return m_spShader;
}
