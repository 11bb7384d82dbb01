/*
 * Holds strip lengths and one shared index list, and turns them into single triangles, vertex
 * normals and stream data. The size of the list is not stored: GetStripLengthSum derives it from
 * the triangle and strip counts, so normals, saving, comparing and block sizing rely on those
 * counts matching the lengths. Triangle lookups share one file-wide cursor, which makes a walk
 * over consecutive triangles cheap. Loading or replacing the strips resets that cursor if it
 * points at this data.
 */
#include "engine/main/NiTriStripsData.h"

#include "engine/main/NiPoint3.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <cstring>

NiImplementRTTI(NiTriStripsData, NiTriBasedGeomData);
NiImplementCreateObject(NiTriStripsData)

    namespace
{
// The cursor of the last strip lookup, for consecutive lookups on the same data. It belongs to
// the thread that owns the scene graph.
struct StripCursor
{
    // 0xFFFF marks a cursor that belongs to no data.
    uint16_t m_usDataID = 0xFFFF;
    uint16_t m_usLastTriangle = 0xFFFF;
    // Position of the last triangle within its strip, not within the whole mesh.
    uint32_t m_uiC = 0;
    uint32_t m_uiStrip = 0;
    uint32_t m_uiStart = 0; // index of the strip's first entry in the lists
};
StripCursor s_kCursor;
} // namespace

NiTriStripsData::NiTriStripsData() = default;

// Nothing is checked here: the lengths must add up to usTriangles + 2 x usStrips, and the list
// must hold that many entries.
NiTriStripsData::NiTriStripsData(uint16_t usVertices, NiPoint3* pkVertex, NiPoint3* pkNormal,
                                 NiColorA* pkColor, NiPoint2* pkTexture,
                                 uint16_t usNumTextureSets, uint16_t usNBTMethod,
                                 uint16_t usTriangles, uint16_t usStrips,
                                 uint16_t* pusStripLengths, uint16_t* pusStripLists)
    : NiTriBasedGeomData(usVertices, pkVertex, pkNormal, pkColor, pkTexture, usNumTextureSets,
                         usNBTMethod, usTriangles),
      m_usStrips(usStrips), m_pusStripLengths(pusStripLengths), m_pusStripLists(pusStripLists)
{
}

NiTriStripsData::~NiTriStripsData()
{
    // The tags must be the ones LoadBinary allocates with: ARRAY_EXTRA0 for the lengths,
    // ARRAY_EXTRA1 for the lists.
    ReleaseArray(m_pusStripLengths, ARRAY_EXTRA0);
    ReleaseArray(m_pusStripLists, ARRAY_EXTRA1);
}

// The triangle count stays as it is, so the new lengths must still add up to m_usTriangles + 2 x
// usStrips.
void NiTriStripsData::SetStripData(uint16_t usStrips, uint16_t* pusStripLengths,
                                   uint16_t* pusStripLists)
{
    // An array passed in again is kept; releasing it first would leave the member pointing at
    // freed memory.
    if (m_pusStripLengths != pusStripLengths)
        ReleaseArray(m_pusStripLengths, ARRAY_EXTRA0);
    if (m_pusStripLists != pusStripLists)
        ReleaseArray(m_pusStripLists, ARRAY_EXTRA1);
    m_usStrips = usStrips;
    m_pusStripLengths = pusStripLengths;
    m_pusStripLists = pusStripLists;
    // Strip data invalidates a cached cursor on this data.
    if (s_kCursor.m_usDataID == m_usID)
        s_kCursor.m_usDataID = 0xFFFF;
}

