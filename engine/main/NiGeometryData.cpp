/*
 * Holds the per-vertex arrays of a shape (positions, normals, colours and texture coordinates)
 * with their bound, and creates, replaces, sorts and streams them. An array is either on the heap
 * or part of a shared data block; a bit in m_ucBlockArrays tells which, so arrays go through
 * ReleaseArray before the block is let go. The vertex count and the data flags, which hold the
 * number of texture sets and the normal method, give the array lengths. Changing these values
 * alone does not resize anything. Loading must follow the file's order, which differs between
 * versions.
 */
#include "engine/main/NiGeometryData.h"

#include "engine/main/NiColor.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiStreamHelpers.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/system/EngineCriticalSection.h"

#include <algorithm>
#include <cstring>
#include <vector>

NiImplementRTTI(NiGeometryData, NiObject);
NiImplementCreateObject(NiGeometryData)

    namespace
{
// A local static is built on first use, so the lock is ready even for geometry data created during
// static initialisation.
EngineCriticalSection& DataIDLock()
{
    static EngineCriticalSection s_kLock;
    return s_kLock;
}
uint16_t s_usNextDataID = 1;

// Two null arrays are equal, a null and a real one are not. The comparison is by bytes, unlike a
// float comparison: 0.0 and -0.0 differ, and NaNs with the same bits match.
template <class T> bool ArraysEqual(const T* pA, const T* pB, uint32_t uiCount)
{
    if ((pA == nullptr) != (pB == nullptr))
        return false;
    return !pA || std::memcmp(pA, pB, sizeof(T) * uiCount) == 0;
}
} // namespace

// The lock makes reading and advancing one step, so two threads cannot draw the same ID at once.
// IDs run from 1 to 65535, then 0, then repeat, so they are distinct only within 65536 calls.
uint16_t NiGeometryData::NextDataID()
{
    EngineLockGuard kGuard(DataIDLock());
    const uint16_t usID = s_usNextDataID;
    s_usNextDataID = static_cast<uint16_t>(s_usNextDataID + 1); // wraps after 65535
    return usID;
}

NiGeometryData::NiGeometryData() : m_usID(NextDataID()) {}

// Takes over the arrays without copying them; the destructor releases them, so the caller must not
// free them. The normal array must hold as many vectors per vertex as usNBTMethod calls for.
NiGeometryData::NiGeometryData(uint16_t usVertices, NiPoint3* pkVertex, NiPoint3* pkNormal,
                               NiColorA* pkColor, NiPoint2* pkTexture, uint16_t usNumTextureSets,
                               uint16_t usNBTMethod)
    : m_usVertices(usVertices), m_usID(NextDataID()), m_pkVertex(pkVertex), m_pkNormal(pkNormal),
      m_pkColor(pkColor), m_pkTexture(pkTexture)
{
    SetTextureSetCount(usNumTextureSets);
    SetNormalBinormalTangentMethod(usNBTMethod);
    if (m_usVertices && m_pkVertex)
        ComputeBound(m_usVertices);
}

NiGeometryData::~NiGeometryData()
{
    // The renderer is told first, while the arrays still exist. The block goes last because some
    // of the arrays may lie inside it.
    NiRenderer::RemoveGeometryData(this);
    ReleaseArray(m_pkVertex, ARRAY_VERTEX);
    ReleaseArray(m_pkNormal, ARRAY_NORMAL);
    ReleaseArray(m_pkColor, ARRAY_COLOR);
    ReleaseArray(m_pkTexture, ARRAY_TEXTURE);
    SetBlock(nullptr);
}

void NiGeometryData::SetBlock(GeometryDataBlock* pkBlock)
{
    // Setting the same block again must not change its use count. Otherwise the new block's use is
    // taken before the old one's is dropped.
    if (pkBlock == m_pkBlock)
        return;
    if (pkBlock)
        pkBlock->AddUse();
    if (m_pkBlock)
        m_pkBlock->RemoveUse();
    m_pkBlock = pkBlock;
}

NiPoint2* NiGeometryData::GetTextureSet(uint16_t usSet) const
{
    if (!m_pkTexture || usSet >= GetTextureSetCount())
        return nullptr;
    // Sets lie one after another, each with one pair per vertex: with 100 vertices, set 2 starts
    // at pair 200.
    return m_pkTexture + static_cast<uint32_t>(usSet) * m_usVertices;
}

