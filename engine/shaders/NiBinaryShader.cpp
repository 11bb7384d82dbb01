/*
 * Puts a shader built from a description to work on the Direct3D renderer. Initialize creates the
 * vertex and pixel programs of each pass, so passes, their program names and the declaration must
 * be set before it. SetupGeometry then adapts a geometry to the states and constants found in the
 * shader and its passes, and SetupTransformations runs while drawing, choosing between the base
 * class's transforms and bone matrices meant for vertex programs.
 */
#include "engine/shaders/NiBinaryShader.h"

#include "engine/dx9/NiD3DShaderConstantMap.h"
#include "engine/dx9/NiD3DShaderDeclaration.h"
#include "engine/dx9/NiD3DShaderPass.h"
#include "engine/dx9/NiD3DShaderProgramFactory.h"
#include "engine/dx9/NiD3DStateGroup.h"
#include "engine/dx9/NiDX9RenderStateManager.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiGeometry.h"
#include "engine/main/NiNode.h"
#include "engine/shaders/NiD3DTimeSyncController.h"
#include "platform/d3d9/D3D9Types.h"

NiImplementRTTI(NiBinaryShader, NiD3DShader);

namespace
{
const char* const kTimeKeys[] = {"time", "sin_time", "cos_time", "tan_time", "time_sin_cos_tan"};

// One matching key is enough. A null map counts as not reading the time, so callers can pass the
// maps of a pass without checking them.
bool HasTimeEntry(NiD3DShaderConstantMap* pkMap)
{
    if (!pkMap)
        return false;
    for (const char* pcKey : kTimeKeys)
        if (pkMap->GetEntry(pcKey))
            return true;
    return false;
}

// Whether the group holds the render state with the value 1.
bool IsOn(const NiD3DStateGroup* pkGroup, uint32_t uiState)
{
    uint32_t uiValue = 0;
    bool bRestore = false;
    return pkGroup && pkGroup->GetState(uiState, uiValue, bRestore) && uiValue == 1;
}

std::string Text(const char* pcText)
{
    // A std::string must not be built from a null pointer; an unset name becomes empty text, which
    // the callers treat as "none".
    return pcText ? std::string(pcText) : std::string();
}
} // namespace

NiBinaryShader::NiBinaryShader() = default;

NiBinaryShader::~NiBinaryShader() = default;

bool NiBinaryShader::InsertPass(uint32_t uiPosition, NiD3DShaderPass* pkPass)
{
    SetPass(uiPosition, pkPass);
    // The pass goes in first because the new size is read from the pass count. Entries below that
    // count keep their data; entries beyond it are dropped.
    m_kPassUserData.resize(GetPassCount());
    return true;
}

NSBUserDefinedDataSet* NiBinaryShader::GetPassUserDefinedDataSet(uint32_t uiPosition) const
{
    return uiPosition < m_kPassUserData.size()
               ? static_cast<NSBUserDefinedDataSet*>(m_kPassUserData[uiPosition])
               : nullptr;
}

void NiBinaryShader::SetPassUserDefinedDataSet(uint32_t uiPosition, NSBUserDefinedDataSet* pkSet)
{
    // The array grows on demand, but InsertPass cuts it back to the pass count. Data set for
    // position 3 while there is one pass would be lost at the next InsertPass that leaves fewer
    // than four passes, so passes go in first.
    if (uiPosition >= m_kPassUserData.size())
        m_kPassUserData.resize(size_t(uiPosition) + 1);
    m_kPassUserData[uiPosition] = pkSet;
}

void NiBinaryShader::SetShaderDeclaration(NiD3DShaderDeclaration* pkDeclaration)
{
    m_spDeclaration = pkDeclaration;
}

// ---- programs -------------------------------------------------------------------------------

