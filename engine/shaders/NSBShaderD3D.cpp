// Building a Direct3D shader from a binary shader description: choosing the implementation the
// device can run and filling an NiBinaryShader from it.
#include "engine/dx9/NiD3DShaderDeclaration.h"
#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/dx9/NiD3DShaderPass.h"
#include "engine/dx9/NiD3DStageStateSet.h"
#include "engine/dx9/NiD3DStateGroup.h"
#include "engine/dx9/NiD3DTextureStageSetup.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9Trace.h"
#include "engine/main/ShaderFactory.h"
#include "engine/shaders/NSBShader.h"
#include "engine/shaders/NSBStateNames.h"
#include "engine/shaders/NiBinaryShader.h"
#include "platform/d3d9/D3D9Types.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// One callback shared by all shaders. It is never null, because SetCreateShaderCallback puts the
// default in place of a null argument, so GetD3DShader calls it unchecked.
NSBShader::CreateShaderCallback s_pfnCreateShader = &NSBShader::DefaultCreateNiBinaryShader;

// Requirement versions with "none" read as the lowest version of their kind.
uint32_t PixelVersion(const NSBShaderRequirements& kReq)
{
    // Pixel shader version tokens carry 0xFFFF in the high half and the version in the low half,
    // so 0xFFFF0000 sorts below 1.1 (0xFFFF0101) and compares properly with the window's limits. A
    // plain 0 would fall under any real minimum.
    return kReq.GetPSVersion() ? kReq.GetPSVersion() : 0xFFFF0000;
}

uint32_t VertexVersion(const NSBShaderRequirements& kReq)
{
    // Vertex shader tokens carry 0xFFFE in the high half instead, so pixel and vertex versions
    // must not be compared with each other.
    return kReq.GetVSVersion() ? kReq.GetVSVersion() : 0xFFFE0000;
}

uint32_t UserVersion(const NSBShaderRequirements& kReq)
{
    return kReq.GetUserVersion() ? kReq.GetUserVersion() : 0xFFFE0000;
}

// Stages whose texture transform is read from a global constant, for each pass of the
// implementation.
template <class Visit> void ForEachGlobalStage(NSBShaderImplementation& kImpl, Visit fnVisit)
{
    const uint32_t uiPasses = kImpl.GetPassCount();
    for (uint32_t i = 0; i < uiPasses; ++i)
    {
        NSBShaderPass* pkPass = kImpl.GetPass(i, false);
        if (!pkPass)
            continue;
        for (uint32_t j = 0; j < pkPass->GetStageCount(); ++j)
        {
            NSBShaderStage* pkStage = pkPass->GetStage(j, false);
            // A missing stage reads as 0, which fails the range test below and so keeps the null
            // pointer from being dereferenced.
            const uint32_t uiSource = pkStage ? pkStage->GetTextureTransformFlags() : 0;
            // Matches values whose top hexadecimal digit is 1: 0x10000003 is visited, 0x20000000
            // is not.
            if (uiSource >= 0x10000000 && uiSource <= 0x1FFFFFFF)
                fnVisit(*pkStage);
        }
    }
}
} // namespace

// ---- state groups, stages, passes -----------------------------------------------------------

namespace
{
// Hands every entry without an attribute whose state and value translate to the device's
// numbers to fnApply; false for an empty list.
template <class States, class StateOf, class ValueOf, class Apply>
bool ApplyTranslatedStates(const States& kStates, StateOf fnState, ValueOf fnValue, Apply fnApply)
{
    // The result only tells whether there were entries. A list whose entries are all skipped still
    // returns true.
    if (kStates.empty())
        return false;
    for (const auto& kEntry : kStates)
    {
        uint32_t uiState = 0;
        uint32_t uiValue = 0;
        // fnState must run first, since it fills the uiState compared at the end. fnValue is given
        // the entry's own state number, not the translated one, because how a value translates
        // depends on the state it belongs to.
        if (kEntry.UsesAttribute() || !fnState(kEntry.m_uiState, uiState) ||
            !fnValue(kEntry.m_uiState, kEntry.m_uiValue, uiValue) ||
            uiState == NSBStateNames::kUnknown)
            continue;
        fnApply(uiState, uiValue, kEntry.IsSaved());
    }
    return true;
}
} // namespace

