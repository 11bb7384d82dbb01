/*
 * Keeps a list of shader constant entries and, for each draw, turns every usable entry into float
 * registers and sends them to a shader program. Entries enter through AddEntry, which picks a
 * mapping kind from the top flag bits, and all of them end up in m_kEntries through InsertEntry.
 * SetShaderConstants then walks the slots and hands each entry to the setter for its kind, which
 * gathers the data, widens it to four-float registers and calls SendToProgram. Slot positions
 * matter: operator entries name their operands by index, and entries without a register are paired
 * with geometry records by index, so removal empties a slot instead of closing the gap.
 */
#include "engine/dx9/NiD3DShaderConstantMap.h"

#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/dx9/NiD3DShaderProgram.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9Trace.h"
#include "engine/main/NiBooleanExtraData.h"
#include "engine/main/NiColorExtraData.h"
#include "engine/main/NiFloatExtraData.h"
#include "engine/main/NiFloatsExtraData.h"
#include "engine/main/NiGeometry.h"
#include "engine/main/NiIntegerExtraData.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/RenderPropertyState.h"
#include "engine/main/ShaderFactory.h"
#include "engine/shaders/NiSCMExtraData.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3dx9/D3DXMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include <strings.h>

using namespace platform;
typedef NiD3DShaderConstantMapEntry Entry;

namespace
{
// Name under which SetShaderConstants looks for the per-geometry record of attribute values;
// whatever attaches that record to a geometry has to use the same string.
const char* const kSCMDataName = "__VAV_SCMData";
// Name of the float extra data that GetUpdateTime reads from a geometry.
const char* const kUpdateTimeName = "VAV_UpdateTime";

// Keys compare without regard to case, so "Foo" and "foo" are the same key. A null key matches
// nothing, not even another null.
bool SameKey(const char* a, const char* b)
{
    return a && b && strcasecmp(a, b) == 0;
}

void Fill4(float* pfOut, float f)
{
    pfOut[0] = pfOut[1] = pfOut[2] = pfOut[3] = f;
}

// Copies the raw bits of the integer into the float slots without converting: 3 is stored as the
// word 0x00000003, not as 3.0f. The memcpy avoids writing an integer through a float pointer.
void Fill4(float* pfOut, uint32_t ui)
{
    for (int i = 0; i < 4; ++i)
        std::memcpy(pfOut + i, &ui, 4);
}

// Up to uiCount floats from the source (no further than uiSize bytes); the rest stay zero.
void CopyFloats(float* pfOut, const void* pvSource, uint32_t uiSize, uint32_t uiCount)
{
    // The limit is the smaller of the two byte counts: a 64-byte source with uiCount 3 copies 12
    // bytes. Nothing is cleared here, so callers must pass an output that is already zeroed.
    std::memcpy(pfOut, pvSource, std::min<size_t>(uiSize, size_t(uiCount) * 4));
}

// Together with IsVectorType this decides which operand pairs SetOperatorConstant accepts. Bool,
// two-float, three-float and 3x3 types belong to neither group, so an operator that has one of
// them as an operand returns NISHADERERR_UNKNOWN.
bool IsScalarType(uint32_t uiType)
{
    return uiType == Entry::ATTRIB_TYPE_UNSIGNEDINT || uiType == Entry::ATTRIB_TYPE_FLOAT;
}

bool IsVectorType(uint32_t uiType)
{
    return uiType == Entry::ATTRIB_TYPE_POINT4 || uiType == Entry::ATTRIB_TYPE_COLOR;
}
} // namespace

NiD3DShaderConstantMap::NiD3DShaderConstantMap(NiDX9Renderer* pkRenderer) : m_pkRenderer(pkRenderer)
{
    if (pkRenderer)
    {
        m_pkD3DDevice = pkRenderer->GetD3DDevice();
        // The map holds its own reference on the device for its whole life; the destructor gives
        // it back.
        if (m_pkD3DDevice)
            m_pkD3DDevice->AddRef();
        m_pkRenderState = pkRenderer->GetRenderStateManager();
    }
}

NiD3DShaderConstantMap::~NiD3DShaderConstantMap()
{
    // Entries are dropped while the device reference is still held.
    m_kEntries.clear();
    if (m_pkD3DDevice)
        m_pkD3DDevice->Release();
    m_pkD3DDevice = nullptr;
}

// Gives the number by which a geometry's record identifies an entry. An entry with a real register
// uses that register. One bound only by variable name gets a made-up number from its slot, for
// example slot 5 gives 0xFE000005. The slot is then part of the entry's identity, so moving
// entries between slots would break the pairing.
uint32_t NiD3DShaderConstantMap::PairRegister(const Entry& kEntry, uint32_t uiSlot)
{
    if (kEntry.GetShaderRegister() != Entry::SCME_NO_REGISTER)
        return kEntry.GetShaderRegister();
    return 0xFE000000u | (uiSlot & 0xFFFF);
}

// Removed entries leave null slots in the list, hence the null test before the kind is checked.
uint32_t NiD3DShaderConstantMap::GetAttributeEntryCount() const
{
    uint32_t uiCount = 0;
    for (const NiD3DShaderConstantMapEntryPtr& spEntry : m_kEntries)
        if (spEntry && spEntry->IsAttribute())
            ++uiCount;
    return uiCount;
}

// ---- entries --------------------------------------------------------------------------------

