/*
 * Builds shader descriptions while a text shader file is parsed. The parser reports what it meets
 * through one shared context: a Begin call points a current-object pointer at the shader,
 * implementation, pass, stage or map being described, the setters write through that pointer, and
 * the End call clears it. Setters that find no current object mostly do nothing, so parsing can go
 * on after an error. Numbers are gathered by the value collectors first and used by the call that
 * ends the statement. User data, render states and constant maps attach to the innermost open
 * part.
 */
#include "engine/shaders/NSFParseContext.h"

#include "engine/dx9/NiD3DShaderConstantMapEntry.h"
#include "engine/dx9/NiD3DVertexConstantMap.h"
#include "engine/main/ShaderFactory.h"
#include "engine/shaders/NSBConstantMap.h"
#include "engine/shaders/NSBShader.h"
#include "engine/shaders/NSBStateNames.h"
#include "engine/shaders/NSBStreamIO.h"
#include "engine/shaders/NSFParser.h"
#include "engine/shaders/NSFShaderHolder.h"

#include <cstring>

namespace
{
using Entry = NiD3DShaderConstantMapEntry;

// Stage and sampler numbers above this are refused: a pass samples at most 16 textures, and a
// stage number makes every stage below it.
constexpr uint32_t kMaxStage = 15;

// A range float as an unsigned integer, truncated; out-of-range values are clamped.
uint32_t TruncateToUnsigned(float fValue)
{
    // The negated test also sends NaN to 0, which a plain "fValue <= 0" would let through.
    if (!(fValue > 0.0f))
        return 0;
    // 4294967296 is 2 to the power of 32, the first float too large for the result. Converting it
    // would be undefined in C++, so it is clamped; 3.9 simply becomes 3.
    if (fValue >= 4294967296.0f)
        return 0xFFFFFFFF;
    return static_cast<uint32_t>(fValue);
}
} // namespace

NSFParseContext& NSFParseContext::Get()
{
    // Built on the first call and then shared by all callers, so only one file can be parsed at a
    // time.
    static NSFParseContext s_kContext;
    return s_kContext;
}

const char* NSFParseContext::MakeText(std::string_view kText)
{
    // The context owns the copy. The pointer may be used only until BeginFile or EndFile clears
    // m_kTexts.
    return m_kTexts.emplace_back(kText).c_str();
}

const char* NSFParseContext::JoinTexts(const char* pcFirst, const char* pcSecond)
{
    // Both texts are copied before m_kTexts grows, so either may itself come from MakeText or
    // JoinTexts.
    std::string kJoined(pcFirst);
    kJoined += pcSecond;
    return m_kTexts.emplace_back(std::move(kJoined)).c_str();
}

void NSFParseContext::BeginFile()
{
    // Clears the position, the kept texts and the current-object pointers. The finished shaders in
    // m_kShaders and the input are left alone, so shaders of earlier files survive the start of a
    // new one.
    m_iLine = 1;
    m_kTexts.clear();
    m_kTokenText.clear();
    m_pkHolder = nullptr;
    m_pkShader = nullptr;
    m_pkAttributes = nullptr;
    m_pkPackingDef = nullptr;
    m_pkImplementation = nullptr;
    m_pkRequirements = nullptr;
    m_pkPass = nullptr;
    m_pkStage = nullptr;
    m_pkStateGroup = nullptr;
    m_pkConstantMap = nullptr;
    m_pkUserDataSet = nullptr;
    m_pkUserDataBlock = nullptr;
    m_bPlatformBlock = false;
}

void NSFParseContext::EndFile()
{
    // The blocks belong to the parsed shaders; none may be used after the file.
    BeginFile();
    // From here on GetFileName returns its placeholder, so messages that need the path must come
    // earlier.
    m_pkInput.reset();
}

const char* NSFParseContext::GetFileName() const
{
    return m_pkInput ? m_pkInput->m_kPath.c_str() : "*** Unknown File ***";
}

// ---- value collectors ----------------------------------------------------------------------

void NSFParseContext::ClearValues()
{
    // Only the counts go back to zero; the floats stay in the arrays until they are overwritten.
    m_uiValueCount = m_uiRangeMinCount = m_uiRangeMaxCount = 0;
}

void NSFParseContext::AddValue(float fValue)
{
    // Collecting stops one slot before the end of the array, and values beyond that are dropped
    // without a message. The two range collectors keep the same limit.
    if (m_uiValueCount < kMaxValues - 1)
        m_afValues[m_uiValueCount++] = fValue;
}

void NSFParseContext::AddRangeMin(float fValue)
{
    if (m_uiRangeMinCount < kMaxValues - 1)
        m_afRangeMin[m_uiRangeMinCount++] = fValue;
}

void NSFParseContext::AddRangeMax(float fValue)
{
    if (m_uiRangeMaxCount < kMaxValues - 1)
        m_afRangeMax[m_uiRangeMaxCount++] = fValue;
}

// ---- shader, attributes, packing definitions ------------------------------------------------

void NSFParseContext::BeginShader(const char* pcName)
{
    // Everything below the shader is reset, so a part left open by the previous shader cannot
    // receive data of this one. The counters restart too: implementations and passes are numbered
    // from 0 in each shader.
    m_pkAttributes = nullptr;
    m_bGlobalAttributes = false;
    m_uiStream = 0;
    m_bFixedFunction = false;
    m_pkPackingDef = nullptr;
    m_pkRequirements = nullptr;
    m_uiImplementationCounter = 0;
    m_pkImplementation = nullptr;
    m_pkStateGroup = nullptr;
    m_pkConstantMap = nullptr;
    m_uiPassCounter = 0;
    m_pkPass = nullptr;
    m_pkStage = nullptr;
    // The list owns the holder; m_pkHolder and m_pkShader only borrow it. As each holder is a
    // separate heap object, these pointers stay valid when the list grows.
    m_pkHolder = m_kShaders.emplace_back(std::make_unique<NSFShaderHolder>()).get();
    m_pkShader = m_pkHolder->GetShader();
    m_pkShader->SetName(pcName);
}

void NSFParseContext::SetShaderDescription(const char* pcDescription)
{
    if (m_pkShader)
        m_pkShader->SetDescription(pcDescription);
}

