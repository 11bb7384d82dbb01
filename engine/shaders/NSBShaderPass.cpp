/*
 * Holds what one pass needs to draw: states, constant maps, program names for each platform and
 * texture stages. Parts are made on first request or by LoadBinary. SaveBinary writes one layout,
 * while LoadBinary also accepts older ones, so a field added to one must appear at the same place
 * in the other, behind a version check.
 */
#include "engine/shaders/NSBShaderPass.h"

#include "engine/shaders/NSBStreamIO.h"

namespace
{
// The program file getters return a reference, so an out-of-range platform needs a string that
// outlives the call; a temporary would dangle.
const std::string kNoText;

std::unique_ptr<NSBStateGroup> MakeGroup()
{
    return std::make_unique<NSBStateGroup>();
}

NSBConstantMap* MakeMap()
{
    return new NSBConstantMap;
}

NSBUserDefinedDataSet* MakeSet()
{
    return new NSBUserDefinedDataSet;
}
} // namespace

NSBShaderPass::NSBShaderPass() = default;

NSBShaderPass::~NSBShaderPass() = default;

NSBStateGroup* NSBShaderPass::GetRenderStateGroup()
{
    if (!m_pkRenderStates)
        m_pkRenderStates = std::make_unique<NSBStateGroup>();
    return m_pkRenderStates.get();
}

NSBConstantMap* NSBShaderPass::GetPixelConstantMap()
{
    if (!m_spPixelMap)
        m_spPixelMap = new NSBConstantMap(NSBConstantMap::NSBCM_PIXEL);
    return m_spPixelMap;
}

NSBConstantMap* NSBShaderPass::GetVertexConstantMap()
{
    if (!m_spVertexMap)
        m_spVertexMap = new NSBConstantMap(NSBConstantMap::NSBCM_VERTEX);
    return m_spVertexMap;
}

const std::string& NSBShaderPass::GetPixelShaderProgramFile(uint32_t uiPlatform) const
{
    return uiPlatform < PROGRAM_PLATFORMS ? m_akPSFiles[uiPlatform] : kNoText;
}

void NSBShaderPass::SetPixelShaderProgramFile(uint32_t uiPlatform, std::string_view kFile)
{
    // A platform out of range is ignored without notice, matching the getter, which answers with
    // the empty text.
    if (uiPlatform < PROGRAM_PLATFORMS)
        m_akPSFiles[uiPlatform] = kFile;
}

const std::string& NSBShaderPass::GetVertexShaderProgramFile(uint32_t uiPlatform) const
{
    return uiPlatform < PROGRAM_PLATFORMS ? m_akVSFiles[uiPlatform] : kNoText;
}

void NSBShaderPass::SetVertexShaderProgramFile(uint32_t uiPlatform, std::string_view kFile)
{
    if (uiPlatform < PROGRAM_PLATFORMS)
        m_akVSFiles[uiPlatform] = kFile;
}

uint32_t NSBShaderPass::GetUsedStageCount() const
{
    uint32_t uiCount = 0;
    // Must agree with the loop at the end of SaveBinary, which skips the same null slots;
    // otherwise a reader would expect the wrong number of stages.
    for (const std::unique_ptr<NSBShaderStage>& pkStage : m_kStages)
        uiCount += pkStage ? 1 : 0;
    return uiCount;
}

NSBShaderStage* NSBShaderPass::GetStage(uint32_t uiSlot, bool bCreate)
{
    if (uiSlot < m_kStages.size() && m_kStages[uiSlot])
        return m_kStages[uiSlot].get();
    if (!bCreate)
        return nullptr;
    if (uiSlot >= m_kStages.size())
        m_kStages.resize(size_t(uiSlot) + 1);
    // Fills every null slot up to the one asked for and numbers each new stage by its slot. On an
    // empty pass, asking for slot 2 makes stages 0, 1 and 2. Stages already present are kept, and
    // pointers to them stay valid because the array holds only owning pointers.
    for (uint32_t i = 0; i <= uiSlot; ++i)
    {
        if (m_kStages[i])
            continue;
        m_kStages[i] = std::make_unique<NSBShaderStage>();
        m_kStages[i]->SetStage(i);
    }
    return m_kStages[uiSlot].get();
}

