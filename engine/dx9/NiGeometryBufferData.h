#pragma once
// What the renderer keeps to draw one model data (or one skin partition, or one screen texture or
// screen geometry): its vertex streams with their ranges and strides, the fixed-function format
// or the vertex declaration, the index buffer and the draw counts. A geometry group makes it,
// owns it and hands out its stream ranges; the owner object points at it through its
// renderer-data slot.
#include "platform/d3d9/D3D9Types.h"

#include <cstdint>

class NiDX9GeometryGroup;
class NiDX9VertexRange;
namespace platform
{
class IDirect3DIndexBuffer9;
class IDirect3DVertexBuffer9;
class IDirect3DVertexDeclaration9;
} // namespace platform

class NiGeometryBufferData
{
public:
    // Flags word: low 23 bits the pack value, 0x800000 normals present, bits 24-29 the texture
    // set count; the owning group ORs its own bits in.
    static constexpr uint32_t PACK_MASK = 0x007FFFFF;
    static constexpr uint32_t HAS_NORMALS = 0x00800000;
    static constexpr uint32_t TEXTURE_SET_SHIFT = 24;
    static constexpr uint32_t TEXTURE_SET_MASK = 0x3F000000;

    // Zeroed, room for four streams, no stream yet.
    NiGeometryBufferData();
    // Releases every stream through the owning group, the index buffer and the declaration.
    ~NiGeometryBufferData();
    NiGeometryBufferData(const NiGeometryBufferData&) = delete;
    NiGeometryBufferData& operator=(const NiGeometryBufferData&) = delete;

    NiDX9GeometryGroup* GetGeometryGroup() const { return m_pkGroup; }
    void SetGeometryGroup(NiDX9GeometryGroup* pkGroup) { m_pkGroup = pkGroup; }

    uint32_t GetFlags() const { return m_uiFlags; }
    void SetFlags(uint32_t uiFlags) { m_uiFlags = uiFlags; }
    uint32_t GetTextureSetCount() const
    {
        return (m_uiFlags & TEXTURE_SET_MASK) >> TEXTURE_SET_SHIFT;
    }

    // Fixed-function format (0 with a declaration).
    uint32_t GetFVF() const { return m_uiFVF; }
    void SetFVF(uint32_t uiFVF) { m_uiFVF = uiFVF; }
    // The declaration is held counted; null for fixed-function geometry.
    platform::IDirect3DVertexDeclaration9* GetVertexDeclaration() const { return m_pkDeclaration; }
    void SetVertexDeclaration(platform::IDirect3DVertexDeclaration9* pkDeclaration);
    bool GetSoftwareVP() const { return m_bSoftwareVP; }
    void SetSoftwareVP(bool bSoftware) { m_bSoftwareVP = bSoftware; }

    uint32_t GetVertCount() const { return m_uiVertCount; }
    void SetVertCount(uint32_t uiCount) { m_uiVertCount = uiCount; }
    uint32_t GetMaxVertCount() const { return m_uiMaxVertCount; }
    void SetMaxVertCount(uint32_t uiCount) { m_uiMaxVertCount = uiCount; }

    // Streams. Setting the count releases the dropped streams through the owning group and
    // gives new streams no range and stride 0; the same count changes nothing.
    uint32_t GetStreamCount() const { return m_uiStreamCount; }
    void SetStreamCount(uint32_t uiCount);
    uint32_t GetVertexStride(uint32_t uiStream) const;
    void SetVertexStride(uint32_t uiStream, uint32_t uiStride);
    // The stream's range (not owned: its group hands it out and takes it back), or null.
    NiDX9VertexRange* GetVBChip(uint32_t uiStream) const;
    void SetVBChip(uint32_t uiStream, NiDX9VertexRange* pkRange);
    // The stream's vertex buffer, byte offset, size and lock flags (from its range; 0 without).
    platform::IDirect3DVertexBuffer9* GetVB(uint32_t uiStream) const;
    uint32_t GetVBOffset(uint32_t uiStream) const;
    uint32_t GetVBSize(uint32_t uiStream) const;
    uint32_t GetVBLockFlags(uint32_t uiStream) const;
    // Every stream has a range with a vertex buffer, and there is at least one stream.
    bool ContainsVertexData() const;

    // Index buffer (held counted), index count and base index.
    platform::IDirect3DIndexBuffer9* GetIB() const { return m_pkIB; }
    uint32_t GetIndexCount() const { return m_uiIndexCount; }
    uint32_t GetBaseIndex() const { return m_uiBaseIndex; }
    // Takes over the caller's reference of the buffer; the old buffer is released unless it is
    // the same.
    void SetIB(platform::IDirect3DIndexBuffer9* pkIB, uint32_t uiIndexCount, uint32_t uiBaseIndex);
    // Index count 0, buffer released and cleared.
    void RemoveIB();

    uint32_t GetBaseVertexIndex() const { return m_uiBaseVertexIndex; }
    void SetBaseVertexIndex(uint32_t uiIndex) { m_uiBaseVertexIndex = uiIndex; }
    platform::D3DPRIMITIVETYPE GetType() const { return m_eType; }
    void SetType(platform::D3DPRIMITIVETYPE eType) { m_eType = eType; }
    uint32_t GetTriCount() const { return m_uiTriCount; }
    void SetTriCount(uint32_t uiCount) { m_uiTriCount = uiCount; }
    uint32_t GetMaxTriCount() const { return m_uiMaxTriCount; }
    void SetMaxTriCount(uint32_t uiCount) { m_uiMaxTriCount = uiCount; }
    uint32_t GetNumArrays() const { return m_uiNumArrays; }
    void SetNumArrays(uint32_t uiCount) { m_uiNumArrays = uiCount; }
    const uint16_t* GetArrayLengths() const { return m_pusArrayLengths; }
    void SetArrayLengths(const uint16_t* pusLengths) { m_pusArrayLengths = pusLengths; }
    const uint16_t* GetIndexArray() const { return m_pusIndexArray; }
    void SetIndexArray(const uint16_t* pusIndices) { m_pusIndexArray = pusIndices; }

private:
    NiDX9GeometryGroup* m_pkGroup = nullptr;
    uint32_t m_uiFlags = 0;
    uint32_t m_uiFVF = 0;
    platform::IDirect3DVertexDeclaration9* m_pkDeclaration = nullptr;
    bool m_bSoftwareVP = false;
    uint32_t m_uiVertCount = 0;
    uint32_t m_uiMaxVertCount = 0;
    uint32_t m_uiStreamCount = 0;
    uint32_t m_uiStreamCapacity = 0;
    uint32_t* m_puiStrides = nullptr;
    NiDX9VertexRange** m_ppkRanges = nullptr;
    platform::IDirect3DIndexBuffer9* m_pkIB = nullptr;
    uint32_t m_uiIndexCount = 0;
    uint32_t m_uiBaseIndex = 0;
    uint32_t m_uiBaseVertexIndex = 0;
    platform::D3DPRIMITIVETYPE m_eType = platform::D3DPT_TRIANGLELIST;
    uint32_t m_uiTriCount = 0;
    uint32_t m_uiMaxTriCount = 0;
    uint32_t m_uiNumArrays = 0;
    const uint16_t* m_pusArrayLengths = nullptr; // not owned (the model data's)
    const uint16_t* m_pusIndexArray = nullptr;   // not owned (the model data's)
};