void NSFParseContext::EndShader()
{
    // The shader stays in m_kShaders; only the access to it ends, and later shader setters are
    // ignored.
    m_pkHolder = nullptr;
    m_pkShader = nullptr;
}

void NSFParseContext::BeginAttributes(bool bGlobal)
{
    // Without a shader the list is null, and the AddAttrib calls that follow then skip their work
    // without a message.
    m_pkAttributes = !m_pkShader ? nullptr
                     : bGlobal   ? m_pkShader->GetGlobalAttributeList()
                                 : m_pkShader->GetAttributeList();
    m_bGlobalAttributes = bGlobal;
}

void NSFParseContext::EndAttributes()
{
    m_pkAttributes = nullptr;
}

void NSFParseContext::ReportAttributeFailure(const char* pcOperation, const char* pcName) const
{
    ShaderFactory::ReportError(1, 1, "* PARSE ERROR: %s\n    %s at line %d\n    Desc name = %s\n",
                               GetFileName(), pcOperation, m_iLine, pcName);
}

void NSFParseContext::AddAttribBool(const char* pcName, bool bHidden, bool bValue)
{
    // The order of the test matters: a missing list is passed over silently, and only an add that
    // the list refuses is reported.
    if (m_pkAttributes && !m_pkAttributes->AddAttribDesc_Bool(pcName, "", bHidden, bValue))
        ReportAttributeFailure("AddAttribDesc_Bool", pcName);
}

void NSFParseContext::AddAttribUnsignedInt(const char* pcName, bool bHidden, uint32_t uiValue)
{
    // A range counts only when it is switched on and has a value on both sides; otherwise 0 is
    // passed for both limits. The limits are collected as floats, so a range of 1.5 to 8 becomes 1
    // to 8 here.
    const bool bRange = UseRange() && m_uiRangeMinCount > 0 && m_uiRangeMaxCount > 0;
    const uint32_t uiMin = bRange ? TruncateToUnsigned(m_afRangeMin[0]) : 0;
    const uint32_t uiMax = bRange ? TruncateToUnsigned(m_afRangeMax[0]) : 0;
    if (m_pkAttributes &&
        !m_pkAttributes->AddAttribDesc_UnsignedInt(pcName, "", bHidden, uiValue, uiMin, uiMax))
        ReportAttributeFailure("AddAttribDesc_UnsignedInt", pcName);
}

void NSFParseContext::AddAttribFloat(const char* pcName, bool bHidden, float fValue)
{
    const bool bRange = UseRange() && m_uiRangeMinCount > 0 && m_uiRangeMaxCount > 0;
    const float fMin = bRange ? m_afRangeMin[0] : 0.0f;
    const float fMax = bRange ? m_afRangeMax[0] : 0.0f;
    if (m_pkAttributes &&
        !m_pkAttributes->AddAttribDesc_Float(pcName, "", bHidden, fValue, fMin, fMax))
        ReportAttributeFailure("AddAttribDesc_Float", pcName);
}

void NSFParseContext::AddAttribFloats(const char* pcName, bool bHidden, uint32_t uiComponents)
{
    if (!m_pkAttributes)
        return;
    // Without a range the limits are zeros. The array is as long as the collectors, so the list
    // may read as many components from it as from a real range.
    static const float s_afZero[kMaxValues] = {};
    const bool bRange = UseRange();
    const float* pfMin = bRange ? m_afRangeMin : s_afZero;
    const float* pfMax = bRange ? m_afRangeMax : s_afZero;
    bool bAdded = false;
    const char* pcOperation = "";
    switch (uiComponents)
    {
    case 2:
        pcOperation = "AddAttribDesc_Point2";
        bAdded =
            m_pkAttributes->AddAttribDesc_Point2(pcName, "", bHidden, m_afValues, pfMin, pfMax);
        break;
    case 3:
        pcOperation = "AddAttribDesc_Point3";
        bAdded =
            m_pkAttributes->AddAttribDesc_Point3(pcName, "", bHidden, m_afValues, pfMin, pfMax);
        break;
    case 4:
        pcOperation = "AddAttribDesc_Point4";
        bAdded =
            m_pkAttributes->AddAttribDesc_Point4(pcName, "", bHidden, m_afValues, pfMin, pfMax);
        break;
    // The matrix forms take no range, so pfMin and pfMax go unused from here on.
    case 9:
        pcOperation = "AddAttribDesc_Matrix3";
        bAdded = m_pkAttributes->AddAttribDesc_Matrix3(pcName, "", bHidden, m_afValues);
        break;
    // Every other count is treated as a 4x4 matrix, so callers should pass only 2, 3, 4, 9 or 16.
    default:
        pcOperation = "AddAttribDesc_Matrix4";
        bAdded = m_pkAttributes->AddAttribDesc_Matrix4(pcName, "", bHidden, m_afValues);
        break;
    }
    if (!bAdded)
        ReportAttributeFailure(pcOperation, pcName);
}

void NSFParseContext::AddAttribColor(const char* pcName, bool bHidden, uint32_t uiComponents)
{
    if (!m_pkAttributes)
        return;
    const bool bRange = UseRange();
    // Unlike the float attributes, a colour without a range passes null limits instead of zeros.
    const float* pfMin = bRange ? m_afRangeMin : nullptr;
    const float* pfMax = bRange ? m_afRangeMax : nullptr;
    // Any count other than 3 takes the form with alpha.
    if (uiComponents == 3)
    {
        if (!m_pkAttributes->AddAttribDesc_Color(pcName, "", bHidden, m_afValues, pfMin, pfMax))
            ReportAttributeFailure("AddAttribDesc_Color", pcName);
    }
    else if (!m_pkAttributes->AddAttribDesc_ColorA(pcName, "", bHidden, m_afValues, pfMin, pfMax))
    {
        ReportAttributeFailure("AddAttribDesc_ColorA", pcName);
    }
}

void NSFParseContext::AddAttribTexture(const char* pcName, bool bHidden, uint32_t uiSlot,
                                       const char* pcFile)
{
    if (m_pkAttributes &&
        !m_pkAttributes->AddAttribDesc_Texture(pcName, "", bHidden, uiSlot, pcFile))
        ReportAttributeFailure("AddAttribDesc_Texture", pcName);
}

