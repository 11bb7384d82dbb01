/*
 * Packs engine vertex data into interleaved vertex buffers for stream 0. Each pack method works
 * out a layout, calls BeginPack for a write pointer, writes the fields chosen by the flags and
 * unlocks. BeginPack records format and stride in the buffer data, then PrepareWrite reuses the
 * caller's range or has the geometry group allocate another, in which case all fields are packed.
 * Writes go to a shadow copy that UnlockVB copies into the locked buffer, with m_kLock held from
 * LockVB to UnlockVB. If the caller supplies its own memory, no buffer is allocated, locked or
 * unlocked.
 */
#include "engine/dx9/NiDX9VertexBufferManager.h"

#include "engine/dx9/D3DResultName.h"
#include "engine/dx9/NiDX9GeometryGroup.h"
#include "engine/dx9/NiDX9Trace.h"
#include "engine/dx9/NiDX9VertexBufferChain.h"
#include "engine/dx9/NiGeometryBufferData.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiScreenGeometryData.h"
#include "engine/main/NiSkinInstance.h"
#include "platform/d3d9/D3D9.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Copies bytes, so the destination needs no float alignment.
inline void WriteFloats(uint8_t* pucDest, const float* pfSource, uint32_t uiCount)
{
    std::memcpy(pucDest, pfSource, uiCount * sizeof(float));
}

inline void WriteU32(uint8_t* pucDest, uint32_t uiValue)
{
    std::memcpy(pucDest, &uiValue, sizeof(uiValue));
}

// Rounds to the nearest step and clamps: 1.2 gives 306 and so 255, and -0.1 gives 0. The negated
// test also sends NaN to 0, which must not reach the integer cast.
inline uint32_t ChannelToByte(float fChannel)
{
    const float fScaled = std::nearbyint(fChannel * 255.0f);
    if (!(fScaled > 0.0f))
        return 0;
    return fScaled >= 255.0f ? 255u : static_cast<uint32_t>(fScaled);
}

// Position, then an optional colour and one optional texture set.
struct ScreenLayout
{
    uint32_t m_uiFVF;
    uint32_t m_uiStride;
    uint32_t m_uiColorOffset = 0;
    uint32_t m_uiTexOffset = 0;
};

// Appends the optional fields in the order the vertex format demands, colour before texture. A
// 12-byte position with both puts colour at 12 and texture at 16, with a stride of 24; a 16-byte
// position gives 16, 20 and 28. The offset of an absent field stays 0 and must not be used.
ScreenLayout MakeScreenLayout(uint32_t uiPositionFVF, uint32_t uiPositionSize, bool bColors,
                              bool bTextures)
{
    ScreenLayout kLayout{uiPositionFVF, uiPositionSize};
    if (bColors)
    {
        kLayout.m_uiFVF |= platform::D3DFVF_DIFFUSE;
        kLayout.m_uiColorOffset = kLayout.m_uiStride;
        kLayout.m_uiStride += 4;
    }
    if (bTextures)
    {
        kLayout.m_uiFVF |= platform::D3DFVF_TEX1;
        kLayout.m_uiTexOffset = kLayout.m_uiStride;
        kLayout.m_uiStride += 8;
    }
    return kLayout;
}
} // namespace

// Packs alpha into the top byte, then red, green and blue. Red 1, green 0.5, blue 0 and alpha 1
// become 0xFFFF8000 under default rounding.
uint32_t NiDX9VertexBufferManager::ColorToD3D(const NiColorA& kColor)
{
    return (ChannelToByte(kColor.a) << 24) | (ChannelToByte(kColor.r) << 16) |
           (ChannelToByte(kColor.g) << 8) | ChannelToByte(kColor.b);
}

NiDX9VertexBufferManager::NiDX9VertexBufferManager(platform::IDirect3DDevice9* pkDevice)
    : m_pkDevice(pkDevice)
{
    if (m_pkDevice)
    {
        m_pkDevice->AddRef();
        // The stage count later limits the texture sets in ComputeFVF; if the query fails it keeps
        // its initial value.
        platform::D3DCAPS9 kCaps{};
        if (m_pkDevice->GetDeviceCaps(&kCaps) == platform::D3D_OK)
            m_uiTextureStages = kCaps.MaxTextureBlendStages;
    }
}