uint32_t NiD3DShaderConstantMap::AddEntry(const char* pcKey, uint32_t uiFlags, uint32_t uiExtra,
                                          uint32_t uiRegister, uint32_t uiCount,
                                          const char* pcVariable, uint32_t uiSize,
                                          uint32_t uiStride, const void* pvData, bool bCopy)
{
    // Reset first, because InsertEntry returns this member unchanged when it succeeds; an error
    // left from an earlier call would otherwise be reported for this one.
    m_uiLastResult = NISHADERERR_OK;
    // Keys must be unique, ignoring case. A null key is never found by GetEntry, so several
    // entries without a key can coexist.
    if (GetEntry(pcKey))
        return m_uiLastResult = NISHADERERR_DUPLICATEENTRYKEY;
    // Only the mapping bits choose the kind; the remaining flag bits are passed on, except for
    // defined entries, which take neither flags, count nor data from the caller.
    switch (uiFlags & Entry::SCME_MAP_MASK)
    {
    case Entry::SCME_MAP_CONSTANT:
        return AddConstantEntry(pcKey, uiFlags, uiExtra, uiRegister, uiCount, pcVariable, uiSize,
                                uiStride, pvData, bCopy);
    case Entry::SCME_MAP_DEFINED:
        return AddDefinedEntry(pcKey, uiExtra, uiRegister, pcVariable);
    case Entry::SCME_MAP_ATTRIBUTE:
        return AddAttributeEntry(pcKey, uiFlags, uiExtra, uiRegister, uiCount, pcVariable, uiSize,
                                 uiStride, pvData, bCopy);
    case Entry::SCME_MAP_GLOBAL:
        return AddGlobalEntry(pcKey, uiFlags, uiExtra, uiRegister, uiCount, pcVariable, uiSize,
                              uiStride, pvData, bCopy);
    case Entry::SCME_MAP_OPERATOR:
        return AddOperatorEntry(pcKey, uiFlags, uiExtra, uiRegister, uiCount, pcVariable);
    default:
        return m_uiLastResult = NISHADERERR_INVALIDMAPPING;
    }
}

uint32_t NiD3DShaderConstantMap::AddDefinedEntry(const char* pcKey, uint32_t uiExtra,
                                                 uint32_t uiRegister, const char* pcVariable)
{
    NiD3DShaderConstantMapEntryPtr spEntry = new Entry;
    spEntry->SetKey(pcKey);
    spEntry->SetFlags(Entry::SCME_MAP_DEFINED);
    spEntry->SetExtra(uiExtra);
    spEntry->SetShaderRegister(uiRegister);
    spEntry->SetVariableName(pcVariable);
    // Setup runs before insertion, so an entry that cannot be set up never reaches the list; the
    // smart pointer then frees it on return.
    const uint32_t uiResult = SetupDefinedEntry(spEntry);
    if (uiResult != NISHADERERR_OK)
        return m_uiLastResult = uiResult;
    return InsertEntry(spEntry);
}

namespace
{
// Fills in the fields shared by the attribute, constant, global and operator kinds. Callers attach
// any data afterwards and must hold the returned smart pointer until the entry is in the list.
NiD3DShaderConstantMapEntryPtr MakeEntry(const char* pcKey, uint32_t uiFlags, uint32_t uiExtra,
                                         uint32_t uiRegister, uint32_t uiCount,
                                         const char* pcVariable)
{
    NiD3DShaderConstantMapEntryPtr spEntry = new Entry;
    spEntry->SetKey(pcKey);
    spEntry->SetFlags(uiFlags);
    spEntry->SetExtra(uiExtra);
    spEntry->SetShaderRegister(uiRegister);
    spEntry->SetRegisterCount(uiCount);
    spEntry->SetVariableName(pcVariable);
    return spEntry;
}
} // namespace

uint32_t NiD3DShaderConstantMap::AddAttributeEntry(const char* pcKey, uint32_t uiFlags,
                                                   uint32_t uiExtra, uint32_t uiRegister,
                                                   uint32_t uiCount, const char* pcVariable,
                                                   uint32_t uiSize, uint32_t uiStride,
                                                   const void* pvData, bool bCopy)
{
    NiD3DShaderConstantMapEntryPtr spEntry =
        MakeEntry(pcKey, (uiFlags & 0x0FFFFFFF) | Entry::SCME_MAP_ATTRIBUTE, uiExtra, uiRegister,
                  uiCount, pcVariable);
    // Data is optional here. When given, it is the default that SetAttributeConstant falls back on
    // for geometries that carry no value of their own.
    if (pvData)
        spEntry->SetData(uiSize, uiStride, pvData, bCopy);
    return InsertEntry(spEntry);
}

uint32_t NiD3DShaderConstantMap::AddConstantEntry(const char* pcKey, uint32_t uiFlags,
                                                  uint32_t uiExtra, uint32_t uiRegister,
                                                  uint32_t uiCount, const char* pcVariable,
                                                  uint32_t uiSize, uint32_t uiStride,
                                                  const void* pvData, bool bCopy)
{
    // The attribute type is derived from the byte size of the data: 12 bytes are three floats and
    // so a POINT3, 36 bytes are nine floats and so a MATRIX3. Any other size adds no type bits,
    // leaving just what the caller's flags hold.
    uint32_t uiType = 0;
    switch (uiSize)
    {
    case 8:
        uiType = Entry::ATTRIB_TYPE_POINT2;
        break;
    case 12:
        uiType = Entry::ATTRIB_TYPE_POINT3;
        break;
    case 16:
        uiType = Entry::ATTRIB_TYPE_POINT4;
        break;
    case 36:
        uiType = Entry::ATTRIB_TYPE_MATRIX3;
        break;
    // Two, three or four rows of four floats (32, 48 or 64 bytes) all count as a MATRIX4;
    // ExpandData later works from the actual element count, so the shorter ones still fill only
    // their own rows.
    case 32:
    case 48:
    case 64:
        uiType = Entry::ATTRIB_TYPE_MATRIX4;
        break;
    default:
        break;
    }
    NiD3DShaderConstantMapEntryPtr spEntry =
        MakeEntry(pcKey, (uiFlags & 0x0FFFFFFF) | Entry::SCME_MAP_CONSTANT | uiType, uiExtra,
                  uiRegister, uiCount, pcVariable);
    spEntry->SetData(uiSize, uiStride, pvData, bCopy);
    return InsertEntry(spEntry);
}