void NSFParseContext::BeginPackingDef(const char* pcName)
{
    m_pkPackingDef = m_pkShader ? m_pkShader->GetPackingDef(pcName, true) : nullptr;
    // Each definition starts without fixed function; SetPackingFixedFunction must come after this
    // call to have an effect on it.
    m_bFixedFunction = false;
}

void NSFParseContext::EndPackingDef()
{
    m_pkPackingDef = nullptr;
}

void NSFParseContext::SetPackingFixedFunction(bool bFixed)
{
    m_bFixedFunction = bFixed;
    if (m_pkPackingDef)
        m_pkPackingDef->SetFixedFunction(bFixed);
}

void NSFParseContext::AddPackingEntry(uint32_t uiRegister, uint32_t uiInput, uint32_t uiType,
                                      uint32_t uiTesselator, uint32_t uiUsage,
                                      uint32_t uiUsageIndex)
{
    // The stream is not an argument: the entry goes to the current m_uiStream, which is 0 at the
    // start of each shader.
    if (m_pkPackingDef && !m_pkPackingDef->AddPackingEntry(m_uiStream, uiRegister, uiInput, uiType,
                                                           uiTesselator, uiUsage, uiUsageIndex))
        ShaderFactory::ReportError(
            1, 1,
            "* PARSE ERROR: %s\n    PackingDefinition failed AddPackingEntry\n    at line %d\n",
            GetFileName(), m_iLine);
}

// ---- implementations, requirements, passes, programs ---------------------------------------

void NSFParseContext::BeginImplementation(const char* pcName)
{
    if (m_pkShader)
    {
        // The running number is offered as the index, and it moves on only when the returned
        // implementation really carries it. If the counter is 2 and the shader answers with an
        // implementation of index 0, the counter stays 2 for the next one.
        m_pkImplementation = m_pkShader->GetImplementation(pcName, true, m_uiImplementationCounter);
        if (m_pkImplementation->GetIndex() == m_uiImplementationCounter)
            ++m_uiImplementationCounter;
    }
    // Passes are numbered inside their implementation, so the count starts again here.
    m_uiPassCounter = 0;
}

void NSFParseContext::SetImplementationDescription(const char* pcDescription)
{
    if (m_pkImplementation)
        m_pkImplementation->SetDescription(pcDescription);
}

void NSFParseContext::EndImplementation()
{
    m_pkImplementation = nullptr;
}

void NSFParseContext::UsePackingDef(const char* pcName)
{
    // The definition is looked up now, so it has to stand before its use in the file. An unknown
    // name is reported and the implementation keeps the name it had.
    if (!m_pkShader || !m_pkShader->GetPackingDef(pcName, false))
    {
        ShaderFactory::ReportError(
            1, 1, "* PARSE ERROR: %s\n    PackingDefinition %s\n    at line %d\n    NOT FOUND!\n",
            GetFileName(), pcName, m_iLine);
        return;
    }
    if (m_pkImplementation)
        m_pkImplementation->SetPackingDefName(pcName);
}

void NSFParseContext::SetClassName(const char* pcName)
{
    if (m_pkImplementation)
        m_pkImplementation->SetClassName(pcName);
}

void NSFParseContext::BeginRequirements()
{
    m_pkRequirements = m_pkImplementation ? m_pkImplementation->GetRequirements() : nullptr;
}

void NSFParseContext::EndRequirements()
{
    // The shader gathers the versions and platform flags of its implementations. This happens at
    // the end of the block, when the setters have stored their final values, and before the
    // pointer is cleared.
    if (m_pkShader && m_pkRequirements)
    {
        m_pkShader->AddPixelShaderVersion(m_pkRequirements->GetPSVersion());
        m_pkShader->AddVertexShaderVersion(m_pkRequirements->GetVSVersion());
        m_pkShader->AddUserVersion(m_pkRequirements->GetUserVersion());
        m_pkShader->AddPlatformFlags(m_pkRequirements->GetPlatformFlags());
    }
    m_pkRequirements = nullptr;
}

void NSFParseContext::SetRequirement(Requirement eWhich, uint32_t uiValue)
{
    if (!m_pkRequirements)
        return;
    switch (eWhich)
    {
    case Requirement::VSVersion:
        m_pkRequirements->SetVSVersion(uiValue);
        break;
    case Requirement::PSVersion:
        // Direct3D 9 marks a pixel shader version with 0xFFFF in the high word. The incoming high
        // word is masked off first, so 0x0200 and 0xFFFE0200 both become 0xFFFF0200. The vertex
        // version above is stored as it comes.
        m_pkRequirements->SetPSVersion(0xFFFF0000u | (uiValue & 0xFFFFu));
        break;
    case Requirement::UserVersion:
        m_pkRequirements->SetUserVersion(uiValue);
        break;
    case Requirement::Platform:
        m_pkRequirements->SetPlatformFlags(uiValue);
        break;
    case Requirement::BonesPerPartition:
        m_pkRequirements->SetBonesPerPartition(uiValue);
        break;
    case Requirement::BinormalTangentMethod:
        m_pkRequirements->SetBinormalTangentMethod(uiValue);
        break;
    }
}

void NSFParseContext::SetRequirementFlag(const char* pcName, bool bValue)
{
    if (!m_pkRequirements)
        return;
    // The names match in any letter case; a name that fits none of the four is ignored without a
    // message.
    if (NSBStreamIO::EqualsNoCase(pcName, "USESNIRENDERSTATE"))
        m_pkRequirements->SetUsesNiRenderState(bValue);
    else if (NSBStreamIO::EqualsNoCase(pcName, "USESNILIGHTSTATE"))
        m_pkRequirements->SetUsesNiLightState(bValue);
    else if (NSBStreamIO::EqualsNoCase(pcName, "SOFTWAREVPREQUIRED"))
        m_pkRequirements->SetSoftwareVPRequired(bValue);
    else if (NSBStreamIO::EqualsNoCase(pcName, "SOFTWAREVPFALLBACK"))
        m_pkRequirements->SetSoftwareVPFallback(bValue);
}