// Finds the strip by subtracting the triangle count of one strip after another. With lengths 5 and
// 4 the strips hold 3 and 2 triangles: triangle 3 skips the first strip, which leaves position 0
// and start 5, and gives list entries 5, 6 and 7. Triangle 4 then continues from the cursor at
// position 1 and gives entries 7, 6 and 8.
void NiTriStripsData::GetTriangleIndices(uint16_t usTriangle, uint16_t& rusI0, uint16_t& rusI1,
                                         uint16_t& rusI2) const
{
    // A caller gets 0, 0, 0 if the triangle does not exist or the arrays are absent.
    rusI0 = rusI1 = rusI2 = 0;
    if (!m_pusStripLengths || !m_pusStripLists || usTriangle >= m_usTriangles)
        return;
    uint32_t uiC, uiStrip, uiStart;
    if (s_kCursor.m_usDataID == m_usID &&
        usTriangle == static_cast<uint16_t>(s_kCursor.m_usLastTriangle + 1))
    {
        // This may step one past the end of the strip; the loop below then moves on to the next
        // strip with position 0.
        uiC = s_kCursor.m_uiC + 1;
        uiStrip = s_kCursor.m_uiStrip;
        uiStart = s_kCursor.m_uiStart;
    }
    else
    {
        uiC = usTriangle;
        uiStrip = 0;
        uiStart = 0;
    }
    // Strips shorter than 3 contribute no triangle.
    while (uiStrip < m_usStrips)
    {
        const uint32_t uiLength = m_pusStripLengths[uiStrip];
        // The test keeps the unsigned subtraction from wrapping for lengths 0 and 1.
        const uint32_t uiTris = uiLength >= 2 ? uiLength - 2 : 0;
        if (uiC < uiTris)
            break;
        uiC -= uiTris;
        uiStart += uiLength;
        ++uiStrip;
    }
    // The lengths hold fewer triangles than the count claims; the cursor keeps its earlier state.
    if (uiStrip >= m_usStrips)
        return;
    const uint16_t* pusP = m_pusStripLists + uiStart;
    if ((uiC & 1) == 0)
    {
        rusI0 = pusP[uiC];
        rusI1 = pusP[uiC + 1];
    }
    else
    {
        rusI0 = pusP[uiC + 1];
        rusI1 = pusP[uiC];
    }
    rusI2 = pusP[uiC + 2];
    s_kCursor.m_usDataID = m_usID;
    s_kCursor.m_usLastTriangle = usTriangle;
    s_kCursor.m_uiC = uiC;
    s_kCursor.m_uiStrip = uiStrip;
    s_kCursor.m_uiStart = uiStart;
}

void NiTriStripsData::GetStripData(uint16_t& rusStrips, const uint16_t*& rpusStripLengths,
                                   const uint16_t*& rpusIndices, uint32_t& ruiIndexCount) const
{
    rusStrips = m_usStrips;
    rpusStripLengths = m_pusStripLengths;
    rpusIndices = m_pusStripLists;
    ruiIndexCount = GetStripLengthSum();
}

// Adds the unit normal of a face to its three corners and normalizes the sums at the end, so a
// large face weighs no more than a small one.
void NiTriStripsData::CalculateNormals()
{
    if (!m_pkVertex || !m_pusStripLengths || !m_pusStripLists)
        return;
    // The sums below are added onto what this leaves in m_pkNormal, so it has to run before the
    // loop.
    CreateNormals(true);
    if (!m_pkNormal)
        return;
    const uint32_t uiTotal = GetStripLengthSum();
    uint32_t uiStart = 0;
    for (uint32_t s = 0; s < m_usStrips; ++s)
    {
        const uint32_t uiLength = m_pusStripLengths[s];
        // Stops before a strip that would reach past the derived size of the list.
        if (uiStart + uiLength > uiTotal)
            break;
        const uint16_t* pusP = m_pusStripLists + uiStart;
        for (uint32_t j = 2; j < uiLength; ++j)
        {
            const uint16_t usA = pusP[j - 2];
            // Odd positions swap the last two corners to keep the winding. For j = 3 this gives
            // entries 1, 3, 2, a rotation of the 2, 1, 3 that GetTriangleIndices returns.
            const uint16_t usB = (j & 1) ? pusP[j] : pusP[j - 1];
            const uint16_t usC = (j & 1) ? pusP[j - 1] : pusP[j];
            // LoadBinary reports an index out of range but leaves the list in place, so indices
            // are checked again before use.
            if (usA >= m_usVertices || usB >= m_usVertices || usC >= m_usVertices)
                continue;
            NiPoint3 kFace = (m_pkVertex[usB] - m_pkVertex[usA]).Cross(m_pkVertex[usC] - m_pkVertex[usB]);
            kFace.NormalizeFast();
            m_pkNormal[usA] += kFace;
            m_pkNormal[usB] += kFace;
            m_pkNormal[usC] += kFace;
        }
        uiStart += uiLength;
    }
    NiPoint3::NormalizeArrayFast(m_pkNormal, m_usVertices, sizeof(NiPoint3));
    FlagAsChanged(NORMAL_MASK);
}

uint32_t NiTriStripsData::GetBlockAllocationSize() const
{
    // Two bytes per entry: 10 triangles in 2 strips need 2 lengths and 14 indices, which adds 32
    // bytes.
    return NiTriBasedGeomData::GetBlockAllocationSize() +
           2u * (m_usStrips + (m_pusStripLists ? GetStripLengthSum() : 0));
}