NiDX9VertexBufferManager::~NiDX9VertexBufferManager()
{
    // The rings are released while the device reference is still held.
    m_kRings.ReleaseAll();
    delete[] m_pucShadow;
    if (m_pkDevice)
        m_pkDevice->Release();
}

// The caller owns the one reference on the returned buffer. The description is filled in only on
// success, so on null pkDesc is left as it was.
platform::IDirect3DVertexBuffer9*
NiDX9VertexBufferManager::CreateVertexBuffer(uint32_t uiLength, uint32_t uiUsage, uint32_t uiFVF,
                                             platform::D3DPOOL ePool,
                                             platform::D3DVERTEXBUFFER_DESC* pkDesc)
{
    if (!m_pkDevice)
        return nullptr;
    platform::IDirect3DVertexBuffer9* pkVB = nullptr;
    const platform::HRESULT hr =
        m_pkDevice->CreateVertexBuffer(uiLength, uiUsage, uiFVF, ePool, &pkVB);
    if (hr != platform::D3D_OK || !pkVB)
    {
        NiDX9Trace("NiDX9VertexBufferManager::CreateVertexBuffer FAILED\n    %s",
                   D3DResultName(hr));
        return nullptr;
    }
    if (pkDesc)
        pkVB->GetDesc(pkDesc);
    return pkVB;
}

// Returns the shadow copy, not the device memory. On success m_kLock stays held until UnlockVB, so
// each successful call needs its UnlockVB, and on the same thread. There is one shadow and one
// locked pointer, so only one buffer can be locked this way at a time. A null return leaves
// nothing held.
void* NiDX9VertexBufferManager::LockVB(platform::IDirect3DVertexBuffer9* pkVB, uint32_t uiOffset,
                                       uint32_t uiLength, uint32_t uiFlags)
{
    if (!pkVB)
        return nullptr;
    void* pvLocked = nullptr;
    if (pkVB->Lock(uiOffset, uiLength, &pvLocked, uiFlags) != platform::D3D_OK || !pvLocked)
        return nullptr;
    m_kLock.Enter();
    m_pvLocked = pvLocked;
    m_uiLockedLength = uiLength;
    // The shadow only grows, and its old contents are dropped because it is refilled or
    // overwritten for each lock.
    if (m_uiShadowSize < uiLength)
    {
        delete[] m_pucShadow;
        m_pucShadow = new uint8_t[uiLength];
        m_uiShadowSize = uiLength;
    }
    // Without discard or no-overwrite the current contents are loaded first, so a pack of only
    // some fields puts the others back unchanged. With either flag the shadow holds old bytes, and
    // since the whole length is copied back, the caller has to write all of it.
    if (!(uiFlags & (platform::D3DLOCK_DISCARD | platform::D3DLOCK_NOOVERWRITE)))
        std::memcpy(m_pucShadow, pvLocked, uiLength);
    return m_pucShadow;
}

bool NiDX9VertexBufferManager::UnlockVB(platform::IDirect3DVertexBuffer9* pkVB)
{
    if (!pkVB)
        return false;
    if (m_pvLocked)
    {
        // The copy has to come before Unlock, after which the mapped pointer is no longer valid.
        // The shared state is reset before m_kLock is left, so the next thread to enter does not
        // find this lock's pointer.
        std::memcpy(m_pvLocked, m_pucShadow, m_uiLockedLength);
        m_pvLocked = nullptr;
        m_uiLockedLength = 0;
        m_kLock.Leave();
    }
    return pkVB->Unlock() == platform::D3D_OK;
}

// Releases the old range before asking for the new one, so range pointers the caller took earlier
// are stale afterwards, even when this returns false.
bool NiDX9VertexBufferManager::RecreateStream(NiGeometryBufferData* pkBuffData, uint32_t uiStream)
{
    if (!pkBuffData || !pkBuffData->GetGeometryGroup())
        return false;
    NiDX9GeometryGroup* pkGroup = pkBuffData->GetGeometryGroup();
    pkGroup->ReleaseStream(pkBuffData, uiStream);
    NiDX9VertexRange* pkRange = pkGroup->AllocateStreams(pkBuffData, uiStream);
    if (!pkRange)
        return false;
    if (uiStream < pkBuffData->GetStreamCount())
        pkBuffData->SetVBChip(uiStream, pkRange);
    return true;
}