void NSFParseContext::BeginPass()
{
    // The pass gets the current counter as its index. Without an implementation no pass is opened,
    // and the program and stage calls that follow do nothing.
    if (m_pkImplementation)
        m_pkPass = m_pkImplementation->GetPass(m_uiPassCounter, true);
}

void NSFParseContext::EndPass()
{
    // The counter moves at the end of a pass, so all calls between BeginPass and EndPass mean the
    // same index.
    ++m_uiPassCounter;
    m_pkPass = nullptr;
}

void NSFParseContext::SetProgram(bool bPixel, const char* pcFile, const char* pcEntry,
                                 const char* pcTarget)
{
    if (!m_pkPass)
        return;
    // This form names no platform, so the file goes into every program slot of the pass. A later
    // SetProgramFile can replace it for single platforms.
    for (uint32_t i = 0; i < NSBShaderPass::PROGRAM_PLATFORMS; ++i)
    {
        if (bPixel)
            m_pkPass->SetPixelShaderProgramFile(i, pcFile);
        else
            m_pkPass->SetVertexShaderProgramFile(i, pcFile);
    }
    // A null entry point or target means it was not given; the pass then keeps what it has.
    if (pcEntry)
        SetProgramEntry(bPixel, pcEntry);
    if (pcTarget)
        SetProgramTarget(bPixel, pcTarget);
}

void NSFParseContext::SetProgramFile(bool bPixel, const char* pcFile)
{
    if (!m_pkPass)
        return;
    // Platform bits 1 "DX8", 2 "DX9", 4 "XBOX" to the pass's program slots.
    static const uint32_t s_auiSlots[][2] = {
        {NSBShaderRequirements::PLATFORM_XBOX, NSBShaderPass::PROGRAM_XBOX},
        {NSBShaderRequirements::PLATFORM_DX8, NSBShaderPass::PROGRAM_DX8},
        {NSBShaderRequirements::PLATFORM_DX9, NSBShaderPass::PROGRAM_DX9}};
    // Several bits may be set at once: a platform value of 3 fills the DX8 and the DX9 slot, and 0
    // fills none.
    for (const auto& auiSlot : s_auiSlots)
    {
        if ((m_uiPlatform & auiSlot[0]) == 0)
            continue;
        if (bPixel)
            m_pkPass->SetPixelShaderProgramFile(auiSlot[1], pcFile);
        else
            m_pkPass->SetVertexShaderProgramFile(auiSlot[1], pcFile);
    }
}

void NSFParseContext::SetProgramEntry(bool bPixel, const char* pcEntry)
{
    if (!m_pkPass)
        return;
    if (bPixel)
        m_pkPass->SetPixelShaderProgramEntryPoint(pcEntry);
    else
        m_pkPass->SetVertexShaderProgramEntryPoint(pcEntry);
}

void NSFParseContext::SetProgramTarget(bool bPixel, const char* pcTarget)
{
    if (!m_pkPass)
        return;
    if (bPixel)
        m_pkPass->SetPixelShaderProgramShaderTarget(pcTarget);
    else
        m_pkPass->SetVertexShaderProgramShaderTarget(pcTarget);
}

void NSFParseContext::SetSoftwareVP(bool bSoftware)
{
    if (m_pkPass)
        m_pkPass->SetSoftwareVertexProcessing(bSoftware);
}

uint32_t NSFParseContext::PlatformBit(const char* pcName)
{
    if (NSBStreamIO::EqualsNoCase(pcName, "DX8"))
        return NSBShaderRequirements::PLATFORM_DX8;
    if (NSBStreamIO::EqualsNoCase(pcName, "DX9"))
        return NSBShaderRequirements::PLATFORM_DX9;
    if (NSBStreamIO::EqualsNoCase(pcName, "XBOX"))
        return NSBShaderRequirements::PLATFORM_XBOX;
    // No platform has the value 0, so a caller can recognise an unknown name by it.
    return 0;
}

// ---- user data ------------------------------------------------------------------------------

void NSFParseContext::BeginUserData(const char* pcName)
{
    ClearValues();
    m_pkUserDataSet = nullptr;
    m_pkUserDataBlock = nullptr;
    NSBUserDefinedDataSet* pkSet = nullptr;
    // The innermost open part gets the data: the pass, else the implementation, else the shader.
    // Its set is made only when a first block needs it, and the part is given the set at once; the
    // context merely borrows it.
    if (m_pkPass)
    {
        pkSet = m_pkPass->GetUserDefinedDataSet();
        if (!pkSet)
        {
            pkSet = new NSBUserDefinedDataSet;
            m_pkPass->SetUserDefinedDataSet(pkSet);
        }
    }
    else if (m_pkImplementation)
    {
        pkSet = m_pkImplementation->GetUserDefinedDataSet();
        if (!pkSet)
        {
            pkSet = new NSBUserDefinedDataSet;
            m_pkImplementation->SetUserDefinedDataSet(pkSet);
        }
    }
    else if (m_pkShader)
    {
        pkSet = m_pkShader->GetUserDefinedDataSet();
        if (!pkSet)
        {
            pkSet = new NSBUserDefinedDataSet;
            m_pkShader->SetUserDefinedDataSet(pkSet);
        }
    }
    m_pkUserDataSet = pkSet;
    if (!pkSet)
        return;
    // The first lookup does not create, because GetBlock would answer an existing name with its
    // own warning. A repeated name is reported here with file and line, and the old block stays
    // current, so the entries that follow are added to it.
    m_pkUserDataBlock = pkSet->GetBlock(pcName, false);
    if (m_pkUserDataBlock)
    {
        ShaderFactory::ReportError(1, 1,
                                   "* PARSE ERROR: %s\n    UserDefinedDataBlock at line %d\n    "
                                   "Name = %s\n\t ALREADY EXISTS!\n",
                                   GetFileName(), m_iLine, pcName);
        return;
    }
    m_pkUserDataBlock = pkSet->GetBlock(pcName, true);
}

void NSFParseContext::EndUserData()
{
    m_pkUserDataSet = nullptr;
    m_pkUserDataBlock = nullptr;
}

