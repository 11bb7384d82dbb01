/*
 * Stores a triangle list as a flat index array and computes vertex normals from it, optionally
 * welding them across seams. The weld table has one entry per vertex, whose index list lives in a
 * chain of pooled chunks; SetSharedNormal or LoadBinary fills it and CalculateListNormals reads
 * it. The list length and the triangle count are separate values, so code that walks the list
 * bounds itself by the length. Loading checks indices against the vertex count, which the base
 * class must therefore have read first.
 */
#include "engine/main/NiTriShapeData.h"

#include "engine/main/NiPoint3.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

NiImplementRTTI(NiTriShapeData, NiTriBasedGeomData);
NiImplementCreateObject(NiTriShapeData)

    NiTriShapeData::NiTriShapeData() = default;

NiTriShapeData::NiTriShapeData(uint16_t usVertices, NiPoint3* pkVertex, NiPoint3* pkNormal,
                               NiColorA* pkColor, NiPoint2* pkTexture, uint16_t usNumTextureSets,
                               uint16_t usNBTMethod, uint16_t usTriangles, uint16_t* pusTriList)
    : NiTriBasedGeomData(usVertices, pkVertex, pkNormal, pkColor, pkTexture, usNumTextureSets,
                         usNBTMethod, usTriangles),
      m_uiTriListLength(3u * usTriangles), m_pusTriList(pusTriList)
{
}

NiTriShapeData::~NiTriShapeData()
{
    delete[] m_pusTriList;
}

void NiTriShapeData::SetTriangles(uint16_t usTriangles, uint16_t* pusTriList)
{
    // Passing the current list again, for instance to change just the count, must not free the
    // array that is about to be stored.
    if (m_pusTriList != pusTriList)
        delete[] m_pusTriList;
    SetTrianglesKeep(usTriangles, pusTriList);
}

void NiTriShapeData::SetTrianglesKeep(uint16_t usTriangles, uint16_t* pusTriList)
{
    m_usTriangles = usTriangles;
    // The length is always reset with the count, so pusTriList must really hold three indices per
    // triangle; nothing here can verify that.
    m_uiTriListLength = 3u * usTriangles;
    m_pusTriList = pusTriList;
}

void NiTriShapeData::GetTriangleIndices(uint16_t usTriangle, uint16_t& rusI0, uint16_t& rusI1,
                                        uint16_t& rusI2) const
{
    const uint32_t uiBase = 3u * usTriangle;
    // Tests against the stored length, not the triangle count. With a length of 6, triangle 1 has
    // base 3 and 3 + 3 = 6 passes, while triangle 2 has base 6 and 9 is too far, giving 0, 0, 0.
    if (!m_pusTriList || uiBase + 3 > m_uiTriListLength)
    {
        rusI0 = rusI1 = rusI2 = 0;
        return;
    }
    rusI0 = m_pusTriList[uiBase];
    rusI1 = m_pusTriList[uiBase + 1];
    rusI2 = m_pusTriList[uiBase + 2];
}

void NiTriShapeData::GetStripData(uint16_t& rusStrips, const uint16_t*& rpusStripLengths,
                                  const uint16_t*& rpusIndices, uint32_t& ruiIndexCount) const
{
    rusStrips = 0;
    rpusStripLengths = nullptr;
    rpusIndices = m_pusTriList;
    ruiIndexCount = 3u * m_usTriangles;
}

// ---- shared normals -------------------------------------------------------------------------

void NiTriShapeData::ResetSharedNormals(uint16_t usSize, uint32_t uiFirstChunk)
{
    // The table's entries point into the pool, so the two are dropped together; the pool alone
    // owns the index memory.
    m_pkSharedNormals.reset();
    m_spIndexPool.reset();
    m_usSharedNormalTableSize = usSize;
    if (usSize)
        m_pkSharedNormals.reset(new SharedNormal[usSize]);
    m_spIndexPool.reset(new IndexChunk);
    m_spIndexPool->m_uiCapacity = uiFirstChunk;
    m_spIndexPool->m_uiFree = uiFirstChunk;
    if (uiFirstChunk)
        m_spIndexPool->m_pusBase.reset(new uint16_t[uiFirstChunk]);
}