bool NSBShaderPass::SaveBinary(BinaryStream& kStream) const
{
    using namespace NSBStreamIO;
    if (!WriteString(kStream, m_kName) || !WriteOptional<NSBUserDefinedDataSet>(kStream, m_spUserData) ||
        !WriteOptional(kStream, m_pkRenderStates.get()))
        return false;
    // The files go out in array order, one for each platform, and LoadBinary relies on that order
    // to put them back.
    for (const std::string& kFile : m_akPSFiles)
        if (!WriteString(kStream, kFile))
            return false;
    if (!WriteString(kStream, m_kPSEntry) || !WriteString(kStream, m_kPSTarget) ||
        !WriteOptional<NSBConstantMap>(kStream, m_spPixelMap))
        return false;
    for (const std::string& kFile : m_akVSFiles)
        if (!WriteString(kStream, kFile))
            return false;
    if (!WriteString(kStream, m_kVSEntry) || !WriteString(kStream, m_kVSTarget) ||
        !WriteOptional<NSBConstantMap>(kStream, m_spVertexMap) || !WriteBool(kStream, m_bSoftwareVP) ||
        !WriteUInt32(kStream, GetUsedStageCount()))
        return false;
    for (const std::unique_ptr<NSBShaderStage>& pkStage : m_kStages)
        if (pkStage && !pkStage->SaveBinary(kStream))
            return false;
    return true;
}

bool NSBShaderPass::LoadBinary(BinaryStream& kStream)
{
    using namespace NSBStreamIO;
    const uint32_t uiVersion = GetReadVersion();
    // The first version kept one program file for every platform and no pixel entry point or
    // target.
    const bool bOnePerPlatform = uiVersion == 0x00010001;
    if (!ReadString(kStream, m_kName))
        return false;
    // In files before 0x00010006 the render states follow the name directly. Reading user data
    // there would take their bytes for its own and shift everything after.
    if (uiVersion >= 0x00010006 && !ReadOptional(kStream, m_spUserData, MakeSet))
        return false;
    if (!ReadOptional(kStream, m_pkRenderStates, MakeGroup))
        return false;
    // When set, the file holds a single pixel program name, which is read into the Xbox slot and
    // copied to the DX8 and DX9 slots. The pixel entry point and target are absent and keep their
    // earlier values.
    if (bOnePerPlatform)
    {
        if (!ReadString(kStream, m_akPSFiles[PROGRAM_XBOX]))
            return false;
        m_akPSFiles[PROGRAM_DX8] = m_akPSFiles[PROGRAM_DX9] = m_akPSFiles[PROGRAM_XBOX];
    }
    else
    {
        for (std::string& kFile : m_akPSFiles)
            if (!ReadString(kStream, kFile))
                return false;
        if (!ReadString(kStream, m_kPSEntry) || !ReadString(kStream, m_kPSTarget))
            return false;
    }
    if (!ReadOptional(kStream, m_spPixelMap, MakeMap))
        return false;
    // The vertex names branch in the same way, but the vertex entry point and target are present
    // in every version, so they are read after the branch.
    if (bOnePerPlatform)
    {
        if (!ReadString(kStream, m_akVSFiles[PROGRAM_XBOX]))
            return false;
        m_akVSFiles[PROGRAM_DX8] = m_akVSFiles[PROGRAM_DX9] = m_akVSFiles[PROGRAM_XBOX];
    }
    else
    {
        for (std::string& kFile : m_akVSFiles)
            if (!ReadString(kStream, kFile))
                return false;
    }
    uint32_t uiStages = 0;
    // Name, number, texture flags, two group flags, enable flag, matrix, source and global name.
    if (!ReadString(kStream, m_kVSEntry) || !ReadString(kStream, m_kVSTarget) ||
        !ReadOptional(kStream, m_spVertexMap, MakeMap) || !ReadBool(kStream, m_bSoftwareVP) ||
        !ReadCount(kStream, uiStages, 96))
        return false;
    // The old stages go first, so a failed read leaves null slots after the stage that failed and
    // never a mix of old and new.
    m_kStages.clear();
    m_kStages.resize(uiStages);
    for (uint32_t i = 0; i < uiStages; ++i)
    {
        // Stages are packed from slot 0 in file order. SetStage is not called as it is in
        // GetStage; the number is left to the stage's own LoadBinary.
        m_kStages[i] = std::make_unique<NSBShaderStage>();
        if (!m_kStages[i]->LoadBinary(kStream))
            return false;
    }
    return true;
}
