/*
 * Keeps flat screen elements in a table of slots and flattens them into the vertex, colour,
 * texture and index arrays of the base. The insert methods take an element from the shared
 * ScreenElementPool, fill it and store it; removing or replacing one empties it and gives it back.
 * Three counters describe the table: m_uiCapacity slots allocated, m_uiUsed slots up to the end of
 * the range in use, and m_uiFilled slots that hold an element. Editing touches the table alone, so
 * RebuildArrays has to run before the arrays show a change. Files store the elements slot by slot,
 * holes included.
 */
#include "engine/main/NiScreenGeometryData.h"

#include "engine/main/NiColor.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/main/ScreenElement.h"

#include <algorithm>
#include <cstring>

NiImplementRTTI(NiScreenGeometryData, NiTriShapeData);
NiImplementCreateObject(NiScreenGeometryData)

    NiScreenGeometryData::NiScreenGeometryData()
{
    Grow(4);
}

NiScreenGeometryData::NiScreenGeometryData(bool bPixelAccurate) : m_bPixelAccurate(bPixelAccurate)
{
    Grow(4);
}

NiScreenGeometryData::~NiScreenGeometryData()
{
    // The table holds raw pointers, so freeing it alone would lose the elements; they go back to
    // the pool first.
    RemoveAll();
}

// Enlarges the table and never shrinks it. The new array is value-initialised, so slots past the
// copied ones are null, which the other methods read as empty.
void NiScreenGeometryData::Grow(uint32_t uiCapacity)
{
    if (uiCapacity <= m_uiCapacity)
        return;
    std::unique_ptr<ScreenElement*[]> ppkNew(new ScreenElement*[uiCapacity]());
    for (uint32_t i = 0; i < m_uiUsed; ++i)
        ppkNew[i] = m_ppkElements[i];
    m_ppkElements = std::move(ppkNew);
    m_uiCapacity = uiCapacity;
}

// Picks a slot and keeps the counters in step. By default the element is appended at m_uiUsed;
// with m_bFillHoles the first empty slot below it wins. With slots 0 and 2 filled, m_uiUsed is 3:
// the element goes to slot 1 when filling holes and to slot 3 otherwise.
uint32_t NiScreenGeometryData::StoreElement(ScreenElement* pkElement)
{
    uint32_t uiSlot = m_uiUsed;
    if (m_bFillHoles)
    {
        for (uint32_t i = 0; i < m_uiUsed; ++i)
        {
            if (!m_ppkElements[i])
            {
                uiSlot = i;
                break;
            }
        }
    }
    // Only an append can reach this, as a hole lies below m_uiUsed. With 4 of 4 slots used the
    // table grows to 8.
    if (uiSlot >= m_uiCapacity)
        Grow(m_uiCapacity + m_uiGrowBy);
    m_ppkElements[uiSlot] = pkElement;
    // Filling a hole leaves the used range as it was; an append extends it by one.
    m_uiUsed = std::max(m_uiUsed, uiSlot + 1);
    ++m_uiFilled;
    return uiSlot;
}

uint32_t NiScreenGeometryData::InsertPolygonElement(uint16_t usVertices, NiPoint2* pkPoints,
                                                    NiColorA* pkColors, NiPoint2* pkTextures,
                                                    uint16_t usTextureSets)
{
    ScreenElement* pkElement = ScreenElementPool::Get().Take();
    pkElement->SetData(usVertices, pkPoints, pkColors, pkTextures, usTextureSets);
    return StoreElement(pkElement);
}

uint32_t NiScreenGeometryData::InsertPolygonElementFromShorts(uint16_t usVertices, int16_t* psX,
                                                              int16_t* psY, NiColorA* pkColors,
                                                              NiPoint2* pkTextures,
                                                              uint16_t usTextureSets)
{
    ScreenElement* pkElement = ScreenElementPool::Get().Take();
    pkElement->SetPolygonFromShorts(usVertices, psX, psY, pkColors, pkTextures, usTextureSets);
    return StoreElement(pkElement);
}

uint32_t NiScreenGeometryData::InsertRectangleElement(float fX, float fY, float fWidth,
                                                      float fHeight, NiColorA* pkColors,
                                                      NiPoint2* pkTextures, uint16_t usTextureSets)
{
    ScreenElement* pkElement = ScreenElementPool::Get().Take();
    pkElement->SetRectangle(fX, fY, fWidth, fHeight, pkColors, pkTextures, usTextureSets);
    return StoreElement(pkElement);
}