bool NSBStateGroup::SetupRenderStates(NiD3DStateGroup& kGroup)
{
    return ApplyTranslatedStates(
        m_kStates, &NSBStateNames::GetD3DRenderState, &NSBStateNames::GetD3DRenderStateValue,
        [&](uint32_t uiState, uint32_t uiValue, bool bSave)
        { kGroup.SetState(uiState, uiValue, bSave); });
}

bool NSBStateGroup::SetupTextureStageStates(NiD3DStageStateSet& kSet)
{
    return ApplyTranslatedStates(
        m_kStates, &NSBStateNames::GetD3DTextureStageState,
        &NSBStateNames::GetD3DTextureStageValue,
        [&](uint32_t uiState, uint32_t uiValue, bool bSave)
        { kSet.SetStageState(uiState, uiValue, bSave); });
}

// Has its own loop because sampler state numbers are passed on unchanged and only the value is
// translated, while the shared helper translates both.
bool NSBStateGroup::SetupSamplerStates(NiD3DStageStateSet& kSet)
{
    if (m_kStates.empty())
        return false;
    for (const NSBStateEntry& kEntry : m_kStates)
    {
        uint32_t uiValue = 0;
        if (kEntry.UsesAttribute() || kEntry.m_uiState == NSBStateNames::kUnknown ||
            !NSBStateNames::GetD3DSamplerStateValue(kEntry.m_uiState, kEntry.m_uiValue, uiValue))
            continue;
        kSet.SetSamplerState(kEntry.m_uiState, uiValue, kEntry.IsSaved());
    }
    return true;
}

bool NSBShaderStage::SetupD3DStage(NiD3DTextureStageSetup& kStage)
{
    kStage.SetStage(m_uiStage);
    kStage.SetTextureSource(m_uiTextureFlags);
    // An empty global name is passed as null, so the receiver gets either a real name or none.
    kStage.SetTextureTransformSource(m_uiTransformFlags,
                                     m_kGlobalName.empty() ? nullptr : m_kGlobalName.c_str());
    if (NiD3DStageStateSet* pkSet = kStage.GetStates())
    {
        if (m_pkStageStates && m_pkStageStates->GetStateCount())
            m_pkStageStates->SetupTextureStageStates(*pkSet);
        if (m_pkSamplerStates && m_pkSamplerStates->GetStateCount())
            m_pkSamplerStates->SetupSamplerStates(*pkSet);
    }
    platform::D3DMATRIX kMatrix;
    // Guards the raw copy below: the 16 floats of m_afTransform are taken over byte for byte in
    // their stored order, so both types must have the same size.
    static_assert(sizeof(kMatrix) == sizeof(m_afTransform));
    std::memcpy(&kMatrix, m_afTransform, sizeof(kMatrix));
    kStage.SetMatrix(kMatrix);
    return true;
}

// Copies one pass description into a device pass: render states, constant maps, program names,
// then stages. It returns false only for too many stages, and by then the pass is partly filled,
// so the caller has to drop it.
bool NSBShaderPass::SetupD3DPass(NiD3DShaderPass& kPass, ShaderInfo* pkShaderDesc,
                                 NiDX9Renderer* pkRenderer)
{
    if (m_pkRenderStates && m_pkRenderStates->GetStateCount())
    {
        NiD3DStateGroup* pkGroup = NiD3DStateGroup::AcquireStateGroup();
        m_pkRenderStates->SetupRenderStates(*pkGroup);
        kPass.SetRenderStateGroup(pkGroup);
    }
    else
    {
        kPass.SetRenderStateGroup(nullptr);
    }
    kPass.SetPixelConstantMap(m_spPixelMap ? m_spPixelMap->GetD3DSCM_Pixel(pkRenderer, pkShaderDesc)
                                           : nullptr);
    kPass.SetVertexConstantMap(
        m_spVertexMap ? m_spVertexMap->GetD3DSCM_Vertex(pkRenderer, pkShaderDesc) : nullptr);
    kPass.SetPixelShaderProgramFile(m_akPSFiles[PROGRAM_DX9].c_str());
    kPass.SetPixelShaderProgramEntryPoint(m_kPSEntry.c_str());
    kPass.SetPixelShaderProgramShaderTarget(m_kPSTarget.c_str());
    kPass.SetVertexShaderProgramFile(m_akVSFiles[PROGRAM_DX9].c_str());
    kPass.SetVertexShaderProgramEntryPoint(m_kVSEntry.c_str());
    kPass.SetVertexShaderProgramShaderTarget(m_kVSTarget.c_str());
    kPass.SetSoftwareVertexProcessing(m_bSoftwareVP);

    // Stage numbers run up to the stage count, so the limit is checked once before the first stage
    // is written. Empty slots count towards it too.
    if (GetStageCount() > NiD3DShaderPass::GetMaxSamplerStages())
        return false;
    for (uint32_t i = 0; i < GetStageCount(); ++i)
    {
        NSBShaderStage* pkStage = m_kStages[i].get();
        if (!pkStage)
            continue;
        // A stage the pass already has is filled again instead of being replaced; a new one is
        // made only where there is none.
        NiD3DTextureStageSetupPtr spStage = kPass.GetStage(i);
        if (!spStage)
            spStage = new NiD3DTextureStageSetup;
        pkStage->SetupD3DStage(*spStage);
        kPass.SetStage(i, spStage);
    }
    return true;
}