// Offsets follow the fixed order of a flexible vertex format: position, weights, normal, diffuse
// colour, texture sets. Without a partition, data with normals, colours and two texture sets puts
// them at 12, 24 and 28, with a stride of 44. Changing the order here would make the device read
// the wrong fields.
NiDX9VertexBufferManager::FVFLayout
NiDX9VertexBufferManager::ComputeFVF(const NiGeometryData* pkData,
                                     const Partition* pkPartition) const
{
    FVFLayout kLayout;
    kLayout.m_uiStride = 12;
    kLayout.m_uiPositionOffset = 0;
    kLayout.m_uiWeightOffset = 12;
    // Skinned vertices reserve three weights however many bones they use, so the position part
    // takes 24 bytes instead of 12.
    if (pkPartition && pkPartition->m_usBonesPerVertex)
    {
        kLayout.m_uiFVF = platform::D3DFVF_XYZB3;
        kLayout.m_uiStride += 12;
        kLayout.m_uiWeights = 3;
    }
    else
    {
        kLayout.m_uiFVF = platform::D3DFVF_XYZ;
    }
    if (pkData && pkData->GetNormals())
    {
        kLayout.m_uiFVF |= platform::D3DFVF_NORMAL;
        kLayout.m_uiNormalOffset = kLayout.m_uiStride;
        kLayout.m_uiStride += 12;
    }
    if (pkData && pkData->GetColors())
    {
        kLayout.m_uiFVF |= platform::D3DFVF_DIFFUSE;
        kLayout.m_uiColorOffset = kLayout.m_uiStride;
        kLayout.m_uiStride += 4;
    }
    // Data without texture sets still gets one, which the pack methods fill with zeros where there
    // is no source array. Otherwise the count is limited by the device's stages and then by 8, the
    // most a vertex format can hold: 10 sets on a device with 4 stages give 4.
    uint32_t uiSets = pkData ? pkData->GetTextureSetCount() : 0;
    if (uiSets)
    {
        if (uiSets > m_uiTextureStages)
            uiSets = m_uiTextureStages;
    }
    else
    {
        uiSets = 1;
    }
    if (uiSets > 8)
        uiSets = 8;
    if (uiSets)
    {
        kLayout.m_uiFVF |= uiSets << platform::D3DFVF_TEXCOUNT_SHIFT;
        kLayout.m_uiTextureOffset = kLayout.m_uiStride;
        kLayout.m_uiStride += 8 * uiSets;
    }
    kLayout.m_uiTextureSets = uiSets;
    return kLayout;
}

// Finds or makes a range for the vertices and locks it. Both reference arguments can change: a new
// range replaces the caller's, and the flags become PACK_ALL because a new buffer holds none of
// the fields. The stride and format must already be set in pkBuffData, since the group allocates
// from them.
void* NiDX9VertexBufferManager::PrepareWrite(NiGeometryBufferData* pkBuffData, bool bVolatile,
                                             uint32_t uiFVF, uint32_t uiStride, uint32_t uiVertices,
                                             NiDX9VertexRange*& rpkRange, uint32_t& ruiFlags)
{
    const uint32_t uiNeeded = uiVertices * uiStride;
    bool bReuse = false;
    // Volatile data always gets a new range. Other data keeps its range if that is large enough
    // and its buffer has the same format; 100 vertices of 44 bytes need 4400.
    if (rpkRange && rpkRange->GetVB() && !bVolatile && rpkRange->GetSize() >= uiNeeded)
    {
        platform::D3DVERTEXBUFFER_DESC kDesc{};
        if (rpkRange->GetVB()->GetDesc(&kDesc) == platform::D3D_OK &&
            kDesc.Format == platform::D3DFMT_VERTEXDATA && kDesc.FVF == uiFVF &&
            kDesc.Size >= uiNeeded)
            bReuse = true;
    }
    if (!bReuse)
    {
        // The unshared group sizes the buffer by the maximum count, so it has to be raised before
        // the stream is made again.
        if (pkBuffData->GetMaxVertCount() < uiVertices)
            pkBuffData->SetMaxVertCount(uiVertices);
        if (!RecreateStream(pkBuffData, 0))
            return nullptr;
        // The old range has been released by now, so the pointer is read again from the buffer
        // data.
        rpkRange = pkBuffData->GetVBChip(0);
        ruiFlags = PACK_ALL;
        // A range too small for the vertices would be written past its end.
        if (!rpkRange || !rpkRange->GetVB() || rpkRange->GetSize() < uiNeeded)
            return nullptr;
    }
    return LockVB(rpkRange->GetVB(), rpkRange->GetOffset(), rpkRange->GetSize(),
                  rpkRange->GetLockFlags());
}

