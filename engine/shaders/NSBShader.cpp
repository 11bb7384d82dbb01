/*
 * Keeps the contents of one shader description and moves them to and from a binary stream.
 * Implementations sit in a vector whose slots may be empty, packing definitions in a map ordered
 * by name. Loading rebuilds the version ranges and the platform mask from each implementation's
 * requirements, since the stream holds no totals for the whole shader. GetShaderDesc copies the
 * state into an engine description once, so loading and editing belong before its first call. Save
 * and Load wrap the stream form with file handling.
 */
#include "engine/shaders/NSBShader.h"

#include "engine/dx9/NiD3DUtility.h"
#include "engine/shaders/NSBStreamIO.h"
#include "engine/system/BinaryStream.h"
#include "engine/system/EngineFile.h"
#include "engine/system/MemoryStream.h"
#include "platform/win32/Paths.h"

#include <cstdio>
#include <iterator>

namespace
{
// The two tests are independent, not an else-if, because a range starts inverted (minimum
// 0xFFFFFFFF, maximum 0). The first value must set both ends: adding 0xFFFF0200 to a fresh range
// makes it the minimum and the maximum.
void Widen(uint32_t uiValue, uint32_t& ruiMin, uint32_t& ruiMax)
{
    if (uiValue < ruiMin)
        ruiMin = uiValue;
    if (uiValue > ruiMax)
        ruiMax = uiValue;
}

bool SaveAttributeList(BinaryStream& kStream, const NSBAttributeList& kList)
{
    return kList.SaveBinary(kStream);
}
} // namespace

NSBShader::NSBShader() = default;

NSBShader::~NSBShader()
{
    ShaderDebugMessage("Killing NSBShader %s\n", m_kName.c_str());
}

void NSBShader::AddPixelShaderVersion(uint32_t uiVersion)
{
    Widen(uiVersion, m_uiMinPSVersion, m_uiMaxPSVersion);
}

void NSBShader::AddVertexShaderVersion(uint32_t uiVersion)
{
    Widen(uiVersion, m_uiMinVSVersion, m_uiMaxVSVersion);
}

void NSBShader::AddUserVersion(uint32_t uiVersion)
{
    Widen(uiVersion, m_uiMinUserVersion, m_uiMaxUserVersion);
}

// The map owns the definition and the key is a copy of the name taken now. Calling SetName on the
// result later does not move it to another key.
NSBPackingDef* NSBShader::GetPackingDef(std::string_view kName, bool bCreate)
{
    const std::string kKey(kName);
    auto kIt = m_kPackingDefs.find(kKey);
    if (kIt != m_kPackingDefs.end())
        return kIt->second.get();
    if (!bCreate)
        return nullptr;
    auto pkDef = std::make_unique<NSBPackingDef>(kName);
    NSBPackingDef* pkResult = pkDef.get();
    m_kPackingDefs.emplace(kKey, std::move(pkDef));
    return pkResult;
}

NSBPackingDef* NSBShader::GetPackingDefAt(uint32_t uiIndex) const
{
    if (uiIndex >= m_kPackingDefs.size())
        return nullptr;
    // Map iterators only step one at a time, so this walks from the start on each call. An index
    // holds only until a definition is added whose name sorts earlier.
    return std::next(m_kPackingDefs.begin(), uiIndex)->second.get();
}

NSBShaderImplementation* NSBShader::GetImplementationByName(std::string_view kName) const
{
    for (const std::unique_ptr<NSBShaderImplementation>& pkImpl : m_kImplementations)
        if (pkImpl && pkImpl->GetName() == kName)
            return pkImpl.get();
    return nullptr;
}

// A match by name wins and uiIndex is then ignored, so the result may sit in another slot than the
// one asked for.
NSBShaderImplementation* NSBShader::GetImplementation(std::string_view kName, bool bCreate,
                                                      uint32_t uiIndex)
{
    NSBShaderImplementation* pkImpl = GetImplementationByName(kName);
    if (pkImpl || !bCreate)
        return pkImpl;
    // Growing leaves the slots in between null: index 3 on an empty shader gives four slots with 0
    // to 2 empty. Code that walks the vector has to test each slot.
    if (uiIndex >= m_kImplementations.size())
        m_kImplementations.resize(size_t(uiIndex) + 1);
    // Assigning destroys an implementation already in the slot, so pointers to it obtained earlier
    // become invalid.
    m_kImplementations[uiIndex] = std::make_unique<NSBShaderImplementation>();
    pkImpl = m_kImplementations[uiIndex].get();
    pkImpl->SetName(kName);
    pkImpl->SetIndex(uiIndex);
    return pkImpl;
}

uint32_t NSBShader::GetImplementationCount() const
{
    uint32_t uiCount = 0;
    for (const std::unique_ptr<NSBShaderImplementation>& pkImpl : m_kImplementations)
        uiCount += pkImpl ? 1 : 0;
    return uiCount;
}