// Fills the shader from this implementation. On false the shader may already hold earlier passes,
// and GetD3DShader then deletes it.
bool NSBShaderImplementation::SetupNiBinaryShader(NiBinaryShader& kShader, ShaderInfo* pkShaderDesc)
{
    // Default requirements stand in when the implementation has none, so every setting below is
    // still written to the shader.
    const NSBShaderRequirements kNone;
    const NSBShaderRequirements& kReq = m_pkRequirements ? *m_pkRequirements : kNone;
    kShader.SetUsesNiRenderState(kReq.UsesNiRenderState());
    kShader.SetUsesNiLightState(kReq.UsesNiLightState());
    kShader.SetBonesPerPartition(kReq.GetBonesPerPartition());
    kShader.SetBinormalTangentMethod(kReq.GetBinormalTangentMethod());
    kShader.SetBoneMatrixRegisters(kReq.GetBoneMatrixRegisters());
    kShader.SetBoneMatrixKind(kReq.GetBoneCalcMethod());

    // Taken from the shader itself, so SetD3DRenderer must have been called before this method, as
    // GetD3DShader does.
    NiDX9Renderer* pkRenderer = kShader.GetD3DRenderer();
    kShader.SetPixelConstantMap(
        m_spPixelMap ? m_spPixelMap->GetD3DSCM_Pixel(pkRenderer, pkShaderDesc) : nullptr);
    kShader.SetVertexConstantMap(
        m_spVertexMap ? m_spVertexMap->GetD3DSCM_Vertex(pkRenderer, pkShaderDesc) : nullptr);
    if (m_pkRenderStates && m_pkRenderStates->GetStateCount())
    {
        NiD3DStateGroup* pkGroup = new NiD3DStateGroup;
        m_pkRenderStates->SetupRenderStates(*pkGroup);
        kShader.SetRenderStateGroup(pkGroup);
    }
    else
    {
        kShader.SetRenderStateGroup(nullptr);
    }

    // Counts inserted passes, not slots, so empty slots leave no gap: passes in slots 0 and 2 go
    // to positions 0 and 1. The user data is set at the same position before the counter moves on.
    uint32_t uiPosition = 0;
    for (const std::unique_ptr<NSBShaderPass>& pkPass : m_kPasses)
    {
        if (!pkPass)
            continue;
        // Must come before SetupD3DPass, which copies the flag into the device pass. It only
        // switches the flag on, so a pass that asked for software processing itself keeps it.
        if (m_bSoftwareVP)
            pkPass->SetSoftwareVertexProcessing(true);
        NiPointer<NiD3DShaderPass> spPass = new NiD3DShaderPass;
        if (!pkPass->SetupD3DPass(*spPass, pkShaderDesc, pkRenderer))
            return false;
        kShader.InsertPass(uiPosition, spPass);
        kShader.SetPassUserDefinedDataSet(uiPosition++, pkPass->GetUserDefinedDataSet());
    }
    return true;
}

// ---- the shader -----------------------------------------------------------------------------