namespace
{
void AddUserEntry(NSFParseContext& kContext, const char* pcKey, uint32_t uiFlags, uint32_t uiSize,
                  uint32_t uiStride, const void* pvData)
{
    if (!kContext.m_pkUserDataBlock)
        return;
    // The last argument asks for a copy of the data. It is needed because the callers pass
    // addresses of their own locals or of the shared value array, which change or vanish after the
    // call.
    if (!kContext.m_pkUserDataBlock->AddEntry(pcKey, uiFlags, uiSize, uiStride, pvData, true))
        ShaderFactory::ReportError(
            1, 1,
            "* PARSE ERROR: %s\n    UserDefinedData at line %d\n    Name = %s\n\t Failed to add!\n",
            kContext.GetFileName(), kContext.m_iLine, pcKey);
}
} // namespace

void NSFParseContext::AddUserDataInt(const char* pcKey, uint32_t uiValue)
{
    AddUserEntry(*this, pcKey, Entry::SCME_MAP_ATTRIBUTE | Entry::ATTRIB_TYPE_UNSIGNEDINT, 4, 4,
                 &uiValue);
}

void NSFParseContext::AddUserDataBool(const char* pcKey, bool bValue)
{
    // The value is put into one byte, so the stored size of 1 does not depend on how the compiler
    // lays out a bool.
    const uint8_t ucValue = bValue ? 1 : 0;
    AddUserEntry(*this, pcKey, Entry::SCME_MAP_ATTRIBUTE | Entry::ATTRIB_TYPE_BOOL, 1, 1, &ucValue);
}

void NSFParseContext::AddUserDataFloats(const char* pcKey, uint32_t uiCount)
{
    uint32_t uiType = 0;
    // The number of floats alone picks the entry's type: 3 gives a point, 9 a 3x3 matrix, 8 and 12
    // the types 12 and 13. Any other number, 16 included, gives a 4x4 matrix.
    switch (uiCount)
    {
    case 1:
        uiType = Entry::ATTRIB_TYPE_FLOAT;
        break;
    case 2:
        uiType = Entry::ATTRIB_TYPE_POINT2;
        break;
    case 3:
        uiType = Entry::ATTRIB_TYPE_POINT3;
        break;
    case 4:
        uiType = Entry::ATTRIB_TYPE_POINT4;
        break;
    case 8:
        uiType = 12;
        break;
    case 9:
        uiType = Entry::ATTRIB_TYPE_MATRIX3;
        break;
    case 12:
        uiType = 13;
        break;
    default:
        uiType = Entry::ATTRIB_TYPE_MATRIX4;
        break;
    }
    // No more floats are stored than were collected: 4 wanted and 4 collected give 16 bytes, 4
    // wanted and 2 collected give 8.
    const uint32_t uiStored = uiCount < m_uiValueCount ? uiCount : m_uiValueCount;
    AddUserEntry(*this, pcKey, Entry::SCME_MAP_ATTRIBUTE | uiType, 4 * uiStored, 4, m_afValues);
    // Emptying the collector keeps these floats out of the next entry.
    ClearValues();
}

void NSFParseContext::AddUserDataText(const char* pcKey, const char* pcText)
{
    // The terminator is not counted, so "abc" is stored with size and stride 3; whoever reads the
    // entry has to go by its size.
    const uint32_t uiLength = static_cast<uint32_t>(std::strlen(pcText));
    AddUserEntry(*this, pcKey, Entry::SCME_MAP_ATTRIBUTE | Entry::ATTRIB_TYPE_STRING, uiLength,
                 uiLength, pcText);
}

// ---- render states, stages, samplers ----------------------------------------------------------

void NSFParseContext::BeginRenderStates()
{
    // An open pass wins over its implementation. With neither, the group is null and StoreState
    // only remembers the last state and value.
    m_pkStateGroup = m_pkPass             ? m_pkPass->GetRenderStateGroup()
                     : m_pkImplementation ? m_pkImplementation->GetRenderStateGroup()
                                          : nullptr;
}

void NSFParseContext::EndRenderStates()
{
    m_pkStateGroup = nullptr;
}

uint32_t NSFParseContext::LookupRenderState(const char* pcName)
{
    // An unknown name is reported and kUnknown is still returned, so the caller has to test for it
    // before it uses the number as a state.
    const uint32_t uiState = NSBStateNames::LookupRenderState(pcName);
    if (uiState == NSBStateNames::kUnknown)
        ShaderFactory::ReportError(
            1, 1, "* PARSE ERROR: %s\n    InvalidRenderState (%s)\n    at line %d\n", GetFileName(),
            pcName, m_iLine);
    return uiState;
}

uint32_t NSFParseContext::LookupRenderStateValue(uint32_t uiState, const char* pcName)
{
    uint32_t uiValue = 0;
    if (!NSBStateNames::LookupRenderStateValue(uiState, pcName, uiValue))
    {
        ShaderFactory::ReportError(
            1, 1, "* PARSE ERROR: %s\n    Invalid RenderStateValue (%s)\n    at line %d\n",
            GetFileName(), pcName, m_iLine);
        // After the message the value is 0 and parsing goes on; the caller cannot tell this from a
        // real value of 0.
        uiValue = 0;
    }
    return uiValue;
}

void NSFParseContext::StoreState(uint32_t uiState, uint32_t uiValue, bool bSave)
{
    // The pair is remembered even when no group is open to take it.
    m_uiPendingState = uiState;
    m_uiPendingValue = uiValue;
    if (m_pkStateGroup)
        m_pkStateGroup->SetState(uiState, uiValue, bSave);
}

void NSFParseContext::BeginStage(uint32_t uiStage, bool bSampler)
{
    // Both pointers are cleared before the checks, so a refused number leaves no earlier stage
    // open for the settings that follow.
    m_pkStage = nullptr;
    m_pkStateGroup = nullptr;
    if (!m_pkPass)
        return;
    if (uiStage > kMaxStage)
    {
        NSFReportError(bSampler ? "Sampler number out of range" : "Stage number out of range");
        return;
    }
    m_pkStage = m_pkPass->GetStage(uiStage, true);
    if (bSampler)
    {
        m_pkStateGroup = m_pkStage->GetSamplerStateGroup();
    }
    else
    {
        // A stage block starts with its texture transform off, and the transform calls inside the
        // block turn it on. A sampler block leaves the switch alone, because it shares the same
        // stage object and must not undo what a stage block has set.
        m_pkStage->SetTextureTransform(false);
        m_pkStateGroup = m_pkStage->GetStageStateGroup();
    }
}