// Records how the vertices will be laid out before any allocation, which depends on it. A stream
// must exist before its stride is set, and the declaration is cleared because the format describes
// the vertices instead. With pvWrite given, the range and flags stay as passed, so only the
// requested fields are written there.
uint8_t* NiDX9VertexBufferManager::BeginPack(NiGeometryBufferData* pkBuffData, bool bVolatile,
                                             uint32_t uiFVF, uint32_t uiStride, uint32_t uiVertices,
                                             NiDX9VertexRange*& rpkRange, uint32_t& ruiFlags,
                                             void* pvWrite)
{
    pkBuffData->SetFVF(uiFVF);
    pkBuffData->SetVertexDeclaration(nullptr);
    if (pkBuffData->GetStreamCount() == 0)
        pkBuffData->SetStreamCount(1);
    pkBuffData->SetVertexStride(0, uiStride);
    if (pvWrite)
        return static_cast<uint8_t*>(pvWrite);
    return static_cast<uint8_t*>(
        PrepareWrite(pkBuffData, bVolatile, uiFVF, uiStride, uiVertices, rpkRange, ruiFlags));
}

// Packs the active vertices, deforming them on the CPU when a skin is given. Zero vertices return
// the incoming range untouched, while null means failure. BeginPack may replace both pkRange and
// uiFlags, so neither may be read for packing before it has run.
NiDX9VertexRange* NiDX9VertexBufferManager::PackUntransformedVB(NiGeometryData* pkData,
                                                                NiSkinInstance* pkSkin,
                                                                uint32_t uiFlags,
                                                                NiDX9VertexRange* pkRange,
                                                                void* pvWrite)
{
    if (!pkData)
        return nullptr;
    const uint32_t uiVertices = pkData->GetActiveVertexCount();
    if (uiVertices == 0)
        return pkRange;
    NiGeometryBufferData* pkBuffData =
        static_cast<NiGeometryBufferData*>(pkData->GetRendererData());
    if (!pkBuffData)
        return nullptr;

    const FVFLayout kLayout = ComputeFVF(pkData, nullptr);
    const bool bVolatile = pkData->GetConsistency() == NiGeometryData::CONSISTENCY_VOLATILE;
    uint8_t* pucBase = BeginPack(pkBuffData, bVolatile, kLayout.m_uiFVF, kLayout.m_uiStride,
                                 uiVertices, pkRange, uiFlags, pvWrite);
    if (!pucBase)
        return nullptr;

    const uint32_t uiStride = kLayout.m_uiStride;
    const NiPoint3* pkVerts = pkData->GetVertices();
    const NiPoint3* pkNorms = pkData->GetNormals();
    if ((uiFlags & PACK_POSITIONS) && pkVerts)
    {
        if (pkSkin)
        {
            // Deform writes straight into the interleaved vertices, stepping by the stride, and
            // produces the normals in the same pass.
            pkSkin->Deform(pkVerts, pkNorms, static_cast<uint16_t>(uiVertices),
                           reinterpret_cast<NiPoint3*>(pucBase + kLayout.m_uiPositionOffset),
                           pkNorms ? reinterpret_cast<NiPoint3*>(pucBase + kLayout.m_uiNormalOffset)
                                   : nullptr,
                           nullptr, nullptr, uiStride);
        }
        else
        {
            for (uint32_t i = 0; i < uiVertices; ++i)
                WriteFloats(pucBase + i * uiStride + kLayout.m_uiPositionOffset, &pkVerts[i].x, 3);
        }
    }
    // Skipped for a skin, whose normals were written along with the positions; copying the source
    // normals here would overwrite the deformed ones.
    if ((uiFlags & PACK_NORMALS) && pkNorms && !pkSkin)
    {
        for (uint32_t i = 0; i < uiVertices; ++i)
            WriteFloats(pucBase + i * uiStride + kLayout.m_uiNormalOffset, &pkNorms[i].x, 3);
    }
    const NiColorA* pkColors = pkData->GetColors();
    if ((uiFlags & PACK_COLORS) && pkColors)
    {
        for (uint32_t i = 0; i < uiVertices; ++i)
            WriteU32(pucBase + i * uiStride + kLayout.m_uiColorOffset, ColorToD3D(pkColors[i]));
    }
    if (uiFlags & PACK_TEXTURES)
    {
        for (uint32_t s = 0; s < kLayout.m_uiTextureSets; ++s)
        {
            const NiPoint2* pkSet = pkData->GetTextureSet(static_cast<uint16_t>(s));
            const uint32_t uiOffset = kLayout.m_uiTextureOffset + 8 * s;
            for (uint32_t i = 0; i < uiVertices; ++i)
            {
                // A missing set is zeroed, since the layout has already reserved its 8 bytes.
                if (pkSet)
                    WriteFloats(pucBase + i * uiStride + uiOffset, &pkSet[i].x, 2);
                else
                    std::memset(pucBase + i * uiStride + uiOffset, 0, 8);
            }
        }
    }

    // Only a buffer locked by BeginPack is unlocked; caller memory was never locked.
    if (!pvWrite && !UnlockVB(pkRange->GetVB()))
        return nullptr;
    return pkRange;
}