uint16_t* NiTriShapeData::TakeIndices(uint32_t uiCount)
{
    if (uiCount == 0)
        return nullptr;
    // First fit over the whole chain, so space left in older chunks is still used. Chunks are
    // never moved or resized, which keeps pointers handed out earlier valid until the next reset.
    for (IndexChunk* pkChunk = m_spIndexPool.get(); pkChunk; pkChunk = pkChunk->m_spNext.get())
    {
        if (pkChunk->m_uiFree >= uiCount)
        {
            uint16_t* pusResult = pkChunk->m_pusBase.get() + pkChunk->m_uiCursor;
            pkChunk->m_uiCursor += uiCount;
            pkChunk->m_uiFree -= uiCount;
            return pusResult;
        }
    }
    // The new chunk is never smaller than the request.
    const uint32_t uiHead = m_spIndexPool ? m_spIndexPool->m_uiCapacity : 0;
    // With a head chunk of 8, a request for 3 makes a chunk of 16 and a request for 20 makes one
    // of 20. Doubling keeps the number of chunks low as groups grow.
    const uint32_t uiCapacity = std::max(2 * uiHead, uiCount);
    std::unique_ptr<IndexChunk> spChunk(new IndexChunk);
    spChunk->m_pusBase.reset(new uint16_t[uiCapacity]);
    spChunk->m_uiCapacity = uiCapacity;
    spChunk->m_uiCursor = uiCount;
    spChunk->m_uiFree = uiCapacity - uiCount;
    // The old chain hangs behind the new chunk, so its lists stay alive and the next search begins
    // with the newest, roomiest chunk.
    spChunk->m_spNext = std::move(m_spIndexPool);
    m_spIndexPool = std::move(spChunk);
    return m_spIndexPool->m_pusBase.get();
}

uint16_t NiTriShapeData::GetSharedNormals(uint16_t usVertex, const uint16_t*& rpusIndices) const
{
    rpusIndices = nullptr;
    if (!m_pkSharedNormals || usVertex >= m_usSharedNormalTableSize)
        return 0;
    rpusIndices = m_pkSharedNormals[usVertex].m_pusIndices;
    return m_pkSharedNormals[usVertex].m_usCount;
}

void NiTriShapeData::SetSharedNormal(uint16_t usA, uint16_t usB)
{
    if (usA == usB)
        return;
    // A table sized for another vertex count is discarded along with the pairs recorded in it, so
    // the vertex count should be final before pairs are set.
    if (!m_pkSharedNormals || m_usSharedNormalTableSize != m_usVertices)
        ResetSharedNormals(m_usVertices, m_usVertices);
    if (usA >= m_usSharedNormalTableSize || usB >= m_usSharedNormalTableSize)
        return;
    const SharedNormal& kA = m_pkSharedNormals[usA];
    const SharedNormal& kB = m_pkSharedNormals[usB];
    // Members of a group list one another, so finding either vertex in the other's list means the
    // two are already joined. Merging again would put duplicates into the union.
    if (std::find(kA.m_pusIndices, kA.m_pusIndices + kA.m_usCount, usB) !=
            kA.m_pusIndices + kA.m_usCount ||
        std::find(kB.m_pusIndices, kB.m_pusIndices + kB.m_usCount, usA) !=
            kB.m_pusIndices + kB.m_usCount)
        return;
    // The lists are copied out first because the loop below rewrites the very entries that kA and
    // kB refer to.
    std::vector<uint16_t> kUnion(kA.m_pusIndices, kA.m_pusIndices + kA.m_usCount);
    kUnion.insert(kUnion.end(), kB.m_pusIndices, kB.m_pusIndices + kB.m_usCount);
    kUnion.push_back(usA);
    kUnion.push_back(usB);
    // Each member of the merged group gets a list of all the others. If 0 shares with 1 and 2
    // shares with 3, joining 1 and 2 gives the union 0, 3, 1, 2; vertex 0 then lists 3, 1, 2, and
    // each of the four entries has a count of 3.
    for (uint16_t usV : kUnion)
    {
        std::vector<uint16_t> kOthers;
        for (uint16_t usW : kUnion)
        {
            if (usW != usV)
                kOthers.push_back(usW);
        }
        SharedNormal& kEntry = m_pkSharedNormals[usV];
        if (kOthers.empty())
        {
            kEntry.m_usCount = 0;
            kEntry.m_pusIndices = nullptr;
            continue;
        }
        // A fresh list is taken each time; the replaced one is not returned to the pool and its
        // space comes back at the next reset.
        uint16_t* pusList = TakeIndices(static_cast<uint32_t>(kUnion.size() - 1));
        std::copy(kOthers.begin(), kOthers.end(), pusList);
        kEntry.m_usCount = static_cast<uint16_t>(kOthers.size());
        kEntry.m_pusIndices = pusList;
    }
}