void NSFParseContext::EndStage()
{
    m_pkStage = nullptr;
    m_pkStateGroup = nullptr;
}

void NSFParseContext::SetTextureTransformEnabled()
{
    if (m_pkStage)
        m_pkStage->SetTextureTransform(true);
}

void NSFParseContext::AddTextureFlags(uint32_t uiFlags)
{
    // The new flags are added to those already set, so several calls build up one value.
    if (m_pkStage)
        m_pkStage->SetTextureFlags(m_pkStage->GetTextureFlags() | uiFlags);
}

void NSFParseContext::SetTextureMap(uint32_t uiMap)
{
    if (m_pkStage)
        m_pkStage->SetTextureFlags((m_pkStage->GetTextureFlags() & 0xF0FFFFFFu) | (uiMap << 20));
}

void NSFParseContext::SetTextureDecal(uint32_t uiDecal)
{
    if (m_pkStage)
        m_pkStage->SetTextureFlags((m_pkStage->GetTextureFlags() & 0xF00FFFFFu) | uiDecal |
                                   0x1000000u);
}

void NSFParseContext::SetTextureAttribute(const char* pcName)
{
    if (!m_pkStage || !m_pkShader)
        return;
    // Only the shader's own attributes are searched, not the global ones. A name that is missing
    // or is not a texture leaves the flags of the stage unchanged, without a message.
    ShaderAttributeInfo* pkInfo = m_pkShader->GetAttributeList()->FindAttribDesc(pcName);
    uint32_t uiSlot = 0;
    std::string kTexture;
    if (pkInfo && pkInfo->GetType() == ShaderAttributeInfo::ATTRIB_TYPE_TEXTURE &&
        pkInfo->GetValue_Texture(uiSlot, kTexture))
        m_pkStage->SetTextureFlags((m_pkStage->GetTextureFlags() & 0xF00FFFFFu) | uiSlot |
                                   0x2000000u);
}

void NSFParseContext::SetTextureTransformGlobal(uint32_t uiOption, const char* pcName)
{
    if (!m_pkStage)
        return;
    // The bit 0x10000000 says that the matrix is found by a global name, while 0x20000000 in
    // SetTextureTransformConstant says that it is stored in the stage. The option shares the same
    // word, so it must keep clear of these bits.
    m_pkStage->SetTextureTransformFlags(uiOption | 0x10000000u);
    m_pkStage->SetGlobalName(pcName);
    m_pkStage->SetTextureTransform(true);
}

void NSFParseContext::SetTextureTransformConstant(uint32_t uiOption)
{
    if (!m_pkStage)
        return;
    m_pkStage->SetTextureTransformFlags(uiOption | 0x20000000u);
    // The matrix comes from the value collector, so its floats must have been added before this
    // call.
    m_pkStage->SetTextureTransformMatrix(m_afValues);
    m_pkStage->SetTextureTransform(true);
}

// ---- constant maps ----------------------------------------------------------------------------

void NSFParseContext::BeginConstantMap(bool bPixel)
{
    // Remembered for AddOperatorEntry, which finds the type of predefined operands differently for
    // pixel and vertex maps.
    m_uiPixelMap = bPixel ? 1 : 0;
    // As with render states, an open pass comes before its implementation. With neither, the map
    // is null and AddMapEntry refuses each entry.
    if (m_pkPass)
        m_pkConstantMap =
            bPixel ? m_pkPass->GetPixelConstantMap() : m_pkPass->GetVertexConstantMap();
    else if (m_pkImplementation)
        m_pkConstantMap = bPixel ? m_pkImplementation->GetPixelConstantMap()
                                 : m_pkImplementation->GetVertexConstantMap();
    else
        m_pkConstantMap = nullptr;
}

void NSFParseContext::EndConstantMap()
{
    m_pkConstantMap = nullptr;
}

void NSFParseContext::BeginPlatformBlock()
{
    // A nested block is reported, but the flag stays set and the entries go on as platform
    // entries.
    if (m_bPlatformBlock)
        NSFReportError("Syntax Error: Embedded ConstantMap Platform-block");
    m_bPlatformBlock = true;
}

bool NSFParseContext::AddMapEntry(const char* pcKey, uint32_t uiFlags, uint32_t uiExtra,
                                  uint32_t uiRegister, uint32_t uiCount, const char* pcVariable,
                                  uint32_t uiSize, uint32_t uiStride, const void* pvData)
{
    if (!m_pkConstantMap)
        return false;
    // Data is copied whenever there is some, since callers pass locals or the shared value array.
    const bool bCopy = pvData != nullptr;
    // Inside a platform block the entry is added for the platforms in m_uiPlatform; outside it
    // goes into the common map.
    if (m_bPlatformBlock)
        return m_pkConstantMap->AddPlatformSpecificEntry(m_uiPlatform, pcKey, uiFlags, uiExtra,
                                                         uiRegister, uiCount, pcVariable, uiSize,
                                                         uiStride, pvData, bCopy);
    return m_pkConstantMap->AddEntry(pcKey, uiFlags, uiExtra, uiRegister, uiCount, pcVariable,
                                     uiSize, uiStride, pvData, bCopy);
}

void NSFParseContext::AddDefined(const char* pcKey, const char* pcVariable, uint32_t uiRegister,
                                 uint32_t uiExtra)
{
    AddMapEntry(pcKey, Entry::SCME_MAP_DEFINED, uiExtra, uiRegister, 0, pcVariable, 0, 0, nullptr);
}