// usCount may be lower than the vertex count, to bound only the first vertices. With no count or
// no positions the bound returns to a default sphere.
void NiGeometryData::ComputeBound(uint16_t usCount)
{
    if (usCount && m_pkVertex)
        m_kBound.ComputeFromPoints(usCount, m_pkVertex);
    else
        m_kBound = BoundingSphere();
}

// Passing a current pointer again keeps that array, so only arrays that really change are
// released. The releases must come before SetArrays, which overwrites the pointers and clears the
// block bits that describe the old arrays.
void NiGeometryData::ReplaceArrays(uint16_t usVertices, NiPoint3* pkVertex, NiPoint3* pkNormal,
                                   NiColorA* pkColor, NiPoint2* pkTexture,
                                   uint16_t usNumTextureSets, uint16_t usNBTMethod)
{
    if (m_pkVertex != pkVertex)
        ReleaseArray(m_pkVertex, ARRAY_VERTEX);
    if (m_pkNormal != pkNormal)
        ReleaseArray(m_pkNormal, ARRAY_NORMAL);
    if (m_pkColor != pkColor)
        ReleaseArray(m_pkColor, ARRAY_COLOR);
    if (m_pkTexture != pkTexture)
        ReleaseArray(m_pkTexture, ARRAY_TEXTURE);
    SetArrays(usVertices, pkVertex, pkNormal, pkColor, pkTexture, usNumTextureSets, usNBTMethod);
}

// Does not release the arrays it replaces: the caller must have done so or still hold them.
// ReplaceArrays is the variant that releases.
void NiGeometryData::SetArrays(uint16_t usVertices, NiPoint3* pkVertex, NiPoint3* pkNormal,
                               NiColorA* pkColor, NiPoint2* pkTexture, uint16_t usNumTextureSets,
                               uint16_t usNBTMethod)
{
    // A new array is a heap array of the caller's.
    if (m_pkVertex != pkVertex)
        m_ucBlockArrays &= ~ARRAY_VERTEX;
    if (m_pkNormal != pkNormal)
        m_ucBlockArrays &= ~ARRAY_NORMAL;
    if (m_pkColor != pkColor)
        m_ucBlockArrays &= ~ARRAY_COLOR;
    if (m_pkTexture != pkTexture)
        m_ucBlockArrays &= ~ARRAY_TEXTURE;
    // The pointers are assigned only after the comparisons above, which need the old values.
    // Without positions the earlier bound stays as it was.
    m_usVertices = usVertices;
    m_pkVertex = pkVertex;
    m_pkNormal = pkNormal;
    m_pkColor = pkColor;
    m_pkTexture = pkTexture;
    SetTextureSetCount(usNumTextureSets);
    SetNormalBinormalTangentMethod(usNBTMethod);
    if (pkVertex)
        ComputeBound(m_usVertices);
}

// bClear matters only for an array that already exists, whose contents are otherwise kept.
void NiGeometryData::CreatePositions(bool bClear)
{
    if (!m_pkVertex)
        m_pkVertex = AllocateArray<NiPoint3>(m_usVertices, ARRAY_VERTEX);
    else if (bClear)
        std::fill(m_pkVertex, m_pkVertex + m_usVertices, NiPoint3::ZERO);
}

void NiGeometryData::CreateNormals(bool bClear)
{
    // The length depends on the normal method in the data flags, so the method must be set before
    // the array is made: 100 vertices with three vectors each need 300 entries.
    const uint32_t uiCount = m_usVertices * GetNormalVectorsPerVertex();
    if (!m_pkNormal)
        m_pkNormal = AllocateArray<NiPoint3>(uiCount, ARRAY_NORMAL);
    else if (bClear)
        std::fill(m_pkNormal, m_pkNormal + uiCount, NiPoint3::ZERO);
}

void NiGeometryData::CreateColors(bool bInitialize)
{
    if (!m_pkColor)
        m_pkColor = AllocateArray<NiColorA>(m_usVertices, ARRAY_COLOR);
    // Unlike the bClear of the sibling methods, this also applies to an array just made. The fill
    // is opaque black: alpha 1, the other channels 0.
    if (bInitialize && m_pkColor)
        std::fill(m_pkColor, m_pkColor + m_usVertices, NiColorA(0.0f, 0.0f, 0.0f, 1.0f));
}