uint32_t NiD3DShaderConstantMap::AddGlobalEntry(const char* pcKey, uint32_t uiFlags,
                                                uint32_t uiExtra, uint32_t uiRegister,
                                                uint32_t uiCount, const char* pcVariable,
                                                uint32_t uiSize, uint32_t uiStride,
                                                const void* pvData, bool bCopy)
{
    NiD3DShaderConstantMapEntryPtr spEntry =
        MakeEntry(pcKey, (uiFlags & 0x0FFFFFFF) | Entry::SCME_MAP_GLOBAL, uiExtra, uiRegister,
                  uiCount, pcVariable);
    // The pointer stored here is a fallback; SetGlobalConstant asks the factory for the current
    // block each time it runs.
    spEntry->SetData(uiSize, uiStride, pvData, bCopy);
    return InsertEntry(spEntry);
}

uint32_t NiD3DShaderConstantMap::AddOperatorEntry(const char* pcKey, uint32_t uiFlags,
                                                  uint32_t uiExtra, uint32_t uiRegister,
                                                  uint32_t uiCount, const char* pcVariable)
{
    // The operands and the operation are packed in uiExtra and are not checked until
    // SetOperatorConstant runs, so operand entries may be added after the operator that uses them.
    // The temporary smart pointer lives until the end of this statement, by which time the slot
    // has its own reference.
    return InsertEntry(MakeEntry(pcKey, (uiFlags & 0x0FFFFFFF) | Entry::SCME_MAP_OPERATOR, uiExtra,
                                 uiRegister, uiCount, pcVariable));
}

uint32_t NiD3DShaderConstantMap::RemoveEntry(const char* pcKey)
{
    const uint32_t uiIndex = GetEntryIndex(pcKey);
    if (uiIndex == 0xFFFFFFFF)
        return m_uiLastResult = NISHADERERR_ENTRYNOTFOUND;
    // The slot is emptied rather than erased. Erasing would shift later entries down and make
    // operator operands and slot-based pair numbers refer to the wrong entries.
    m_kEntries[uiIndex] = nullptr;
    return m_uiLastResult;
}

NiD3DShaderConstantMapEntry* NiD3DShaderConstantMap::GetEntry(const char* pcKey)
{
    const uint32_t uiIndex = GetEntryIndex(pcKey);
    return uiIndex == 0xFFFFFFFF ? nullptr : static_cast<Entry*>(m_kEntries[uiIndex]);
}

// Returns null both for an index past the end and for a slot whose entry was removed, so callers
// need only one test.
NiD3DShaderConstantMapEntry* NiD3DShaderConstantMap::GetEntryAtIndex(uint32_t uiIndex)
{
    return uiIndex < m_kEntries.size() ? static_cast<Entry*>(m_kEntries[uiIndex]) : nullptr;
}

// Linear search that skips emptied slots. 0xFFFFFFFF means not found, and is also the answer for a
// null key.
uint32_t NiD3DShaderConstantMap::GetEntryIndex(const char* pcKey)
{
    if (!pcKey)
        return 0xFFFFFFFF;
    for (uint32_t i = 0; i < m_kEntries.size(); ++i)
        if (m_kEntries[i] && SameKey(m_kEntries[i]->GetKey(), pcKey))
            return i;
    return 0xFFFFFFFF;
}

uint32_t NiD3DShaderConstantMap::InsertEntry(NiD3DShaderConstantMapEntry* pkEntry)
{
    if (!pkEntry)
        return m_uiLastResult = NISHADERERR_ENTRYNOTADDED;
    // The first emptied slot is reused before the list grows, so a new entry can land in front of
    // older ones and takes over the index of the removed entry. Operators that still name that
    // index will then read the new entry.
    for (NiD3DShaderConstantMapEntryPtr& spSlot : m_kEntries)
        if (!spSlot)
        {
            spSlot = pkEntry;
            // Success returns the stored result as it stands, which AddEntry set to NISHADERERR_OK
            // before coming here.
            return m_uiLastResult;
        }
    m_kEntries.emplace_back(pkEntry);
    return m_uiLastResult;
}

// ---- setting --------------------------------------------------------------------------------

