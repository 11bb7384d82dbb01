/*
 * Holds shader constant entries in four lists, looks them up by key, stores and reloads them, and
 * turns the common and DX9 lists into a Direct3D constant map. Entries arrive through the two
 * adders or from a stream; both routes make the object in CreateEntry, but only the adders check
 * for a key already present. Building a map walks list 0 and then list 2, and AddToD3DMap finds
 * each entry's data in one of three places: the registered global, the shader's attribute, or the
 * entry itself. The first/next walks share one stored cursor per list, so a walk must begin with
 * its first call.
 */
#include "engine/shaders/NSBConstantMap.h"

#include "engine/dx9/NiD3DPixelConstantMap.h"
#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/dx9/NiD3DVertexConstantMap.h"
#include "engine/main/ShaderFactory.h"
#include "engine/shaders/NSBStreamIO.h"
#include "engine/shaders/ShaderInfo.h"
#include "engine/system/BinaryStream.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
using Entry = NiD3DShaderConstantMapEntry;

// A string_view may not be built from a null pointer, so an entry without a key reads as an empty
// view. A null key and "" are therefore the same key in every comparison here.
std::string_view KeyOf(const Entry& kEntry)
{
    return kEntry.GetKey() ? std::string_view(kEntry.GetKey()) : std::string_view();
}

// Gives the same null handling for C strings that go to a %s format, a key search or the stream
// writer.
const char* Text(const char* pcText)
{
    return pcText ? pcText : "";
}

// The value of an attribute descriptor as constant data: bytes, size and stride.
struct AttributeData
{
    // 64 bytes hold the largest numeric value, 16 floats of 4 bytes.
    uint8_t aucData[64] = {};
    std::string kText;
    // Points into aucData or kText of this same object, or is null when there is no data. A copied
    // AttributeData would still point at the buffers of the original, so it is filled by reference
    // and not returned by value.
    const void* pvData = nullptr;
    uint32_t uiSize = 0;
    uint32_t uiStride = 0;
};

// Chooses the getter by attribute type and leaves kOut with a pointer, a size in bytes and a
// stride. Bool, integer and text cases finish inside the switch; the float-based types collect in
// afValues and share the code at the end.
void ReadAttribute(const ShaderAttributeInfo& kInfo, AttributeData& kOut)
{
    // Zeroed so that components a getter does not write reach the program as 0.
    float afValues[16] = {};
    switch (kInfo.GetType())
    {
    case ShaderAttributeInfo::ATTRIB_TYPE_BOOL:
    {
        bool bValue = false;
        kInfo.GetValue_Bool(bValue);
        // A bool becomes exactly one byte, 0 or 1, whatever the size of bool on the compiler.
        kOut.aucData[0] = bValue ? 1 : 0;
        kOut.uiSize = 1;
        kOut.uiStride = 1;
        kOut.pvData = kOut.aucData;
        return;
    }
    case ShaderAttributeInfo::ATTRIB_TYPE_UNSIGNEDINT:
    {
        uint32_t uiValue = 0;
        kInfo.GetValue_UnsignedInt(uiValue);
        std::memcpy(kOut.aucData, &uiValue, 4);
        kOut.uiSize = 4;
        kOut.uiStride = 4;
        kOut.pvData = kOut.aucData;
        return;
    }
    case ShaderAttributeInfo::ATTRIB_TYPE_STRING:
    {
        kInfo.GetValue_String(kOut.kText);
        // The size leaves out the terminating null: "abc" gives 3 bytes. An empty text gives size
        // 0 and a null pointer.
        kOut.uiSize = static_cast<uint32_t>(kOut.kText.size());
        kOut.uiStride = 1;
        kOut.pvData = kOut.uiSize ? kOut.kText.data() : nullptr;
        return;
    }
    case ShaderAttributeInfo::ATTRIB_TYPE_TEXTURE:
    {
        uint32_t uiSlot = 0;
        // Only the texture name becomes constant data; the slot is read because the getter
        // delivers both, and is then dropped.
        kInfo.GetValue_Texture(uiSlot, kOut.kText);
        kOut.uiSize = static_cast<uint32_t>(kOut.kText.size());
        kOut.uiStride = 1;
        kOut.pvData = kOut.uiSize ? kOut.kText.data() : nullptr;
        return;
    }
    case ShaderAttributeInfo::ATTRIB_TYPE_FLOAT:
        kInfo.GetValue_Float(afValues[0]);
        break;
    case ShaderAttributeInfo::ATTRIB_TYPE_POINT2:
        kInfo.GetValue_Point2(afValues);
        break;
    case ShaderAttributeInfo::ATTRIB_TYPE_POINT3:
        kInfo.GetValue_Point3(afValues);
        break;
    case ShaderAttributeInfo::ATTRIB_TYPE_POINT4:
        kInfo.GetValue_Point4(afValues);
        break;
    case ShaderAttributeInfo::ATTRIB_TYPE_MATRIX3:
        kInfo.GetValue_Matrix3(afValues);
        break;
    case ShaderAttributeInfo::ATTRIB_TYPE_MATRIX4:
        kInfo.GetValue_Matrix4(afValues);
        break;
    case ShaderAttributeInfo::ATTRIB_TYPE_COLOR:
        kInfo.GetValue_ColorA(afValues);
        break;
    default:
        // Size 0 and a null pointer stay in place, and the caller still offers the entry to the
        // map.
        return; // no data
    }
    // FloatCount must not exceed 16 here: 4 * 16 = 64 bytes fills aucData exactly, and the memcpy
    // below relies on that limit.
    kOut.uiSize = 4 * ShaderAttributeInfo::FloatCount(kInfo.GetType());
    kOut.uiStride = 4;
    std::memcpy(kOut.aucData, afValues, kOut.uiSize);
    kOut.pvData = kOut.aucData;
}

