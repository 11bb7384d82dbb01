/*
 * Stores the vertex arrays of flat screen polygons and recycles the elements that own them. The
 * point-building setters reuse or allocate a point array and finish in SetData, which settles what
 * is freed and what is kept. The pool hands out pointers into chunks it owns and refills its free
 * list with a larger chunk when the list runs dry. Returned elements keep their arrays, so the
 * next taker may find old data and can reuse a point array of equal size.
 */
#include "engine/main/ScreenElement.h"

#include "engine/main/NiColor.h"
#include "engine/main/NiPoint2.h"

#include <algorithm>

ScreenElement::~ScreenElement()
{
    delete[] m_pkPoints;
    delete[] m_pkColors;
    delete[] m_pkTextures;
}

void ScreenElement::SetData(uint16_t usVertices, NiPoint2* pkPoints, NiColorA* pkColors,
                            NiPoint2* pkTextures, uint16_t usTextureSets)
{
    if (usVertices != m_usVertices)
    {
        // An array passed back in is spared, since it stays in use under the new count.
        if (m_pkPoints != pkPoints)
            delete[] m_pkPoints;
        if (m_pkColors != pkColors)
            delete[] m_pkColors;
        if (m_pkTextures != pkTextures)
            delete[] m_pkTextures;
        // Cleared so that the second round of checks finds only null, which delete[] ignores;
        // otherwise the same arrays would be freed twice.
        m_pkPoints = nullptr;
        m_pkColors = nullptr;
        m_pkTextures = nullptr;
    }
    if (m_pkPoints != pkPoints)
        delete[] m_pkPoints;
    if (m_pkColors != pkColors)
        delete[] m_pkColors;
    if (m_pkTextures != pkTextures)
        delete[] m_pkTextures;
    m_usVertices = usVertices;
    m_pkPoints = pkPoints;
    m_pkColors = pkColors;
    m_pkTextures = pkTextures;
    // Without a texture array the set count must be 0, because AppendTextureSet works out its copy
    // length from it.
    m_usTextureSets = pkTextures ? usTextureSets : 0;
}

void ScreenElement::SetPolygonFromShorts(uint16_t usVertices, int16_t* psX, int16_t* psY,
                                         NiColorA* pkColors, NiPoint2* pkTextures,
                                         uint16_t usTextureSets)
{
    // With an unchanged count the element's own array is overwritten in place; SetData then sees
    // the same pointer and does not free it.
    NiPoint2* pkPoints = (usVertices == m_usVertices && m_pkPoints) ? m_pkPoints
                                                                     : new NiPoint2[usVertices];
    // A missing coordinate array gives 0 on that axis.
    for (uint16_t i = 0; i < usVertices; ++i)
        pkPoints[i] = NiPoint2(psX ? psX[i] : 0.0f, psY ? psY[i] : 0.0f);
    delete[] psX;
    delete[] psY;
    SetData(usVertices, pkPoints, pkColors, pkTextures, usTextureSets);
}

void ScreenElement::SetRectangle(float fX, float fY, float fWidth, float fHeight,
                                 NiColorA* pkColors, NiPoint2* pkTextures,
                                 uint16_t usTextureSets)
{
    NiPoint2* pkPoints = (m_usVertices == 4 && m_pkPoints) ? m_pkPoints : new NiPoint2[4];
    // For x 10, y 20, width 100, height 50 the corners are (10, 20), (10, 70), (110, 70), (110,
    // 20).
    pkPoints[0] = NiPoint2(fX, fY);
    pkPoints[1] = NiPoint2(fX, fY + fHeight);
    pkPoints[2] = NiPoint2(fX + fWidth, fY + fHeight);
    pkPoints[3] = NiPoint2(fX + fWidth, fY);
    SetData(4, pkPoints, pkColors, pkTextures, usTextureSets);
}