uint32_t NiD3DShaderConstantMap::SetShaderConstants(
    NiD3DShaderProgram* pkProgram, NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
    const Partition* pkPartition, NiGeometryBufferData*, const RenderPropertyState* pkState,
    const DynamicEffectSet*, const SpatialTransform&, const BoundingSphere&, uint32_t uiPass,
    bool bGlobal)
{
    // Remembered on every call, before any entry is looked at, even if entries fail later.
    m_pkLastProgram = pkProgram;
    // Looked up once per call and shared by all attribute entries. It stays null when there is no
    // geometry or the extra data is of another type, and attributes then use their other sources.
    NiSCMExtraData* pkRecord =
        pkGeometry ? NiDynamicCast(NiSCMExtraData, pkGeometry->GetExtraData(kSCMDataName))
                   : nullptr;
    bool bFailed = false;
    for (uint32_t uiSlot = 0; uiSlot < m_kEntries.size(); ++uiSlot)
    {
        Entry* pkEntry = m_kEntries[uiSlot];
        if (!pkEntry)
            continue;
        // An entry with neither a register nor a variable name has no destination, so it is passed
        // over without an error. It can still serve as an operand, since operators find entries by
        // slot.
        if (pkEntry->GetShaderRegister() == Entry::SCME_NO_REGISTER && !pkEntry->GetVariableName())
            continue;
        uint32_t uiResult;
        if (pkEntry->IsDefined())
            uiResult =
                SetDefinedConstant(pkProgram, pkEntry, pkGeometry, pkSkin, pkPartition, pkState);
        else if (pkEntry->IsConstant())
            uiResult = SetConstantConstant(pkProgram, pkEntry);
        else if (pkEntry->IsAttribute())
            uiResult = SetAttributeConstant(pkProgram, pkEntry, uiSlot, pkGeometry, uiPass, bGlobal,
                                            pkRecord);
        else if (pkEntry->IsGlobal())
            uiResult = SetGlobalConstant(pkProgram, pkEntry);
        else if (pkEntry->IsOperator())
            uiResult = SetOperatorConstant(pkProgram, pkEntry, pkGeometry, pkSkin, pkState);
        else
            uiResult = NISHADERERR_INVALIDMAPPING;
        if (uiResult == NISHADERERR_OK)
            continue;
        // A failing entry is traced but does not stop the loop, so the remaining constants are
        // still sent. The return value only tells that at least one failed.
        bFailed = true;
        // The key may be null, and a null pointer must not reach the %s in the trace calls.
        const char* pcKey = pkEntry->GetKey() ? pkEntry->GetKey() : "";
        if (uiResult == NISHADERERR_ENTRYNOTFOUND)
            NiDX9Trace("NiD3DShaderConstantMap::SetShaderConstants - Constant %s has unknown "
                       "entry 0x%8x\n",
                       pcKey, pkEntry->GetInternal());
        else if (uiResult == NISHADERERR_INVALIDMAPPING)
            NiDX9Trace("NiD3DShaderConstantMap::SetShaderConstants - Constant %s has invalid "
                       "mapping 0x%8x\n",
                       pcKey, pkEntry->GetFlags() & Entry::SCME_MAP_MASK);
        else if (uiResult == NISHADERERR_SETCONSTANTFAILED)
            NiDX9Trace("NiD3DShaderConstantMap::SetShaderConstants - Constant %s failed to be "
                       "set\n",
                       pcKey);
        else
            NiDX9Trace("NiD3DShaderConstantMap::SetShaderConstants - Constant %s failed to be "
                       "set with unknown error\n",
                       pcKey);
    }
    return bFailed ? 1 : 0;
}

// Widens raw entry data to registers, choosing the layout by element count (size divided by
// stride) rather than by type: 48 bytes with stride 4 are 12 elements, which fill three registers.
// pfOut must have room for 16 floats. It returns false for null data, a zero stride or a count
// with no layout, and pfOut is then all zero.
bool NiD3DShaderConstantMap::ExpandData(const Entry& kEntry, const void* pvData, uint32_t uiSize,
                                        float* pfOut)
{
    std::memset(pfOut, 0, 64);
    if (!pvData || !kEntry.GetDataStride())
        return false;
    const uint32_t uiElements = uiSize / kEntry.GetDataStride();
    const uint32_t uiType = kEntry.GetAttributeType();
    const bool bInt = uiType == Entry::ATTRIB_TYPE_UNSIGNEDINT;
    // Floats (or words) of the source, at most as many as it holds.
    float afSource[16] = {};
    // Working from a zeroed local copy keeps the cases below from reading past a short source; no
    // more than 64 bytes are taken.
    CopyFloats(afSource, pvData, uiSize, 16);
    switch (uiElements)
    {
    case 1:
        if (uiType == Entry::ATTRIB_TYPE_BOOL)
        {
            // A bool is read as a single byte and stored as an integer word in the first component
            // only; the other three stay zero.
            const uint32_t uiWord = *static_cast<const uint8_t*>(pvData);
            std::memcpy(pfOut, &uiWord, 4);
        }
        else if (bInt)
        {
            uint32_t uiWord;
            std::memcpy(&uiWord, afSource, 4);
            Fill4(pfOut, uiWord);
        }
        else
            Fill4(pfOut, afSource[0]);
        return true;
    case 2:
        // Two values are repeated to fill the register: (a, b) becomes (a, b, a, b).
        pfOut[0] = pfOut[2] = afSource[0];
        pfOut[1] = pfOut[3] = afSource[1];
        return true;
    case 3:
        std::memcpy(pfOut, afSource, 12);
        // The fourth component is one in the same representation as the other three: the integer
        // word 1 for unsigned data, 1.0f otherwise.
        if (bInt)
        {
            const uint32_t uiOne = 1;
            std::memcpy(pfOut + 3, &uiOne, 4);
        }
        else
            pfOut[3] = 1.0f;
        return true;
    case 4:
        std::memcpy(pfOut, afSource, 16);
        return true;
    case 8:
        std::memcpy(pfOut, afSource, 32);
        return true;
    case 9:
        // Each row of three goes to a register of its own with a zero fourth component: 1 to 9
        // become (1, 2, 3, 0), (4, 5, 6, 0), (7, 8, 9, 0).
        for (int r = 0; r < 3; ++r)
            std::memcpy(pfOut + r * 4, afSource + r * 3, 12);
        return true;
    case 12:
        std::memcpy(pfOut, afSource, 48);
        return true;
    case 16:
        std::memcpy(pfOut, afSource, 64);
        return true;
    default:
        return false;
    }
}

uint32_t NiD3DShaderConstantMap::SetConstantConstant(NiD3DShaderProgram* pkProgram, Entry* pkEntry)
{
    float afValue[16];
    // The data comes solely from the entry itself, so neither geometry nor render state affects
    // the value.
    if (!ExpandData(*pkEntry, pkEntry->GetDataSource(), pkEntry->GetDataSize(), afValue))
        return NISHADERERR_UNKNOWN;
    return SendToProgram(pkProgram, pkEntry, afValue, 0) ? NISHADERERR_OK
                                                         : NISHADERERR_SETCONSTANTFAILED;
}