// Adds one description entry to the Direct3D map; false when it could not be added.
bool AddToD3DMap(NiD3DShaderConstantMap& kMap, const Entry& kEntry, ShaderInfo* pkShaderDesc,
                 bool bVertex)
{
    const char* pcKey = kEntry.GetKey();
    // The global test comes first, so an entry flagged both global and attribute would be handled
    // as a global.
    if (kEntry.IsGlobal())
    {
        const uint32_t uiType = kEntry.GetFlags() & Entry::SCME_TYPE_MASK;
        // Registration has to come before the lookup, which alone decides whether the entry can be
        // used. The entry's own data serves as the source for the registration; the map is then
        // given the global's block.
        NiD3DShaderFactory::RegisterGlobalShaderConstant(pcKey, uiType, kEntry.GetDataSize(),
                                                         kEntry.GetDataSource());
        NiD3DShaderFactory::GlobalConstantEntry* pkGlobal =
            pcKey ? NiD3DShaderFactory::FindGlobalShaderConstant(pcKey) : nullptr;
        if (!pkGlobal)
            return false;
        // The map keeps the global's block without a copy: never claim more than it holds.
        const uint32_t uiSize = std::min(kEntry.GetDataSize(), pkGlobal->GetDataSize());
        // The clamped size is passed as both size and stride. If the entry names 64 bytes and the
        // global holds 16, the map is told 16 for both. Extra is passed as 0.
        return kMap.AddEntry(pcKey, kEntry.GetFlags(), 0, kEntry.GetShaderRegister(),
                             kEntry.GetRegisterCount(), kEntry.GetVariableName(), uiSize, uiSize,
                             pkGlobal->GetData(), false) == NiD3DShaderConstantMap::NISHADERERR_OK;
    }
    if (kEntry.IsAttribute())
    {
        // The value comes from the shader's attribute of that name; without the description
        // or the attribute there is nothing to give the program.
        const ShaderAttributeInfo* pkInfo =
            (pkShaderDesc && pcKey) ? pkShaderDesc->FindAttributeInfo(pcKey) : nullptr;
        if (!pkInfo)
            return false;
        AttributeData kData;
        ReadAttribute(*pkInfo, kData);
        // The data is copied (last argument true) because kData is a local whose buffers vanish on
        // return. Extra is passed on for vertex programs only; pixel programs get 0.
        return kMap.AddEntry(pcKey, kEntry.GetFlags(), bVertex ? kEntry.GetExtra() : 0,
                             kEntry.GetShaderRegister(), kEntry.GetRegisterCount(),
                             kEntry.GetVariableName(), kData.uiSize, kData.uiStride,
                             kData.pvData, true) == NiD3DShaderConstantMap::NISHADERERR_OK;
    }
    // All other entries carry their own data. The map keeps the pointer without a copy, so the
    // data behind the entry has to stay alive as long as the map uses it.
    return kMap.AddEntry(pcKey, kEntry.GetFlags(), kEntry.GetExtra(), kEntry.GetShaderRegister(),
                         kEntry.GetRegisterCount(), kEntry.GetVariableName(),
                         kEntry.GetDataSize(), kEntry.GetDataStride(), kEntry.GetDataSource(),
                         false) == NiD3DShaderConstantMap::NISHADERERR_OK;
}
} // namespace