NSBShaderImplementation* NSBShader::GetImplementationAt(uint32_t uiSlot) const
{
    return uiSlot < m_kImplementations.size() ? m_kImplementations[uiSlot].get() : nullptr;
}

ShaderInfo* NSBShader::GetShaderDesc()
{
    // The kept description is returned as it is; changes made to the shader after the first call
    // do not reach it.
    if (m_spShaderDesc)
        return m_spShaderDesc;
    ShaderInfoPtr spDesc = new ShaderInfo;
    spDesc->SetName(m_kName);
    spDesc->SetDescription(m_kDescription);
    spDesc->AddPixelShaderVersion(m_uiMinPSVersion);
    spDesc->AddPixelShaderVersion(m_uiMaxPSVersion);
    spDesc->AddVertexShaderVersion(m_uiMinVSVersion);
    spDesc->AddVertexShaderVersion(m_uiMaxVSVersion);
    spDesc->AddUserVersion(m_uiMinUserVersion);
    spDesc->AddUserVersion(m_uiMaxUserVersion);
    spDesc->AddPlatformFlags(m_uiPlatformFlags);
    for (ShaderAttributeInfo* pkAttrib = m_kAttributes.GetFirstAttribute(); pkAttrib;
         pkAttrib = m_kAttributes.GetNextAttribute())
    {
        // Each attribute is copied into a new object, so the description does not share attribute
        // objects with the shader's own list.
        ShaderAttributeInfoPtr spCopy = new ShaderAttributeInfo;
        spCopy->CopyFrom(*pkAttrib);
        spDesc->AddAttributeInfo(spCopy);
    }
    spDesc->SetImplementationCount(GetImplementationCount());
    for (uint32_t uiSlot = 0; uiSlot < m_kImplementations.size(); ++uiSlot)
    {
        NSBShaderImplementation* pkImpl = m_kImplementations[uiSlot].get();
        if (!pkImpl)
            continue;
        const NSBShaderRequirements* pkReq = pkImpl->GetRequirements();
        // The shader-wide bone count and tangent method come from slot 0 alone; without an
        // implementation there, neither is set here.
        if (uiSlot == 0)
        {
            spDesc->SetBonesPerPartition(pkReq->GetBonesPerPartition());
            spDesc->SetBinormalTangentMethod(pkReq->GetBinormalTangentMethod());
        }
        ShaderRequirementsInfo* pkInfo = new ShaderRequirementsInfo;
        pkInfo->SetName(pkImpl->GetName());
        pkInfo->SetDescription(pkImpl->GetDescription());
        pkInfo->AddPixelShaderVersion(pkReq->GetPSVersion());
        pkInfo->AddVertexShaderVersion(pkReq->GetVSVersion());
        pkInfo->AddUserVersion(pkReq->GetUserVersion());
        pkInfo->AddPlatformFlags(pkReq->GetPlatformFlags());
        pkInfo->SetBonesPerPartition(pkReq->GetBonesPerPartition());
        pkInfo->SetBinormalTangentMethod(pkReq->GetBinormalTangentMethod());
        pkInfo->SetSoftwareVPFallback(pkReq->GetSoftwareVPFallback());
        pkInfo->SetSoftwareVPRequired(pkReq->GetSoftwareVPRequired());
        spDesc->SetImplementationInfo(uiSlot, pkInfo);
    }
    // Stored only once it is filled. The member holds the reference that keeps the returned raw
    // pointer valid after spDesc goes out of scope.
    m_spShaderDesc = spDesc;
    return m_spShaderDesc;
}

// ---- stored form ----------------------------------------------------------------------------

uint32_t NSBShader::GetReadVersion()
{
    return NSBStreamIO::GetReadVersion();
}

bool NSBShader::SaveBinary(BinaryStream& kStream)
{
    using namespace NSBStreamIO;
    // The order of these writes is the file format, and LoadBinary reads in the same order. A
    // change here needs the same change there and a version test for older files.
    if (!WriteUInt32(kStream, kMagic) || !WriteUInt32(kStream, kVersion) ||
        !WriteString(kStream, m_kName) || !WriteString(kStream, m_kDescription) ||
        !WriteOptional<NSBUserDefinedDataSet>(kStream, m_spUserData) ||
        !SaveAttributeList(kStream, m_kGlobalAttributes) ||
        !SaveAttributeList(kStream, m_kAttributes) || !WriteUInt32(kStream, GetPackingDefCount()))
        return false;
    for (const auto& kPair : m_kPackingDefs)
        if (!kPair.second->SaveBinary(kStream))
            return false;
    // Counts only filled slots, matching the loop below that skips empty ones. Slots therefore
    // close up on reading: implementations in slots 0 and 3 come back in 0 and 1.
    if (!WriteUInt32(kStream, GetImplementationCount()))
        return false;
    for (const std::unique_ptr<NSBShaderImplementation>& pkImpl : m_kImplementations)
        if (pkImpl && !pkImpl->SaveBinary(kStream))
            return false;
    return true;
}