// Another set count drops the old coordinates and makes a new array; AppendTextureSet is the way
// to grow without losing them. With an unchanged count the array is kept, and cleared only on
// request.
void NiGeometryData::CreateTextures(bool bClear, uint16_t usSets)
{
    usSets &= TEXTURE_SET_MASK;
    if (m_pkTexture && usSets != GetTextureSetCount())
        ReleaseArray(m_pkTexture, ARRAY_TEXTURE);
    if (!m_pkTexture)
    {
        m_pkTexture = AllocateArray<NiPoint2>(static_cast<uint32_t>(m_usVertices) * usSets,
                                              ARRAY_TEXTURE);
        SetTextureSetCount(usSets);
    }
    else if (bClear)
        std::fill(m_pkTexture, m_pkTexture + static_cast<uint32_t>(m_usVertices) * usSets,
                  NiPoint2());
}

// Adds one set behind the existing ones. A null pkSet leaves the new set at its initial values,
// otherwise it must hold one pair per vertex. With 2 sets of 100 vertices, 300 pairs are
// allocated, 200 copied, and the new set starts at pair 200.
void NiGeometryData::AppendTextureSet(const NiPoint2* pkSet)
{
    const uint16_t usOld = m_pkTexture ? GetTextureSetCount() : 0;
    if (usOld >= TEXTURE_SET_MASK)
        return; // 63 sets is the most the flags hold
    const uint32_t uiOldPairs = static_cast<uint32_t>(usOld) * m_usVertices;
    NiPoint2* pkNew = new NiPoint2[uiOldPairs + m_usVertices]();
    if (usOld)
        std::copy(m_pkTexture, m_pkTexture + uiOldPairs, pkNew);
    if (pkSet)
        std::copy(pkSet, pkSet + m_usVertices, pkNew + uiOldPairs);
    // Released only after both copies, so pkSet may point into the old array, for example to
    // duplicate a set.
    ReleaseArray(m_pkTexture, ARRAY_TEXTURE);
    m_pkTexture = pkNew;
    SetTextureSetCount(static_cast<uint16_t>(usOld + 1));
}

void NiGeometryData::SetTextureSetCount(uint16_t usSets)
{
    // Changes the count bits only, not the array. Higher bits of usSets are lost, so 64 would be
    // stored as 0.
    m_usDataFlags = (m_usDataFlags & ~TEXTURE_SET_MASK) | (usSets & TEXTURE_SET_MASK);
}

void NiGeometryData::SetNormalBinormalTangentMethod(uint16_t usMethod)
{
    // Changes the method bits only; ChangeNormalBinormalTangentMethod also fits the normal array
    // to the new method.
    m_usDataFlags = (m_usDataFlags & ~NBT_METHOD_MASK) |
                    static_cast<uint16_t>((usMethod << NBT_METHOD_SHIFT) & NBT_METHOD_MASK);
}

void NiGeometryData::ChangeNormalBinormalTangentMethod(uint16_t usMethod)
{
    const uint16_t usOld = GetNormalBinormalTangentMethod();
    if ((usMethod & 0xF) == usOld)
        return;
    // Taken before and after the flags change, since the vector count is derived from the method.
    // If both are the same, the array already fits.
    const uint32_t uiOldVectors = GetNormalVectorsPerVertex();
    SetNormalBinormalTangentMethod(usMethod);
    const uint32_t uiNewVectors = GetNormalVectorsPerVertex();
    if (!m_pkNormal || uiOldVectors == uiNewVectors)
        return;
    // The added binormals and tangents start cleared.
    NiPoint3* pkNew = new NiPoint3[uiNewVectors * m_usVertices]();
    // Copies the leading part that both layouts share. Going from one to three vectors with 4
    // vertices makes 12 entries: 4 copied normals, then 8 cleared ones. Going back keeps just the
    // first 4.
    std::copy(m_pkNormal, m_pkNormal + std::min(uiOldVectors, uiNewVectors) * m_usVertices, pkNew);
    ReleaseArray(m_pkNormal, ARRAY_NORMAL);
    m_pkNormal = pkNew;
}