NSBConstantMap::NSBConstantMap(uint32_t uiProgramType) : m_uiProgramType(uiProgramType) {}

NSBConstantMap::~NSBConstantMap() = default;

// Matches one single bit, not a mask: 0x2 gives 2, but 0x3 gives 0. As 0 is also the index of the
// common list, a caller passing an outside value must test for 0 before indexing, or it would work
// on the common entries.
uint32_t NSBConstantMap::PlatformList(uint32_t uiPlatform)
{
    switch (uiPlatform)
    {
    case PLATFORM_DX8:
        return 1;
    case PLATFORM_DX9:
        return 2;
    case PLATFORM_XBOX:
        return 3;
    default:
        return 0;
    }
}

// Returns a raw pointer to a new entry that nothing holds yet; the callers put it straight into a
// list of smart pointers, which takes ownership. With bCopy false the caller's data must outlive
// the entry.
NiD3DShaderConstantMapEntry* NSBConstantMap::CreateEntry(const char* pcKey, uint32_t uiFlags,
                                                         uint32_t uiExtra, uint32_t uiRegister,
                                                         uint32_t uiCount, const char* pcVariable,
                                                         uint32_t uiSize, uint32_t uiStride,
                                                         const void* pvData, bool bCopy)
{
    Entry* pkEntry = new Entry;
    pkEntry->SetKey(pcKey);
    pkEntry->SetFlags(uiFlags);
    pkEntry->SetExtra(uiExtra);
    pkEntry->SetShaderRegister(uiRegister);
    pkEntry->SetRegisterCount(uiCount);
    pkEntry->SetVariableName(pcVariable);
    pkEntry->SetData(uiSize, uiStride, pvData, bCopy);
    return pkEntry;
}

// Linear search with an exact, case-sensitive comparison; the first match wins. The code here only
// appends to the lists, so an index it returned keeps naming the same entry.
uint32_t NSBConstantMap::FindInList(const EntryList& kList, std::string_view kKey)
{
    for (size_t i = 0; i < kList.size(); ++i)
        if (KeyOf(*kList[i]) == kKey)
            return static_cast<uint32_t>(i);
    return 0xFFFFFFFF;
}

bool NSBConstantMap::AddEntry(const char* pcKey, uint32_t uiFlags, uint32_t uiExtra,
                              uint32_t uiRegister, uint32_t uiCount, const char* pcVariable,
                              uint32_t uiSize, uint32_t uiStride, const void* pvData, bool bCopy)
{
    // Only the common list is searched, so the same key may also stand in platform lists. Since
    // null counts as "", at most one entry without a key can be added this way.
    if (FindInList(m_akLists[0], Text(pcKey)) != 0xFFFFFFFF)
    {
        ShaderFactory::ReportError(1, 1,
                                   "* ERROR: NSBConstantMap::AddEntry\n"
                                   "    Failed to add entry %s\n"
                                   "    It already exists!\n",
                                   Text(pcKey));
        return false;
    }
    m_akLists[0].emplace_back(CreateEntry(pcKey, uiFlags, uiExtra, uiRegister, uiCount,
                                          pcVariable, uiSize, uiStride, pvData, bCopy));
    return true;
}

