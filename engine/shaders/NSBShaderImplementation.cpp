/*
 * Builds the parts of one implementation on first request and carries them to and from a binary
 * stream. SaveBinary has a single layout, while LoadBinary checks the file version before each
 * field that older files lack, so both must keep the same field order. Passes sit in slots that
 * may be null; the save skips the null ones.
 */
#include "engine/shaders/NSBShaderImplementation.h"

#include "engine/shaders/NSBStreamIO.h"

namespace
{
std::unique_ptr<NSBStateGroup> MakeGroup()
{
    return std::make_unique<NSBStateGroup>();
}

// Loading builds maps through here without a program type, whereas the two getters pass
// NSBCM_PIXEL or NSBCM_VERTEX.
NSBConstantMap* MakeMap()
{
    return new NSBConstantMap;
}

NSBUserDefinedDataSet* MakeSet()
{
    return new NSBUserDefinedDataSet;
}
} // namespace

NSBShaderImplementation::NSBShaderImplementation()
{
    m_kPasses.reserve(4);
}

NSBShaderImplementation::~NSBShaderImplementation() = default;

NSBShaderRequirements* NSBShaderImplementation::GetRequirements()
{
    if (!m_pkRequirements)
        m_pkRequirements = std::make_unique<NSBShaderRequirements>();
    return m_pkRequirements.get();
}

NSBStateGroup* NSBShaderImplementation::GetRenderStateGroup()
{
    if (!m_pkRenderStates)
        m_pkRenderStates = std::make_unique<NSBStateGroup>();
    return m_pkRenderStates.get();
}

NSBConstantMap* NSBShaderImplementation::GetPixelConstantMap()
{
    if (!m_spPixelMap)
        m_spPixelMap = new NSBConstantMap(NSBConstantMap::NSBCM_PIXEL);
    return m_spPixelMap;
}

NSBConstantMap* NSBShaderImplementation::GetVertexConstantMap()
{
    if (!m_spVertexMap)
        m_spVertexMap = new NSBConstantMap(NSBConstantMap::NSBCM_VERTEX);
    return m_spVertexMap;
}

uint32_t NSBShaderImplementation::GetPassCount() const
{
    uint32_t uiCount = 0;
    // Counts filled slots only, because SaveBinary writes this number ahead of the passes it
    // really saves. Passes in slots 0 and 2 give 2, although the array has three slots.
    for (const std::unique_ptr<NSBShaderPass>& pkPass : m_kPasses)
        uiCount += pkPass ? 1 : 0;
    return uiCount;
}

NSBShaderPass* NSBShaderImplementation::GetPass(uint32_t uiSlot, bool bCreate)
{
    if (uiSlot < m_kPasses.size() && m_kPasses[uiSlot])
        return m_kPasses[uiSlot].get();
    if (!bCreate)
        return nullptr;
    // Slots between the old end and the new pass stay null: asking an empty array for slot 5 makes
    // six slots, five of them null. Code that walks the slots must allow for that.
    if (uiSlot >= m_kPasses.size())
        m_kPasses.resize(size_t(uiSlot) + 1);
    m_kPasses[uiSlot] = std::make_unique<NSBShaderPass>();
    return m_kPasses[uiSlot].get();
}

bool NSBShaderImplementation::SaveBinary(BinaryStream& kStream) const
{
    using namespace NSBStreamIO;
    if (!WriteString(kStream, m_kName) || !WriteString(kStream, m_kDescription) ||
        !WriteString(kStream, m_kClassName) || !WriteUInt32(kStream, m_uiIndex) ||
        !WriteOptional(kStream, m_pkRequirements.get()) ||
        !WriteOptional<NSBUserDefinedDataSet>(kStream, m_spUserData) ||
        !WriteString(kStream, m_kPackingDefName) ||
        !WriteOptional(kStream, m_pkRenderStates.get()) ||
        !WriteOptional<NSBConstantMap>(kStream, m_spPixelMap) ||
        !WriteOptional<NSBConstantMap>(kStream, m_spVertexMap) ||
        !WriteUInt32(kStream, GetPassCount()))
        return false;
    // The slot number is not written, so passes saved from slots 0 and 2 come back in slots 0 and
    // 1.
    for (const std::unique_ptr<NSBShaderPass>& pkPass : m_kPasses)
        if (pkPass && !pkPass->SaveBinary(kStream))
            return false;
    return WriteBool(kStream, m_bSoftwareVP);
}

bool NSBShaderImplementation::LoadBinary(BinaryStream& kStream)
{
    using namespace NSBStreamIO;
    const uint32_t uiVersion = GetReadVersion();
    if (!ReadString(kStream, m_kName) || !ReadString(kStream, m_kDescription))
        return false;
    // Files before 0x00010005 have no class name, and the member then keeps the value it had.
    if (uiVersion >= 0x00010005 && !ReadString(kStream, m_kClassName))
        return false;
    uint32_t uiRequirementsFlag = 0;
    if (!ReadUInt32(kStream, m_uiIndex) || !ReadUInt32(kStream, uiRequirementsFlag))
        return false;
    // Only a flag of exactly 1 means the requirements follow.
    if (uiRequirementsFlag == 1)
    {
        m_pkRequirements = std::make_unique<NSBShaderRequirements>();
        if (!m_pkRequirements->LoadBinary(kStream))
            return false;
    }
    if (uiVersion >= 0x00010006 && !ReadOptional(kStream, m_spUserData, MakeSet))
        return false;
    uint32_t uiPasses = 0;
    // Name, group flag, program texts, two map flags, software flag and stage count at least.
    if (!ReadString(kStream, m_kPackingDefName) ||
        !ReadOptional(kStream, m_pkRenderStates, MakeGroup) ||
        !ReadOptional(kStream, m_spPixelMap, MakeMap) ||
        !ReadOptional(kStream, m_spVertexMap, MakeMap) || !ReadCount(kStream, uiPasses, 40))
        return false;
    // Clearing first drops the old passes, so the resized slots all start null. If pass 2 of 4
    // fails to read, slot 3 is still null.
    m_kPasses.clear();
    m_kPasses.resize(uiPasses);
    for (uint32_t i = 0; i < uiPasses; ++i)
    {
        m_kPasses[i] = std::make_unique<NSBShaderPass>();
        if (!m_kPasses[i]->LoadBinary(kStream))
            return false;
        // Lifts the need of one pass to the whole implementation. GetRequirements makes the object
        // if the file had none, and nothing here turns the mark off again.
        if (m_kPasses[i]->GetSoftwareVertexProcessing())
            GetRequirements()->SetSoftwareVPRequired(true);
    }
    // Set beforehand because a file older than 0x00010007 ends without this flag; the return then
    // succeeds without reading further.
    m_bSoftwareVP = false;
    return uiVersion < 0x00010007 || ReadBool(kStream, m_bSoftwareVP);
}