// ---- normals --------------------------------------------------------------------------------

void NiTriShapeData::CalculateListNormals(uint16_t usVertices, uint16_t usTriangles)
{
    if (!m_pkVertex || !m_pusTriList)
        return;
    CreateNormals(true);
    if (!m_pkNormal)
        return;
    // Active counts may come from a derived class that stores them unclamped, so both are cut to
    // what the arrays hold.
    usVertices = std::min(usVertices, m_usVertices);
    usTriangles = static_cast<uint16_t>(std::min<uint32_t>(usTriangles, m_uiTriListLength / 3));
    // A table read from a stream can have a size other than the vertex count; it is then left out,
    // since indexing it by vertex could run past its end.
    const bool bShared = m_pkSharedNormals && m_usSharedNormalTableSize == m_usVertices;
    for (uint32_t t = 0; t < usTriangles; ++t)
    {
        const uint16_t aus[3] = {m_pusTriList[3 * t], m_pusTriList[3 * t + 1],
                                 m_pusTriList[3 * t + 2]};
        // SetTriangles stores lists unchecked, so a triangle with an index out of range is skipped
        // here before it can touch the arrays.
        if (aus[0] >= m_usVertices || aus[1] >= m_usVertices || aus[2] >= m_usVertices)
            continue;
        // Two consecutive edges give the normal, so winding sets its direction: (0,0,0), (1,0,0),
        // (0,1,0) has edges (1,0,0) and (-1,1,0), whose cross product is (0,0,1).
        NiPoint3 kFace =
            (m_pkVertex[aus[1]] - m_pkVertex[aus[0]]).Cross(m_pkVertex[aus[2]] - m_pkVertex[aus[1]]);
        // Normalizing before the sum gives each face equal weight; otherwise larger triangles
        // would dominate.
        kFace.NormalizeFast();
        for (uint16_t usV : aus)
        {
            m_pkNormal[usV] += kFace;
            if (bShared)
            {
                const SharedNormal& kEntry = m_pkSharedNormals[usV];
                // The face is also added to the vertices sharing this normal, so both sides of a
                // seam sum the same faces and end up with matching normals.
                for (uint16_t i = 0; i < kEntry.m_usCount; ++i)
                    m_pkNormal[kEntry.m_pusIndices[i]] += kFace;
            }
        }
    }
    NiPoint3::NormalizeArrayFast(m_pkNormal, usVertices, sizeof(NiPoint3));
    FlagAsChanged(NORMAL_MASK);
}

void NiTriShapeData::CalculateNormals()
{
    // Both getters are virtual, so data with an active prefix gets normals from that prefix's
    // triangles.
    CalculateListNormals(GetActiveVertexCount(), GetActiveTriangleCount());
}

// ---- streaming ------------------------------------------------------------------------------

