/*
 * Describes how vertex data is laid out over streams and registers, and builds a Direct3D vertex
 * declaration from it or stores and reloads it. Entries keep the order in which they were added,
 * and that order numbers them within their stream when the declaration is made. GetD3DDeclaration
 * first measures the entries to size the declaration, checks the result against the device, and
 * then fills in one record per entry. The saved form is a name, a flag and a counted run of
 * seven-field records, which must be read in the order written.
 */
#include "engine/shaders/NSBPackingDef.h"

#include "engine/dx9/NiD3DShaderDeclaration.h"
#include "engine/dx9/NiD3DUtility.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/ShaderFactory.h"
#include "engine/shaders/NSBPackingTypes.h"
#include "engine/shaders/NSBStreamIO.h"

#include <algorithm>
#include <map>

NSBPackingDef::NSBPackingDef(std::string_view kName) : m_kName(kName) {}

NSBPackingDef::~NSBPackingDef() = default;

// Stream and register together identify an entry. A second call with the same pair warns and
// replaces the other fields, and still returns true.
bool NSBPackingDef::AddPackingEntry(uint32_t uiStream, uint32_t uiRegister, uint32_t uiInput,
                                    uint32_t uiDataType, uint32_t uiTesselator, uint32_t uiUsage,
                                    uint32_t uiUsageIndex)
{
    NSBPackingEntry* pkEntry = nullptr;
    for (NSBPackingEntry& kEntry : m_kEntries)
    {
        if (kEntry.m_uiStream == uiStream && kEntry.m_uiRegister == uiRegister)
        {
            // The entry is changed in place, so it keeps its position and with it its number
            // within the stream.
            pkEntry = &kEntry;
            break;
        }
    }
    if (pkEntry)
    {
        ShaderDebugMessage("WARNING> PackingDef %s - Entry stream %d register %d being written "
                           "over!\n",
                           m_kName.c_str(), int(uiStream), int(uiRegister));
        ShaderFactory::ReportError(1, 1,
                                   "* WARNING: NSBPackingDef::AddPackingEntry\n"
                                   "    %s - overwriting stream %d, register %d\n",
                                   m_kName.c_str(), int(uiStream), int(uiRegister));
    }
    else
    {
        pkEntry = &m_kEntries.emplace_back();
    }
    pkEntry->m_uiStream = uiStream;
    pkEntry->m_uiRegister = uiRegister;
    pkEntry->m_uiInput = uiInput;
    pkEntry->m_uiDataType = uiDataType;
    pkEntry->m_uiTesselator = uiTesselator;
    pkEntry->m_uiUsage = uiUsage;
    pkEntry->m_uiUsageIndex = uiUsageIndex;
    return true;
}

// Rewinds the one cursor that the definition holds, so only one walk can be active at a time.
NSBPackingDef::NSBPackingEntry* NSBPackingDef::GetFirstEntry()
{
    m_kCursor = m_kEntries.begin();
    return GetNextEntry();
}

NSBPackingDef::NSBPackingEntry* NSBPackingDef::GetNextEntry()
{
    if (m_kCursor == m_kEntries.end())
        return nullptr;
    // Takes the address of the current entry before the cursor moves on.
    return &*(m_kCursor++);
}

// Counts entries by stream number. Streams 0, 0, 0 and 2 give a stream count of 2 and a maximum of
// 3; an empty definition gives 0 and 0.
void NSBPackingDef::GetStreamInfo(uint32_t& ruiStreamCount, uint32_t& ruiMaxEntriesPerStream) const
{
    std::map<uint32_t, uint32_t> kPerStream;
    for (const NSBPackingEntry& kEntry : m_kEntries)
        ++kPerStream[kEntry.m_uiStream];
    ruiStreamCount = static_cast<uint32_t>(kPerStream.size());
    ruiMaxEntriesPerStream = 0;
    for (const auto& kPair : kPerStream)
        ruiMaxEntriesPerStream = std::max(ruiMaxEntriesPerStream, kPair.second);
}

// Highest stream number plus one, gaps included: streams 0 and 2 give 3. The sum is 64 bits wide
// because stream 0xFFFFFFFF would otherwise wrap to 0 and pass the device check.
uint64_t NSBPackingDef::GetStreamSpan() const
{
    uint64_t uiSpan = 0;
    for (const NSBPackingEntry& kEntry : m_kEntries)
        uiSpan = std::max<uint64_t>(uiSpan, uint64_t(kEntry.m_uiStream) + 1);
    return uiSpan;
}