void NSFParseContext::AddBoneMatrix(uint32_t uiRegisters, bool bSkin, const char* pcVariable,
                                    uint32_t uiRegister, uint32_t uiFirst, uint32_t uiBones)
{
    // The key depends on the kind of bone and on the registers per bone; any number other than 3
    // takes the names ending in 4.
    const char* pcKey = bSkin ? (uiRegisters == 3 ? "SkinBoneMatrix3" : "SkinBoneMatrix4")
                              : (uiRegisters == 3 ? "BoneMatrix3" : "BoneMatrix4");
    // The first bone goes into the low 16 bits and the number of bones above them: first bone 2
    // and 20 bones give 0x00140002. With 3 registers per bone the entry covers 60 registers. The
    // first bone must stay below 65536, or it would run into the bone count.
    AddMapEntry(pcKey, Entry::SCME_MAP_DEFINED, uiFirst | (uiBones << 16), uiRegister,
                uiRegisters * uiBones, pcVariable, 0, 0, nullptr);
    if (m_pkImplementation)
    {
        // The implementation has to know the layout of its bone matrices, so the map entry also
        // sets the registers per bone and the calculation method: 0 for skin bones, 1 for the
        // others.
        m_pkRequirements = m_pkImplementation->GetRequirements();
        m_pkRequirements->SetBoneMatrixRegisters(uiRegisters);
        m_pkRequirements->SetBoneCalcMethod(bSkin ? 0 : 1);
    }
}

namespace
{
uint32_t AttributeTypeOf(NSBShader* pkShader, const char* pcName)
{
    if (!pkShader)
        return 0;
    // The shader's own attribute hides a global one of the same name. A name in neither list gives
    // type 0.
    ShaderAttributeInfo* pkInfo = pkShader->GetAttributeList()->FindAttribDesc(pcName);
    if (!pkInfo)
        pkInfo = pkShader->GetGlobalAttributeList()->FindAttribDesc(pcName);
    return pkInfo ? pkInfo->GetType() : 0;
}
} // namespace

void NSFParseContext::AddAttributeEntry(const char* pcKey, uint32_t uiRegister, uint32_t uiCount,
                                        uint32_t uiExtra)
{
    // The entry holds the name and type of the attribute but no value, hence the null data and
    // zero size.
    AddMapEntry(pcKey, Entry::SCME_MAP_ATTRIBUTE | AttributeTypeOf(m_pkShader, pcKey), uiExtra,
                uiRegister, uiCount, nullptr, 0, 0, nullptr);
}

void NSFParseContext::AddConstantEntry(const char* pcKey, uint32_t uiRegister, uint32_t uiCount)
{
    // All collected floats are stored, 4 bytes each, so 4 values make 16 bytes. The collector is
    // not emptied here; ClearValues must run before the next constant is gathered.
    AddMapEntry(pcKey, Entry::SCME_MAP_CONSTANT, 0, uiRegister, uiCount, nullptr,
                4 * m_uiValueCount, 4, m_afValues);
}

bool NSFParseContext::AddGlobalEntry(const char* pcKey, uint32_t uiRegister, uint32_t uiCount)
{
    if (!m_pkConstantMap || !m_pkShader)
        return false;
    ShaderAttributeInfo* pkInfo = m_pkShader->GetGlobalAttributeList()->FindAttribDesc(pcKey);
    // An unknown attribute adds no entry, yet counts as success. False is left for a missing map
    // or shader, an unsupported type, a value that cannot be read or an entry the map refuses.
    if (!pkInfo)
        return true;
    float afValue[16] = {};
    uint32_t uiValue = 0;
    uint8_t ucValue = 0;
    // Most types are read into the float array; the boolean and integer cases point pvData at
    // their own variable instead.
    const void* pvData = afValue;
    uint32_t uiSize = 0;
    bool bRead = false;
    switch (pkInfo->GetType())
    {
    case Entry::ATTRIB_TYPE_BOOL:
    {
        bool bValue = false;
        bRead = pkInfo->GetValue_Bool(bValue);
        ucValue = bValue ? 1 : 0;
        pvData = &ucValue;
        uiSize = 1;
        break;
    }
    case Entry::ATTRIB_TYPE_UNSIGNEDINT:
        bRead = pkInfo->GetValue_UnsignedInt(uiValue);
        pvData = &uiValue;
        uiSize = 4;
        break;
    case Entry::ATTRIB_TYPE_FLOAT:
        bRead = pkInfo->GetValue_Float(afValue[0]);
        uiSize = 4;
        break;
    case Entry::ATTRIB_TYPE_POINT2:
        bRead = pkInfo->GetValue_Point2(afValue);
        uiSize = 8;
        break;
    case Entry::ATTRIB_TYPE_POINT3:
        bRead = pkInfo->GetValue_Point3(afValue);
        uiSize = 12;
        break;
    case Entry::ATTRIB_TYPE_POINT4:
        bRead = pkInfo->GetValue_Point4(afValue);
        uiSize = 16;
        break;
    case Entry::ATTRIB_TYPE_MATRIX3:
        bRead = pkInfo->GetValue_Matrix3(afValue);
        uiSize = 36;
        break;
    case Entry::ATTRIB_TYPE_MATRIX4:
        bRead = pkInfo->GetValue_Matrix4(afValue);
        uiSize = 64;
        break;
    // A colour is always read with alpha, so it takes four floats.
    case Entry::ATTRIB_TYPE_COLOR:
        bRead = pkInfo->GetValue_ColorA(afValue);
        uiSize = 16;
        break;
    default:
        return false;
    }
    if (!bRead)
        return false;
    // The attribute's present value is copied into the entry, so the locals may go out of scope.
    // Stride and size are equal because the entry holds a single element.
    return AddMapEntry(pcKey, Entry::SCME_MAP_GLOBAL | pkInfo->GetType(), 0, uiRegister, uiCount,
                       nullptr, uiSize, uiSize, pvData);
}