ScreenElement* NiScreenGeometryData::GetElement(uint32_t uiSlot) const
{
    // Gives null both for a hole and for a slot past the used range, so callers need a single
    // test.
    return uiSlot < m_uiUsed ? m_ppkElements[uiSlot] : nullptr;
}

void NiScreenGeometryData::ReplaceElement(uint32_t uiSlot, ScreenElement* pkElement)
{
    // The slot may lie well past the end: slot 6 in a table of 4 grows it to 10, m_uiUsed becomes
    // 7, and the skipped slots stay as holes.
    if (uiSlot >= m_uiCapacity)
        Grow(uiSlot + m_uiGrowBy);
    ScreenElement* pkOld = m_ppkElements[uiSlot];
    // Storing the same element again must stop here, or it would be emptied and given to the pool
    // while still in the table.
    if (pkOld == pkElement)
        return;
    if (pkOld)
    {
        // Emptied before it goes back, so that the pool does not receive an element still carrying
        // this geometry's arrays.
        pkOld->SetData(0, nullptr, nullptr, nullptr, 0);
        ScreenElementPool::Get().GiveBack(pkOld);
        --m_uiFilled;
    }
    m_ppkElements[uiSlot] = pkElement;
    if (pkElement)
    {
        ++m_uiFilled;
        m_uiUsed = std::max(m_uiUsed, uiSlot + 1);
    }
}

bool NiScreenGeometryData::RemoveElement(uint32_t uiSlot)
{
    ScreenElement* pkOld = GetElement(uiSlot);
    if (!pkOld)
        return false;
    m_ppkElements[uiSlot] = nullptr;
    pkOld->SetData(0, nullptr, nullptr, nullptr, 0);
    ScreenElementPool::Get().GiveBack(pkOld);
    --m_uiFilled;
    // Trailing empty slots are dropped so that the used range ends at an element. With slots 0, 1
    // and 3 filled, removing slot 3 takes m_uiUsed from 4 to 2. Holes further down stay, which
    // keeps the slot numbers of the other elements valid.
    while (m_uiUsed && !m_ppkElements[m_uiUsed - 1])
        --m_uiUsed;
    return true;
}

void NiScreenGeometryData::RemoveAll()
{
    for (uint32_t i = 0; i < m_uiUsed; ++i)
    {
        if (m_ppkElements[i])
        {
            m_ppkElements[i]->SetData(0, nullptr, nullptr, nullptr, 0);
            ScreenElementPool::Get().GiveBack(m_ppkElements[i]);
        }
    }
    // The table itself goes too, so capacity must return to 0 with it; the next insertion then
    // allocates through Grow.
    m_ppkElements.reset();
    m_uiCapacity = 0;
    m_uiUsed = 0;
    m_uiFilled = 0;
}