// Ignored at this level, where GetActiveVertexCount reports every vertex as active.
void NiGeometryData::SetActiveVertexCount(uint16_t) {}

uint16_t NiGeometryData::GetActiveVertexCount() const
{
    return m_usVertices;
}

void NiGeometryData::CalculateNormals() {}

// ---- vertex sort ----------------------------------------------------------------------------

namespace
{
// Orders vertices by the attributes picked in m_uiFlags: 0x1 positions, 0x2 normals, 0x4 colours,
// 0x8 texture coordinates. They are compared in that order, and the first difference decides. An
// attribute whose array is null is skipped.
struct VertexKey
{
    const NiGeometryData* m_pkData;
    uint32_t m_uiFlags;

    // <0, 0, >0 as vertex a sorts before, with or after b.
    int Compare(uint32_t a, uint32_t b) const
    {
        // Exact comparison without a tolerance, so nearly equal values still count as different. A
        // NaN compares as equal to anything.
        auto kCmp = [](float fA, float fB) { return fA < fB ? -1 : (fA > fB ? 1 : 0); };
        const NiPoint3* pkV = m_pkData->GetVertices();
        if ((m_uiFlags & 0x1) && pkV)
        {
            if (int i = kCmp(pkV[a].x, pkV[b].x)) return i;
            if (int i = kCmp(pkV[a].y, pkV[b].y)) return i;
            if (int i = kCmp(pkV[a].z, pkV[b].z)) return i;
        }
        const NiPoint3* pkN = m_pkData->GetNormals();
        if ((m_uiFlags & 0x2) && pkN)
        {
            if (int i = kCmp(pkN[a].x, pkN[b].x)) return i;
            if (int i = kCmp(pkN[a].y, pkN[b].y)) return i;
            if (int i = kCmp(pkN[a].z, pkN[b].z)) return i;
        }
        const NiColorA* pkC = m_pkData->GetColors();
        if ((m_uiFlags & 0x4) && pkC)
        {
            if (int i = kCmp(pkC[a].r, pkC[b].r)) return i;
            if (int i = kCmp(pkC[a].g, pkC[b].g)) return i;
            if (int i = kCmp(pkC[a].b, pkC[b].b)) return i;
            if (int i = kCmp(pkC[a].a, pkC[b].a)) return i;
        }
        if ((m_uiFlags & 0x8) && m_pkData->GetTextures())
        {
            // Sets are compared in order, so a later one matters only when the earlier ones are
            // equal.
            for (uint16_t s = 0; s < m_pkData->GetTextureSetCount(); ++s)
            {
                const NiPoint2* pkT = m_pkData->GetTextureSet(s);
                if (int i = kCmp(pkT[a].x, pkT[b].x)) return i;
                if (int i = kCmp(pkT[a].y, pkT[b].y)) return i;
            }
        }
        return 0;
    }
};

// Sorts vertex indices in place between iLow and iHigh, both inclusive; the vertices themselves do
// not move. Equal vertices end up side by side, but not necessarily in their original order.
void QuickSort(const VertexKey& kKey, uint32_t* puiIndex, int32_t iLow, int32_t iHigh)
{
    while (iLow < iHigh)
    {
        // Median of three (first, middle, last) as the pivot.
        const int32_t iMid = iLow + (iHigh - iLow) / 2;
        uint32_t a = puiIndex[iLow], b = puiIndex[iMid], c = puiIndex[iHigh];
        uint32_t uiPivot;
        // For keys 5, 1 and 3, a is not before b and not before c, but b is before c, so c with
        // key 3 is taken. The pivot is a vertex index, not a place in the array, so later swaps do
        // not affect it.
        if (kKey.Compare(a, b) < 0)
            uiPivot = kKey.Compare(b, c) < 0 ? b : (kKey.Compare(a, c) < 0 ? c : a);
        else
            uiPivot = kKey.Compare(a, c) < 0 ? a : (kKey.Compare(b, c) < 0 ? c : b);
        // Signed, because j can end one below iLow, which is -1 at the start of the array.
        int32_t i = iLow, j = iHigh;
        while (i <= j)
        {
            // Both scans stop at keys equal to the pivot, which keeps them inside the range; going
            // on past equal keys could run off its end.
            while (kKey.Compare(puiIndex[i], uiPivot) < 0)
                ++i;
            while (kKey.Compare(puiIndex[j], uiPivot) > 0)
                --j;
            if (i <= j)
            {
                std::swap(puiIndex[i], puiIndex[j]);
                ++i;
                --j;
            }
        }
        // Recurses into the left part only; the outer loop goes on with the right part, which
        // starts at i.
        if (iLow < j)
            QuickSort(kKey, puiIndex, iLow, j);
        iLow = i;
    }
}
} // namespace