void NiTriShapeData::LoadBinary(NifStream& kStream)
{
    NiTriBasedGeomData::LoadBinary(kStream);
    delete[] m_pusTriList;
    m_pusTriList = nullptr;
    // Reloading must not leave welds from the earlier contents, whose indices may not fit the new
    // vertex count.
    m_pkSharedNormals.reset();
    m_spIndexPool.reset();
    m_usSharedNormalTableSize = 0;

    kStream.ReadValue(m_uiTriListLength);
    bool bHasList = true;
    // Older streams carry no flag, so a nonzero length alone means that indices follow.
    if (kStream.GetFileVersion() >= NifStream::MakeVersion(10, 0, 1, 17))
        kStream.ReadBool(bHasList);
    if (bHasList && m_uiTriListLength)
    {
        uint32_t uiLength = m_uiTriListLength;
        // Checked before allocating, so a corrupt length cannot request a huge array. Dividing the
        // remaining bytes avoids the overflow that multiplying the length could cause: 10 bytes
        // left allow at most 5 indices.
        if (!kStream.GetInput() ||
            uiLength > kStream.GetInput()->GetRemaining() / sizeof(uint16_t))
        {
            kStream.ReportBadData("triangle list longer than its block");
            m_uiTriListLength = 0;
            return;
        }
        m_pusTriList = new uint16_t[uiLength];
        if (!kStream.ReadValues(m_pusTriList, uiLength))
            return;
        // Four triangles need at least 12 indices; a longer list is accepted.
        if (uiLength < 3u * m_usTriangles)
        {
            kStream.ReportBadData("triangle list shorter than its triangles");
            return;
        }
        for (uint32_t i = 0; i < uiLength; ++i)
        {
            if (m_pusTriList[i] >= m_usVertices)
            {
                kStream.ReportBadData("triangle index beyond the vertex count");
                return;
            }
        }
    }

    uint16_t usSets = 0;
    kStream.ReadValue(usSets);
    if (usSets)
    {
        ResetSharedNormals(usSets, usSets);
        for (uint16_t s = 0; s < usSets; ++s)
        {
            uint16_t usCount = 0;
            kStream.ReadValue(usCount);
            if (!usCount)
                continue;
            if (!kStream.GetInput() ||
                usCount > kStream.GetInput()->GetRemaining() / sizeof(uint16_t))
            {
                kStream.ReportBadData("shared-normal set longer than its block");
                return;
            }
            uint16_t* pusList = TakeIndices(usCount);
            if (!kStream.ReadValues(pusList, usCount))
                return;
            // CalculateListNormals writes through these indices without a range test, so they are
            // checked here. The entry is filled in after the check, and a rejected set leaves it
            // empty.
            for (uint16_t i = 0; i < usCount; ++i)
            {
                if (pusList[i] >= m_usVertices)
                {
                    kStream.ReportBadData("shared-normal index beyond the vertex count");
                    return;
                }
            }
            m_pkSharedNormals[s].m_usCount = usCount;
            m_pkSharedNormals[s].m_pusIndices = pusList;
        }
    }
}

void NiTriShapeData::LinkObject(NifStream& kStream)
{
    NiTriBasedGeomData::LinkObject(kStream);
}

bool NiTriShapeData::RegisterStreamables(NifStream& kStream)
{
    return NiTriBasedGeomData::RegisterStreamables(kStream);
}

void NiTriShapeData::SaveBinary(NifStream& kStream)
{
    NiTriBasedGeomData::SaveBinary(kStream);
    const uint32_t uiLength = m_pusTriList ? m_uiTriListLength : 0;
    kStream.WriteValue(m_uiTriListLength);
    // The length is written even without a list; this flag tells the loader whether indices follow
    // it.
    kStream.WriteBool(m_pusTriList != nullptr);
    if (uiLength)
        kStream.WriteValues(m_pusTriList, uiLength);
    const uint16_t usSets = m_pkSharedNormals ? m_usSharedNormalTableSize : 0;
    kStream.WriteValue(usSets);
    for (uint16_t s = 0; s < usSets; ++s)
    {
        kStream.WriteValue(m_pkSharedNormals[s].m_usCount);
        if (m_pkSharedNormals[s].m_usCount)
            kStream.WriteValues(m_pkSharedNormals[s].m_pusIndices, m_pkSharedNormals[s].m_usCount);
    }
}

bool NiTriShapeData::IsEqual(NiObject* pkObject)
{
    if (!NiTriBasedGeomData::IsEqual(pkObject))
        return false;
    NiTriShapeData* pkOther = static_cast<NiTriShapeData*>(pkObject);
    // Lengths and presence must match before memcmp, which reads the same number of bytes from
    // both lists. Shared normals are not compared.
    if (m_uiTriListLength != pkOther->m_uiTriListLength ||
        (m_pusTriList == nullptr) != (pkOther->m_pusTriList == nullptr))
        return false;
    return !m_pusTriList || std::memcmp(m_pusTriList, pkOther->m_pusTriList,
                                        sizeof(uint16_t) * m_uiTriListLength) == 0;
}

void NiTriShapeData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiTriBasedGeomData::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiTriShapeData::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerUnsigned("m_uiTriListLength", m_uiTriListLength));
    pkStrings->Add(FormatViewerPointer("m_pusTriList", m_pusTriList));
}