// Works in two passes: the first adds up vertices and triangles and finds which arrays are needed,
// the second copies the elements into arrays sized from those sums.
void NiScreenGeometryData::RebuildArrays()
{
    // Without elements the arrays stay allocated, and only the active vertex count drops to 0.
    if (m_uiFilled == 0)
    {
        m_uiBuiltVertices = 0;
        return;
    }
    uint32_t uiV = 0, uiTriangles = 0;
    bool bColors = false;
    uint16_t usSets = 0;
    for (uint32_t i = 0; i < m_uiUsed; ++i)
    {
        const ScreenElement* pkE = m_ppkElements[i];
        if (!pkE)
            continue;
        uiV += pkE->GetVertexCount();
        // Elements with fewer than three points add no triangle.
        uiTriangles += pkE->GetVertexCount() > 2 ? pkE->GetVertexCount() - 2u : 0u;
        // One element with colours is enough to require a colour array for all; likewise the
        // largest texture set count decides for the whole geometry.
        bColors = bColors || pkE->GetColors();
        usSets = std::max(usSets, pkE->GetTextureSetCount());
    }
    // Vertex and triangle counts are stored in 16 bits, so the sums are capped before they are
    // narrowed.
    uiV = std::min<uint32_t>(uiV, 0xFFFF);
    uiTriangles = std::min<uint32_t>(uiTriangles, 0xFFFF);

    // The colour and texture arrays are sized by m_usVertices, so they cannot outlive a larger
    // vertex count. Setting the set count to 0 makes the comparison further down allocate the
    // textures again.
    if (m_usVertices < uiV)
    {
        ReleaseArray(m_pkVertex, ARRAY_VERTEX);
        ReleaseArray(m_pkColor, ARRAY_COLOR);
        ReleaseArray(m_pkTexture, ARRAY_TEXTURE);
        SetTextureSetCount(0);
        m_usVertices = static_cast<uint16_t>(uiV);
        m_pkVertex = new NiPoint3[m_usVertices];
    }
    if (!m_pkVertex && m_usVertices)
        m_pkVertex = new NiPoint3[m_usVertices];
    // m_usVertices stays the allocated size while this is the part in use: arrays made for 12
    // vertices and rebuilt with 8 keep m_usVertices at 12, and GetActiveVertexCount gives 8.
    m_uiBuiltVertices = uiV;
    if (!bColors)
        ReleaseArray(m_pkColor, ARRAY_COLOR);
    else if (!m_pkColor)
        m_pkColor = new NiColorA[m_usVertices];
    if (usSets != GetTextureSetCount() || (usSets && !m_pkTexture))
    {
        ReleaseArray(m_pkTexture, ARRAY_TEXTURE);
        m_pkTexture = usSets ? new NiPoint2[static_cast<uint32_t>(usSets) * m_usVertices] : nullptr;
        SetTextureSetCount(usSets);
    }
    // A list that is long enough is kept, so its length can exceed three times the current
    // triangle count.
    if (m_uiTriListLength < 3 * uiTriangles || (!m_pusTriList && uiTriangles))
    {
        delete[] m_pusTriList;
        m_pusTriList = new uint16_t[3 * uiTriangles];
        m_uiTriListLength = 3 * uiTriangles;
    }
    m_usTriangles = static_cast<uint16_t>(uiTriangles);

    float fScaleX = 1.0f, fScaleY = 1.0f;
    // Fractions are scaled by the back buffer size: x = 0.5 on a buffer 1280 wide becomes 640.
    // With no renderer both scales are 0 and the vertices collapse onto the origin.
    if (!m_bPixelAccurate)
    {
        NiRenderer* pkRenderer = NiRenderer::GetRenderer();
        fScaleX = pkRenderer ? static_cast<float>(pkRenderer->GetBufferWidth()) : 0.0f;
        fScaleY = pkRenderer ? static_cast<float>(pkRenderer->GetBufferHeight()) : 0.0f;
    }

    // m is the first vertex of the current element in the merged arrays, and uiIndex the next free
    // entry of the index list.
    uint32_t m = 0, uiIndex = 0;
    for (uint32_t s = 0; s < m_uiUsed; ++s)
    {
        const ScreenElement* pkE = m_ppkElements[s];
        if (!pkE)
            continue;
        const uint32_t uiCount = pkE->GetVertexCount();
        // The sum may have been capped, so an element that no longer fits ends the copy instead of
        // writing past the arrays.
        if (m + uiCount > uiV)
            break;
        for (uint32_t i = 0; i < uiCount; ++i)
        {
            const NiPoint2 kP = pkE->GetPoints() ? pkE->GetPoints()[i] : NiPoint2();
            m_pkVertex[m + i] = NiPoint3(kP.x * fScaleX, kP.y * fScaleY, 0.0f);
            // An element without colours still occupies entries in a shared colour array, so it
            // gets default ones.
            if (m_pkColor)
                m_pkColor[m + i] = pkE->GetColors() ? pkE->GetColors()[i] : NiColorA();
        }
        for (uint16_t k = 0; k < usSets; ++k)
        {
            // Texture sets lie one after another, each m_usVertices long. With 8 vertices
            // allocated, set 1 of an element starting at vertex 4 begins at entry 12. The stride
            // is the allocated count, not the built one.
            NiPoint2* pkDest = m_pkTexture + static_cast<uint32_t>(k) * m_usVertices + m;
            // Within the element the sets are packed by its own vertex count, hence the different
            // stride. Sets it lacks are filled so that no coordinates of an earlier rebuild
            // remain.
            if (k < pkE->GetTextureSetCount() && pkE->GetTextures())
                std::copy(pkE->GetTextures() + k * uiCount, pkE->GetTextures() + (k + 1) * uiCount,
                          pkDest);
            else
                std::fill(pkDest, pkDest + uiCount, NiPoint2());
        }
        // Splits the element into a fan around its first point: a quad starting at vertex 4 gives
        // 4, 5, 6 and 4, 6, 7. Written as l + 2 < uiCount, the test also holds for counts below 2,
        // where an unsigned uiCount - 2 would wrap.
        for (uint32_t l = 0; l + 2 < uiCount && uiIndex + 3 <= m_uiTriListLength; ++l)
        {
            m_pusTriList[uiIndex++] = static_cast<uint16_t>(m);
            m_pusTriList[uiIndex++] = static_cast<uint16_t>(m + l + 1);
            m_pusTriList[uiIndex++] = static_cast<uint16_t>(m + l + 2);
        }
        m += uiCount;
    }
    ComputeBound(m_usVertices);
    FlagAsChanged(DIRTY_MASK);
}