uint32_t NSFParseContext::OperatorResultType(uint32_t uiOperator, uint32_t uiType1,
                                             uint32_t uiType2)
{
    constexpr uint32_t U = Entry::ATTRIB_TYPE_UNSIGNEDINT, F = Entry::ATTRIB_TYPE_FLOAT,
                       P2 = Entry::ATTRIB_TYPE_POINT2, P3 = Entry::ATTRIB_TYPE_POINT3,
                       P4 = Entry::ATTRIB_TYPE_POINT4, M3 = Entry::ATTRIB_TYPE_MATRIX3,
                       M4 = Entry::ATTRIB_TYPE_MATRIX4, C = Entry::ATTRIB_TYPE_COLOR;
    // Turns a type into a table index from 0 to 7, or -1 when it lies outside. This works only
    // while the eight type numbers follow one another in the order of the table: u f p2 p3 p4 m3
    // m4 c.
    auto Column = [](uint32_t uiType) -> int
    { return uiType >= U && uiType <= C ? int(uiType - U) : -1; };
    const int i1 = Column(uiType1), i2 = Column(uiType2);
    if (i1 < 0 || i2 < 0)
        return 0;
    const bool bScalar1 = uiType1 == U || uiType1 == F;
    const bool bScalar2 = uiType2 == U || uiType2 == F;
    switch (uiOperator)
    {
    case 0x10000000: // multiply
    {
        // Rows: first operand; columns: second (u f p2 p3 p4 m3 m4 c).
        static const uint32_t s_auiMultiply[8][8] = {
            {U, F, P2, P3, P4, M3, M4, C}, {F, F, P2, P3, P4, M3, M4, C},
            {P2, P2, P2, 0, 0, 0, 0, 0},   {P3, P3, 0, P3, 0, P3, 0, 0},
            {P4, P4, 0, 0, P4, 0, P4, 0},  {P3, M3, 0, P3, 0, M3, 0, 0},
            {M4, M4, 0, 0, P4, 0, M4, C},  {C, C, 0, 0, C, 0, C, C}};
        // For example, a 4x4 matrix times a four-part point is row 6, column 4, and gives a
        // four-part point. A two-part point times a 3x3 matrix is row 2, column 5, and gives 0,
        // which means not allowed.
        return s_auiMultiply[i1][i2];
    }
    case 0x20000000: // divide
        // Two integers divide to a float as well, so the fraction is not lost in the type.
        if (bScalar1 && bScalar2)
            return F;
        // Points and colours can be divided by a scalar or by their own type and keep their type.
        // Matrices cannot be divided, nor can a scalar be divided by a point.
        if ((uiType1 == P2 || uiType1 == P3 || uiType1 == P4 || uiType1 == C) &&
            (bScalar2 || uiType2 == uiType1))
            return uiType1;
        return 0;
    case 0x30000000: // add
    case 0x40000000: // subtract
        // Scalars may be mixed, and the result is an integer only when both are. Other types must
        // match exactly: point3 plus point3 is allowed, point3 plus float gives 0.
        if (bScalar1 && bScalar2)
            return uiType1 == U && uiType2 == U ? U : F;
        return uiType1 == uiType2 ? uiType1 : 0;
    default:
        return 0;
    }
}

bool NSFParseContext::AddOperatorEntry(const char* pcKey, uint32_t uiRegister, uint32_t uiCount,
                                       const char* pcOperand1, uint32_t uiOperator,
                                       const char* pcOperand2, bool bInverse, bool bTranspose)
{
    if (!m_pkConstantMap)
        return false;
    // Operands are found by key in the current map, so both must have been added to it before the
    // operator.
    Entry* apkEntries[2] = {m_pkConstantMap->GetEntryByKey(pcOperand1),
                            m_pkConstantMap->GetEntryByKey(pcOperand2)};
    if (!apkEntries[0] || !apkEntries[1])
    {
        NSFReportError("CM_Operator operand not found\n");
        return false;
    }
    for (Entry* pkEntry : apkEntries)
    {
        // Only these four kinds may be operands. The result of another operator is refused, so
        // operators cannot be chained.
        const uint32_t uiKind = pkEntry->GetMapping();
        if (uiKind != Entry::SCME_MAP_CONSTANT && uiKind != Entry::SCME_MAP_DEFINED &&
            uiKind != Entry::SCME_MAP_ATTRIBUTE && uiKind != Entry::SCME_MAP_GLOBAL)
        {
            NSFReportError("CM_Operator operand INVALID TYPE\n");
            return false;
        }
    }
    const uint32_t auiIndex[2] = {m_pkConstantMap->GetEntryIndexByKey(pcOperand1),
                                  m_pkConstantMap->GetEntryIndexByKey(pcOperand2)};
    if (auiIndex[0] == 0xFFFFFFFF || auiIndex[1] == 0xFFFFFFFF)
    {
        NSFReportError("CM_Operator operand INVALID INDEX\n");
        return false;
    }
    uint32_t auiType[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        Entry* pkEntry = apkEntries[i];
        // A predefined entry carries no attribute type of its own. In a pixel map it counts as a
        // four-part point; in a vertex map its key decides.
        if (pkEntry->IsDefined())
            auiType[i] =
                m_uiPixelMap
                    ? uint32_t(Entry::ATTRIB_TYPE_POINT4)
                    : NiD3DVertexConstantMap::GetPredefinedAttributeType(pkEntry->GetKey());
        else
            auiType[i] = pkEntry->GetAttributeType();
        if (auiType[i] == Entry::ATTRIB_TYPE_UNDEFINED || auiType[i] == Entry::ATTRIB_TYPE_BOOL ||
            auiType[i] == Entry::ATTRIB_TYPE_STRING || auiType[i] == Entry::ATTRIB_TYPE_TEXTURE)
        {
            NSFReportError("Invalid Operator Type");
            return false;
        }
    }
    const uint32_t uiResult = OperatorResultType(uiOperator, auiType[0], auiType[1]);
    // 0 is the table's answer for operands that do not fit together, so no entry is made.
    if (uiResult == 0)
    {
        NSFReportError("Invalid Operator - Result was invalid");
        return false;
    }
    // Everything about the operation is packed into one word: the first index in bits 0 to 11, the
    // second in bits 12 to 23, inverse in bit 24, transpose in bit 25 and the operator in the top
    // four bits. Indices 3 and 5, multiplied and transposed, give 0x12005003. Each index must stay
    // below 4096, or it would spill into the next field.
    const uint32_t uiExtra = auiIndex[0] | (auiIndex[1] << 12) | uiOperator |
                             (bInverse ? 0x1000000u : 0u) | (bTranspose ? 0x2000000u : 0u);
    AddMapEntry(pcKey, Entry::SCME_MAP_OPERATOR | uiResult, uiExtra, uiRegister, uiCount, nullptr,
                0, 0, nullptr);
    return true;
}