NiBinaryShader* NSBShader::DefaultCreateNiBinaryShader(const char*)
{
    // Null makes GetD3DShader build a plain NiBinaryShader, so a callback may also return null for
    // class names it does not handle.
    return nullptr;
}

void NSBShader::SetCreateShaderCallback(CreateShaderCallback pfnCallback)
{
    s_pfnCreateShader = pfnCallback ? pfnCallback : &DefaultCreateNiBinaryShader;
}

// Gathers the version limits and current versions that implementations are tested against. Without
// a renderer the window keeps its default values.
NSBShader::HardwareWindow NSBShader::MakeHardwareWindow(NiDX9Renderer* pkRenderer)
{
    HardwareWindow kWindow;
    if (!pkRenderer)
        return kWindow;
    const NiDX9Renderer::ShaderVersionWindow& kVersions = pkRenderer->GetShaderVersionWindow();
    kWindow.m_uiMaxPixel = kVersions.m_uiMaxPixelShaderVersion;
    kWindow.m_uiMinPixel = kVersions.m_uiMinPixelShaderVersion;
    // The current version is capped by the maximum: with 0xFFFF0300 current and 0xFFFF0200
    // allowed, 0xFFFF0200 is used. The vertex and user versions are treated the same way.
    kWindow.m_uiPixel = std::min(kVersions.m_uiPixelShaderVersion, kWindow.m_uiMaxPixel);
    kWindow.m_uiMaxVertex = kVersions.m_uiMaxVertexShaderVersion;
    kWindow.m_uiMinVertex = kVersions.m_uiMinVertexShaderVersion;
    kWindow.m_uiVertex = std::min(kVersions.m_uiVertexShaderVersion, kWindow.m_uiMaxVertex);
    kWindow.m_uiMaxUser = kVersions.m_uiMaxUserVersion;
    kWindow.m_uiMinUser = kVersions.m_uiMinUserVersion;
    kWindow.m_uiUser = std::min(kVersions.m_uiUserVersion, kWindow.m_uiMaxUser);
    // A platform of 0 would share no bit with any mask, and every implementation that names a
    // platform would be refused.
    kWindow.m_uiPlatform =
        kVersions.m_uiPlatform ? kVersions.m_uiPlatform : NSBShaderRequirements::PLATFORM_DX9;
    kWindow.m_bSoftwareVP =
        (pkRenderer->GetBehaviorFlags() & (platform::D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                           platform::D3DCREATE_MIXED_VERTEXPROCESSING)) != 0;
    return kWindow;
}

// Returns 0 for unusable, 1 for usable and 2 when all three versions equal the current ones; both
// callers here only test against 0. It also has a side effect: it switches on the implementation's
// software vertex processing flag, which FindBestImplementation reads and SetupNiBinaryShader
// hands to the passes.
uint32_t NSBShader::IsImplementationValid(NSBShaderImplementation* pkImpl,
                                          const HardwareWindow& kWindow)
{
    if (!pkImpl)
        return 0;
    const NSBShaderRequirements& kReq = *pkImpl->GetRequirements();
    const uint32_t uiPixel = PixelVersion(kReq);
    const uint32_t uiVertex = VertexVersion(kReq);
    const uint32_t uiUser = UserVersion(kReq);
    // No platform flags means no restriction; otherwise one shared bit is enough.
    if (kReq.GetPlatformFlags() && !(kReq.GetPlatformFlags() & kWindow.m_uiPlatform))
        return 0;
    if (uiPixel > kWindow.m_uiMaxPixel)
        return 0;
    if (kReq.GetSoftwareVPRequired())
    {
        if (!kWindow.m_bSoftwareVP)
            return 0;
        pkImpl->SetSoftwareVP(true);
    }
    else if (uiVertex > kWindow.m_uiMaxVertex)
    {
        // A vertex version above the maximum is accepted only if the implementation permits the
        // fallback and the device was created with software or mixed processing. Pixel versions
        // have no such way out.
        if (!kReq.GetSoftwareVPFallback() || !kWindow.m_bSoftwareVP)
            return 0;
        pkImpl->SetSoftwareVP(true);
    }
    if (uiPixel < kWindow.m_uiMinPixel || uiVertex < kWindow.m_uiMinVertex ||
        uiUser > kWindow.m_uiMaxUser || uiUser < kWindow.m_uiMinUser)
        return 0;
    return (uiPixel == kWindow.m_uiPixel && uiVertex == kWindow.m_uiVertex &&
            uiUser == kWindow.m_uiUser)
               ? 2
               : 1;
}

