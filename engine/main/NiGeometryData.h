#pragma once
// The model data that geometry objects share: per-vertex positions, normals (optionally with
// binormals and tangents), colours and texture-coordinate sets, the model-space bound, a
// process-wide data id, and the change, consistency, keep and compress flags through which the
// renderer learns what to upload again.
//
// Arrays are owned by the data. Loaded data may carve its arrays from a GeometryDataBlock
// shared with the other data objects of its file; such an array gives back its block use when
// it is released. The data holds one use of its block as long as it refers to it.
#include "engine/main/BoundingSphere.h"
#include "engine/main/ClassRegistry.h"
#include "engine/main/GeometryDataBlock.h"
#include "engine/main/NiObject.h"

#include <cstdint>
#include <new>

class GeometryDataBlock;
class NiColorA;
class NiPoint2;
class NiPoint3;

class NiGeometryData : public NiObject
{
    NiDeclareRTTI NiDeclareStream

        public :
        // Change bits (low 12 bits of m_usDirtyFlags).
        static constexpr uint16_t VERTEX_MASK = 0x0001;
    static constexpr uint16_t NORMAL_MASK = 0x0002;
    static constexpr uint16_t COLOR_MASK = 0x0004;
    static constexpr uint16_t TEXTURE_MASK = 0x0008;
    static constexpr uint16_t DIRTY_MASK = 0x0FFF;
    // Consistency (bits 12-15 of m_usDirtyFlags).
    static constexpr uint16_t CONSISTENCY_MUTABLE = 0x0000;
    static constexpr uint16_t CONSISTENCY_STATIC = 0x4000;
    static constexpr uint16_t CONSISTENCY_VOLATILE = 0x8000;
    static constexpr uint16_t CONSISTENCY_MASK = 0xF000;
    // Data flags.
    static constexpr uint16_t TEXTURE_SET_MASK = 0x003F;
    static constexpr uint16_t NBT_METHOD_MASK = 0xF000;
    static constexpr uint16_t NBT_METHOD_SHIFT = 12;

    NiGeometryData();
    // Takes the arrays over (heap arrays from new[]); computes the bound from the positions.
    NiGeometryData(uint16_t usVertices, NiPoint3* pkVertex, NiPoint3* pkNormal, NiColorA* pkColor,
                   NiPoint2* pkTexture, uint16_t usNumTextureSets, uint16_t usNBTMethod);
    // Has the current renderer forget the buffers it made for this data.
    ~NiGeometryData() override;

    // ---- counts and arrays ---------------------------------------------------------------
    uint16_t GetVertexCount() const { return m_usVertices; }
    void SetVertexCount(uint16_t usVertices) { m_usVertices = usVertices; }
    uint16_t GetDataID() const { return m_usID; }
    const BoundingSphere& GetBound() const { return m_kBound; }
    void SetBound(const BoundingSphere& kBound) { m_kBound = kBound; }

    NiPoint3* GetVertices() const { return m_pkVertex; }
    NiPoint3* GetNormals() const { return m_pkNormal; }
    NiColorA* GetColors() const { return m_pkColor; }
    NiPoint2* GetTextures() const { return m_pkTexture; }
    // Set n; null when n is not below the set count or there is no array.
    NiPoint2* GetTextureSet(uint16_t usSet) const;

    // Frees each old array that differs from its replacement, stores the new ones, recomputes
    // the bound when positions are given.
    void ReplaceArrays(uint16_t usVertices, NiPoint3* pkVertex, NiPoint3* pkNormal,
                       NiColorA* pkColor, NiPoint2* pkTexture, uint16_t usNumTextureSets,
                       uint16_t usNBTMethod);
    // Stores without freeing anything (the caller keeps the old arrays).
    void SetArrays(uint16_t usVertices, NiPoint3* pkVertex, NiPoint3* pkNormal, NiColorA* pkColor,
                   NiPoint2* pkTexture, uint16_t usNumTextureSets, uint16_t usNBTMethod);
    void CreatePositions(bool bClear);
    void CreateNormals(bool bClear);
    // With bInitialize every colour becomes opaque black.
    void CreateColors(bool bInitialize);
    void CreateTextures(bool bClear, uint16_t usSets);
    // Adds one set of vertex-count pairs (copied).
    void AppendTextureSet(const NiPoint2* pkSet);

    uint16_t GetTextureSetCount() const { return m_usDataFlags & TEXTURE_SET_MASK; }
    void SetTextureSetCount(uint16_t usSets);
    uint16_t GetNormalBinormalTangentMethod() const
    {
        return (m_usDataFlags & NBT_METHOD_MASK) >> NBT_METHOD_SHIFT;
    }
    // Stores only.
    void SetNormalBinormalTangentMethod(uint16_t usMethod);
    // Reallocates existing normals to 1 or 3 vectors per vertex when the method changes.
    void ChangeNormalBinormalTangentMethod(uint16_t usMethod);
    // Normal-array vectors per vertex: 1, or 3 with a method.
    uint32_t GetNormalVectorsPerVertex() const { return GetNormalBinormalTangentMethod() ? 3 : 1; }
    uint16_t GetDataFlags() const { return m_usDataFlags; }