bool NSBShader::LoadBinary(BinaryStream& kStream)
{
    using namespace NSBStreamIO;
    uint32_t uiMagic = 0;
    uint32_t uiVersion = 0;
    if (!ReadUInt32(kStream, uiMagic) || uiMagic != kMagic || !ReadUInt32(kStream, uiVersion))
        return false;
    // Recorded before the version test, so GetReadVersion also reports the version of a file
    // refused for being too new.
    SetReadVersion(uiVersion);
    if (uiVersion > kVersion)
        return false;
    if (!ReadString(kStream, m_kName) || !ReadString(kStream, m_kDescription))
        return false;
    // Files below 0x00010006 go straight on to the attribute lists. Reading this part from them
    // would consume bytes that belong to the next one.
    if (uiVersion >= 0x00010006 &&
        !ReadOptional(kStream, m_spUserData, [] { return new NSBUserDefinedDataSet; }))
        return false;
    uint32_t uiPackingDefs = 0;
    // Name, fixed-function flag and record count at least.
    if (!m_kGlobalAttributes.LoadBinary(kStream) || !m_kAttributes.LoadBinary(kStream) ||
        !ReadCount(kStream, uiPackingDefs, 12))
        return false;
    for (uint32_t i = 0; i < uiPackingDefs; ++i)
    {
        auto pkDef = std::make_unique<NSBPackingDef>();
        if (!pkDef->LoadBinary(kStream))
            return false;
        // A later definition of the same name replaces the earlier one.
        const std::string kKey = pkDef->GetName();
        // If the name was already present, the earlier definition is destroyed here, and pointers
        // to it with it.
        m_kPackingDefs[kKey] = std::move(pkDef);
    }
    // The smallest record is nine 4-byte fields, 9 * 4 = 36 bytes, which bounds the count before
    // the vector is sized from it.
    uint32_t uiImplementations = 0;
    // Name, description, index, requirement flag, packing name, three part flags, pass count.
    if (!ReadCount(kStream, uiImplementations, 36))
        return false;
    // The vector only grows. Loading into a shader that already has more implementations leaves
    // the extra slots as they were, and the version ranges keep their old extent, so a fresh
    // shader is needed to mirror the file exactly.
    if (uiImplementations > m_kImplementations.size())
        m_kImplementations.resize(uiImplementations);
    for (uint32_t i = 0; i < uiImplementations; ++i)
    {
        m_kImplementations[i] = std::make_unique<NSBShaderImplementation>();
        NSBShaderImplementation* pkImpl = m_kImplementations[i].get();
        if (!pkImpl->LoadBinary(kStream))
            return false;
        const NSBShaderRequirements* pkReq = pkImpl->GetRequirements();
        AddPixelShaderVersion(pkReq->GetPSVersion());
        AddVertexShaderVersion(pkReq->GetVSVersion());
        AddUserVersion(pkReq->GetUserVersion());
        AddPlatformFlags(pkReq->GetPlatformFlags());
    }
    return true;
}

bool NSBShader::Save(std::string_view kFileName)
{
    // The whole form is built in memory first, so a failure while serialising returns before any
    // file is touched.
    MemoryStream kBytes;
    if (!SaveBinary(kBytes) || kBytes.WriteFailed())
        return false;
    const std::string kTarget(kFileName);
    const std::string kTemporary = kTarget + ".tmp";
    FILE* pkFile = platform::OpenFile(kTemporary, "wb");
    if (!pkFile)
        return false;
    bool bWritten =
        std::fwrite(kBytes.GetBuffer(), 1, kBytes.GetSize(), pkFile) == kBytes.GetSize();
    // The call stands left of the && so that it runs even after a failed write. The same order
    // below makes sure the file is closed on every path.
    bWritten = std::fflush(pkFile) == 0 && bWritten;
    bWritten = std::fclose(pkFile) == 0 && bWritten;
    // The rename happens only when write, flush and close all succeeded; otherwise the temporary
    // file is removed and the target stays untouched.
    if (!bWritten || !platform::RenameFile(kTemporary, kTarget))
    {
        platform::RemoveFile(kTemporary);
        return false;
    }
    return true;
}

bool NSBShader::Load(std::string_view kFileName)
{
    std::unique_ptr<BinaryStream> pkFile = OpenEngineFile(kFileName, 0, 32768);
    if (!pkFile || !pkFile->IsGood())
        return false;
    return LoadBinary(*pkFile);
}
