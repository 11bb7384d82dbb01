/*
 * Makes and destroys the buffer data that tie a piece of geometry to a group, leaving the placing
 * of vertex streams to the derived groups. The owner, be it a screen element, a skin partition or
 * model data, keeps the pointer in its renderer data slot, and a filled slot is returned as it is.
 * MakeBufferData raises the group's count and DestroyBufferData lowers it, so the count tells when
 * a group can be emptied or deleted. Deleting must therefore go through the group that made the
 * data.
 */
#include "engine/dx9/NiDX9GeometryGroup.h"

#include "engine/dx9/NiGeometryBufferData.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiScreenGeometryData.h"
#include "engine/main/NiScreenPolygon.h"
#include "engine/main/NiScreenTexture.h"
#include "engine/main/NiTriShapeData.h"
#include "engine/main/NiTriStripsData.h"
#include "platform/d3d9/D3D9.h"

namespace
{
// Screen elements draw as one primitive of that type, with one texture set when textured.
void SetUpScreenData(NiGeometryBufferData* pkBuffData, platform::D3DPRIMITIVETYPE eType,
                     bool bTextured)
{
    pkBuffData->SetType(eType);
    // Puts a count of one into the texture set field and keeps the pack and group bits that
    // MakeBufferData stored.
    if (bTextured)
        pkBuffData->SetFlags(pkBuffData->GetFlags() |
                             (1u << NiGeometryBufferData::TEXTURE_SET_SHIFT));
}
} // namespace

NiDX9GeometryGroup::~NiDX9GeometryGroup()
{
    // Gives back the counted device. Buffer data still alive are not touched, so they have to be
    // deleted before the group.
    SetDevice(nullptr);
}

void NiDX9GeometryGroup::SetDevice(platform::IDirect3DDevice9* pkDevice)
{
    // Setting the same device again must leave its reference count alone.
    if (pkDevice == m_pkDevice)
        return;
    // The new device is counted before the old one is released, so neither can vanish during the
    // exchange.
    if (pkDevice)
        pkDevice->AddRef();
    if (m_pkDevice)
        m_pkDevice->Release();
    m_pkDevice = pkDevice;
}

uint32_t NiDX9GeometryGroup::GetStreamKey(const NiGeometryBufferData* pkBuffData, uint32_t uiStream)
{
    // Only stream 0 can be keyed by its fixed-function format; further streams go by stride.
    if (uiStream == 0 && pkBuffData->GetFVF() != 0)
        return pkBuffData->GetFVF();
    // A stride of 32 gives 0x80000020, which keeps it apart from a fixed-function format with the
    // value 0x20.
    return pkBuffData->GetVertexStride(uiStream) | 0x80000000u;
}

NiGeometryBufferData* NiDX9GeometryGroup::MakeBufferData(uint32_t uiPackValue)
{
    NiGeometryBufferData* pkBuffData = new NiGeometryBufferData;
    // Only the bits inside PACK_MASK are taken from the pack value; the group bits are added to
    // them. The primitive type and the owner's slot are left to the caller.
    pkBuffData->SetFlags((uiPackValue & NiGeometryBufferData::PACK_MASK) | m_uiGroupBits);
    m_uiRefCount.fetch_add(1);
    pkBuffData->SetGeometryGroup(this);
    return pkBuffData;
}

void NiDX9GeometryGroup::DestroyBufferData(NiGeometryBufferData* pkBuffData)
{
    // ReleaseStream is virtual, so this has to run while the derived group still exists.
    if (!pkBuffData)
        return;
    m_uiRefCount.fetch_sub(1);
    // The streams go back while the buffer data still hold their ranges; after the delete nothing
    // would lead to them.
    for (uint32_t i = 0; i < pkBuffData->GetStreamCount(); ++i)
        ReleaseStream(pkBuffData, i);
    pkBuffData->SetStreamCount(0);
    delete pkBuffData;
}

NiGeometryBufferData* NiDX9GeometryGroup::CreateScreenTextureData(NiScreenTexture* pkScreenTexture,
                                                                  uint32_t uiPackValue)
{
    if (!pkScreenTexture)
        return nullptr;
    // Existing data are returned unchanged, whichever group made them, and uiPackValue is then
    // ignored.
    if (pkScreenTexture->GetRendererData())
        return static_cast<NiGeometryBufferData*>(pkScreenTexture->GetRendererData());
    NiGeometryBufferData* pkBuffData = MakeBufferData(uiPackValue);
    SetUpScreenData(pkBuffData, platform::D3DPT_TRIANGLELIST, true);
    pkScreenTexture->SetRendererData(pkBuffData);
    return pkBuffData;
}

NiGeometryBufferData* NiDX9GeometryGroup::CreateScreenPolygonData(NiScreenPolygon* pkPolygon,
                                                                  uint32_t uiPackValue)
{
    if (!pkPolygon)
        return nullptr;
    if (pkPolygon->GetRendererData())
        return static_cast<NiGeometryBufferData*>(pkPolygon->GetRendererData());
    NiGeometryBufferData* pkBuffData = MakeBufferData(uiPackValue);
    // A polygon without textures keeps a texture set count of 0.
    SetUpScreenData(pkBuffData, platform::D3DPT_TRIANGLEFAN, pkPolygon->GetTextures() != nullptr);
    pkPolygon->SetRendererData(pkBuffData);
    return pkBuffData;
}