// Turns one extra data object into registers. Unlike ExpandData, the layout follows the entry's
// declared type, and the object's class must fit that type, otherwise the result is
// NISHADERERR_INVALIDMAPPING. pfOut needs room for 16 floats and is cleared first, so a float
// array shorter than the type leaves zeros behind.
uint32_t NiD3DShaderConstantMap::ConvertExtraData(const Entry& kEntry, NiExtraData* pkData,
                                                  float* pfOut)
{
    std::memset(pfOut, 0, 64);
    // Shared by the types stored as float arrays. It fails if the object is of another class or
    // has no array; the count is turned into bytes so that CopyFloats stops at the end of the
    // array.
    auto Floats = [&](uint32_t uiCount) -> bool
    {
        auto* pkFloats = NiDynamicCast(NiFloatsExtraData, pkData);
        if (!pkFloats || !pkFloats->GetArray())
            return false;
        CopyFloats(pfOut, pkFloats->GetArray(), pkFloats->GetCount() * 4, uiCount);
        return true;
    };
    switch (kEntry.GetAttributeType())
    {
    case Entry::ATTRIB_TYPE_BOOL:
        if (auto* pkBool = NiDynamicCast(NiBooleanExtraData, pkData))
        {
            // Stored as the integer word 1 or 0, not as 1.0f, matching how ExpandData stores a
            // bool.
            const uint32_t uiWord = pkBool->GetValue() ? 1 : 0;
            std::memcpy(pfOut, &uiWord, 4);
            return NISHADERERR_OK;
        }
        return NISHADERERR_INVALIDMAPPING;
    case Entry::ATTRIB_TYPE_UNSIGNEDINT:
        if (auto* pkInt = NiDynamicCast(NiIntegerExtraData, pkData))
        {
            Fill4(pfOut, static_cast<uint32_t>(pkInt->GetValue()));
            return NISHADERERR_OK;
        }
        return NISHADERERR_INVALIDMAPPING;
    case Entry::ATTRIB_TYPE_FLOAT:
        if (auto* pkFloat = NiDynamicCast(NiFloatExtraData, pkData))
        {
            Fill4(pfOut, pkFloat->GetValue());
            return NISHADERERR_OK;
        }
        return NISHADERERR_INVALIDMAPPING;
    case Entry::ATTRIB_TYPE_POINT2:
        if (!Floats(2))
            return NISHADERERR_INVALIDMAPPING;
        // Same repetition as in ExpandData: (a, b) becomes (a, b, a, b).
        pfOut[2] = pfOut[0];
        pfOut[3] = pfOut[1];
        return NISHADERERR_OK;
    case Entry::ATTRIB_TYPE_POINT3:
        if (!Floats(3))
            return NISHADERERR_INVALIDMAPPING;
        pfOut[3] = 1.0f;
        return NISHADERERR_OK;
    case Entry::ATTRIB_TYPE_POINT4:
        return Floats(4) ? NISHADERERR_OK : NISHADERERR_INVALIDMAPPING;
    case Entry::ATTRIB_TYPE_MATRIX4:
        return Floats(16) ? NISHADERERR_OK : NISHADERERR_INVALIDMAPPING;
    case Entry::ATTRIB_TYPE_MATRIX3:
    {
        // The nine packed floats need a buffer of their own, because every row is moved to a
        // four-float register when it is copied out.
        float afNine[16] = {};
        auto* pkFloats = NiDynamicCast(NiFloatsExtraData, pkData);
        if (!pkFloats || !pkFloats->GetArray())
            return NISHADERERR_INVALIDMAPPING;
        CopyFloats(afNine, pkFloats->GetArray(), pkFloats->GetCount() * 4, 9);
        for (int r = 0; r < 3; ++r)
            std::memcpy(pfOut + r * 4, afNine + r * 3, 12);
        return NISHADERERR_OK;
    }
    case Entry::ATTRIB_TYPE_COLOR:
        if (auto* pkColor = NiDynamicCast(NiColorExtraData, pkData))
        {
            const NiColorA& k = pkColor->GetValue();
            pfOut[0] = k.r;
            pfOut[1] = k.g;
            pfOut[2] = k.b;
            pfOut[3] = k.a;
            return NISHADERERR_OK;
        }
        return NISHADERERR_INVALIDMAPPING;
    default:
        return NISHADERERR_INVALIDMAPPING;
    }
}

// Finds the value in a fixed order: the geometry's record for this register, pass and shader
// stage, then extra data named by the entry's key, then the default data stored in the entry. The
// first source that yields an object wins; if that object cannot be converted, the call fails
// instead of trying the next source.
uint32_t NiD3DShaderConstantMap::SetAttributeConstant(NiD3DShaderProgram* pkProgram, Entry* pkEntry,
                                                      uint32_t uiSlot, NiGeometry* pkGeometry,
                                                      uint32_t uiPass, bool bGlobal,
                                                      NiSCMExtraData* pkRecord)
{
    if (!pkGeometry)
        return NISHADERERR_UNKNOWN;
    // Strings and textures have no float registers to send, so they count as done rather than as
    // failures.
    if (pkEntry->IsString() || pkEntry->IsTexture())
        return NISHADERERR_OK;
    NiExtraData* pkData = nullptr;
    if (pkRecord)
        pkData = pkRecord->GetEntry(PairRegister(*pkEntry, uiSlot), uiPass,
                                    IsVertexMap() ? NiSCMExtraData::VERTEX : NiSCMExtraData::PIXEL,
                                    bGlobal);
    if (!pkData && pkEntry->GetKey())
        pkData = pkGeometry->GetExtraData(pkEntry->GetKey());

    // Left uninitialised on purpose of order: both ConvertExtraData and ExpandData clear all 16
    // floats before writing.
    float afValue[16];
    if (pkData)
    {
        const uint32_t uiResult = ConvertExtraData(*pkEntry, pkData, afValue);
        if (uiResult != NISHADERERR_OK)
            return uiResult;
    }
    else if (!ExpandData(*pkEntry, pkEntry->GetDataSource(), pkEntry->GetDataSize(), afValue))
    {
        // Tells two cases apart for the trace: no value anywhere gives NISHADERERR_ENTRYNOTFOUND,
        // while default data with a layout that cannot be expanded gives NISHADERERR_UNKNOWN.
        return pkEntry->GetDataSource() ? NISHADERERR_UNKNOWN : NISHADERERR_ENTRYNOTFOUND;
    }
    // Matrices state their register count, four or three; for other types 0 is passed.
    const uint32_t uiCount = pkEntry->IsMatrix4() ? 4 : pkEntry->IsMatrix3() ? 3 : 0;
    return SendToProgram(pkProgram, pkEntry, afValue, uiCount) ? NISHADERERR_OK
                                                               : NISHADERERR_SETCONSTANTFAILED;
}