// Fills two inverse tables, each with room for one entry per vertex: puiOrder gives the vertex at
// a sorted place, puiPosition the sorted place of a vertex. Three vertices with x values 3, 1, 2
// sorted by position give the order 1, 2, 0 and the positions 2, 0, 1.
void NiGeometryData::SortVertices(uint32_t uiFlags, uint32_t* puiOrder,
                                  uint32_t* puiPosition) const
{
    for (uint32_t i = 0; i < m_usVertices; ++i)
        puiOrder[i] = i;
    // The check also keeps m_usVertices - 1 from being used as an upper index for an empty array.
    if (m_usVertices > 1)
        QuickSort(VertexKey{this, uiFlags}, puiOrder, 0, m_usVertices - 1);
    for (uint32_t i = 0; i < m_usVertices; ++i)
        puiPosition[puiOrder[i]] = i;
}

// Adds the array bytes to the base size: 12 for a position or normal vector, 16 for a colour, 8
// for a texture pair. With 100 vertices, positions, single normals and one texture set add 1200 +
// 1200 + 800 = 3200.
uint32_t NiGeometryData::GetBlockAllocationSize() const
{
    uint32_t uiSize = NiObject::GetBlockAllocationSize();
    if (m_pkVertex)
        uiSize += 12u * m_usVertices;
    if (m_pkNormal)
        uiSize += GetNormalVectorsPerVertex() * 12u * m_usVertices;
    if (m_pkColor)
        uiSize += 16u * m_usVertices;
    if (m_pkTexture)
        uiSize += 8u * m_usVertices * GetTextureSetCount();
    return uiSize;
}

// ---- streaming ------------------------------------------------------------------------------

namespace
{
// A has-array value: a bool byte from 4.1.0.0, before that a u32 true when non-zero.
bool ReadHasArray(NifStream& kStream)
{
    if (kStream.GetFileVersion() >= NifStream::MakeVersion(4, 1, 0, 0))
    {
        bool bHas = false;
        kStream.ReadBool(bHas);
        return bHas;
    }
    uint32_t uiHas = 0;
    kStream.ReadValue(uiHas);
    return uiHas != 0;
}

template <class T> bool ReadFloatArray(NifStream& kStream, T* pkArray, uint32_t uiCount)
{
    // The element must consist of whole floats, because the array is read as one run of them: 10
    // NiPoint3 become 30 floats.
    static_assert(sizeof(T) % sizeof(float) == 0);
    return kStream.ReadValues(reinterpret_cast<float*>(pkArray),
                              uiCount * static_cast<uint32_t>(sizeof(T) / sizeof(float)));
}

template <class T> void WriteFloatArray(NifStream& kStream, const T* pkArray, uint32_t uiCount)
{
    kStream.WriteValues(reinterpret_cast<const float*>(pkArray),
                        uiCount * static_cast<uint32_t>(sizeof(T) / sizeof(float)));
}
} // namespace