// Packs one partition's vertices with their blend weights and leaves the positions undeformed. The
// map turns a partition vertex into an index into the geometry data, so one data vertex can appear
// in several partitions. The buffer data comes from the partition, not from the geometry.
NiDX9VertexRange* NiDX9VertexBufferManager::PackSkinnedVB(NiGeometryData* pkData, NiSkinInstance*,
                                                          Partition* pkPartition, uint32_t uiFlags,
                                                          NiDX9VertexRange* pkRange, void* pvWrite)
{
    if (!pkData || !pkPartition)
        return nullptr;
    const uint32_t uiVertices = pkPartition->m_usVertices;
    if (uiVertices == 0)
        return pkRange;
    NiGeometryBufferData* pkBuffData =
        static_cast<NiGeometryBufferData*>(pkPartition->m_pvRendererData);
    if (!pkBuffData || !pkPartition->m_pusVertexMap)
        return nullptr;

    const FVFLayout kLayout = ComputeFVF(pkData, pkPartition);
    const bool bVolatile = pkData->GetConsistency() == NiGeometryData::CONSISTENCY_VOLATILE;
    uint8_t* pucBase = BeginPack(pkBuffData, bVolatile, kLayout.m_uiFVF, kLayout.m_uiStride,
                                 uiVertices, pkRange, uiFlags, pvWrite);
    if (!pucBase)
        return nullptr;

    const uint32_t uiStride = kLayout.m_uiStride;
    const uint16_t* pusMap = pkPartition->m_pusVertexMap;
    const uint32_t uiDataVerts = pkData->GetVertexCount();
    const NiPoint3* pkVerts = pkData->GetVertices();
    const NiPoint3* pkNorms = pkData->GetNormals();
    const NiColorA* pkColors = pkData->GetColors();
    const uint32_t uiBPV = pkPartition->m_usBonesPerVertex;

    for (uint32_t i = 0; i < uiVertices; ++i)
    {
        uint8_t* pucVertex = pucBase + i * uiStride;
        const uint32_t v = pusMap[i];
        // A map entry past the data's vertices packs zeros rather than reading beyond them.
        const bool bValid = v < uiDataVerts;
        if ((uiFlags & PACK_POSITIONS))
        {
            if (pkVerts && bValid)
                WriteFloats(pucVertex + kLayout.m_uiPositionOffset, &pkVerts[v].x, 3);
            else
                std::memset(pucVertex + kLayout.m_uiPositionOffset, 0, 12);
            if (kLayout.m_uiWeights && pkPartition->m_pfWeights && uiBPV)
            {
                // Weights are stored in partition order, so they are indexed by i and not by the
                // mapped v: if entry 0 maps to 57, the position comes from 57 but the weights from
                // the start of the array.
                const float* pfWeights = pkPartition->m_pfWeights + i * uiBPV;
                float afOut[3] = {0.0f, 0.0f, 0.0f};
                float fSum = 0.0f;
                for (uint32_t w = 0; w < uiBPV; ++w)
                    fSum += pfWeights[w];
                if (std::fabs(1.0f - fSum) > 0.00001f)
                {
                    char acLine[128];
                    std::snprintf(acLine, sizeof(acLine),
                                  "ILLEGAL WEIGHTS! Vertex %4d - Weight Sum %8.5f  (%8.5f)\n",
                                  static_cast<int>(i), static_cast<double>(fSum),
                                  static_cast<double>(1.0f - fSum));
                }
                // For 1, 2, 3, 4 and 5 bones per vertex this writes 1, 1, 3, 3 and 3 weights.
                // Slots not written stay zero, and the cap of 3 keeps within afOut and the three
                // weights of the format.
                uint32_t uiWrite = uiBPV - 1;
                if (uiBPV == 1 || uiBPV == 3)
                    uiWrite = uiBPV;
                if (uiWrite > 3)
                    uiWrite = 3;
                for (uint32_t w = 0; w < uiWrite; ++w)
                    afOut[w] = pfWeights[w];
                WriteFloats(pucVertex + kLayout.m_uiWeightOffset, afOut, 3);
            }
        }
        if ((uiFlags & PACK_NORMALS) && pkNorms)
        {
            if (bValid)
                WriteFloats(pucVertex + kLayout.m_uiNormalOffset, &pkNorms[v].x, 3);
            else
                std::memset(pucVertex + kLayout.m_uiNormalOffset, 0, 12);
        }
        if ((uiFlags & PACK_COLORS) && pkColors)
            WriteU32(pucVertex + kLayout.m_uiColorOffset, bValid ? ColorToD3D(pkColors[v]) : 0u);
        if (uiFlags & PACK_TEXTURES)
        {
            for (uint32_t s = 0; s < kLayout.m_uiTextureSets; ++s)
            {
                const NiPoint2* pkSet = pkData->GetTextureSet(static_cast<uint16_t>(s));
                uint8_t* pucTex = pucVertex + kLayout.m_uiTextureOffset + 8 * s;
                if (pkSet && bValid)
                    WriteFloats(pucTex, &pkSet[v].x, 2);
                else
                    std::memset(pucTex, 0, 8);
            }
        }
    }

    if (!pvWrite && !UnlockVB(pkRange->GetVB()))
        return nullptr;
    return pkRange;
}