std::string NiBinaryShader::ProgramFileToOpen(const std::string& kText,
                                              const char* pcDefaultExtension)
{
    // The folder is cut off before the search for a dot, so a dot in a folder name is not taken
    // for an extension. With ".vsh" as default, "v1.0\skin" gives "skin.vsh", and "fx/skin.hlsl"
    // gives "skin.hlsl".
    const size_t uiSlash = kText.find_last_of("\\/:");
    std::string kFile = uiSlash == std::string::npos ? kText : kText.substr(uiSlash + 1);
    if (kFile.find('.') == std::string::npos)
        kFile += pcDefaultExtension;
    return kFile;
}

std::string NiBinaryShader::ProgramName(const std::string& kText, const std::string& kEntry)
{
    // The entry point is part of the name so that two programs from one file stay distinct:
    // "skin.hlsl" with entry "Main" becomes "skin.hlsl##Main". Unlike the file to open, the name
    // keeps its folders.
    return kEntry.empty() ? kText : kText + "##" + kEntry;
}

void NiBinaryShader::CreatePassPrograms(NiD3DShaderPass& kPass)
{
    const std::string kVertexFile = Text(kPass.GetVertexShaderProgramFile());
    if (!kVertexFile.empty())
    {
        const std::string kEntry = Text(kPass.GetVertexShaderProgramEntryPoint());
        // Without a packing definition the program gets no vertex declaration.
        platform::IDirect3DVertexDeclaration9* pkDecl =
            m_spDeclaration ? m_spDeclaration->UpdateDeclaration() : nullptr;
        NiD3DVertexShader* pkProgram = NiD3DShaderProgramFactory::CreateVertexShader(
            ProgramFileToOpen(kVertexFile, ".vsh").c_str(),
            ProgramName(kVertexFile, kEntry).c_str(), kEntry.c_str(),
            kPass.GetVertexShaderProgramShaderTarget(), pkDecl, 0,
            kPass.GetSoftwareVertexProcessing());
        // When no program comes back, the pass keeps whatever vertex shader it had, and Initialize
        // still succeeds. The pixel program below is treated the same way.
        if (pkProgram)
            kPass.SetVertexShader(pkProgram);
    }
    const std::string kPixelFile = Text(kPass.GetPixelShaderProgramFile());
    if (!kPixelFile.empty())
    {
        const std::string kEntry = Text(kPass.GetPixelShaderProgramEntryPoint());
        NiD3DPixelShader* pkProgram = NiD3DShaderProgramFactory::CreatePixelShader(
            ProgramFileToOpen(kPixelFile, ".psh").c_str(), ProgramName(kPixelFile, kEntry).c_str(),
            kEntry.c_str(), kPass.GetPixelShaderProgramShaderTarget());
        if (pkProgram)
            kPass.SetPixelShader(pkProgram);
    }
}

bool NiBinaryShader::Initialize(NiDX9Renderer* pkRenderer)
{
    if (m_bInitialized)
        return true;
    // The base class goes first; if it fails, no program is created and a later call tries again
    // from the start.
    if (!NiD3DShader::Initialize(pkRenderer))
        return false;
    for (uint32_t i = 0; i < GetPassCount(); ++i)
        if (NiD3DShaderPass* pkPass = GetPass(i))
            CreatePassPrograms(*pkPass);
    m_bInitialized = true;
    return true;
}

// ---- geometry -------------------------------------------------------------------------------