// A refused platform does not stop the others. With mask 0x6 and the key already in the DX9 list,
// XBOX still gets its entry, DX9 keeps its old one and the result is false. Bits outside the three
// platforms are ignored, so a mask without any known bit adds nothing and returns true.
bool NSBConstantMap::AddPlatformSpecificEntry(uint32_t uiPlatforms, const char* pcKey,
                                              uint32_t uiFlags, uint32_t uiExtra,
                                              uint32_t uiRegister, uint32_t uiCount,
                                              const char* pcVariable, uint32_t uiSize,
                                              uint32_t uiStride, const void* pvData, bool bCopy)
{
    bool bAll = true;
    for (uint32_t uiBit : {PLATFORM_DX8, PLATFORM_DX9, PLATFORM_XBOX})
    {
        if (!(uiPlatforms & uiBit))
            continue;
        EntryList& kList = m_akLists[PlatformList(uiBit)];
        if (FindInList(kList, Text(pcKey)) != 0xFFFFFFFF)
        {
            bAll = false;
            continue;
        }
        // Each platform gets an entry object of its own, but without bCopy they all refer to the
        // same data block.
        kList.emplace_back(CreateEntry(pcKey, uiFlags, uiExtra, uiRegister, uiCount, pcVariable,
                                       uiSize, uiStride, pvData, bCopy));
    }
    return bAll;
}

// ---- Direct3D maps --------------------------------------------------------------------------

NiD3DShaderConstantMap* NSBConstantMap::BuildD3DMap(NiD3DShaderConstantMap* pkMap,
                                                    ShaderInfo* pkShaderDesc, bool bVertex)
{
    // Common entries go in before the DX9 ones. A key present in both lists is offered to the map
    // twice, in that order.
    for (uint32_t uiList : {0u, PlatformList(PLATFORM_DX9)})
    {
        for (const NiD3DShaderConstantMapEntryPtr& spEntry : m_akLists[uiList])
        {
            // One failed entry is reported and the loop goes on, so the returned map may lack
            // constants or even be empty.
            if (AddToD3DMap(*pkMap, *spEntry, pkShaderDesc, bVertex))
                continue;
            ShaderFactory::ReportError(1, 1,
                                       bVertex ? "* ERROR: NSBConstantMap::GetD3DSCM_Vertex\n"
                                                 "    Failed processing of entry %s\n"
                                               : "* ERROR: NSBConstantMap::GetD3DSCM_Pixel\n"
                                                 "    Failed processing of entry %s\n",
                                       Text(spEntry->GetKey()));
        }
    }
    return pkMap;
}

NiD3DShaderConstantMap* NSBConstantMap::GetD3DSCM_Pixel(NiDX9Renderer* pkRenderer,
                                                        ShaderInfo* pkShaderDesc)
{
    // The count covers all four lists while the map takes only two. A description with nothing but
    // one XBOX entry has a total of 1 and so yields a map without entries, not null.
    if (!pkRenderer || m_uiProgramType != NSBCM_PIXEL || GetTotalEntryCount() == 0)
        return nullptr;
    // Each call builds a new map; nothing is cached here.
    return BuildD3DMap(new NiD3DPixelConstantMap(pkRenderer), pkShaderDesc, false);
}

NiD3DShaderConstantMap* NSBConstantMap::GetD3DSCM_Vertex(NiDX9Renderer* pkRenderer,
                                                         ShaderInfo* pkShaderDesc)
{
    if (!pkRenderer || m_uiProgramType != NSBCM_VERTEX || GetTotalEntryCount() == 0)
        return nullptr;
    return BuildD3DMap(new NiD3DVertexConstantMap(pkRenderer), pkShaderDesc, true);
}

// ---- stored form ----------------------------------------------------------------------------

bool NSBConstantMap::SaveBinary(BinaryStream& kStream)
{
    // The program type must come first, as LoadBinary reads it before the entries.
    return NSBStreamIO::WriteUInt32(kStream, m_uiProgramType) && SaveEntries(kStream);
}

bool NSBConstantMap::LoadBinary(BinaryStream& kStream)
{
    // The stored type replaces the one given to the constructor, even if reading the entries then
    // fails.
    return NSBStreamIO::ReadUInt32(kStream, m_uiProgramType) && LoadEntries(kStream);
}

