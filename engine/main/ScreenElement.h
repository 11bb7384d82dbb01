#pragma once
// One flat 2D element of screen geometry (a fan around point 0) and the process-wide pool the
// elements come from, so that screens that change every frame do not allocate.
#include <cstdint>
#include <memory>

class NiColorA;
class NiPoint2;

class ScreenElement
{
public:
    ScreenElement() = default;
    virtual ~ScreenElement();
    ScreenElement(const ScreenElement&) = delete;
    ScreenElement& operator=(const ScreenElement&) = delete;

    uint16_t GetVertexCount() const { return m_usVertices; }
    uint16_t GetTextureSetCount() const { return m_usTextureSets; }
    NiPoint2* GetPoints() const { return m_pkPoints; }
    NiColorA* GetColors() const { return m_pkColors; }
    NiPoint2* GetTextures() const { return m_pkTextures; }

    // Takes the arrays (new[]) over. A changed count frees all three old arrays first; then
    // each array that differs from its replacement is freed.
    void SetData(uint16_t usVertices, NiPoint2* pkPoints, NiColorA* pkColors,
                 NiPoint2* pkTextures, uint16_t usTextureSets);
    // Points from short coordinates; frees both short arrays (new[]).
    void SetPolygonFromShorts(uint16_t usVertices, int16_t* psX, int16_t* psY, NiColorA* pkColors,
                              NiPoint2* pkTextures, uint16_t usTextureSets);
    // (x, y), (x, y + h), (x + w, y + h), (x + w, y).
    void SetRectangle(float fX, float fY, float fWidth, float fHeight, NiColorA* pkColors,
                      NiPoint2* pkTextures, uint16_t usTextureSets);
    // One more set of vertex-count pairs (copied).
    void AppendTextureSet(const NiPoint2* pkSet);

private:
    uint16_t m_usVertices = 0;
    uint16_t m_usTextureSets = 0;
    NiPoint2* m_pkPoints = nullptr;
    NiColorA* m_pkColors = nullptr;
    NiPoint2* m_pkTextures = nullptr;
};

class ScreenElementPool
{
public:
    // The pool exists from the core library's initialisation to its shutdown (made on first
    // use otherwise).
    static ScreenElementPool& Get();
    static void Create();
    static void Destroy();

    ScreenElement* Take();
    // Appends to the free list unless it is there already.
    void GiveBack(ScreenElement* pkElement);

    uint32_t GetFreeCount() const { return m_uiFree; }
    uint32_t GetChunkSize() const { return m_uiChunkSize; }

    ~ScreenElementPool();

private:
    ScreenElementPool() = default;
    struct Block
    {
        std::unique_ptr<ScreenElement[]> m_pkElements;
        std::unique_ptr<Block> m_spNext;
    };
    std::unique_ptr<ScreenElement*[]> m_ppkFree;
    uint32_t m_uiFree = 0;
    uint32_t m_uiFreeCapacity = 0;
    uint32_t m_uiChunkSize = 8;
    std::unique_ptr<Block> m_spBlocks;
};