// Chooses in two steps: first the implementations valid within the maximum versions, then the
// first of those that fits the current ones. Slot order is thus the order of preference, and an
// earlier fit wins over a later one with higher versions.
NSBShaderImplementation* NSBShader::FindBestImplementation(NiDX9Renderer* pkRenderer)
{
    const HardwareWindow kWindow = MakeHardwareWindow(pkRenderer);
    std::vector<NSBShaderImplementation*> kCandidates;
    for (const std::unique_ptr<NSBShaderImplementation>& pkImpl : m_kImplementations)
        if (pkImpl && IsImplementationValid(pkImpl.get(), kWindow) != 0)
            kCandidates.push_back(pkImpl.get());
    for (NSBShaderImplementation* pkImpl : kCandidates)
    {
        const NSBShaderRequirements& kReq = *pkImpl->GetRequirements();
        const uint32_t uiPixel = PixelVersion(kReq);
        const uint32_t uiVertex = VertexVersion(kReq);
        const uint32_t uiUser = UserVersion(kReq);
        // Stricter than the validity test: with 0xFFFF0200 current and 0xFFFF0300 as the maximum,
        // an implementation needing 0xFFFF0300 is a candidate but is passed over here. A vertex
        // version above the current one passes only with software processing.
        if (uiPixel <= kWindow.m_uiPixel && uiPixel >= kWindow.m_uiMinPixel &&
            uiVertex >= kWindow.m_uiMinVertex && uiUser <= kWindow.m_uiUser &&
            uiUser >= kWindow.m_uiMinUser &&
            (uiVertex <= kWindow.m_uiVertex || (kWindow.m_bSoftwareVP && pkImpl->GetSoftwareVP())))
            return pkImpl;
    }
    ShaderFactory::ReportError(1, 0, "* ERROR: Unable to find usable implementation for %s\n",
                               m_kName.c_str());
    return nullptr;
}

// Publishes the matrices that the implementation's stages read by global name. A stage without a
// matching matrix attribute makes the result false, but the remaining stages are still registered.
bool NSBShader::RegisterGlobalTextureStageVariables(NiDX9Renderer*, NSBShaderImplementation* pkImpl)
{
    if (!pkImpl)
        return false;
    bool bAll = true;
    ForEachGlobalStage(*pkImpl,
                       [&](NSBShaderStage& kStage)
                       {
                           ShaderAttributeInfo* pkAttrib =
                               m_kGlobalAttributes.FindAttribDesc(kStage.GetGlobalName());
                           float afMatrix[16] = {};
                           if (!pkAttrib || !pkAttrib->GetValue_Matrix4(afMatrix))
                           {
                               bAll = false;
                               return;
                           }
                           // The size is that of the 4x4 matrix in bytes, 16 floats * 4 = 64.
                           NiD3DShaderFactory::RegisterGlobalShaderConstant(
                               pkAttrib->GetName().c_str(), pkAttrib->GetType(), 64, afMatrix);
                       });
    return bAll;
}

// Walks the same stages as the registration, so a matrix used by two stages and registered twice
// is also released twice. A missing attribute does not stop the others from being released.
bool NSBShader::ReleaseGlobalTextureStageVariables(NiDX9Renderer*, NSBShaderImplementation* pkImpl)
{
    if (!pkImpl)
        return false;
    bool bAll = true;
    ForEachGlobalStage(*pkImpl,
                       [&](NSBShaderStage& kStage)
                       {
                           ShaderAttributeInfo* pkAttrib =
                               m_kGlobalAttributes.FindAttribDesc(kStage.GetGlobalName());
                           if (!pkAttrib)
                           {
                               bAll = false;
                               return;
                           }
                           NiD3DShaderFactory::ReleaseGlobalShaderConstant(
                               pkAttrib->GetName().c_str());
                       });
    return bAll;
}

