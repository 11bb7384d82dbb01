/*
 * Keeps the Direct3D 9 buffers of one piece of geometry together: a vertex declaration, a stride
 * and a vertex range per stream, and an index buffer. The two stream arrays run in parallel and
 * are resized together, so the stream count has to be set before strides or ranges are stored;
 * setters ignore an index beyond it and getters return 0 or null. Vertex ranges go back through
 * the geometry group, while the declaration and index buffer are released here by COM reference
 * counting.
 */
#include "engine/dx9/NiGeometryBufferData.h"

#include "engine/dx9/NiDX9GeometryGroup.h"
#include "engine/dx9/NiDX9VertexBufferChain.h"
#include "platform/d3d9/D3D9.h"

#include <cstring>

NiGeometryBufferData::NiGeometryBufferData()
{
    m_uiStreamCapacity = 4;
    m_puiStrides = new uint32_t[m_uiStreamCapacity]();
    m_ppkRanges = new NiDX9VertexRange*[m_uiStreamCapacity]();
}

// Streams go back to the group while the arrays still exist, because ReleaseStream receives this
// object and a stream index.
NiGeometryBufferData::~NiGeometryBufferData()
{
    for (uint32_t i = 0; i < m_uiStreamCount; ++i)
    {
        if (m_pkGroup && m_ppkRanges[i])
            m_pkGroup->ReleaseStream(this, i);
    }
    RemoveIB();
    SetVertexDeclaration(nullptr);
    delete[] m_puiStrides;
    delete[] m_ppkRanges;
}

void NiGeometryBufferData::SetVertexDeclaration(
    platform::IDirect3DVertexDeclaration9* pkDeclaration)
{
    if (pkDeclaration == m_pkDeclaration)
        return;
    // The new declaration is referenced before the old one is released. Passing null just drops
    // the current one.
    if (pkDeclaration)
        pkDeclaration->AddRef();
    if (m_pkDeclaration)
        m_pkDeclaration->Release();
    m_pkDeclaration = pkDeclaration;
}

void NiGeometryBufferData::SetStreamCount(uint32_t uiCount)
{
    if (uiCount == m_uiStreamCount)
        return;
    // Going from 3 streams to 1 releases streams 1 and 2 before the arrays are replaced, while
    // their entries can still be looked up.
    for (uint32_t i = uiCount; i < m_uiStreamCount; ++i)
    {
        if (m_pkGroup && m_ppkRanges[i])
            m_pkGroup->ReleaseStream(this, i);
    }
    uint32_t* puiStrides = new uint32_t[uiCount ? uiCount : 1]();
    NiDX9VertexRange** ppkRanges = new NiDX9VertexRange*[uiCount ? uiCount : 1]();
    const uint32_t uiKeep = uiCount < m_uiStreamCount ? uiCount : m_uiStreamCount;
    for (uint32_t i = 0; i < uiKeep; ++i)
    {
        puiStrides[i] = m_puiStrides[i];
        ppkRanges[i] = m_ppkRanges[i];
    }
    delete[] m_puiStrides;
    delete[] m_ppkRanges;
    m_puiStrides = puiStrides;
    m_ppkRanges = ppkRanges;
    m_uiStreamCount = uiCount;
    m_uiStreamCapacity = uiCount ? uiCount : 1;
}

uint32_t NiGeometryBufferData::GetVertexStride(uint32_t uiStream) const
{
    return uiStream < m_uiStreamCount ? m_puiStrides[uiStream] : 0;
}

void NiGeometryBufferData::SetVertexStride(uint32_t uiStream, uint32_t uiStride)
{
    if (uiStream < m_uiStreamCount)
        m_puiStrides[uiStream] = uiStride;
}

NiDX9VertexRange* NiGeometryBufferData::GetVBChip(uint32_t uiStream) const
{
    return uiStream < m_uiStreamCount ? m_ppkRanges[uiStream] : nullptr;
}

void NiGeometryBufferData::SetVBChip(uint32_t uiStream, NiDX9VertexRange* pkRange)
{
    // The previous range is overwritten without being released, so the caller must have dealt with
    // it.
    if (uiStream < m_uiStreamCount)
        m_ppkRanges[uiStream] = pkRange;
}

platform::IDirect3DVertexBuffer9* NiGeometryBufferData::GetVB(uint32_t uiStream) const
{
    const NiDX9VertexRange* pkRange = GetVBChip(uiStream);
    return pkRange ? pkRange->GetVB() : nullptr;
}

uint32_t NiGeometryBufferData::GetVBOffset(uint32_t uiStream) const
{
    const NiDX9VertexRange* pkRange = GetVBChip(uiStream);
    return pkRange ? pkRange->GetOffset() : 0;
}

uint32_t NiGeometryBufferData::GetVBSize(uint32_t uiStream) const
{
    const NiDX9VertexRange* pkRange = GetVBChip(uiStream);
    return pkRange ? pkRange->GetSize() : 0;
}

uint32_t NiGeometryBufferData::GetVBLockFlags(uint32_t uiStream) const
{
    const NiDX9VertexRange* pkRange = GetVBChip(uiStream);
    return pkRange ? pkRange->GetLockFlags() : 0;
}

bool NiGeometryBufferData::ContainsVertexData() const
{
    if (m_uiStreamCount == 0)
        return false;
    for (uint32_t i = 0; i < m_uiStreamCount; ++i)
    {
        // One stream without a range or buffer is enough to answer false.
        if (!m_ppkRanges[i] || !m_ppkRanges[i]->GetVB())
            return false;
    }
    return true;
}

void NiGeometryBufferData::SetIB(platform::IDirect3DIndexBuffer9* pkIB, uint32_t uiIndexCount,
                                 uint32_t uiBaseIndex)
{
    // No AddRef is made, yet the buffer is released later, so the caller's reference passes to
    // this object. Setting the same buffer again just updates the counts.
    if (m_pkIB && m_pkIB != pkIB)
        m_pkIB->Release();
    m_pkIB = pkIB;
    m_uiIndexCount = uiIndexCount;
    m_uiBaseIndex = uiBaseIndex;
}

void NiGeometryBufferData::RemoveIB()
{
    m_uiIndexCount = 0;
    if (m_pkIB)
    {
        m_pkIB->Release();
        // Clearing the pointer makes a second call harmless.
        m_pkIB = nullptr;
    }
}