uint32_t NiD3DShaderConstantMap::SetGlobalConstant(NiD3DShaderProgram* pkProgram, Entry* pkEntry)
{
    // The factory's current block: a global that grew has a new one, so the pointer kept at
    // creation is only used when the factory no longer knows the name.
    const void* pvData = pkEntry->GetDataSource();
    uint32_t uiSize = pkEntry->GetDataSize();
    if (pkEntry->GetKey())
    {
        uint32_t uiCurrentSize = 0;
        const void* pvCurrent = nullptr;
        if (NiD3DShaderFactory::GetGlobalShaderConstant(pkEntry->GetKey(), uiCurrentSize,
                                                        pvCurrent))
        {
            // Pointer and size are replaced together, since the size kept in the entry describes
            // the older block.
            pvData = pvCurrent;
            uiSize = uiCurrentSize;
        }
    }
    if (!pvData)
        return NISHADERERR_ENTRYNOTFOUND;
    // A table of vectors or matrices (more registers than one value holds) goes whole, as far as
    // the global's data reaches; registers past its end are zero.
    const uint32_t uiType = pkEntry->GetAttributeType();
    const uint32_t uiRegisters = pkEntry->GetRegisterCount();
    if ((uiType == Entry::ATTRIB_TYPE_POINT4 || uiType == Entry::ATTRIB_TYPE_COLOR ||
         uiType == Entry::ATTRIB_TYPE_MATRIX4) &&
        uiRegisters > 4)
    {
        // The table is capped at 256 registers and starts as zeros. With 20 registers and 160
        // bytes of data it holds 80 floats; the first 40 are copied, and registers 10 to 19 stay
        // zero.
        std::vector<float> kTable(size_t(std::min(uiRegisters, 256u)) * 4, 0.0f);
        std::memcpy(kTable.data(), pvData, std::min<size_t>(uiSize, kTable.size() * 4));
        return SendToProgram(pkProgram, pkEntry, kTable.data(),
                             static_cast<uint32_t>(kTable.size() / 4))
                   ? NISHADERERR_OK
                   : NISHADERERR_SETCONSTANTFAILED;
    }
    // From here on the value fits in four registers. The layout follows the declared type, and
    // each copy is limited by uiSize, so a short block leaves zeros in the remainder.
    float afValue[16] = {};
    switch (uiType)
    {
    case Entry::ATTRIB_TYPE_BOOL:
    {
        // One byte is read, and only if the block is not empty.
        const uint32_t uiWord = uiSize ? *static_cast<const uint8_t*>(pvData) : 0;
        std::memcpy(afValue, &uiWord, 4);
        break;
    }
    case Entry::ATTRIB_TYPE_UNSIGNEDINT:
    {
        uint32_t uiWord = 0;
        std::memcpy(&uiWord, pvData, std::min<uint32_t>(uiSize, 4));
        Fill4(afValue, uiWord);
        break;
    }
    case Entry::ATTRIB_TYPE_FLOAT:
    {
        float f = 0.0f;
        std::memcpy(&f, pvData, std::min<uint32_t>(uiSize, 4));
        Fill4(afValue, f);
        break;
    }
    case Entry::ATTRIB_TYPE_POINT2:
        CopyFloats(afValue, pvData, uiSize, 2);
        afValue[2] = afValue[0];
        afValue[3] = afValue[1];
        break;
    case Entry::ATTRIB_TYPE_POINT3:
        CopyFloats(afValue, pvData, uiSize, 3);
        afValue[3] = 1.0f;
        break;
    case Entry::ATTRIB_TYPE_POINT4:
    case Entry::ATTRIB_TYPE_COLOR:
        CopyFloats(afValue, pvData, uiSize, 4);
        break;
    case Entry::ATTRIB_TYPE_MATRIX3:
    {
        float afNine[9] = {};
        CopyFloats(afNine, pvData, uiSize, 9);
        for (int r = 0; r < 3; ++r)
            std::memcpy(afValue + r * 4, afNine + r * 3, 12);
        break;
    }
    case Entry::ATTRIB_TYPE_MATRIX4:
        CopyFloats(afValue, pvData, uiSize, 16);
        break;
    // A type without a float layout sends nothing and is not reported as an error.
    default:
        return NISHADERERR_OK;
    }
    return SendToProgram(pkProgram, pkEntry, afValue, 0) ? NISHADERERR_OK
                                                         : NISHADERERR_SETCONSTANTFAILED;
}