NiD3DShaderDeclaration* NSBPackingDef::GetD3DDeclaration(NiDX9Renderer* pkRenderer)
{
    if (!pkRenderer)
        return nullptr;
    // Only the per-stream maximum is used below. The distinct count would be too small where
    // stream numbers have gaps, as with 2 for streams 0 and 2.
    uint32_t uiDistinct = 0;
    uint32_t uiEntriesPerStream = 0;
    GetStreamInfo(uiDistinct, uiEntriesPerStream);
    // Records keep their own stream numbers, so the declaration spans up to the highest one; a
    // stream the device does not have fails the declaration.
    const uint64_t uiStreams = GetStreamSpan();
    if (uiStreams > pkRenderer->GetMaxStreams())
    {
        ShaderFactory::ReportError(1, 1,
                                   "* ERROR: NSBPackingDef::GetD3DDeclaration\n"
                                   "    %s - stream %u is beyond the device's %u streams\n",
                                   m_kName.c_str(), uint32_t(uiStreams - 1),
                                   pkRenderer->GetMaxStreams());
        return nullptr;
    }
    // The device check guarantees that the span fits in 32 bits. Every stream gets room for as
    // many records as the fullest one, so streams 0, 0, 0 and 2 ask for 3 records in each of 3
    // streams.
    NiD3DShaderDeclaration* pkDecl = NiD3DShaderDeclaration::Create(
        pkRenderer, uiEntriesPerStream, static_cast<uint32_t>(uiStreams));
    if (!pkDecl)
        return nullptr;

    // Each stream numbers its records from 0 in list order.
    std::map<uint32_t, uint32_t> kNextEntry;
    for (const NSBPackingEntry& kEntry : m_kEntries)
    {
        // A stream seen for the first time starts at 0. Streams 0, 2, 0 in list order give records
        // 0, 0 and 1, so the number stays below the maximum passed to Create.
        const uint32_t uiEntry = kNextEntry[kEntry.m_uiStream]++;
        const uint32_t uiType = NSBPackingTypes::GetD3DDeclType(kEntry.m_uiDataType);
        // Without a usage the record is set by its input parameter, and usage index and tesselator
        // are not passed on. Note the argument order: the stream comes last in this call but first
        // in the other.
        if (kEntry.m_uiUsage == USAGE_NONE)
        {
            pkDecl->SetEntryByParameter(uiEntry, kEntry.m_uiRegister, kEntry.m_uiInput, uiType,
                                        kEntry.m_uiStream);
        }
        else
        {
            pkDecl->SetEntry(kEntry.m_uiStream, uiEntry, kEntry.m_uiRegister, kEntry.m_uiInput,
                             uiType, kEntry.m_uiUsage, kEntry.m_uiUsageIndex,
                             kEntry.m_uiTesselator);
        }
    }
    return pkDecl;
}

bool NSBPackingDef::SaveBinary(BinaryStream& kStream) const
{
    using namespace NSBStreamIO;
    if (!WriteString(kStream, m_kName) || !WriteBool(kStream, m_bFixedFunction) ||
        !WriteUInt32(kStream, GetEntryCount()))
        return false;
    for (const NSBPackingEntry& kEntry : m_kEntries)
    {
        // This order is the file format; LoadBinary assigns the same fields by position.
        const uint32_t auiFields[7] = {kEntry.m_uiStream,     kEntry.m_uiRegister,
                                       kEntry.m_uiInput,      kEntry.m_uiDataType,
                                       kEntry.m_uiTesselator, kEntry.m_uiUsage,
                                       kEntry.m_uiUsageIndex};
        if (!WriteUInt32s(kStream, auiFields, 7))
            return false;
    }
    return true;
}

bool NSBPackingDef::LoadBinary(BinaryStream& kStream)
{
    using namespace NSBStreamIO;
    uint32_t uiCount = 0;
    // 28 is the stored size of one entry, seven fields of 4 bytes.
    if (!ReadString(kStream, m_kName) || !ReadBool(kStream, m_bFixedFunction) ||
        !ReadCount(kStream, uiCount, 28))
        return false;
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        uint32_t auiFields[7] = {};
        if (!ReadUInt32s(kStream, auiFields, 7))
            return false;
        // Appends directly, without the search in AddPackingEntry, so repeated stream and register
        // pairs in the file are kept as separate entries and existing entries remain.
        NSBPackingEntry& kEntry = m_kEntries.emplace_back();
        kEntry.m_uiStream = auiFields[0];
        kEntry.m_uiRegister = auiFields[1];
        kEntry.m_uiInput = auiFields[2];
        kEntry.m_uiDataType = auiFields[3];
        kEntry.m_uiTesselator = auiFields[4];
        kEntry.m_uiUsage = auiFields[5];
        kEntry.m_uiUsageIndex = auiFields[6];
    }
    return true;
}