NiGeometryBufferData* NiDX9GeometryGroup::CreateScreenGeometryData(NiScreenGeometryData* pkData,
                                                                   uint32_t uiPackValue)
{
    if (!pkData)
        return nullptr;
    if (pkData->GetRendererData())
        return static_cast<NiGeometryBufferData*>(pkData->GetRendererData());
    NiGeometryBufferData* pkBuffData = MakeBufferData(uiPackValue);
    // Both a count above 0 and a texture array are needed. Several sets are still recorded as one.
    SetUpScreenData(pkBuffData, platform::D3DPT_TRIANGLEFAN,
                    pkData->GetTextureSetCount() > 0 && pkData->GetTextures());
    pkData->SetRendererData(pkBuffData);
    return pkBuffData;
}

NiGeometryBufferData* NiDX9GeometryGroup::CreateBufferData(NiGeometryData* pkData, NiSkinInstance*,
                                                           Partition* pkPartition,
                                                           uint32_t uiPackValue)
{
    // The partition's slot takes precedence over the model's, so one model can have separate
    // buffer data for each partition. With a partition, pkData may be null; without one it is
    // required.
    if (pkPartition)
    {
        if (pkPartition->m_pvRendererData)
            return static_cast<NiGeometryBufferData*>(pkPartition->m_pvRendererData);
    }
    else
    {
        if (!pkData)
            return nullptr;
        if (pkData->GetRendererData())
            return static_cast<NiGeometryBufferData*>(pkData->GetRendererData());
    }

    NiGeometryBufferData* pkBuffData = MakeBufferData(uiPackValue);
    uint32_t uiFlags = pkBuffData->GetFlags();
    if (pkPartition)
    {
        // A partition with any strips is drawn as a strip, one with m_usStrips at 0 as a triangle
        // list.
        pkBuffData->SetType(pkPartition->m_usStrips ? platform::D3DPT_TRIANGLESTRIP
                                                    : platform::D3DPT_TRIANGLELIST);
        pkPartition->m_pvRendererData = pkBuffData;
    }
    else
    {
        // Data of neither class keep the type that a new NiGeometryBufferData starts with.
        if (NiIsKindOf(NiTriStripsData, pkData))
            pkBuffData->SetType(platform::D3DPT_TRIANGLESTRIP);
        else if (NiIsKindOf(NiTriShapeData, pkData))
            pkBuffData->SetType(platform::D3DPT_TRIANGLELIST);
        pkData->SetRendererData(pkBuffData);
    }
    // Normals and texture sets come from the model data for partitions too, since the partition is
    // only asked for its strips.
    if (pkData)
    {
        if (pkData->GetNormals())
            uiFlags |= NiGeometryBufferData::HAS_NORMALS;
        // The field holds six bits, so 63 is the largest count it can store; 64 would be recorded
        // as 0.
        uiFlags |= (static_cast<uint32_t>(pkData->GetTextureSetCount()) & 0x3F)
                   << NiGeometryBufferData::TEXTURE_SET_SHIFT;
    }
    pkBuffData->SetFlags(uiFlags);
    return pkBuffData;
}

// Works like the overloads below: the owner's slot is emptied first, so it does not point at
// deleted data, and an owner without data is ignored. The count that drops is this group's own,
// hence the call must go to the group stored in the buffer data.
void NiDX9GeometryGroup::DeleteBufferData(NiScreenTexture* pkScreenTexture)
{
    if (!pkScreenTexture || !pkScreenTexture->GetRendererData())
        return;
    NiGeometryBufferData* pkBuffData =
        static_cast<NiGeometryBufferData*>(pkScreenTexture->GetRendererData());
    pkScreenTexture->SetRendererData(nullptr);
    DestroyBufferData(pkBuffData);
}

void NiDX9GeometryGroup::DeleteBufferData(NiScreenPolygon* pkPolygon)
{
    if (!pkPolygon || !pkPolygon->GetRendererData())
        return;
    NiGeometryBufferData* pkBuffData =
        static_cast<NiGeometryBufferData*>(pkPolygon->GetRendererData());
    pkPolygon->SetRendererData(nullptr);
    DestroyBufferData(pkBuffData);
}

void NiDX9GeometryGroup::DeleteBufferData(NiScreenGeometryData* pkData)
{
    if (!pkData || !pkData->GetRendererData())
        return;
    NiGeometryBufferData* pkBuffData =
        static_cast<NiGeometryBufferData*>(pkData->GetRendererData());
    pkData->SetRendererData(nullptr);
    DestroyBufferData(pkBuffData);
}

// Clears just this partition's slot; the other partitions and the model data keep theirs.
void NiDX9GeometryGroup::DeleteBufferData(Partition* pkPartition)
{
    if (!pkPartition || !pkPartition->m_pvRendererData)
        return;
    NiGeometryBufferData* pkBuffData =
        static_cast<NiGeometryBufferData*>(pkPartition->m_pvRendererData);
    pkPartition->m_pvRendererData = nullptr;
    DestroyBufferData(pkBuffData);
}

// Covers the model's own slot only. Buffer data of skin partitions need the partition overload.
void NiDX9GeometryGroup::DeleteBufferData(NiGeometryData* pkData)
{
    if (!pkData || !pkData->GetRendererData())
        return;
    NiGeometryBufferData* pkBuffData =
        static_cast<NiGeometryBufferData*>(pkData->GetRendererData());
    pkData->SetRendererData(nullptr);
    DestroyBufferData(pkBuffData);
}