void NiGeometryData::LoadBinary(NifStream& kStream)
{
    NiObject::LoadBinary(kStream);
    const uint32_t uiVersion = kStream.GetFileVersion();

    // Loading replaces whatever the object held.
    ReleaseArray(m_pkVertex, ARRAY_VERTEX);
    ReleaseArray(m_pkNormal, ARRAY_NORMAL);
    ReleaseArray(m_pkColor, ARRAY_COLOR);
    ReleaseArray(m_pkTexture, ARRAY_TEXTURE);

    // Must follow the releases above, since an old array may lie in the old block.
    if (uiVersion >= NifStream::MakeVersion(10, 1, 0, 114))
        SetBlock(kStream.ReadBlock());

    kStream.ReadValue(m_usVertices);
    if (uiVersion >= NifStream::MakeVersion(10, 0, 1, 16))
    {
        kStream.ReadValue(m_ucKeepFlags);
        kStream.ReadValue(m_ucCompressFlags);
    }

    // The flag is read before the vertex count is tested, so its bytes are consumed even when
    // there are no vertices. The normals and colours below follow the same rule.
    if (ReadHasArray(kStream) && m_usVertices)
    {
        m_pkVertex = AllocateArray<NiPoint3>(m_usVertices, ARRAY_VERTEX);
        ReadFloatArray(kStream, m_pkVertex, m_usVertices);
    }

    // Newer files store the flags ahead of the normals, because they decide how many vectors each
    // vertex has. Older files store them after the colours, so zero flags stand in until then.
    const bool bFlagsFirst = uiVersion >= NifStream::MakeVersion(10, 0, 0, 2);
    if (bFlagsFirst)
        kStream.ReadValue(m_usDataFlags);
    else
        m_usDataFlags = 0;

    if (ReadHasArray(kStream) && m_usVertices)
    {
        const uint32_t uiCount = m_usVertices * GetNormalVectorsPerVertex();
        m_pkNormal = AllocateArray<NiPoint3>(uiCount, ARRAY_NORMAL);
        ReadFloatArray(kStream, m_pkNormal, uiCount);
    }

    // The stored bound is taken as it is, not computed from the positions.
    NiReadBound(kStream, m_kBound);

    if (ReadHasArray(kStream) && m_usVertices)
    {
        m_pkColor = AllocateArray<NiColorA>(m_usVertices, ARRAY_COLOR);
        ReadFloatArray(kStream, m_pkColor, m_usVertices);
    }

    if (!bFlagsFirst)
    {
        uint16_t usFlags = 0;
        kStream.ReadValue(usFlags);
        // In the oldest files only the texture set count is taken from this word.
        if (uiVersion < NifStream::MakeVersion(5, 0, 0, 10))
            m_usDataFlags = usFlags & TEXTURE_SET_MASK;
        else
            m_usDataFlags = usFlags;
        // Only one normal per vertex was read: a method in these flags cannot hold.
        m_usDataFlags &= ~NBT_METHOD_MASK;
    }

    if (uiVersion < NifStream::MakeVersion(4, 1, 0, 0))
    {
        // The value is not used, but it has to be read to keep the following fields in step.
        uint32_t uiOldPointer = 0;
        kStream.ReadValue(uiOldPointer);
    }

    // Texture coordinates have no flag of their own: the set count says whether they follow. 100
    // vertices with 2 sets make 200 pairs of 8 bytes, so 1600 bytes must remain.
    const uint32_t uiPairs = static_cast<uint32_t>(m_usVertices) * GetTextureSetCount();
    if (uiPairs && (!kStream.GetInput() || !kStream.GetInput()->HasRemaining(uiPairs, 8)))
    {
        // Checked before the array is made: a small file must not make a large one.
        kStream.ReportBadData("texture coordinates beyond the block");
        return;
    }
    if (uiPairs)
    {
        m_pkTexture = AllocateArray<NiPoint2>(uiPairs, ARRAY_TEXTURE);
        ReadFloatArray(kStream, m_pkTexture, uiPairs);
    }

    if (uiVersion >= NifStream::MakeVersion(5, 0, 0, 10))
        kStream.ReadValue(m_usDirtyFlags);
    else
        m_usDirtyFlags = 0;
}

void NiGeometryData::LinkObject(NifStream& kStream)
{
    NiObject::LinkObject(kStream);
}

bool NiGeometryData::RegisterStreamables(NifStream& kStream)
{
    return NiObject::RegisterStreamables(kStream);
}