// Packs vertices already in screen space, which the device does not transform. Colour and texture
// take room in the layout only if their arrays are given. In uiFlags, 0x1 selects positions, 0x2
// textures and 0x4 colours; the last two are the other way round in PackScreenVertices.
NiDX9VertexRange*
NiDX9VertexBufferManager::PackScreenTextureVB(NiGeometryBufferData* pkBuffData, uint32_t uiVertices,
                                              const NiPoint2* pkPositions, const NiColorA* pkColors,
                                              const NiPoint2* pkTextures, uint32_t uiFlags,
                                              NiDX9VertexRange* pkRange, void* pvWrite)
{
    if (!pkBuffData)
        return nullptr;
    if (uiVertices == 0)
        return pkRange;
    const ScreenLayout kLayout =
        MakeScreenLayout(platform::D3DFVF_XYZRHW, 16, pkColors != nullptr, pkTextures != nullptr);
    const uint32_t uiStride = kLayout.m_uiStride;
    const uint32_t uiColorOffset = kLayout.m_uiColorOffset;
    const uint32_t uiTexOffset = kLayout.m_uiTexOffset;
    uint8_t* pucBase = BeginPack(pkBuffData, false, kLayout.m_uiFVF, uiStride, uiVertices, pkRange,
                                 uiFlags, pvWrite);
    if (!pucBase)
        return nullptr;
    for (uint32_t i = 0; i < uiVertices; ++i)
    {
        uint8_t* pucVertex = pucBase + i * uiStride;
        if ((uiFlags & 0x1) && pkPositions)
        {
            // Depth 0 and reciprocal w of 1 put the vertex on the near plane with no perspective
            // correction.
            const float afPos[4] = {pkPositions[i].x, pkPositions[i].y, 0.0f, 1.0f};
            WriteFloats(pucVertex, afPos, 4);
        }
        if ((uiFlags & 0x4) && pkColors)
            WriteU32(pucVertex + uiColorOffset, ColorToD3D(pkColors[i]));
        if ((uiFlags & 0x2) && pkTextures)
            WriteFloats(pucVertex + uiTexOffset, &pkTextures[i].x, 2);
    }
    if (!pvWrite && !UnlockVB(pkRange->GetVB()))
        return nullptr;
    return pkRange;
}