    // ---- flags ---------------------------------------------------------------------------
    void FlagAsChanged(uint16_t usBits) { m_usDirtyFlags |= (usBits & DIRTY_MASK); }
    uint16_t GetChangeFlags() const { return m_usDirtyFlags & DIRTY_MASK; }
    void ClearChangeFlags(uint16_t usBits) { m_usDirtyFlags &= ~(usBits & DIRTY_MASK); }
    uint16_t GetConsistency() const { return m_usDirtyFlags & CONSISTENCY_MASK; }
    void SetConsistency(uint16_t usConsistency)
    {
        m_usDirtyFlags = (m_usDirtyFlags & DIRTY_MASK) | (usConsistency & CONSISTENCY_MASK);
    }
    uint16_t GetDirtyFlags() const { return m_usDirtyFlags; }
    uint8_t GetKeepFlags() const { return m_ucKeepFlags; }
    void SetKeepFlags(uint8_t ucFlags) { m_ucKeepFlags = ucFlags; }
    uint8_t GetCompressFlags() const { return m_ucCompressFlags; }
    void SetCompressFlags(uint8_t ucFlags) { m_ucCompressFlags = ucFlags; }
    void* GetRendererData() const { return m_pvRendererData; }
    void SetRendererData(void* pvData) { m_pvRendererData = pvData; }

    // ---- virtual slots -------------------------------------------------------------------
    virtual void SetActiveVertexCount(uint16_t usActive);
    virtual uint16_t GetActiveVertexCount() const;
    virtual void CalculateNormals();

    // A permutation that orders the vertices by the arrays the flag bits choose (0x1
    // positions, 0x2 normals, 0x4 colours, 0x8 texture coordinates): puiOrder[k] is the
    // vertex at position k, puiPosition[v] the position of vertex v. Both hold the vertex count.
    void SortVertices(uint32_t uiFlags, uint32_t* puiOrder, uint32_t* puiPosition) const;

    // Recomputes the bound from the first usCount positions (zero without positions).
    void ComputeBound(uint16_t usCount);

    uint32_t GetBlockAllocationSize() const override;
    GeometryDataBlock* GetBlock() const override { return m_pkBlock; }
    void SetBlock(GeometryDataBlock* pkBlock) override;

    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

    static constexpr uint8_t ARRAY_VERTEX = 0x01;
    static constexpr uint8_t ARRAY_NORMAL = 0x02;
    static constexpr uint8_t ARRAY_COLOR = 0x04;
    static constexpr uint8_t ARRAY_TEXTURE = 0x08;
    static constexpr uint8_t ARRAY_EXTRA0 = 0x10; // for derived classes
    static constexpr uint8_t ARRAY_EXTRA1 = 0x20;

protected:
    // Allocates uiCount elements from the block when the data has one with room, else from
    // the heap; the bit records where it came from.
    template <class T> T* AllocateArray(uint32_t uiCount, uint8_t ucBit);
    // Gives the array back to the block or the heap, by its bit.
    template <class T> void ReleaseArray(T*& rpArray, uint8_t ucBit);

    void CopyMembers(NiGeometryData* pkDest, CloningProcess& kCloning);

    GeometryDataBlock* m_pkBlock = nullptr;
    uint16_t m_usVertices = 0;
    uint16_t m_usID = 0;
    BoundingSphere m_kBound;
    NiPoint3* m_pkVertex = nullptr;
    NiPoint3* m_pkNormal = nullptr;
    NiColorA* m_pkColor = nullptr;
    NiPoint2* m_pkTexture = nullptr;
    uint16_t m_usDataFlags = 0;
    uint16_t m_usDirtyFlags = 0;
    uint8_t m_ucKeepFlags = 0;
    uint8_t m_ucCompressFlags = 0;
    uint8_t m_ucBlockArrays = 0; // which arrays were carved from the block
    void* m_pvRendererData = nullptr;

private:
    static uint16_t NextDataID();
};

typedef NiPointer<NiGeometryData> NiGeometryDataPtr;

template <class T> T* NiGeometryData::AllocateArray(uint32_t uiCount, uint8_t ucBit)
{
    m_ucBlockArrays &= ~ucBit;
    if (uiCount == 0)
        return nullptr;
    if (m_pkBlock)
    {
        // Keep the element alignment: a block's memory starts aligned, its cursor may not be.
        const uint32_t uiCursor = m_pkBlock->GetSize() - m_pkBlock->GetFreeBytes();
        const uint32_t uiPad = (alignof(T) - uiCursor % alignof(T)) % alignof(T);
        if (uiPad && uiPad <= m_pkBlock->GetFreeBytes() && m_pkBlock->Allocate(uiPad))
            m_pkBlock->RemoveUse(); // the data's own use keeps the block alive
    }
    if (m_pkBlock && static_cast<uint64_t>(uiCount) * sizeof(T) <= m_pkBlock->GetFreeBytes())
    {
        void* pvMemory = m_pkBlock->Allocate(static_cast<uint32_t>(uiCount * sizeof(T)));
        if (pvMemory)
        {
            T* pkArray = static_cast<T*>(pvMemory);
            for (uint32_t i = 0; i < uiCount; ++i)
                new (pkArray + i) T();
            m_ucBlockArrays |= ucBit;
            return pkArray;
        }
    }
    return new T[uiCount]();
}

template <class T> void NiGeometryData::ReleaseArray(T*& rpArray, uint8_t ucBit)
{
    if (rpArray)
    {
        if ((m_ucBlockArrays & ucBit) && m_pkBlock)
            m_pkBlock->RemoveUse();
        else
            delete[] rpArray;
    }
    rpArray = nullptr;
    m_ucBlockArrays &= ~ucBit;
}