void ScreenElement::AppendTextureSet(const NiPoint2* pkSet)
{
    // Sets lie one after another: with 4 vertices and 2 sets, 8 pairs are copied and the new set
    // starts at index 8 of 12.
    const uint32_t uiOld = static_cast<uint32_t>(m_usTextureSets) * m_usVertices;
    NiPoint2* pkNew = new NiPoint2[uiOld + m_usVertices];
    if (m_pkTextures)
        std::copy(m_pkTextures, m_pkTextures + uiOld, pkNew);
    if (pkSet)
        std::copy(pkSet, pkSet + m_usVertices, pkNew + uiOld);
    delete[] m_pkTextures;
    m_pkTextures = pkNew;
    ++m_usTextureSets;
}

// ---- pool -----------------------------------------------------------------------------------

namespace
{
std::unique_ptr<ScreenElementPool>& PoolInstance()
{
    static std::unique_ptr<ScreenElementPool> s_spPool;
    return s_spPool;
}
} // namespace

ScreenElementPool& ScreenElementPool::Get()
{
    if (!PoolInstance())
        Create();
    return *PoolInstance();
}

void ScreenElementPool::Create()
{
    if (!PoolInstance())
        PoolInstance().reset(new ScreenElementPool);
}

void ScreenElementPool::Destroy()
{
    // Frees every element, those still taken included, so pointers from Take end here. A later Get
    // makes a fresh pool.
    PoolInstance().reset();
}

ScreenElementPool::~ScreenElementPool()
{
    // Blocks free iteratively (a long chain must not recurse deeply).
    while (m_spBlocks)
        m_spBlocks = std::move(m_spBlocks->m_spNext);
}

ScreenElement* ScreenElementPool::Take()
{
    if (m_uiFree == 0)
    {
        std::unique_ptr<Block> spBlock(new Block);
        spBlock->m_pkElements.reset(new ScreenElement[m_uiChunkSize]);
        // The free list is empty at this point, so the old array can go without copying.
        if (m_uiFreeCapacity < m_uiChunkSize)
        {
            m_ppkFree.reset(new ScreenElement*[m_uiChunkSize]);
            m_uiFreeCapacity = m_uiChunkSize;
        }
        for (uint32_t i = 0; i < m_uiChunkSize; ++i)
            m_ppkFree[i] = &spBlock->m_pkElements[i];
        m_uiFree = m_uiChunkSize;
        spBlock->m_spNext = std::move(m_spBlocks);
        m_spBlocks = std::move(spBlock);
        // Chunks hold 8, 16, 32 elements and so on. Earlier blocks never move, which keeps
        // handed-out pointers valid.
        m_uiChunkSize *= 2;
    }
    // The last entry fills the gap at slot 0, so taking needs no shifting and the list keeps no
    // order.
    ScreenElement* pkElement = m_ppkFree[0];
    m_ppkFree[0] = m_ppkFree[m_uiFree - 1];
    --m_uiFree;
    return pkElement;
}

void ScreenElementPool::GiveBack(ScreenElement* pkElement)
{
    if (!pkElement)
        return;
    // An element listed twice would be handed to two users at once.
    for (uint32_t i = 0; i < m_uiFree; ++i)
    {
        if (m_ppkFree[i] == pkElement)
            return;
    }
    // The list is sized for the newest chunk only: after chunks of 8 and 16, returning all 24
    // elements fills its 16 slots and grows it to 32.
    if (m_uiFree == m_uiFreeCapacity)
    {
        const uint32_t uiCapacity = std::max(8u, m_uiFreeCapacity * 2);
        std::unique_ptr<ScreenElement*[]> ppkNew(new ScreenElement*[uiCapacity]);
        std::copy(m_ppkFree.get(), m_ppkFree.get() + m_uiFree, ppkNew.get());
        m_ppkFree = std::move(ppkNew);
        m_uiFreeCapacity = uiCapacity;
    }
    m_ppkFree[m_uiFree++] = pkElement;
}