// Combines two other entries of this map and sends the result. uiExtra packs the work: bits 0-11
// and 12-23 are the operand slots, bit 24 asks for inversion, bit 25 for transposition, and bits
// 28-31 select the operator. For example 0x12003005 multiplies entry 5 by entry 3 and transposes
// the product. Operands are read from their sources, not from values sent earlier, so the order of
// entries in the list does not matter.
uint32_t NiD3DShaderConstantMap::SetOperatorConstant(NiD3DShaderProgram* pkProgram, Entry* pkEntry,
                                                     NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                                     const RenderPropertyState* pkState)
{
    const uint32_t uiExtra = pkEntry->GetExtra();
    // Twelve bits per index limit operands to the first 4096 slots. An emptied slot gives null and
    // is rejected below.
    Entry* apkOperand[2] = {GetEntryAtIndex(uiExtra & 0xFFF),
                            GetEntryAtIndex((uiExtra >> 12) & 0xFFF)};
    if (!apkOperand[0] || !apkOperand[1])
    {
        ShaderFactory::ReportError(1, 0, "Invalid entries in OperatorConstant\n");
        return NISHADERERR_UNKNOWN;
    }
    const bool bInvert = (uiExtra & (1u << 24)) != 0;
    const bool bTranspose = (uiExtra & (1u << 25)) != 0;
    const uint32_t uiOperator = uiExtra >> 28;

    uint32_t auiType[2];
    float aafVector[2][4] = {};
    float aafMatrix[2][16] = {};
    for (int i = 0; i < 2; ++i)
    {
        Entry* pkOperand = apkOperand[i];
        auiType[i] = pkOperand->GetAttributeType();
        float afValue[16] = {};
        if (pkOperand->IsDefined())
        {
            // A defined operand's type is worked out from the entry rather than taken from its
            // flags, and its value is written straight into the vector and matrix buffers.
            auiType[i] = DefinedOperandType(pkOperand);
            EvaluateDefinedOperand(pkOperand, pkGeometry, pkSkin, pkState, aafVector[i],
                                   aafMatrix[i]);
            continue;
        }
        if (pkOperand->IsAttribute())
        {
            NiExtraData* pkData = pkGeometry && pkOperand->GetKey()
                                      ? pkGeometry->GetExtraData(pkOperand->GetKey())
                                      : nullptr;
            // The operand's type is already recorded, so an attribute the geometry does not carry
            // takes part as zeros and does not stop the operation.
            if (!pkData || ConvertExtraData(*pkOperand, pkData, afValue) != NISHADERERR_OK)
                continue;
            // ConvertExtraData left raw integer bits in all four components; turning them into
            // floats here makes the arithmetic below work on the number. Scalar skips its own
            // conversion for attributes for this reason.
            if (auiType[i] == Entry::ATTRIB_TYPE_UNSIGNEDINT)
            {
                uint32_t uiWord;
                std::memcpy(&uiWord, afValue, 4);
                Fill4(afValue, float(uiWord));
            }
        }
        else if (pkOperand->GetDataSource())
        {
            // Constant and global operands are copied as stored, without the widening done by
            // ExpandData, so a lone float sits in component 0 and the other components are zero.
            CopyFloats(afValue, pkOperand->GetDataSource(), pkOperand->GetDataSize(), 16);
        }
        // Each value is kept both as a vector and as a matrix; the operand types decide later
        // which copy is used.
        std::memcpy(aafVector[i], afValue, 16);
        std::memcpy(aafMatrix[i], afValue, 64);
    }
    // A type of 0 means the operand has no known layout, so no operator can be chosen for it.
    if (auiType[0] == 0 || auiType[1] == 0)
    {
        ShaderFactory::ReportError(1, 0, "Invalid operands in OperatorConstant\n");
        return NISHADERERR_UNKNOWN;
    }

    const bool bS0 = IsScalarType(auiType[0]), bS1 = IsScalarType(auiType[1]);
    const bool bV0 = IsVectorType(auiType[0]), bV1 = IsVectorType(auiType[1]);
    const bool bM0 = auiType[0] == Entry::ATTRIB_TYPE_MATRIX4;
    const bool bM1 = auiType[1] == Entry::ATTRIB_TYPE_MATRIX4;
    const float* v0 = aafVector[0];
    const float* v1 = aafVector[1];
    // A scalar side takes part with its component 0 (unsigned ints as their raw bits turned to
    // float, as the operands were read).
    auto Scalar = [&](int i)
    {
        if (auiType[i] == Entry::ATTRIB_TYPE_UNSIGNEDINT && !apkOperand[i]->IsAttribute())
        {
            uint32_t uiWord;
            std::memcpy(&uiWord, aafVector[i], 4);
            return float(uiWord);
        }
        return aafVector[i][0];
    };

    float afResult[16] = {};
    // Last step for matrix results only: inverts first, then transposes, as the flags ask, and
    // stores into afResult. Vector results never pass through here, so both flags have no effect
    // on them.
    auto FinishMatrix = [&](D3DMATRIX& kMatrix)
    {
        if (bInvert)
        {
            D3DMATRIX kInverse;
            // D3DXMatrixInverse returns null for a matrix that has no inverse; the matrix is then
            // kept as it was.
            if (D3DXMatrixInverse(&kInverse, nullptr, &kMatrix))
                kMatrix = kInverse;
        }
        if (bTranspose)
        {
            D3DMATRIX kTransposed;
            D3DXMatrixTranspose(&kTransposed, &kMatrix);
            kMatrix = kTransposed;
        }
        std::memcpy(afResult, &kMatrix, 64);
    };
    D3DMATRIX kM0, kM1;
    std::memcpy(&kM0, aafMatrix[0], 64);
    std::memcpy(&kM1, aafMatrix[1], 64);

    switch (uiOperator)
    {
    // The order of operands counts: a scalar is accepted only as the second one, so vector times
    // scalar works while scalar times vector returns NISHADERERR_UNKNOWN.
    case 1: // multiply
        if (bV0 && bS1)
            for (int c = 0; c < 4; ++c)
                afResult[c] = v0[c] * Scalar(1);
        else if (bV0 && bV1)
            for (int c = 0; c < 4; ++c)
                afResult[c] = v0[c] * v1[c];
        else if ((bV0 && bM1) || (bM0 && bV1))
        {
            D3DXVECTOR4 kIn, kOut;
            std::memcpy(&kIn, bV0 ? v0 : v1, 16);
            // D3DXVec4Transform treats the vector as a row on the left of the matrix. Both operand
            // orders end in this same call, so swapping vector and matrix does not change the
            // result.
            D3DXVec4Transform(&kOut, &kIn, bV0 ? &kM1 : &kM0);
            std::memcpy(afResult, &kOut, 16);
        }
        else if (bM0 && bS1)
        {
            const float s = Scalar(1);
            for (int c = 0; c < 16; ++c)
                reinterpret_cast<float*>(&kM0)[c] *= s;
            FinishMatrix(kM0);
        }
        else if (bM0 && bM1)
        {
            D3DMATRIX kProduct;
            // The product is operand 0 times operand 1; matrix multiplication is not commutative,
            // so the slots in uiExtra must be in the intended order.
            D3DXMatrixMultiply(&kProduct, &kM0, &kM1);
            FinishMatrix(kProduct);
        }
        else
            return NISHADERERR_UNKNOWN;
        break;
    // Accepts a vector or matrix over a scalar, or two vectors component by component. There is no
    // case for dividing by a matrix.
    case 2: // divide
        if (bV0 && bS1)
        {
            const float fInverse = 1.0f / Scalar(1);
            for (int c = 0; c < 4; ++c)
                afResult[c] = v0[c] * fInverse;
        }
        else if (bV0 && bV1)
            for (int c = 0; c < 4; ++c)
                afResult[c] = v0[c] / v1[c];
        else if (bM0 && bS1)
        {
            const float fInverse = 1.0f / Scalar(1);
            for (int c = 0; c < 16; ++c)
                reinterpret_cast<float*>(&kM0)[c] *= fInverse;
            FinishMatrix(kM0);
        }
        else
            return NISHADERERR_UNKNOWN;
        break;
    case 3: // add
    case 4: // subtract
    {
        // Subtraction is addition with the second operand negated, so both share the branches
        // below.
        const float fSign = uiOperator == 3 ? 1.0f : -1.0f;
        if (bS0 && bS1)
            for (int c = 0; c < 4; ++c)
                afResult[c] = v0[c] + fSign * v1[c];
        else if ((bS0 || bV0) && (bS1 || bV1))
            for (int c = 0; c < 4; ++c)
                afResult[c] = (bS0 ? Scalar(0) : v0[c]) + fSign * (bS1 ? Scalar(1) : v1[c]);
        else
            return NISHADERERR_UNKNOWN;
        break;
    }
    default:
        return NISHADERERR_UNKNOWN;
    }
    return SendToProgram(pkProgram, pkEntry, afResult, 0) ? NISHADERERR_OK
                                                          : NISHADERERR_SETCONSTANTFAILED;
}