void NiTriStripsData::LoadBinary(NifStream& kStream)
{
    NiTriBasedGeomData::LoadBinary(kStream);
    // An object may be loaded over existing strips, so the old arrays go before the new count is
    // read.
    ReleaseArray(m_pusStripLengths, ARRAY_EXTRA0);
    ReleaseArray(m_pusStripLists, ARRAY_EXTRA1);
    if (s_kCursor.m_usDataID == m_usID)
        s_kCursor.m_usDataID = 0xFFFF;

    kStream.ReadValue(m_usStrips);
    if (m_usStrips == 0)
        return;
    // The size is checked before allocating, and the count is cleared on failure so that it does
    // not stand without its lengths.
    if (!kStream.GetInput() || !kStream.GetInput()->HasRemaining(m_usStrips, sizeof(uint16_t)))
    {
        kStream.ReportBadData("strip lengths beyond the block");
        m_usStrips = 0;
        return;
    }
    m_pusStripLengths = AllocateArray<uint16_t>(m_usStrips, ARRAY_EXTRA0);
    if (!kStream.ReadValues(m_pusStripLengths, m_usStrips))
        return;
    uint32_t uiTriangles = 0;
    for (uint16_t s = 0; s < m_usStrips; ++s)
    {
        // This also keeps the subtraction below from wrapping.
        if (m_pusStripLengths[s] < 2)
        {
            kStream.ReportBadData("strip with fewer than two indices");
            return;
        }
        uiTriangles += m_pusStripLengths[s] - 2u;
    }
    // From here on GetStripLengthSum equals the real sum of the lengths: 5 and 4 give 5 triangles,
    // and 5 + 2 x 2 is 9 again.
    if (uiTriangles != m_usTriangles)
    {
        kStream.ReportBadData("strip lengths do not match the triangle count");
        return;
    }

    bool bHasLists = true;
    if (kStream.GetFileVersion() >= NifStream::MakeVersion(10, 0, 1, 17))
        kStream.ReadBool(bHasLists);
    if (!bHasLists)
        return;
    const uint32_t uiCount = GetStripLengthSum();
    if (!kStream.GetInput() || !kStream.GetInput()->HasRemaining(uiCount, sizeof(uint16_t)))
    {
        kStream.ReportBadData("strip lists beyond the block");
        return;
    }
    m_pusStripLists = AllocateArray<uint16_t>(uiCount, ARRAY_EXTRA1);
    if (!kStream.ReadValues(m_pusStripLists, uiCount))
        return;
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        if (m_pusStripLists[i] >= m_usVertices)
        {
            kStream.ReportBadData("strip index beyond the vertex count");
            return;
        }
    }
}

void NiTriStripsData::LinkObject(NifStream& kStream)
{
    NiTriBasedGeomData::LinkObject(kStream);
}

bool NiTriStripsData::RegisterStreamables(NifStream& kStream)
{
    return NiTriBasedGeomData::RegisterStreamables(kStream);
}

void NiTriStripsData::SaveBinary(NifStream& kStream)
{
    NiTriBasedGeomData::SaveBinary(kStream);
    // Without lengths a count of 0 is written, and LoadBinary then expects nothing more.
    const uint16_t usStrips = m_pusStripLengths ? m_usStrips : 0;
    kStream.WriteValue(usStrips);
    if (!usStrips)
        return;
    kStream.WriteValues(m_pusStripLengths, usStrips);
    // The flag is written unconditionally, which is the layout LoadBinary expects from version
    // 10.0.1.17.
    kStream.WriteBool(m_pusStripLists != nullptr);
    if (m_pusStripLists)
        kStream.WriteValues(m_pusStripLists, GetStripLengthSum());
}

bool NiTriStripsData::IsEqual(NiObject* pkObject)
{
    if (!NiTriBasedGeomData::IsEqual(pkObject))
        return false;
    // The cast relies on the base comparison having turned down objects of another class.
    NiTriStripsData* pkOther = static_cast<NiTriStripsData*>(pkObject);
    if (m_usStrips != pkOther->m_usStrips)
        return false;
    auto kSame = [](const uint16_t* pA, const uint16_t* pB, uint32_t uiCount)
    {
        // Two absent arrays are equal; one absent array is a difference.
        if ((pA == nullptr) != (pB == nullptr))
            return false;
        return !pA || std::memcmp(pA, pB, uiCount * sizeof(uint16_t)) == 0;
    };
    return kSame(m_pusStripLengths, pkOther->m_pusStripLengths, m_usStrips) &&
           kSame(m_pusStripLists, pkOther->m_pusStripLists, GetStripLengthSum());
}

void NiTriStripsData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiTriBasedGeomData::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiTriStripsData::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerUShort("m_usStrips", m_usStrips));
    pkStrings->Add(FormatViewerPointer("m_pusStripLengths", m_pusStripLengths));
    pkStrings->Add(FormatViewerPointer("m_pusStripLists", m_pusStripLists));
}