bool NSBConstantMap::SaveList(BinaryStream& kStream, const EntryList& kList)
{
    using namespace NSBStreamIO;
    // The count is written for an empty list too, because LoadList expects one for every list it
    // reads.
    if (!WriteUInt32(kStream, static_cast<uint32_t>(kList.size())))
        return false;
    for (const NiD3DShaderConstantMapEntryPtr& spEntry : kList)
    {
        const uint32_t uiSize = spEntry->GetDataSize();
        // The field order is the file format and must match LoadList. The size appears twice,
        // before the stride as the data size and after it as the size of the block that follows.
        if (!NSBStreamIO::WriteString(kStream, std::string(KeyOf(*spEntry))) ||
            !WriteUInt32(kStream, spEntry->GetFlags()) ||
            !WriteUInt32(kStream, spEntry->GetExtra()) ||
            !WriteUInt32(kStream, spEntry->GetShaderRegister()) ||
            !WriteUInt32(kStream, spEntry->GetRegisterCount()) ||
            !NSBStreamIO::WriteString(kStream, Text(spEntry->GetVariableName())) ||
            !WriteUInt32(kStream, uiSize) || !WriteUInt32(kStream, spEntry->GetDataStride()) ||
            !WriteUInt32(kStream, uiSize))
            return false;
        if (uiSize == 0)
            continue;
        if (spEntry->GetDataSource())
        {
            if (!kStream.WriteBytes(spEntry->GetDataSource(), uiSize))
                return false;
        }
        else
        {
            // An entry that names a size but holds no data stores zeros.
            const std::vector<uint8_t> kZeros(uiSize, 0);
            if (!kStream.WriteBytes(kZeros.data(), uiSize))
                return false;
        }
    }
    return true;
}

// Appends to the list without looking for duplicate keys. Entries read before a failure remain in
// it.
bool NSBConstantMap::LoadList(BinaryStream& kStream, EntryList& kList)
{
    using namespace NSBStreamIO;
    // Files of version 0x00010001 have no variable name field. Reading one would swallow the data
    // size and shift everything after it, so the name stays empty for them.
    const bool bVariableNames = GetReadVersion() != 0x00010001;
    uint32_t uiCount = 0;
    // Key, flags, extra, register, count, size, stride and block size at least.
    if (!ReadCount(kStream, uiCount, 32))
        return false;
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        std::string kKey;
        std::string kVariable;
        uint32_t uiFlags = 0;
        uint32_t uiExtra = 0;
        uint32_t uiRegister = 0;
        uint32_t uiRegisterCount = 0;
        uint32_t uiSize = 0;
        uint32_t uiStride = 0;
        uint32_t uiBlockSize = 0;
        if (!ReadString(kStream, kKey) || !ReadUInt32(kStream, uiFlags) ||
            !ReadUInt32(kStream, uiExtra) || !ReadUInt32(kStream, uiRegister) ||
            !ReadUInt32(kStream, uiRegisterCount) ||
            (bVariableNames && !ReadString(kStream, kVariable)) ||
            !ReadUInt32(kStream, uiSize) || !ReadUInt32(kStream, uiStride) ||
            !ReadUInt32(kStream, uiBlockSize))
            return false;
        // The block must hold exactly the data the entry claims, and the file must hold it.
        if (uiBlockSize != uiSize || !kStream.HasRemaining(uiBlockSize))
            return false;
        // Allocated only after the check above, so a wrong size in the file fails before memory is
        // requested for it.
        std::vector<uint8_t> kData(uiBlockSize);
        if (uiBlockSize && !kStream.ReadBytes(kData.data(), uiBlockSize))
            return false;
        // The copy is required: kData lives for one pass of the loop only.
        kList.emplace_back(CreateEntry(kKey.c_str(), uiFlags, uiExtra, uiRegister,
                                       uiRegisterCount, kVariable.c_str(), uiSize, uiStride,
                                       uiSize ? kData.data() : nullptr, true));
    }
    return true;
}

bool NSBConstantMap::SaveEntries(BinaryStream& kStream)
{
    // Array order is file order: common, DX8, DX9, XBOX.
    for (const EntryList& kList : m_akLists)
        if (!SaveList(kStream, kList))
            return false;
    return true;
}