bool NiBinaryShader::SetupGeometry(NiGeometry* pkGeometry)
{
    if (!pkGeometry)
        return false;

    // An alpha property that matches the blend and test states of the shader and its first
    // pass.
    NiPointer<NiAlphaProperty> spAlpha;
    // The shader's own states and those of the first pass feed one property: blending on in one
    // group and testing on in the other gives a property with both. Later passes are not looked
    // at.
    const NiD3DStateGroup* const apkGroups[] = {
        m_pkRenderStates, GetPass(0) ? GetPass(0)->GetRenderStateGroup() : nullptr};
    for (const NiD3DStateGroup* pkGroup : apkGroups)
    {
        if (IsOn(pkGroup, platform::D3DRS_ALPHABLENDENABLE))
        {
            if (!spAlpha)
                spAlpha = new NiAlphaProperty;
            spAlpha->SetAlphaBlending(true);
        }
        if (IsOn(pkGroup, platform::D3DRS_ALPHATESTENABLE))
        {
            if (!spAlpha)
                spAlpha = new NiAlphaProperty;
            spAlpha->SetAlphaTesting(true);
        }
    }
    if (spAlpha)
    {
        // The geometry's own settings win. Its property is replaced only when both blending and
        // testing are off in it; if either is on, it stays and the one built above is dropped.
        auto* pkOwn =
            static_cast<NiAlphaProperty*>(pkGeometry->FindPropertyOfType(NiProperty::ALPHA));
        if (!pkOwn)
        {
            pkGeometry->AddProperty(spAlpha);
        }
        else if (!pkOwn->GetAlphaBlending() && !pkOwn->GetAlphaTesting())
        {
            pkGeometry->RemovePropertyOfType(NiProperty::ALPHA);
            pkGeometry->AddProperty(spAlpha);
        }
    }

    // A time controller when any constant map reads the time.
    bool bTime = HasTimeEntry(m_spPixelConstantMap) || HasTimeEntry(m_spVertexConstantMap);
    bool bSoftware = false;
    for (uint32_t i = 0; i < GetPassCount(); ++i)
    {
        NiD3DShaderPass* pkPass = GetPass(i);
        if (!pkPass)
            continue;
        bTime = bTime || HasTimeEntry(pkPass->GetPixelConstantMap()) ||
                HasTimeEntry(pkPass->GetVertexConstantMap());
        bSoftware = bSoftware || pkPass->GetSoftwareVertexProcessing();
    }
    if (bTime)
    {
        NiPointer<NiD3DTimeSyncController> spController = new NiD3DTimeSyncController;
        spController->SetTarget(pkGeometry);
        // The flag is set on the geometry and on each ancestor, so the whole path from the root
        // down to the controller's target is marked.
        for (NiAVObject* pkObject = pkGeometry; pkObject; pkObject = pkObject->GetParent())
            pkObject->SetSelectiveUpdate(true);
    }

    // The declaration serves all passes, so a single pass asking for software vertex processing
    // switches it for the whole shader.
    if (m_spDeclaration)
        m_spDeclaration->SetSoftwareProcessing(bSoftware);
    return NiD3DShader::SetupGeometry(pkGeometry);
}

uint32_t NiBinaryShader::SetupTransformations(
    NiGeometry* pkGeometry, NiSkinInstance* pkSkin, const Partition* pkPartition,
    NiGeometryBufferData* pkData, const RenderPropertyState* pkState,
    const DynamicEffectSet* pkEffects, const SpatialTransform& kWorld, const BoundingSphere& kBound)
{
    NiD3DShaderPass* pkPass = GetCurrentPass();
    // This path needs a renderer and a render state, plus either a vertex program in the current
    // pass or a partition with more than 4 bones per partition set. With 4 bones and no vertex
    // program the base class does the work; with 5 and a partition it is done here.
    const bool bManyBones = m_uiBonesPerPartition > 4 && pkPartition;
    if (!m_pkRenderer || !m_pkRenderState ||
        (!bManyBones && !(pkPass && pkPass->GetVertexShader())))
    {
        return NiD3DShader::SetupTransformations(pkGeometry, pkSkin, pkPartition, pkData, pkState,
                                                 pkEffects, kWorld, kBound);
    }
    // Programs read bone matrices from constants, in the layout the description asks for.
    if (m_uiCurrentPass == 0 && pkPartition && pkSkin)
        m_pkRenderer->CalculateBoneMatrices(pkSkin, kWorld, true, m_uiBoneMatrixRegisters,
                                            m_uiBoneMatrixKind == 1);
    // Without a partition the count is set to 0, so that the bone count of a skinned geometry
    // drawn earlier does not carry over.
    m_pkRenderState->SetBoneCount(pkPartition ? pkPartition->m_usBones : 0);
    m_pkRenderer->SetModelTransform(kWorld, false);
    return 0;
}