// ---- shared engine values -------------------------------------------------------------------

bool NiD3DShaderConstantMap::GetUpdateTime(NiGeometry* pkGeometry, float& fTime)
{
    if (!pkGeometry)
        return false;
    auto* pkTime = NiDynamicCast(NiFloatExtraData, pkGeometry->GetExtraData(kUpdateTimeName));
    if (!pkTime)
        return false;
    fTime = pkTime->GetValue();
    return true;
}

// Selectors 0 to 3 repeat one value, the time, its sine, cosine or tangent, over the register. Any
// other selector packs all four in that order: time 0 gives (0, 0, 1, 0). The time is used as an
// angle in radians.
void NiD3DShaderConstantMap::TimeValue(uint32_t uiWhich, float fTime, float* pfOut)
{
    switch (uiWhich)
    {
    case 0:
        Fill4(pfOut, fTime);
        break;
    case 1:
        Fill4(pfOut, std::sin(fTime));
        break;
    case 2:
        Fill4(pfOut, std::cos(fTime));
        break;
    case 3:
        Fill4(pfOut, std::tan(fTime));
        break;
    default:
        pfOut[0] = fTime;
        pfOut[1] = std::sin(fTime);
        pfOut[2] = std::cos(fTime);
        pfOut[3] = std::tan(fTime);
        break;
    }
}

// Reads one value from the active material property. Selectors 0 to 3 pick diffuse, ambient,
// specular and emittance; any other gives the shininess in all four components. Without a render
// state or a material it returns false and leaves pfOut unwritten.
bool NiD3DShaderConstantMap::MaterialValue(uint32_t uiWhich, const RenderPropertyState* pkState,
                                           float* pfOut)
{
    const NiMaterialProperty* pkMaterial =
        pkState ? static_cast<const NiMaterialProperty*>(pkState->GetProperty(NiProperty::MATERIAL))
                : nullptr;
    if (!pkMaterial)
        return false;
    const NiColor* pkColor = nullptr;
    switch (uiWhich)
    {
    case 0:
        pkColor = &pkMaterial->GetDiffuseColor();
        break;
    case 1:
        pkColor = &pkMaterial->GetAmbientColor();
        break;
    case 2:
        pkColor = &pkMaterial->GetSpecularColor();
        break;
    case 3:
        pkColor = &pkMaterial->GetEmittance();
        break;
    default:
        Fill4(pfOut, pkMaterial->GetShininess());
        return true;
    }
    pfOut[0] = pkColor->r;
    pfOut[1] = pkColor->g;
    pfOut[2] = pkColor->b;
    // The material colours have three components, so the material's single alpha fills the fourth
    // for whichever colour was picked.
    pfOut[3] = pkMaterial->GetAlpha();
    return true;
}