NiDX9VertexRange* NiDX9VertexBufferManager::PackScreenGeometryVB(NiScreenGeometryData* pkData,
                                                                 float fNear, float fDepthRange,
                                                                 uint32_t uiFlags,
                                                                 NiDX9VertexRange* pkRange,
                                                                 void* pvWrite)
{
    if (!pkData)
        return nullptr;
    NiGeometryBufferData* pkBuffData =
        static_cast<NiGeometryBufferData*>(pkData->GetRendererData());
    if (!pkBuffData)
        return nullptr;
    // Limited to the vertices that exist, so the loops do not read past the arrays.
    uint32_t uiVertices = pkData->GetActiveVertexCount();
    if (uiVertices > pkData->GetVertexCount())
        uiVertices = pkData->GetVertexCount();
    if (uiVertices == 0)
        return pkRange;
    const bool bVolatile = pkData->GetConsistency() == NiGeometryData::CONSISTENCY_VOLATILE;
    // With no texture sets, null is passed so that the layout leaves out the texture field.
    return PackScreenVertices(pkBuffData, bVolatile, uiVertices, pkData->GetVertices(),
                              pkData->GetColors(),
                              pkData->GetTextureSetCount() ? pkData->GetTextures() : nullptr, fNear,
                              fDepthRange, uiFlags, pkRange, pvWrite);
}

// Takes plain arrays instead of a geometry object and is never volatile, so a range that still
// fits is reused.
NiDX9VertexRange* NiDX9VertexBufferManager::PackScreenPolygonVB(
    NiGeometryBufferData* pkBuffData, uint32_t uiVertices, const NiPoint3* pkVertices,
    const NiColorA* pkColors, const NiPoint2* pkTextures, float fNear, float fDepthRange,
    uint32_t uiFlags, NiDX9VertexRange* pkRange, void* pvWrite)
{
    if (!pkBuffData)
        return nullptr;
    if (uiVertices == 0)
        return pkRange;
    return PackScreenVertices(pkBuffData, false, uiVertices, pkVertices, pkColors, pkTextures,
                              fNear, fDepthRange, uiFlags, pkRange, pvWrite);
}

// Shared by the two screen packers above, which have already ruled out null buffer data and zero
// vertices. Here flag 0x2 selects colours and 0x4 textures.
NiDX9VertexRange* NiDX9VertexBufferManager::PackScreenVertices(
    NiGeometryBufferData* pkBuffData, bool bVolatile, uint32_t uiVertices,
    const NiPoint3* pkVerts, const NiColorA* pkColors, const NiPoint2* pkTextures, float fNear,
    float fDepthRange, uint32_t uiFlags, NiDX9VertexRange* pkRange, void* pvWrite)
{
    const ScreenLayout kLayout =
        MakeScreenLayout(platform::D3DFVF_XYZ, 12, pkColors != nullptr, pkTextures != nullptr);
    const uint32_t uiStride = kLayout.m_uiStride;
    const uint32_t uiColorOffset = kLayout.m_uiColorOffset;
    const uint32_t uiTexOffset = kLayout.m_uiTexOffset;
    uint8_t* pucBase = BeginPack(pkBuffData, bVolatile, kLayout.m_uiFVF, uiStride, uiVertices,
                                 pkRange, uiFlags, pvWrite);
    if (!pucBase)
        return nullptr;
    for (uint32_t i = 0; i < uiVertices; ++i)
    {
        uint8_t* pucVertex = pucBase + i * uiStride;
        if ((uiFlags & 0x1) && pkVerts)
        {
            // Turns the 0 to 1 depth into a view distance and scales x and y by it, so dividing by
            // that distance gives the screen position back. With fNear 1, fDepthRange 99 and z 0.5
            // the distance is 50.5, and an x of 0.25 is stored as 12.625.
            const float fW = fNear + fDepthRange * pkVerts[i].z;
            const float afPos[3] = {pkVerts[i].x * fW, pkVerts[i].y * fW, fW};
            WriteFloats(pucVertex, afPos, 3);
        }
        if ((uiFlags & 0x2) && pkColors)
            WriteU32(pucVertex + uiColorOffset, ColorToD3D(pkColors[i]));
        if ((uiFlags & 0x4) && pkTextures)
            WriteFloats(pucVertex + uiTexOffset, &pkTextures[i].x, 2);
    }
    if (!pvWrite && !UnlockVB(pkRange->GetVB()))
        return nullptr;
    return pkRange;
}

// A Direct3D 9 device cannot be reset while default-pool buffers exist, whereas managed ones
// survive, so only the rings' default-pool buffers are released.
void NiDX9VertexBufferManager::ReleaseDefaultPoolBuffers()
{
    m_kRings.ReleasePool(platform::D3DPOOL_DEFAULT);
}