// Writes the fields in the order in which LoadBinary reads the newest layout; a change here needs
// a matching, version-tested change there.
void NiGeometryData::SaveBinary(NifStream& kStream)
{
    NiObject::SaveBinary(kStream);
    kStream.WriteValue(kStream.GetBlockID(m_pkBlock));
    kStream.WriteValue(m_usVertices);
    kStream.WriteValue(m_ucKeepFlags);
    kStream.WriteValue(m_ucCompressFlags);
    kStream.WriteBool(m_pkVertex != nullptr);
    if (m_pkVertex)
        WriteFloatArray(kStream, m_pkVertex, m_usVertices);
    // Has to precede the normals, whose length the reader works out from these flags.
    kStream.WriteValue(m_usDataFlags);
    kStream.WriteBool(m_pkNormal != nullptr);
    if (m_pkNormal)
        WriteFloatArray(kStream, m_pkNormal, m_usVertices * GetNormalVectorsPerVertex());
    NiWriteBound(kStream, m_kBound);
    kStream.WriteBool(m_pkColor != nullptr);
    if (m_pkColor)
        WriteFloatArray(kStream, m_pkColor, m_usVertices);
    // The set count in the data flags says whether coordinates follow.
    const uint32_t uiPairs = static_cast<uint32_t>(m_usVertices) * GetTextureSetCount();
    if (uiPairs)
    {
        if (m_pkTexture)
            WriteFloatArray(kStream, m_pkTexture, uiPairs);
        else
            for (uint32_t i = 0; i < uiPairs * 2; ++i)
                kStream.WriteValue(0.0f);
    }
    // Only the consistency bits are stored; the other dirty flags are masked off.
    kStream.WriteValue(static_cast<uint16_t>(m_usDirtyFlags & CONSISTENCY_MASK));
}

// Compares contents, not identity: the ID and the block are ignored, so separately made data can
// be equal.
bool NiGeometryData::IsEqual(NiObject* pkObject)
{
    if (!NiObject::IsEqual(pkObject))
        return false;
    NiGeometryData* pkOther = static_cast<NiGeometryData*>(pkObject);
    if (m_usVertices != pkOther->m_usVertices || m_ucKeepFlags != pkOther->m_ucKeepFlags ||
        m_ucCompressFlags != pkOther->m_ucCompressFlags)
        return false;
    if (!ArraysEqual(m_pkVertex, pkOther->m_pkVertex, m_usVertices))
        return false;
    // The method is compared first, so both normal arrays have the same length by the time their
    // bytes are compared. The set count plays the same part for the texture coordinates.
    if (GetNormalBinormalTangentMethod() != pkOther->GetNormalBinormalTangentMethod() ||
        !ArraysEqual(m_pkNormal, pkOther->m_pkNormal, m_usVertices * GetNormalVectorsPerVertex()))
        return false;
    if (m_kBound != pkOther->m_kBound)
        return false;
    if (!ArraysEqual(m_pkColor, pkOther->m_pkColor, m_usVertices))
        return false;
    if (GetTextureSetCount() != pkOther->GetTextureSetCount())
        return false;
    return ArraysEqual(m_pkTexture, pkOther->m_pkTexture,
                       static_cast<uint32_t>(m_usVertices) * GetTextureSetCount());
}

void NiGeometryData::CopyMembers(NiGeometryData* pkDest, CloningProcess& kCloning)
{
    NiObject::CopyMembers(pkDest, kCloning);
}

// Arrays are listed by address, not by content, so the list stays short however many vertices
// there are.
void NiGeometryData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiGeometryData::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerUShort("m_usVertices", m_usVertices));
    pkStrings->Add(FormatViewerPointer("m_pkVertex", m_pkVertex));
    pkStrings->Add(FormatViewerPointer("m_pkNormal", m_pkNormal));
    pkStrings->Add(FormatViewerUShort("NormalBinormalTangent", GetNormalBinormalTangentMethod()));
    pkStrings->Add(m_kBound.FormatViewerString("m_kBound"));
    pkStrings->Add(FormatViewerPointer("m_pkColor", m_pkColor));
    pkStrings->Add(FormatViewerUShort("Num Texture Sets", GetTextureSetCount()));
    pkStrings->Add(FormatViewerPointer("m_pkTexture", m_pkTexture));
    pkStrings->Add(FormatViewerUShort("m_usDirtyFlags", m_usDirtyFlags));
    pkStrings->Add(FormatViewerByte("m_ucKeepFlags", m_ucKeepFlags));
    pkStrings->Add(FormatViewerByte("m_ucCompressFlags", m_ucCompressFlags));
}