bool NSBConstantMap::LoadEntries(BinaryStream& kStream)
{
    if (!LoadList(kStream, m_akLists[0]))
        return false;
    // Older files end after the common list. Reading on would take bytes that belong to whatever
    // follows, so the platform lists are left as they were and the load succeeds.
    if (NSBStreamIO::GetReadVersion() < 0x00010004)
        return true;
    for (uint32_t uiList = 1; uiList < 4; ++uiList)
        if (!LoadList(kStream, m_akLists[uiList]))
            return false;
    return true;
}

// ---- look-ups -------------------------------------------------------------------------------

NiD3DShaderConstantMapEntry* NSBConstantMap::GetEntryByKey(std::string_view kKey) const
{
    // Searches the common list only. The returned pointer is still owned by the list.
    const uint32_t uiIndex = FindInList(m_akLists[0], kKey);
    return uiIndex == 0xFFFFFFFF ? nullptr : static_cast<Entry*>(m_akLists[0][uiIndex]);
}

uint32_t NSBConstantMap::GetEntryIndexByKey(std::string_view kKey) const
{
    return FindInList(m_akLists[0], kKey);
}

NiD3DShaderConstantMapEntry* NSBConstantMap::GetPlatformSpecificEntryByKey(
    uint32_t uiPlatform, std::string_view kKey) const
{
    const uint32_t uiList = PlatformList(uiPlatform);
    if (uiList == 0)
        return nullptr;
    const uint32_t uiIndex = FindInList(m_akLists[uiList], kKey);
    return uiIndex == 0xFFFFFFFF ? nullptr : static_cast<Entry*>(m_akLists[uiList][uiIndex]);
}

uint32_t NSBConstantMap::GetPlatformSpecificEntryIndexByKey(uint32_t uiPlatform,
                                                            std::string_view kKey) const
{
    const uint32_t uiList = PlatformList(uiPlatform);
    // An unknown platform gives 0, which is also the index of a first entry; a missing key on a
    // known platform gives 0xFFFFFFFF.
    return uiList == 0 ? 0 : FindInList(m_akLists[uiList], kKey);
}

uint32_t NSBConstantMap::GetPlatformSpecificEntryCount(uint32_t uiPlatform) const
{
    const uint32_t uiList = PlatformList(uiPlatform);
    return uiList == 0 ? 0 : ListSize(uiList);
}

uint32_t NSBConstantMap::GetTotalEntryCount() const
{
    return ListSize(0) + ListSize(1) + ListSize(2) + ListSize(3);
}

// Returns the entry at the cursor and then advances. A list of two gives entry 0, entry 1, then
// null; the cursor stays at the end, so further calls keep giving null until a first call resets
// it.
NiD3DShaderConstantMapEntry* NSBConstantMap::NextInList(uint32_t uiList)
{
    uint32_t& ruiCursor = m_auiCursors[uiList];
    if (ruiCursor >= m_akLists[uiList].size())
        return nullptr;
    return m_akLists[uiList][ruiCursor++];
}

NiD3DShaderConstantMapEntry* NSBConstantMap::GetFirstEntry()
{
    // The cursor belongs to the map, so two nested walks over the same list would disturb each
    // other. Walks over different lists are independent.
    m_auiCursors[0] = 0;
    return NextInList(0);
}

NiD3DShaderConstantMapEntry* NSBConstantMap::GetNextEntry()
{
    return NextInList(0);
}

NiD3DShaderConstantMapEntry* NSBConstantMap::GetFirstPlatformSpecificEntry(uint32_t uiPlatform)
{
    const uint32_t uiList = PlatformList(uiPlatform);
    if (uiList == 0)
        return nullptr;
    // Resets this platform's cursor only; a common walk in progress goes on undisturbed.
    m_auiCursors[uiList] = 0;
    return NextInList(uiList);
}

NiD3DShaderConstantMapEntry* NSBConstantMap::GetNextPlatformSpecificEntry(uint32_t uiPlatform)
{
    const uint32_t uiList = PlatformList(uiPlatform);
    return uiList == 0 ? nullptr : NextInList(uiList);
}