void NiScreenGeometryData::LoadBinary(NifStream& kStream)
{
    // Elements from before the load are returned first; RemoveAll also drops the table, so a small
    // one is made again.
    RemoveAll();
    Grow(4);
    const uint32_t uiVersion = kStream.GetFileVersion();
    const bool bNew = uiVersion >= NifStream::MakeVersion(10, 0, 1, 15);
    if (bNew)
        NiTriShapeData::LoadBinary(kStream);
    else
        NiGeometryData::LoadBinary(kStream);
    kStream.ReadBool(m_bPixelAccurate);
    if (!bNew)
    {
        uint16_t usVertices = 0, usTriangles = 0, usIndices = 0;
        kStream.ReadValue(usVertices);
        kStream.ReadValue(usTriangles);
        kStream.ReadValue(usIndices);
        const bool bArrays = m_pkVertex || m_pkNormal || m_pkColor || m_pkTexture;
        // The arrays were just read for m_usVertices entries, so a larger count would reach past
        // their end. Without arrays there is nothing to overrun.
        if (usVertices > m_usVertices && bArrays)
        {
            kStream.ReportBadData("screen geometry vertex count beyond its arrays");
            return;
        }
        m_usVertices = usVertices;
        m_usTriangles = usTriangles;
        delete[] m_pusTriList;
        m_pusTriList = nullptr;
        m_uiTriListLength = 0;
        if (usIndices)
        {
            // The remaining bytes are checked before allocating, two for each 16-bit index.
            if (!kStream.GetInput()->HasRemaining(usIndices, 2))
            {
                kStream.ReportBadData("screen geometry indices beyond the block");
                return;
            }
            m_pusTriList = new uint16_t[usIndices];
            m_uiTriListLength = usIndices;
            kStream.ReadValues(m_pusTriList, usIndices);
            for (uint16_t i = 0; i < usIndices; ++i)
            {
                // An index equal to the count is already out of range: 4 vertices allow 0 to 3.
                if (m_pusTriList[i] >= m_usVertices)
                {
                    kStream.ReportBadData("triangle index beyond the vertex count");
                    return;
                }
            }
        }
    }
    uint32_t uiSlots = 0;
    // A slot takes at least the 2 bytes of its vertex count, the size passed here.
    if (!kStream.ReadCount(uiSlots, 2))
        return;
    // The loop below writes slots directly, so the table must have room for the full count
    // beforehand.
    Grow(uiSlots);
    for (uint32_t s = 0; s < uiSlots; ++s)
    {
        uint16_t usCount = 0;
        if (!kStream.ReadValue(usCount))
            return;
        // A count of 0 stands for an empty slot and has nothing after it; the slot stays null and
        // later elements keep their numbers.
        if (usCount == 0)
            continue;
        bool bHas = false;
        NiPoint2* pkPoints = nullptr;
        NiColorA* pkColors = nullptr;
        NiPoint2* pkTextures = nullptr;
        kStream.ReadBool(bHas);
        if (bHas)
        {
            if (!kStream.GetInput()->HasRemaining(usCount, 8))
            {
                kStream.ReportBadData("screen element points beyond the block");
                return;
            }
            pkPoints = new NiPoint2[usCount];
            kStream.ReadValues(reinterpret_cast<float*>(pkPoints), 2u * usCount);
        }
        kStream.ReadBool(bHas);
        if (bHas)
        {
            if (!kStream.GetInput()->HasRemaining(usCount, 16))
            {
                // Until SetData takes them over, the arrays belong to this function, so each early
                // return frees those already read.
                delete[] pkPoints;
                kStream.ReportBadData("screen element colours beyond the block");
                return;
            }
            pkColors = new NiColorA[usCount];
            kStream.ReadValues(reinterpret_cast<float*>(pkColors), 4u * usCount);
        }
        uint16_t usSets = 0;
        kStream.ReadValue(usSets);
        // Widened before multiplying, as sets times vertices can exceed 16 bits.
        const uint32_t uiPairs = static_cast<uint32_t>(usSets) * usCount;
        if (uiPairs)
        {
            if (!kStream.GetInput()->HasRemaining(uiPairs, 8))
            {
                delete[] pkPoints;
                delete[] pkColors;
                kStream.ReportBadData("screen element coordinates beyond the block");
                return;
            }
            pkTextures = new NiPoint2[uiPairs];
            kStream.ReadValues(reinterpret_cast<float*>(pkTextures), 2 * uiPairs);
        }
        ScreenElement* pkElement = ScreenElementPool::Get().Take();
        pkElement->SetData(usCount, pkPoints, pkColors, pkTextures, usSets);
        m_ppkElements[s] = pkElement;
        // Updated with each element, so a return in the middle of the list leaves counters that
        // match the table and RemoveAll can still give back what was read. Trailing empty slots
        // are not counted.
        m_uiUsed = s + 1;
        ++m_uiFilled;
    }
}