NiBinaryShader* NSBShader::GetD3DShader(NiDX9Renderer* pkRenderer, uint32_t uiImplementation)
{
    const HardwareWindow kWindow = MakeHardwareWindow(pkRenderer);
    NSBShaderImplementation* pkImpl = nullptr;
    // 0xFFFFFFFF asks for a free choice. A number past the last slot is handled the same way,
    // without a trace message.
    if (uiImplementation != 0xFFFFFFFF && uiImplementation < m_kImplementations.size())
    {
        pkImpl = m_kImplementations[uiImplementation].get();
        // An empty slot also counts as invalid, so the request falls back to the search below
        // instead of failing.
        if (IsImplementationValid(pkImpl, kWindow) == 0)
        {
            NiDX9Trace("NSBShader::GetD3DShader - %s - Requested implementation (%d) invalid on "
                       "operating hardware.\n",
                       m_kName.c_str(), int(uiImplementation));
            pkImpl = nullptr;
        }
    }
    if (!pkImpl)
        pkImpl = FindBestImplementation(pkRenderer);
    if (!pkImpl)
    {
        NiDX9Trace("NSBShader::GetD3DShader - %s - Unable to find valid implementation for "
                   "hardware.\n",
                   m_kName.c_str());
        return nullptr;
    }

    // Not referenced until the caller takes it: a failed build deletes it.
    std::unique_ptr<NiBinaryShader> spShader(s_pfnCreateShader(pkImpl->GetClassName().c_str()));
    if (!spShader)
        spShader.reset(new NiBinaryShader);
    // Set before SetupNiBinaryShader, which reads the renderer back from the shader to build the
    // constant maps.
    spShader->SetD3DRenderer(pkRenderer);
    spShader->SetName(m_kName.c_str());
    spShader->SetImplementation(uiImplementation);
    spShader->SetShaderUserDefinedDataSet(m_spUserData);
    spShader->SetImplementationUserDefinedDataSet(pkImpl->GetUserDefinedDataSet());
    // Each pass's user data goes with the pass to its position (SetupNiBinaryShader).

    if (!RegisterGlobalTextureStageVariables(pkRenderer, pkImpl))
        NiDX9Trace("NSBShader::GetD3DShader - %s - Failed to register global texture stage "
                   "variables.\n",
                   m_kName.c_str());
    // The globals registered above are released on every way out.
    struct ReleaseGlobals
    {
        NSBShader& kShader;
        NiDX9Renderer* pkRenderer;
        NSBShaderImplementation* pkImpl;
        // kRelease is declared after spShader and so is destroyed first: on a failed build the
        // globals are released before the shader is deleted. They therefore stay registered
        // throughout the setup below.
        ~ReleaseGlobals()
        {
            if (!kShader.ReleaseGlobalTextureStageVariables(pkRenderer, pkImpl))
                NiDX9Trace("NSBShader::GetD3DShader - %s - Failed to release global texture "
                           "stage variables.\n",
                           kShader.m_kName.c_str());
        }
    } kRelease{*this, pkRenderer, pkImpl};

    // The description is passed on only if GetShaderDesc has already made it; this call does not
    // build one.
    if (!pkImpl->SetupNiBinaryShader(*spShader, m_spShaderDesc))
    {
        NiDX9Trace("NSBShader::GetD3DShader - %s - Failed to setup the binary shader.\n",
                   m_kName.c_str());
        return nullptr;
    }
    if (!pkImpl->GetPackingDefName().empty())
    {
        // Looked up without creating: a name that matches no definition has to fail the build, not
        // produce an empty declaration.
        NSBPackingDef* pkDef = GetPackingDef(pkImpl->GetPackingDefName(), false);
        if (!pkDef)
        {
            NiDX9Trace("NSBShader::GetD3DShader - %s - Failed to find packing definition for "
                       "implementation.\n",
                       m_kName.c_str());
            return nullptr;
        }
        NiD3DShaderDeclaration* pkDecl = pkDef->GetD3DDeclaration(pkRenderer);
        if (!pkDecl)
        {
            NiDX9Trace("NSBShader::GetD3DShader - %s - Failed to convert packing definition to "
                       "NiD3DShaderDeclaration.\n",
                       m_kName.c_str());
            return nullptr;
        }
        spShader->SetShaderDeclaration(pkDecl);
    }
    else
    {
        spShader->SetShaderDeclaration(nullptr);
    }
    return spShader.release();
}
