/*
 * Gives each stream a vertex buffer to itself, wrapped in a range that starts at offset zero and
 * covers it all. AllocateStreams returns the range without storing it, while ReleaseStream looks
 * for it in the buffer data's chip slot, so the caller has to store it there in between. The
 * range's block stays null, as no chain stands behind it.
 */
#include "engine/dx9/NiDX9UnsharedGeometryGroup.h"

#include "engine/dx9/NiDX9VertexBufferChain.h"
#include "engine/dx9/NiGeometryBufferData.h"
#include "platform/d3d9/D3D9.h"

NiDX9UnsharedGeometryGroup* NiDX9UnsharedGeometryGroup::ms_pkInstance = nullptr;

NiDX9UnsharedGeometryGroup* NiDX9UnsharedGeometryGroup::Create(uint32_t uiGroupBits)
{
    if (!ms_pkInstance)
    {
        ms_pkInstance = new NiDX9UnsharedGeometryGroup;
        ms_pkInstance->SetGroupBits(uiGroupBits);
    }
    return ms_pkInstance;
}

NiDX9UnsharedGeometryGroup::~NiDX9UnsharedGeometryGroup()
{
    if (ms_pkInstance == this)
        ms_pkInstance = nullptr;
}

NiDX9VertexRange* NiDX9UnsharedGeometryGroup::AllocateStreams(NiGeometryBufferData* pkBuffData,
                                                              uint32_t uiStream)
{
    if (!pkBuffData || !m_pkDevice || uiStream >= pkBuffData->GetStreamCount())
        return nullptr;
    // Sized for the maximum vertex count: a stride of 32 and 100 vertices give 3200 bytes.
    const uint32_t uiSize = pkBuffData->GetVertexStride(uiStream) * pkBuffData->GetMaxVertCount();
    uint32_t uiUsage = platform::D3DUSAGE_WRITEONLY;
    if (pkBuffData->GetSoftwareVP())
        uiUsage |= platform::D3DUSAGE_SOFTWAREPROCESSING;
    // Only stream 0 carries a fixed-function format; later streams are created with 0.
    const uint32_t uiFVF = uiStream == 0 ? pkBuffData->GetFVF() : 0;
    platform::IDirect3DVertexBuffer9* pkVB = nullptr;
    if (m_pkDevice->CreateVertexBuffer(uiSize, uiUsage, uiFVF, platform::D3DPOOL_MANAGED, &pkVB) !=
            platform::D3D_OK ||
        !pkVB)
        return nullptr;
    NiDX9VertexRange* pkRange = NiDX9VertexRange::Create();
    pkRange->SetVB(pkVB);
    pkRange->SetOffset(0);
    pkRange->SetSize(uiSize);
    return pkRange;
}

void NiDX9UnsharedGeometryGroup::ReleaseStream(NiGeometryBufferData* pkBuffData, uint32_t uiStream)
{
    if (!pkBuffData)
        return;
    NiDX9VertexRange* pkRange = pkBuffData->GetVBChip(uiStream);
    if (!pkRange)
        return;
    // The range does not count its buffer, so the creation reference is dropped here.
    if (pkRange->GetVB())
        pkRange->GetVB()->Release();
    NiDX9VertexRange::Free(pkRange);
    pkBuffData->SetVBChip(uiStream, nullptr);
}