void NiScreenGeometryData::LinkObject(NifStream& kStream)
{
    NiTriShapeData::LinkObject(kStream);
}

bool NiScreenGeometryData::RegisterStreamables(NifStream& kStream)
{
    return NiTriShapeData::RegisterStreamables(kStream);
}

void NiScreenGeometryData::SaveBinary(NifStream& kStream)
{
    NiTriShapeData::SaveBinary(kStream);
    kStream.WriteBool(m_bPixelAccurate);
    kStream.WriteValue(m_uiUsed);
    for (uint32_t s = 0; s < m_uiUsed; ++s)
    {
        const ScreenElement* pkE = m_ppkElements[s];
        // An empty slot and an element without vertices are both written as 0, so the latter comes
        // back as a hole.
        const uint16_t usCount = pkE ? pkE->GetVertexCount() : 0;
        kStream.WriteValue(usCount);
        if (!usCount)
            continue;
        kStream.WriteBool(pkE->GetPoints() != nullptr);
        if (pkE->GetPoints())
            kStream.WriteValues(reinterpret_cast<const float*>(pkE->GetPoints()), 2u * usCount);
        kStream.WriteBool(pkE->GetColors() != nullptr);
        if (pkE->GetColors())
            kStream.WriteValues(reinterpret_cast<const float*>(pkE->GetColors()), 4u * usCount);
        // The set count doubles as the presence flag of the coordinates, so it is written as 0
        // when there are none.
        const uint16_t usSets = pkE->GetTextures() ? pkE->GetTextureSetCount() : 0;
        kStream.WriteValue(usSets);
        if (usSets)
            kStream.WriteValues(reinterpret_cast<const float*>(pkE->GetTextures()),
                                2u * usSets * usCount);
    }
}

bool NiScreenGeometryData::IsEqual(NiObject* pkObject)
{
    if (!NiTriShapeData::IsEqual(pkObject))
        return false;
    NiScreenGeometryData* pkOther = static_cast<NiScreenGeometryData*>(pkObject);
    if (m_bPixelAccurate != pkOther->m_bPixelAccurate || m_uiFilled != pkOther->m_uiFilled ||
        m_uiUsed != pkOther->m_uiUsed)
        return false;
    // Two absent arrays are equal, an absent and a present one are not; otherwise the raw bytes
    // decide, so 0.0 and -0.0 differ.
    auto kSame = [](const void* pA, const void* pB, size_t uiBytes)
    {
        if ((pA == nullptr) != (pB == nullptr))
            return false;
        return !pA || std::memcmp(pA, pB, uiBytes) == 0;
    };
    for (uint32_t s = 0; s < m_uiUsed; ++s)
    {
        const ScreenElement* pkA = m_ppkElements[s];
        const ScreenElement* pkB = pkOther->m_ppkElements[s];
        // Elements must match slot by slot: the same elements with their hole in another place are
        // not equal.
        if ((pkA == nullptr) != (pkB == nullptr))
            return false;
        if (!pkA)
            continue;
        const uint16_t usCount = pkA->GetVertexCount();
        if (usCount != pkB->GetVertexCount() ||
            pkA->GetTextureSetCount() != pkB->GetTextureSetCount() ||
            !kSame(pkA->GetPoints(), pkB->GetPoints(), 8u * usCount) ||
            !kSame(pkA->GetColors(), pkB->GetColors(), 16u * usCount) ||
            !kSame(pkA->GetTextures(), pkB->GetTextures(),
                   8u * usCount * pkA->GetTextureSetCount()))
            return false;
    }
    return true;
}

void NiScreenGeometryData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiTriShapeData::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiScreenGeometryData::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerBool("m_bPixelAccurate", m_bPixelAccurate));
    pkStrings->Add(FormatViewerUnsigned("Num Elements", m_uiFilled));
}
