// NiDX9Renderer: the drawing helpers and the packing of geometry into its device buffers.
#include "engine/dx9/NiD3DDefaultShader.h"
#include "engine/dx9/NiD3DShaderDeclaration.h"
#include "engine/dx9/NiDX9GeometryGroup.h"
#include "engine/dx9/NiDX9GeometryGroupManager.h"
#include "engine/dx9/NiDX9IndexBufferManager.h"
#include "engine/dx9/NiDX9LightManager.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9TexturePreparer.h"
#include "engine/dx9/NiDX9VertexBufferChain.h"
#include "engine/dx9/NiDX9VertexBufferManager.h"
#include "engine/dx9/NiGeometryBufferData.h"
#include "engine/main/BoundingSphere.h"
#include "engine/main/DynamicEffectSet.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiLines.h"
#include "engine/main/NiLinesData.h"
#include "engine/main/NiParticles.h"
#include "engine/main/NiParticlesData.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiScreenGeometry.h"
#include "engine/main/NiScreenGeometryData.h"
#include "engine/main/NiScreenPolygon.h"
#include "engine/main/NiScreenTexture.h"
#include "engine/main/NiSkinData.h"
#include "engine/main/NiSkinInstance.h"
#include "engine/main/NiSkinPartition.h"
#include "engine/main/NiTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriBasedGeom.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeData.h"
#include "engine/main/NiTriStrips.h"
#include "engine/main/NiTriStripsData.h"
#include "engine/main/NiVertexColorProperty.h"
#include "engine/main/NiZBufferProperty.h"
#include "engine/main/RenderPropertyState.h"
#include "engine/main/SpatialTransform.h"
#include "platform/d3d9/D3D9.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <vector>

using namespace platform;

namespace
{
// Geometry may be precached on a loading thread while the main thread draws: both reach the
// geometry groups and buffer managers, so every draw path that can make or pack buffers holds
// the renderer's first critical section too (it is recursive).
using PrecacheGuard = EngineLockGuard;
} // namespace

// ---------------------------------------------------------------------------------------------
// Draw state

struct NiDX9Renderer::DrawState
{
    // One draw of the open batch: a whole geometry when the partition is null, else one partition
    // of a skinned one. The pointers are plain, so geometry and buffer data must outlive the batch
    // up to EndBatch.
    struct BatchNode
    {
        NiGeometry* m_pkGeometry;
        NiSkinPartition::SkinPartitionRecord* m_pkPartition;
        NiGeometryBufferData* m_pkData;
    };
    // One stream of one buffer data that has its vertex range reserved but not yet filled.
    // PrecacheGeometry makes the entries and PackPendingGeometry consumes them. The plain pointers
    // are why the purge methods have to strike out entries before the data goes away.
    struct PendingEntry
    {
        NiGeometryData* m_pkData;
        NiSkinInstance* m_pkSkin;
        NiSkinPartition::SkinPartitionRecord* m_pkPartition;
        NiD3DShaderDeclaration* m_pkDecl;
        uint32_t m_uiPackValue;
        NiGeometryBufferData* m_pkBuffData;
        uint32_t m_uiStream;
    };

    // Chosen from the first geometry offered after a batch ends and used for the whole batch;
    // EndBatch clears it so that the next batch chooses again.
    NiD3DShaderInterfacePtr m_spBatchShader;
    RenderPropertyState* m_pkBatchState = nullptr;
    DynamicEffectSet* m_pkBatchEffects = nullptr;
    bool m_bBatchOpen = false;
    std::vector<BatchNode> m_kBatch;

    // Vertex-buffer key (0: no shared buffer) to its entries, newest first.
    std::map<uintptr_t, std::vector<PendingEntry>> m_kPending;

    // Made by the first RenderScreenTexture call and reused after that, with the texturing
    // property swapped in for each texture.
    NiPointer<RenderPropertyState> m_spScreenTextureState;
    // Scratch arrays shared by the screen textures. They grow to the largest rectangle count met
    // and do not shrink, so their size says nothing about the current texture.
    std::vector<NiPoint2> m_kScreenPositions;
    std::vector<NiColorA> m_kScreenColors;
    std::vector<NiPoint2> m_kScreenTextures;
    std::vector<uint16_t> m_kScreenIndices;
};

// ---------------------------------------------------------------------------------------------
// Helpers

void NiDX9Renderer::SetTexturePreparer(NiDX9TexturePreparer* pkPreparer)
{
    // The new preparer gains its reference before the old one loses its own. In the other order,
    // setting the same preparer again could destroy it.
    if (pkPreparer)
        pkPreparer->IncRefCount();
    if (m_pkTexturePreparer)
        m_pkTexturePreparer->DecRefCount();
    m_pkTexturePreparer = pkPreparer;
}

// Can be called repeatedly: each helper is made only when it is missing, while the default shader
// is initialised on every call. The texture preparer's reference is taken inside
// SetTexturePreparer, the others' here.
void NiDX9Renderer::CreateDrawHelpers()
{
    if (!m_pkDrawState)
        m_pkDrawState = new DrawState;
    if (!m_pkDefaultShader)
    {
        m_pkDefaultShader = new NiD3DDefaultShader;
        m_pkDefaultShader->IncRefCount();
    }
    m_pkDefaultShader->Initialize(this);
    if (!m_pkTexturePreparer)
        SetTexturePreparer(new NiDX9TexturePreparer(this));
    if (!m_pkLightManager)
    {
        m_pkLightManager = new NiDX9LightManager(m_spRenderState, m_pkD3DDevice9);
        m_pkLightManager->IncRefCount();
    }
}

// Undoes CreateDrawHelpers. Deleting the draw state also drops any queued batch nodes and pending
// precache entries. The default shader is detached from the renderer before its reference goes,
// since another holder may keep it alive longer.
void NiDX9Renderer::ReleaseDrawHelpers()
{
    delete m_pkDrawState;
    m_pkDrawState = nullptr;
    if (m_pkDefaultShader)
    {
        m_pkDefaultShader->SetD3DRenderer(nullptr);
        m_pkDefaultShader->DecRefCount();
        m_pkDefaultShader = nullptr;
    }
    SetTexturePreparer(nullptr);
    if (m_pkLightManager)
    {
        m_pkLightManager->DecRefCount();
        m_pkLightManager = nullptr;
    }
}

// Pending geometry is packed first, so that what was precached since the last frame has filled
// buffers before anything draws.
void NiDX9Renderer::BeginFrameDrawing()
{
    PackPendingGeometry();
    if (m_pkLightManager)
        m_pkLightManager->DisableActiveLights();
    if (m_pkDefaultShader)
        m_pkDefaultShader->ClearEffectLists();
}

// ---------------------------------------------------------------------------------------------
// Packing

namespace
{
// How a geometry's triangles are laid out, in one shape for lists and strips. The defaults
// describe data without indices: a triangle list with all counts at 0. Both arrays are borrowed
// from the geometry data.
struct Connectivity
{
    const uint16_t* m_pusIndices = nullptr;
    const uint16_t* m_pusLengths = nullptr;
    uint32_t m_uiStrips = 0;
    uint32_t m_uiTriangles = 0;
    uint32_t m_uiIndexCount = 0;
    D3DPRIMITIVETYPE m_eType = D3DPT_TRIANGLELIST;
};

Connectivity ConnectivityOf(NiGeometryData* pkData)
{
    Connectivity k;
    if (auto* pkStrips = NiDynamicCast(NiTriStripsData, pkData))
    {
        k.m_pusIndices = pkStrips->GetStripLists();
        k.m_pusLengths = pkStrips->GetStripLengths();
        k.m_uiStrips = pkStrips->GetStripCount();
        k.m_uiTriangles = pkStrips->GetTriangleCount();
        // A strip of t triangles takes t + 2 indices. Two strips of 5 and 3 triangles give 8 + 2 *
        // 2 = 12, which is 7 + 5.
        k.m_uiIndexCount = k.m_uiTriangles + 2 * k.m_uiStrips;
        k.m_eType = D3DPT_TRIANGLESTRIP;
    }
    else if (auto* pkShape = NiDynamicCast(NiTriShapeData, pkData))
    {
        k.m_pusIndices = pkShape->GetTriList();
        // Only the active triangles: dynamic shapes pack only their active vertices, and the
        // rest of the list points past them into whatever the vertex buffer still holds.
        k.m_uiTriangles = pkShape->GetActiveTriangleCount();
        k.m_uiIndexCount = 3 * k.m_uiTriangles;
        k.m_uiStrips = 1;
    }
    return k;
}

// Rebuilds three fields of the flags word, namely the pack value, the normals bit and the texture
// set count, and carries the remaining bits over. The old fields are masked out first, as a plain
// OR would leave stale bits behind, for instance the normals bit after the normals are gone.
uint32_t FlagsWord(const NiGeometryBufferData* pkBuffData, const NiGeometryData* pkData,
                   uint32_t uiPackValue)
{
    const uint32_t uiKeep = pkBuffData->GetFlags() &
                            ~(NiGeometryBufferData::PACK_MASK | NiGeometryBufferData::HAS_NORMALS |
                              NiGeometryBufferData::TEXTURE_SET_MASK);
    return uiKeep | (uiPackValue & NiGeometryBufferData::PACK_MASK) |
           (pkData->GetNormals() ? NiGeometryBufferData::HAS_NORMALS : 0) |
           ((static_cast<uint32_t>(pkData->GetTextureSetCount())
             << NiGeometryBufferData::TEXTURE_SET_SHIFT) &
            NiGeometryBufferData::TEXTURE_SET_MASK);
}

// The channels to pack: the data's changes, the skinned ones once a frame, everything when
// forced, volatile, not packed yet or the stream count changed (taken on here).
uint32_t ChangedChannels(NiGeometryBufferData* pkBuffData, NiGeometryData* pkData,
                         NiSkinInstance* pkSkin, uint32_t uiFrameID, uint32_t uiStreams,
                         bool bForce)
{
    uint32_t uiFlags = pkData->GetChangeFlags();
    // The skin's frame stamp limits this to the first call in a frame; it is the stamp that
    // CalculateBoneMatrices uses as well.
    if (pkSkin && pkSkin->GetFrameID() != uiFrameID)
    {
        uiFlags |= 0x03;
        pkSkin->SetFrameID(uiFrameID);
    }
    if (bForce || pkData->GetConsistency() == NiGeometryData::CONSISTENCY_VOLATILE)
        uiFlags = 0x0FFF;
    // Comes last because it overrules the data's own change flags: a buffer without contents, or
    // with another number of streams, has no channel worth keeping.
    if (!pkBuffData->ContainsVertexData() || pkBuffData->GetStreamCount() != uiStreams)
    {
        pkBuffData->SetStreamCount(uiStreams);
        uiFlags = 0x0FFF;
    }
    return uiFlags;
}

// Packs the indices into the buffer data's managed index buffer; false when that fails.
bool PackIndices(NiDX9IndexBufferManager* pkIBManager, NiGeometryBufferData* pkBuffData,
                 const uint16_t* pusIndices, uint32_t uiIndexCount)
{
    uint32_t uiSize = 0;
    IDirect3DIndexBuffer9* pkIB = pkIBManager->PackBuffer(
        pusIndices, uiIndexCount, uiIndexCount, pkBuffData->GetIB(), uiSize, D3DPOOL_MANAGED,
        pkBuffData->GetSoftwareVP() ? D3DUSAGE_SOFTWAREPROCESSING : 0);
    if (!pkIB)
        return false;
    pkBuffData->SetIB(pkIB, uiIndexCount, 0);
    return true;
}
} // namespace

// Brings the buffers of an unskinned or whole geometry up to date. It works out which channels
// changed, records counts and connectivity in the buffer data, packs each stream through the
// shader's declaration or, without one, through the vertex buffer manager, and then packs the
// indices. The change flags are cleared at the very end, so a failure on the way leaves them set
// and the next call tries again.
bool NiDX9Renderer::PackGeometryBuffer(NiGeometryBufferData* pkBuffData, NiGeometryData* pkData,
                                       NiSkinInstance* pkSkin, NiD3DShaderDeclaration* pkDecl,
                                       uint32_t uiPackValue, bool bForce)
{
    PrecacheGuard kGuard(GetPrecacheLock());
    if (!pkBuffData || !pkData || !m_pkVBManager)
        return false;
    const bool bStatic = pkData->GetConsistency() == NiGeometryData::CONSISTENCY_STATIC;
    // 1. Static data already packed: nothing to do. (Static data that was never packed, or
    // whose channels changed, is packed; otherwise it would never reach its buffers.)
    if (!bForce && bStatic && pkBuffData->ContainsVertexData() && pkData->GetChangeFlags() == 0)
        return true;

    // 2. Flags word and connectivity.
    pkBuffData->SetFlags(FlagsWord(pkBuffData, pkData, uiPackValue));
    const Connectivity kConn = ConnectivityOf(pkData);

    // 3. Streams and change flags.
    const uint32_t uiStreams = pkDecl ? pkDecl->GetStreamCount() : 1;
    const uint32_t uiFlags =
        ChangedChannels(pkBuffData, pkData, pkSkin, m_pkVBManager->GetFrameID(), uiStreams, bForce);

    // 4. Counts and vertices.
    const uint32_t uiVertices = pkData->GetActiveVertexCount();
    pkBuffData->SetVertCount(uiVertices);
    pkBuffData->SetMaxVertCount(pkData->GetVertexCount());
    pkBuffData->SetType(kConn.m_eType);
    pkBuffData->SetTriCount(kConn.m_uiTriangles);
    pkBuffData->SetMaxTriCount(kConn.m_uiTriangles);
    pkBuffData->SetNumArrays(kConn.m_uiStrips ? kConn.m_uiStrips : 1);
    pkBuffData->SetArrayLengths(kConn.m_pusLengths);
    pkBuffData->SetIndexArray(kConn.m_pusIndices);
    // Bit 0x10 alone concerns the indices, so it does not start the vertex loop, while the index
    // step below runs for 0x10 or 0x20. Flags of 0x10 thus pack indices only, 0x01 vertices only
    // and 0x20 both.
    if (uiFlags & ~0x10u)
    {
        for (uint32_t uiStream = 0; uiStream < uiStreams; ++uiStream)
        {
            NiDX9VertexRange* pkRange =
                pkDecl ? pkDecl->PackUntransformedVB(pkData, pkSkin, nullptr, nullptr, uiFlags,
                                                     pkBuffData->GetVBChip(uiStream), uiStream,
                                                     nullptr)
                       : m_pkVBManager->PackUntransformedVB(
                             pkData, pkSkin, uiFlags, pkBuffData->GetVBChip(uiStream), nullptr);
            if (!pkRange)
                return false;
            // The range that comes back is stored even when an old one was passed in, because the
            // packing may answer with a different range.
            pkBuffData->SetVBChip(uiStream, pkRange);
        }
    }

    // 5. Indices.
    if (kConn.m_pusIndices && kConn.m_uiIndexCount && (uiFlags & 0x30) && m_pkIBManager &&
        !PackIndices(m_pkIBManager, pkBuffData, kConn.m_pusIndices, kConn.m_uiIndexCount))
        return false;
    pkData->ClearChangeFlags(NiGeometryData::DIRTY_MASK);
    return true;
}

// The counterpart of PackGeometryBuffer for one partition of a skinned geometry: counts, strips
// and indices come from the partition record, while the channels still come from the shared
// geometry data. Without a declaration the vertices go through PackSkinnedVB, which needs the
// partition too.
bool NiDX9Renderer::PackSkinPartitionBuffer(NiGeometryBufferData* pkBuffData,
                                            NiGeometryData* pkData, NiSkinInstance* pkSkin,
                                            NiSkinPartition::SkinPartitionRecord* pkPartition,
                                            NiD3DShaderDeclaration* pkDecl, uint32_t uiPackValue,
                                            bool bForce)
{
    PrecacheGuard kGuard(GetPrecacheLock());
    if (!pkBuffData || !pkData || !pkPartition || !m_pkVBManager)
        return false;
    const bool bStatic = pkData->GetConsistency() == NiGeometryData::CONSISTENCY_STATIC;
    if (!bForce && bStatic && pkBuffData->ContainsVertexData() && pkData->GetChangeFlags() == 0)
        return true;
    pkBuffData->SetFlags(FlagsWord(pkBuffData, pkData, uiPackValue));

    const bool bStrips = pkPartition->m_usStrips > 0 && pkPartition->m_pusStripLengths;
    const uint32_t uiStripCount = bStrips ? pkPartition->m_usStrips : 1;
    // Ten triangles in two strips take 10 + 2 * 2 = 14 indices; the same ten as a list take 30.
    const uint32_t uiIndexCount = bStrips
                                      ? pkPartition->m_usTriangles + 2u * pkPartition->m_usStrips
                                      : 3u * pkPartition->m_usTriangles;

    const uint32_t uiStreams = pkDecl ? pkDecl->GetStreamCount() : 1;
    const uint32_t uiFlags =
        ChangedChannels(pkBuffData, pkData, pkSkin, m_pkVBManager->GetFrameID(), uiStreams, bForce);

    pkBuffData->SetVertCount(pkPartition->m_usVertices);
    pkBuffData->SetMaxVertCount(pkPartition->m_usVertices);
    pkBuffData->SetType(bStrips ? D3DPT_TRIANGLESTRIP : D3DPT_TRIANGLELIST);
    pkBuffData->SetTriCount(pkPartition->m_usTriangles);
    pkBuffData->SetMaxTriCount(pkPartition->m_usTriangles);
    pkBuffData->SetNumArrays(uiStripCount);
    pkBuffData->SetArrayLengths(bStrips ? pkPartition->m_pusStripLengths : nullptr);
    pkBuffData->SetIndexArray(pkPartition->m_pusTriList);
    if (uiFlags & ~0x10u)
    {
        for (uint32_t uiStream = 0; uiStream < uiStreams; ++uiStream)
        {
            NiDX9VertexRange* pkRange =
                pkDecl ? pkDecl->PackUntransformedVB(pkData, pkSkin, pkPartition, nullptr, uiFlags,
                                                     pkBuffData->GetVBChip(uiStream), uiStream,
                                                     nullptr)
                       : m_pkVBManager->PackSkinnedVB(pkData, pkSkin, pkPartition, uiFlags,
                                                      pkBuffData->GetVBChip(uiStream), nullptr);
            if (!pkRange)
                return false;
            pkBuffData->SetVBChip(uiStream, pkRange);
        }
    }
    if (pkPartition->m_pusTriList && uiIndexCount && (uiFlags & 0x30) && m_pkIBManager &&
        !PackIndices(m_pkIBManager, pkBuffData, pkPartition->m_pusTriList, uiIndexCount))
        return false;
    // The change flags stay set here because the other partitions pack from the same geometry
    // data. RenderTriGeometry and EndBatch clear them once all partitions have been handled.
    return true;
}

uint32_t NiDX9Renderer::GetPendingPrecacheCount() const
{
    if (!m_pkDrawState)
        return 0;
    uint32_t uiCount = 0;
    // Counts streams rather than geometries: one geometry with two streams adds two.
    for (const auto& kEntry : m_pkDrawState->m_kPending)
        uiCount += static_cast<uint32_t>(kEntry.second.size());
    return uiCount;
}

// ---------------------------------------------------------------------------------------------
// Shader choice and skinning

NiD3DShaderInterface* NiDX9Renderer::ChooseShader(NiGeometry* pkGeometry) const
{
    // A shader of another kind is passed over in favour of the default one. The result is null
    // when the geometry has no fitting shader and the draw helpers do not exist.
    NiShader* pkShader = pkGeometry ? pkGeometry->GetShader() : nullptr;
    if (pkShader && NiIsKindOf(NiD3DShaderInterface, pkShader))
        return static_cast<NiD3DShaderInterface*>(pkShader);
    return m_pkDefaultShader;
}

// Decides between drawing from skin partitions and drawing the geometry as a whole. Data that
// already has renderer data of its own stays on the whole path, and so does a skin without
// partitions. Otherwise a first partition with buffer data or the renderer's skinning capability
// settles it as yes. Failing that, the shader decides, by having vertex shaders in all passes or,
// with mixed vertex processing, by its declaration asking for software processing. A null shader
// argument means the geometry's own shader, not the default one.
bool NiDX9Renderer::IsHardwareSkinned(NiGeometry* pkGeometry, NiD3DShaderInterface* pkShader) const
{
    NiGeometryData* pkData = pkGeometry ? pkGeometry->GetModelData() : nullptr;
    NiSkinInstance* pkSkin = pkGeometry ? pkGeometry->GetSkinInstance() : nullptr;
    NiSkinPartition* pkPartition = pkSkin ? pkSkin->GetSkinPartition() : nullptr;
    // 1.
    if (!pkData || pkData->GetRendererData() || !pkPartition || !pkPartition->GetPartitions() ||
        pkPartition->GetPartitionCount() == 0)
        return false;
    // 2.
    if (pkPartition->GetPartitions()[0].m_pvRendererData || (m_uiRendFlags & CAPS_HWSKINNING))
        return true;
    // 3.
    if (!pkShader)
    {
        NiShader* pkOwn = pkGeometry->GetShader();
        if (pkOwn && NiIsKindOf(NiD3DShaderInterface, pkOwn))
            pkShader = static_cast<NiD3DShaderInterface*>(pkOwn);
    }
    if (!pkShader)
        return false;
    // Direct3D puts 0xFFFE in the upper half of a vertex shader version and the number in the
    // lower, so 2.0 is 0xFFFE0200. Anything above 0xFFFE0000 therefore means that some version is
    // supported.
    if (m_uiVertexShaderVersion > 0xFFFE0000 && pkShader->AllPassesHaveVertexShader())
        return true;
    // 4.
    if (m_bMixedVertexProcessing)
        if (NiD3DShaderDeclaration* pkDecl = pkShader->GetShaderDeclaration())
            return pkDecl->GetSoftwareProcessing();
    return false;
}

namespace
{
// Volatile data and skins that the hardware does not deform are rewritten often, so they go to the
// dynamic group; the rest keeps a place in the unshared one.
NiDX9GeometryGroup* GroupFor(NiGeometryData* pkData, bool bSkinned, bool bHardware,
                             NiDX9GeometryGroup* pkUnshared, NiDX9GeometryGroup* pkDynamic)
{
    if (pkData->GetConsistency() == NiGeometryData::CONSISTENCY_VOLATILE ||
        (bSkinned && !bHardware))
        return pkDynamic;
    return pkUnshared;
}

// A null partition, meaning unskinned geometry, is within the limit. Callers apply the test for
// the default shader only, since a custom shader is not bound to the device's blend matrix count.
bool PartitionTooLarge(const NiSkinPartition::SkinPartitionRecord* pkPartition,
                       uint32_t uiBlendMatrices)
{
    return pkPartition && pkPartition->m_usBones > uiBlendMatrices;
}

// One draw of a buffer data: a strip at a time with an index buffer, else one DrawPrimitive.
void DrawBufferData(IDirect3DDevice9* pkDevice, const NiGeometryBufferData* pkData)
{
    if (!pkDevice || !pkData)
        return;
    // No streams or indices are set here: the shader's PrepareGeometry and setup calls come before
    // this in every caller.
    if (pkData->GetIB())
    {
        const uint32_t uiStrips = pkData->GetNumArrays() ? pkData->GetNumArrays() : 1;
        const uint16_t* pusLengths = pkData->GetArrayLengths();
        uint32_t uiStart = 0;
        for (uint32_t i = 0; i < uiStrips; ++i)
        {
            // With strip lengths, each strip of k indices draws k - 2 triangles and the next one
            // starts k indices later. Lengths 7 and 5 draw 5 triangles from index 0 and then 3
            // from index 7. Without lengths a single draw covers the whole triangle count.
            const uint32_t uiPrimitives =
                pusLengths ? (pusLengths[i] >= 2 ? pusLengths[i] - 2u : 0u) : pkData->GetTriCount();
            if (uiPrimitives)
                pkDevice->DrawIndexedPrimitive(pkData->GetType(),
                                               static_cast<int32_t>(pkData->GetBaseVertexIndex()),
                                               0, pkData->GetVertCount(), uiStart, uiPrimitives);
            uiStart += uiPrimitives + 2;
        }
        return;
    }
    // Without an index buffer the vertices are drawn in buffer order, starting at the base vertex.
    if (pkData->GetTriCount())
        pkDevice->DrawPrimitive(pkData->GetType(), pkData->GetBaseVertexIndex(),
                                pkData->GetTriCount());
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Shapes and strips

bool NiDX9Renderer::DoRenderShape(NiTriShape* pkShape)
{
    // Shapes and strips share one path; ConnectivityOf tells them apart by the type of their data
    // when they are packed.
    return RenderTriGeometry(pkShape);
}

bool NiDX9Renderer::DoRenderTristrips(NiTriStrips* pkStrips)
{
    return RenderTriGeometry(pkStrips);
}

// Draws one geometry at once, outside batches. The shader drives it: a non-zero result from its
// pre-processing means no drawing, then each pass sets states, transforms, buffers and programs
// before the draw call. Hardware-skinned geometry repeats the inner steps for each partition,
// using the partition's buffer data; other geometry uses the buffer data on the geometry data.
bool NiDX9Renderer::RenderTriGeometry(NiGeometry* pkGeometry)
{
    PrecacheGuard kGuard(GetPrecacheLock());
    NiGeometryData* pkData = pkGeometry ? pkGeometry->GetModelData() : nullptr;
    if (!m_bFrameOpen || !pkData || pkData->GetActiveVertexCount() == 0 || !m_pkDrawState)
        return false;
    NiD3DShaderInterface* pkShader = ChooseShader(pkGeometry);
    if (!pkShader || !m_pkGeometryGroupManager)
        return false;
    NiSkinInstance* pkSkin = pkGeometry->GetSkinInstance();
    // Asked before CreateRendererData, because the answer turns to no once the geometry data has
    // renderer data of its own. The null shader makes it look at the geometry's own shader.
    const bool bHardware = IsHardwareSkinned(pkGeometry, nullptr);
    NiDX9GeometryGroup* pkGroup =
        GroupFor(pkData, pkSkin != nullptr, bHardware, m_pkDefaultGroup, m_pkDynamicGroup);
    m_pkGeometryGroupManager->CreateRendererData(pkGroup, pkData, pkSkin, 0, bHardware);

    RenderPropertyState* pkState = GetCurrentPropertyState();
    DynamicEffectSet* pkEffects = GetCurrentEffectState();
    const SpatialTransform& kWorld = pkGeometry->GetWorldTransform();
    const BoundingSphere& kBound = pkGeometry->GetWorldBound();
    NiSkinPartition* pkSkinPartition = pkSkin ? pkSkin->GetSkinPartition() : nullptr;

    if (bHardware && pkSkinPartition)
    {
        // Skinned path: every partition in every pass.
        const uint32_t uiResult = pkShader->PreProcessPipeline(pkGeometry, pkSkin, nullptr, pkState,
                                                               pkEffects, kWorld, kBound);
        if (uiResult != 0)
            return false;
        pkShader->PreparePipeline(pkGeometry, pkSkin, nullptr, pkState, pkEffects, kWorld, kBound);
        const bool bDefault = pkShader == m_pkDefaultShader;
        if (pkShader->FirstPass())
        {
            do
            {
                pkShader->SetupPassStates(pkGeometry, pkSkin, nullptr, pkState, pkEffects, kWorld,
                                          kBound);
                SetCurrentBound(kBound.GetCenter(), kBound.GetRadius());
                for (uint32_t p = 0; p < pkSkinPartition->GetPartitionCount(); ++p)
                {
                    NiSkinPartition::SkinPartitionRecord* pkPartition =
                        &pkSkinPartition->GetPartitions()[p];
                    // The default shader blends with the device's world matrices, so a partition
                    // with more bones than the device blends is left out while the others still
                    // draw.
                    if (bDefault && PartitionTooLarge(pkPartition, m_uiMaxVertexBlendMatrices))
                        continue;
                    auto* pkBuff =
                        static_cast<NiGeometryBufferData*>(pkPartition->m_pvRendererData);
                    pkShader->SetupTransformations(pkGeometry, pkSkin, pkPartition, pkBuff, pkState,
                                                   pkEffects, kWorld, kBound);
                    // The shader may hand back other buffer data than it was given, so the draw
                    // and the calls after it use the returned pointer.
                    pkBuff = pkShader->PrepareGeometry(pkGeometry, pkPartition, pkBuff, pkState);
                    if (!pkBuff)
                        return false;
                    pkShader->SetupShaderPrograms(pkGeometry, pkSkin, pkPartition, pkBuff, pkState,
                                                  pkEffects, kWorld, kBound);
                    // The setup calls above may change constants in the cache; they have to reach
                    // the device before the draw that uses them.
                    CommitShaderConstants();
                    DrawBufferData(m_pkD3DDevice9, pkBuff);
                    pkShader->PostRender(pkGeometry, pkSkin, pkPartition, pkBuff, pkState,
                                         pkEffects, kWorld, kBound);
                }
                // Placed after the partition loop, since each partition must still see the
                // changes, and inside the pass loop, so that later passes find nothing left to
                // pack.
                pkData->ClearChangeFlags(NiGeometryData::DIRTY_MASK);
            } while (pkShader->NextPass());
        }
        const uint32_t uiPost = pkShader->PostProcessPipeline(pkGeometry, pkSkin, nullptr, pkState,
                                                              pkEffects, kWorld, kBound);
        // CalculateBoneMatrices may have raised this for a scaled skin; reset, so that the next
        // unskinned geometry does not inherit it.
        m_spRenderState->SetSkinNeedsNormalize(false);
        return uiPost == 0;
    }

    // Plain path.
    auto* pkBuff = static_cast<NiGeometryBufferData*>(pkData->GetRendererData());
    const uint32_t uiResult = pkShader->PreProcessPipeline(pkGeometry, pkSkin, pkBuff, pkState,
                                                           pkEffects, kWorld, kBound);
    if (uiResult != 0)
        return false;
    pkShader->PreparePipeline(pkGeometry, pkSkin, pkBuff, pkState, pkEffects, kWorld, kBound);
    if (pkShader->FirstPass())
    {
        do
        {
            pkShader->SetupPassStates(pkGeometry, pkSkin, pkBuff, pkState, pkEffects, kWorld,
                                      kBound);
            pkShader->SetupTransformations(pkGeometry, pkSkin, nullptr, pkBuff, pkState, pkEffects,
                                           kWorld, kBound);
            // Outside the partition path the buffer data is prepared again in each pass, with a
            // null partition to tell the shader that the whole geometry is meant.
            NiGeometryBufferData* pkDraw =
                pkShader->PrepareGeometry(pkGeometry, nullptr, pkBuff, pkState);
            if (!pkDraw)
                return false;
            pkShader->SetupShaderPrograms(pkGeometry, pkSkin, nullptr, pkDraw, pkState, pkEffects,
                                          kWorld, kBound);
            CommitShaderConstants();
            DrawBufferData(m_pkD3DDevice9, pkDraw);
            pkShader->PostRender(pkGeometry, pkSkin, nullptr, pkDraw, pkState, pkEffects, kWorld,
                                 kBound);
        } while (pkShader->NextPass());
    }
    const uint32_t uiPost = pkShader->PostProcessPipeline(pkGeometry, pkSkin, pkBuff, pkState,
                                                          pkEffects, kWorld, kBound);
    m_spRenderState->SetSkinNeedsNormalize(false);
    return uiPost == 0;
}

// ---------------------------------------------------------------------------------------------
// Batches

void NiDX9Renderer::BeginBatch(RenderPropertyState* pkState, DynamicEffectSet* pkEffects)
{
    NiRenderer::BeginBatch(pkState, pkEffects);
    if (!m_pkDrawState)
        return;
    m_pkDrawState->m_bBatchOpen = true;
    m_pkDrawState->m_pkBatchState = pkState;
    m_pkDrawState->m_pkBatchEffects = pkEffects;
}

bool NiDX9Renderer::BatchRenderShape(NiTriShape* pkShape, uint32_t, NiObject*, uint32_t, uint32_t)
{
    // The extra arguments of the batch interface are ignored; the batch's states come from
    // BeginBatch.
    return BatchGeometry(pkShape);
}

bool NiDX9Renderer::BatchTriShape(NiTriShape* pkShape)
{
    return BatchGeometry(pkShape);
}

bool NiDX9Renderer::BatchTriStrips(NiTriStrips* pkStrips)
{
    return BatchGeometry(pkStrips);
}

// Queues a geometry for EndBatch and draws nothing. Renderer data is created here, so the nodes
// can hold its pointers, but filling the buffers is left to the shader at draw time. Geometry
// without active vertices, or offered outside a frame, is refused.
bool NiDX9Renderer::BatchGeometry(NiGeometry* pkGeometry)
{
    PrecacheGuard kGuard(GetPrecacheLock());
    if (!m_pkDrawState || !pkGeometry)
        return false;
    DrawState& kDraw = *m_pkDrawState;
    // The first geometry picks the shader for the batch. Later ones are drawn with it whatever
    // shader they carry, so a batch must be made of geometries that share one.
    if (!kDraw.m_spBatchShader)
        kDraw.m_spBatchShader = ChooseShader(pkGeometry);
    NiGeometryData* pkData = pkGeometry->GetModelData();
    if (!m_bFrameOpen || !pkData || pkData->GetActiveVertexCount() == 0 ||
        !m_pkGeometryGroupManager)
        return false;
    NiSkinInstance* pkSkin = pkGeometry->GetSkinInstance();
    // Judged by the batch's shader rather than the geometry's own, since that is the one that will
    // draw it.
    const bool bHardware = IsHardwareSkinned(pkGeometry, kDraw.m_spBatchShader);
    NiDX9GeometryGroup* pkGroup =
        GroupFor(pkData, pkSkin != nullptr, bHardware, m_pkDefaultGroup, m_pkDynamicGroup);
    m_pkGeometryGroupManager->CreateRendererData(pkGroup, pkData, pkSkin, 0, bHardware);
    NiSkinPartition* pkSkinPartition = pkSkin ? pkSkin->GetSkinPartition() : nullptr;
    if (bHardware && pkSkinPartition)
    {
        // Each partition becomes a node of its own, so EndBatch can run one flat loop over skinned
        // and unskinned geometry alike.
        for (uint32_t p = 0; p < pkSkinPartition->GetPartitionCount(); ++p)
        {
            NiSkinPartition::SkinPartitionRecord* pkPartition =
                &pkSkinPartition->GetPartitions()[p];
            kDraw.m_kBatch.push_back(
                {pkGeometry, pkPartition,
                 static_cast<NiGeometryBufferData*>(pkPartition->m_pvRendererData)});
        }
    }
    else
        kDraw.m_kBatch.push_back(
            {pkGeometry, nullptr, static_cast<NiGeometryBufferData*>(pkData->GetRendererData())});
    return true;
}

// Draws the queued nodes with one shader. Pipeline and pass setup happen once with the first
// geometry as the representative, and only transforms, buffers and programs change from node to
// node. This saves state changes but requires that the batch's geometries agree in property state
// and effects.
void NiDX9Renderer::EndBatch()
{
    PrecacheGuard kGuard(GetPrecacheLock());
    NiRenderer::EndBatch();
    if (!m_pkDrawState)
        return;
    DrawState& kDraw = *m_pkDrawState;
    kDraw.m_bBatchOpen = false;
    RenderPropertyState* pkState = kDraw.m_pkBatchState;
    DynamicEffectSet* pkEffects = kDraw.m_pkBatchEffects;
    kDraw.m_pkBatchState = nullptr;
    kDraw.m_pkBatchEffects = nullptr;
    // The local pointer keeps the shader alive through the drawing, while the member is free for
    // the next batch to choose its own.
    NiD3DShaderInterfacePtr spShader = kDraw.m_spBatchShader;
    kDraw.m_spBatchShader = nullptr;
    if (kDraw.m_kBatch.empty() || !spShader)
    {
        kDraw.m_kBatch.clear();
        return;
    }
    // A reference into the vector, used up to the post-processing call: the list must not be
    // changed or cleared before that.
    const DrawState::BatchNode& kFirst = kDraw.m_kBatch.front();
    NiGeometry* pkFirst = kFirst.m_pkGeometry;
    if (spShader->PreProcessPipeline(pkFirst, pkFirst->GetSkinInstance(), kFirst.m_pkData, pkState,
                                     pkEffects, pkFirst->GetWorldTransform(),
                                     pkFirst->GetWorldBound()) != 0)
        return; // the list stays for the next batch
    spShader->PreparePipeline(pkFirst, pkFirst->GetSkinInstance(), kFirst.m_pkData, pkState,
                              pkEffects, pkFirst->GetWorldTransform(), pkFirst->GetWorldBound());
    const bool bDefault = spShader == m_pkDefaultShader;
    if (spShader->FirstPass())
    {
        do
        {
            spShader->SetupPassStates(pkFirst, pkFirst->GetSkinInstance(), kFirst.m_pkData, pkState,
                                      pkEffects, pkFirst->GetWorldTransform(),
                                      pkFirst->GetWorldBound());
            for (const DrawState::BatchNode& kNode : kDraw.m_kBatch)
            {
                if (bDefault && PartitionTooLarge(kNode.m_pkPartition, m_uiMaxVertexBlendMatrices))
                    continue;
                NiGeometry* pkGeometry = kNode.m_pkGeometry;
                NiSkinInstance* pkSkin = pkGeometry->GetSkinInstance();
                const SpatialTransform& kWorld = pkGeometry->GetWorldTransform();
                const BoundingSphere& kBound = pkGeometry->GetWorldBound();
                spShader->SetupTransformations(pkGeometry, pkSkin, kNode.m_pkPartition,
                                               kNode.m_pkData, pkState, pkEffects, kWorld, kBound);
                NiGeometryBufferData* pkDraw = spShader->PrepareGeometry(
                    pkGeometry, kNode.m_pkPartition, kNode.m_pkData, pkState);
                // A node that cannot be prepared is skipped, so one failure does not cost the rest
                // of the batch its draw.
                if (!pkDraw)
                    continue;
                spShader->SetupShaderPrograms(pkGeometry, pkSkin, kNode.m_pkPartition, pkDraw,
                                              pkState, pkEffects, kWorld, kBound);
                CommitShaderConstants();
                DrawBufferData(m_pkD3DDevice9, pkDraw);
                spShader->PostRender(pkGeometry, pkSkin, kNode.m_pkPartition, pkDraw, pkState,
                                     pkEffects, kWorld, kBound);
            }
        } while (spShader->NextPass());
    }
    // Cleared after all passes, because several nodes may be partitions of the same geometry data
    // and each needs to see the changes.
    for (const DrawState::BatchNode& kNode : kDraw.m_kBatch)
        if (NiGeometryData* pkData = kNode.m_pkGeometry->GetModelData())
            pkData->ClearChangeFlags(NiGeometryData::DIRTY_MASK);
    spShader->PostProcessPipeline(pkFirst, pkFirst->GetSkinInstance(), kFirst.m_pkData, pkState,
                                  pkEffects, pkFirst->GetWorldTransform(),
                                  pkFirst->GetWorldBound());
    kDraw.m_kBatch.clear();
    m_spRenderState->SetSkinNeedsNormalize(false);
}

// ---------------------------------------------------------------------------------------------
// Particles and lines

namespace
{
// Stream 0 of dynamic buffer data gets a fresh range of the given format; false without one.
bool DynamicStream(NiGeometryBufferData* pkBuff, NiDX9GeometryGroup* pkGroup, uint32_t uiFVF,
                   uint32_t uiStride)
{
    // Format and stride are set before AllocateStreams, which receives nothing but the buffer data
    // and a stream number and so has to read them there. The vertex counts must be in place by
    // then for the same reason. An old range is released first, as the contents are written anew
    // for every draw.
    pkBuff->SetFVF(uiFVF);
    pkBuff->SetVertexDeclaration(nullptr);
    if (pkBuff->GetStreamCount() != 1)
        pkBuff->SetStreamCount(1);
    if (pkBuff->GetVBChip(0))
        pkGroup->ReleaseStream(pkBuff, 0);
    pkBuff->SetVertexStride(0, uiStride);
    NiDX9VertexRange* pkRange = pkGroup->AllocateStreams(pkBuff, 0);
    if (!pkRange)
        return false;
    pkBuff->SetVBChip(0, pkRange);
    // Turns the byte offset of the range into a vertex number: offset 7200 with stride 36 gives
    // base vertex 200. The division has to come out even for the draw to start at the right
    // vertex.
    pkBuff->SetBaseVertexIndex(pkBuff->GetVBOffset(0) / uiStride);
    return pkBuff->GetVB(0) != nullptr;
}

// Advances the caller's pointer, so successive calls lay out a vertex field by field without
// padding.
void Put(uint8_t*& rpucOut, const void* pvData, size_t uiBytes)
{
    std::memcpy(rpucOut, pvData, uiBytes);
    rpucOut += uiBytes;
}
} // namespace

// Runs the default shader over vertices that are already in the buffer, with null for geometry and
// skin. There is no PrepareGeometry call here, so the stream and the index buffer are bound
// directly. The result is a code, with 0 for success: either what pre-processing returned, when
// that stopped the draw, or what post-processing returned.
uint32_t NiDX9Renderer::DrawWithoutGeometry(NiGeometryBufferData* pkBuff,
                                            IDirect3DIndexBuffer9* pkIB, uint32_t uiStride,
                                            uint32_t uiVertices, uint32_t uiPrimitives,
                                            const SpatialTransform& kWorld,
                                            const BoundingSphere& kBound, bool bTransform)
{
    NiD3DDefaultShader* pkShader = m_pkDefaultShader;
    RenderPropertyState* pkState = GetCurrentPropertyState();
    DynamicEffectSet* pkEffects = GetCurrentEffectState();
    const uint32_t uiResult =
        pkShader->PreProcessPipeline(nullptr, nullptr, pkBuff, pkState, pkEffects, kWorld, kBound);
    if (uiResult != 0)
        return uiResult;
    pkShader->PreparePipeline(nullptr, nullptr, pkBuff, pkState, pkEffects, kWorld, kBound);
    m_pkD3DDevice9->SetStreamSource(0, pkBuff->GetVB(0), 0, uiStride);
    m_pkD3DDevice9->SetIndices(pkIB);
    if (pkShader->FirstPass())
    {
        do
        {
            pkShader->SetupPassStates(nullptr, nullptr, pkBuff, pkState, pkEffects, kWorld, kBound);
            // Particles pass false, having pushed their world transform through SetModelTransform
            // already; lines pass true and leave it to the shader.
            if (bTransform)
                pkShader->SetupTransformations(nullptr, nullptr, nullptr, pkBuff, pkState,
                                               pkEffects, kWorld, kBound);
            pkShader->SetupShaderPrograms(nullptr, nullptr, nullptr, pkBuff, pkState, pkEffects,
                                          kWorld, kBound);
            CommitShaderConstants();
            m_pkD3DDevice9->DrawIndexedPrimitive(pkBuff->GetType(),
                                                 static_cast<int32_t>(pkBuff->GetBaseVertexIndex()),
                                                 0, uiVertices, 0, uiPrimitives);
            pkShader->PostRender(nullptr, nullptr, nullptr, pkBuff, pkState, pkEffects, kWorld,
                                 kBound);
        } while (pkShader->NextPass());
    }
    return pkShader->PostProcessPipeline(nullptr, nullptr, pkBuff, pkState, pkEffects, kWorld,
                                         kBound);
}

// Expands each particle into a quad that faces the camera and draws the quads as a triangle list.
// The corners are computed in model space from the camera axes that SetModelTransform derives, so
// that call has to come before the axes are read. Vertices are written anew on every call into the
// dynamic group.
bool NiDX9Renderer::RenderParticles(NiParticles* pkParticles)
{
    PrecacheGuard kGuard(GetPrecacheLock());
    auto* pkData =
        pkParticles ? static_cast<NiParticlesData*>(pkParticles->GetModelData()) : nullptr;
    const uint32_t n = pkData ? pkData->GetActiveVertexCount() : 0;
    if (!m_bFrameOpen || n == 0 || !m_pkGeometryGroupManager || !m_pkDefaultShader)
        return false;
    // 1.
    m_pkGeometryGroupManager->CreateRendererData(m_pkDynamicGroup, pkData, nullptr, 0, false);
    auto* pkBuff = static_cast<NiGeometryBufferData*>(pkData->GetRendererData());
    if (!pkBuff)
        return false;
    // Ten active particles make 40 vertices and 20 triangles; the maximum counts use all
    // particles, active or not.
    pkBuff->SetVertCount(4 * n);
    pkBuff->SetMaxVertCount(4u * pkData->GetVertexCount());
    pkBuff->SetTriCount(2 * n);
    pkBuff->SetMaxTriCount(2u * pkData->GetVertexCount());
    pkBuff->SetNumArrays(1);
    pkBuff->SetArrayLengths(nullptr);
    pkBuff->SetType(D3DPT_TRIANGLELIST);
    const BoundingSphere& kBound = pkParticles->GetWorldBound();
    SetCurrentBound(kBound.GetCenter(), kBound.GetRadius());
    IDirect3DIndexBuffer9* pkIB = m_pkIBManager ? m_pkIBManager->ResizeTempPointConnectivity(
                                                      n, false, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED)
                                                : nullptr;
    if (!pkIB)
        return false;

    // 2.
    m_spRenderState->SetBoneCount(0);
    const SpatialTransform& kWorld = pkParticles->GetWorldTransform();
    SetModelTransform(kWorld, true);
    // The model-space camera axes carry the world scale as a factor. Dividing it out keeps the
    // corner offsets in model units, and the world transform then scales them once. A zero scale
    // is replaced by 1 to avoid dividing by zero.
    const float fScale = kWorld.m_fScale != 0.0f ? kWorld.m_fScale : 1.0f;
    const NiPoint3& kUp = GetModelCameraUp();
    const NiPoint3& kRight = GetModelCameraRight();
    // The two half diagonals of the quad. With up (0, 1, 0), right (1, 0, 0) and scale 1, A is (1,
    // 1, 0) and B is (-1, 1, 0).
    const NiPoint3 A = (kUp + kRight) * (1.0f / fScale);
    const NiPoint3 B = (kUp - kRight) * (1.0f / fScale);
    const NiPoint3 kNormal = kRight.Cross(kUp);

    // 3.
    constexpr uint32_t kStride = 36;
    if (!DynamicStream(pkBuff, m_pkDynamicGroup,
                       D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1, kStride))
        return false;
    // Just the bytes of this range are locked: four vertices of 36 bytes for each particle. The 36
    // are position 12, normal 12, colour 4 and texture coordinate 8.
    auto* pucBase = static_cast<uint8_t*>(m_pkVBManager->LockVB(
        pkBuff->GetVB(0), pkBuff->GetVBOffset(0), 4 * n * kStride, pkBuff->GetVBLockFlags(0)));
    if (!pucBase)
        return false;
    const NiPoint3* pkPositions = pkData->GetVertices();
    const float* pfRadii = pkData->GetRadii();
    const float* pfSizes = pkData->GetSizes();
    const NiColorA* pkColors = pkData->GetColors();
    // Matches the corner order lower left, lower right, upper right, upper left; v is 1 at the
    // bottom because texture rows run downward.
    static const float afTex[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    uint8_t* pucOut = pucBase;
    for (uint32_t i = 0; i < n; ++i)
    {
        const NiPoint3 p = pkPositions ? pkPositions[i] : NiPoint3(0, 0, 0);
        // Half the edge length of the quad, radius times size; an absent array counts as 1 for
        // each particle.
        const float h = (pfRadii ? pfRadii[i] : 1.0f) * (pfSizes ? pfSizes[i] : 1.0f);
        const uint32_t uiColor =
            pkColors ? NiDX9VertexBufferManager::ColorToD3D(pkColors[i]) : 0xFFFFFFFFu;
        const NiPoint3 akCorner[4] = {p - A * h, p - B * h, p + A * h, p + B * h};
        for (int v = 0; v < 4; ++v)
        {
            // The order position, normal, colour, texture coordinate is fixed by the vertex format
            // flags and must not be changed on its own.
            Put(pucOut, &akCorner[v], 12);
            Put(pucOut, &kNormal, 12);
            Put(pucOut, &uiColor, 4);
            Put(pucOut, afTex[v], 8);
        }
    }
    m_pkVBManager->UnlockVB(pkBuff->GetVB(0));

    // 4.
    return DrawWithoutGeometry(pkBuff, pkIB, kStride, 4 * n, 2 * n, kWorld, kBound, false) == 0;
}

// Draws a line list from a vertex format made to fit the data. The index buffer comes from the
// index buffer manager, built from the vertex count and the data's flags; the vertices are written
// anew into the dynamic group on every call.
bool NiDX9Renderer::RenderLines(NiLines* pkLines)
{
    PrecacheGuard kGuard(GetPrecacheLock());
    auto* pkData = pkLines ? static_cast<NiLinesData*>(pkLines->GetModelData()) : nullptr;
    const uint32_t uiVertices = pkData ? pkData->GetActiveVertexCount() : 0;
    if (!m_bFrameOpen || uiVertices == 0 || !m_pkGeometryGroupManager || !m_pkDefaultShader ||
        !m_pkIBManager)
        return false;
    m_pkGeometryGroupManager->CreateRendererData(m_pkDynamicGroup, pkData, nullptr, 0, false);
    auto* pkBuff = static_cast<NiGeometryBufferData*>(pkData->GetRendererData());
    if (!pkBuff)
        return false;
    const BoundingSphere& kBound = pkLines->GetWorldBound();
    SetCurrentBound(kBound.GetCenter(), kBound.GetRadius());
    uint32_t uiIndices = 0;
    IDirect3DIndexBuffer9* pkIB = m_pkIBManager->ResizeTempLineConnectivity(
        uiVertices, pkData->GetFlags(), uiIndices, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED);
    // A line takes two indices, so fewer than two means nothing to draw. The same rule gives the
    // primitive count: 10 indices are 5 lines.
    if (!pkIB || uiIndices < 2)
        return false;

    const NiPoint2* pkTextures = pkData->GetTextureSetCount() ? pkData->GetTextures() : nullptr;
    const NiColorA* pkColors = pkData->GetColors();
    // The stride grows with the channels present: 12 bytes for the position, 16 with colour, 20
    // with texture coordinates and 24 with both. The write loop below tests the same two pointers,
    // so format and contents stay in step.
    uint32_t uiFVF = D3DFVF_XYZ;
    uint32_t uiStride = 12;
    if (pkColors)
    {
        uiFVF |= D3DFVF_DIFFUSE;
        uiStride += 4;
    }
    if (pkTextures)
    {
        uiFVF |= D3DFVF_TEX1;
        uiStride += 8;
    }
    pkBuff->SetVertCount(uiVertices);
    pkBuff->SetMaxVertCount(pkData->GetVertexCount());
    pkBuff->SetType(D3DPT_LINELIST);
    pkBuff->SetTriCount(uiIndices / 2);
    pkBuff->SetNumArrays(1);
    pkBuff->SetArrayLengths(nullptr);
    if (!DynamicStream(pkBuff, m_pkDynamicGroup, uiFVF, uiStride))
        return false;
    auto* pucOut = static_cast<uint8_t*>(
        m_pkVBManager->LockVB(pkBuff->GetVB(0), pkBuff->GetVBOffset(0), uiVertices * uiStride,
                              pkBuff->GetVBLockFlags(0)));
    if (!pucOut)
        return false;
    // The device reads a vertex as position, colour, texture coordinate.
    const NiPoint3* pkPositions = pkData->GetVertices();
    for (uint32_t i = 0; i < uiVertices; ++i)
    {
        Put(pucOut, &pkPositions[i], 12);
        if (pkColors)
        {
            const uint32_t uiColor = NiDX9VertexBufferManager::ColorToD3D(pkColors[i]);
            Put(pucOut, &uiColor, 4);
        }
        if (pkTextures)
            Put(pucOut, &pkTextures[i], 8);
    }
    m_pkVBManager->UnlockVB(pkBuff->GetVB(0));
    return DrawWithoutGeometry(pkBuff, pkIB, uiStride, uiVertices, uiIndices / 2,
                               pkLines->GetWorldTransform(), kBound, true) == 0;
}

// ---------------------------------------------------------------------------------------------
// Screen geometry and screen textures

void NiDX9Renderer::DrawScreenData(NiGeometryBufferData* pkBuff)
{
    // Draws screen buffer data through the default shader with an identity transform. Its bound is
    // whatever m_afCurrentBound holds at the time, so callers that need a particular one set it
    // first. Unlike DrawWithoutGeometry, it lets PrepareGeometry bind the buffers.
    NiD3DDefaultShader* pkShader = m_pkDefaultShader;
    const SpatialTransform kIdentity;
    const BoundingSphere kBound(
        NiPoint3(m_afCurrentBound[0], m_afCurrentBound[1], m_afCurrentBound[2]),
        m_afCurrentBound[3]);
    RenderPropertyState* pkState = GetCurrentPropertyState();
    DynamicEffectSet* pkEffects = GetCurrentEffectState();
    if (pkShader->PreProcessPipeline(nullptr, nullptr, pkBuff, pkState, pkEffects, kIdentity,
                                     kBound) != 0)
        return;
    pkShader->PreparePipeline(nullptr, nullptr, pkBuff, pkState, pkEffects, kIdentity, kBound);
    if (pkShader->FirstPass())
    {
        do
        {
            pkShader->SetupPassStates(nullptr, nullptr, pkBuff, pkState, pkEffects, kIdentity,
                                      kBound);
            pkShader->SetupTransformations(nullptr, nullptr, nullptr, pkBuff, pkState, pkEffects,
                                           kIdentity, kBound);
            NiGeometryBufferData* pkDraw =
                pkShader->PrepareGeometry(nullptr, nullptr, pkBuff, pkState);
            if (!pkDraw)
                return;
            pkShader->SetupShaderPrograms(nullptr, nullptr, nullptr, pkDraw, pkState, pkEffects,
                                          kIdentity, kBound);
            CommitShaderConstants();
            DrawBufferData(m_pkD3DDevice9, pkDraw);
            pkShader->PostRender(nullptr, nullptr, nullptr, pkDraw, pkState, pkEffects, kIdentity,
                                 kBound);
        } while (pkShader->NextPass());
    }
    pkShader->PostProcessPipeline(nullptr, nullptr, pkBuff, pkState, pkEffects, kIdentity, kBound);
}

// Draws screen geometry under the screen-space transforms. The vertices are packed again only for
// changed channels, new buffer data or a dynamic group; otherwise the buffer from an earlier frame
// is reused as it is.
bool NiDX9Renderer::RenderScreenGeometry(NiScreenGeometry* pkGeometry)
{
    PrecacheGuard kGuard(GetPrecacheLock());
    NiScreenGeometryData* pkData = pkGeometry ? pkGeometry->GetScreenData() : nullptr;
    if (!m_bFrameOpen || !pkData || pkData->GetVertexCount() == 0 || !m_pkGeometryGroupManager ||
        !m_pkDefaultShader)
        return false;
    // The screen-space bound (a zero bound: nothing sets it).
    SetCurrentBound(
        NiPoint3(m_afScreenSpaceBound[0], m_afScreenSpaceBound[1], m_afScreenSpaceBound[2]),
        m_afScreenSpaceBound[3]);
    m_pkGeometryGroupManager->AddScreenGeometry(m_pkDefaultGroup, pkData, 0);
    auto* pkBuff = static_cast<NiGeometryBufferData*>(pkData->GetRendererData());
    if (!pkBuff)
        return false;

    // Packing.
    const bool bTextures = pkData->GetTextureSetCount() > 0 && pkData->GetTextures();
    const uint32_t uiFlags =
        PrepareScreenFan(pkBuff, pkData->GetVertexCount(), bTextures, pkData->GetChangeFlags() & 7);
    bool bPacked = true;
    if (uiFlags)
    {
        // The near plane and depth range go into the packed vertices, matching the depth terms
        // that ApplyCamera writes into the screen projection.
        NiDX9VertexRange* pkRange = m_pkVBManager->PackScreenGeometryVB(
            pkData, GetNearPlane(), GetDepthRange(), uiFlags, pkBuff->GetVBChip(0), nullptr);
        bPacked = pkRange != nullptr;
        if (pkRange)
            pkBuff->SetVBChip(0, pkRange);
    }
    // After a failed pack the change flags stay, so the next frame tries again. Having had nothing
    // to pack counts as success.
    if (bPacked)
        pkData->ClearChangeFlags(NiGeometryData::DIRTY_MASK);
    DrawInScreenSpace(pkBuff);
    return true;
}

// Sets up buffer data for unindexed screen vertices and returns the channels to pack, 0 for none.
// New buffer data gives up any old stream and asks for all three channels, as does a dynamic
// group, whose contents cannot be relied on from frame to frame. Otherwise the caller's change
// flags come back unchanged.
uint32_t NiDX9Renderer::PrepareScreenFan(NiGeometryBufferData* pkBuff, uint32_t uiVertices,
                                         bool bTextures, uint32_t uiChangeFlags)
{
    const bool bComplete = pkBuff->ContainsVertexData();
    pkBuff->SetStreamCount(1);
    pkBuff->SetFlags((pkBuff->GetFlags() & 0x007FFFFF) |
                     (bTextures ? 1u << NiGeometryBufferData::TEXTURE_SET_SHIFT : 0u));
    NiDX9GeometryGroup* pkGroup = pkBuff->GetGeometryGroup();
    uint32_t uiFlags = uiChangeFlags;
    if (!bComplete)
    {
        if (pkGroup)
            pkGroup->ReleaseStream(pkBuff, 0);
        pkBuff->SetBaseVertexIndex(0);
        uiFlags = 7;
    }
    else if (pkGroup && pkGroup->IsDynamic())
        uiFlags = 7;
    // Four vertices give two triangles; the test keeps the unsigned subtraction from wrapping for
    // fewer than two.
    const uint32_t uiTriangles = uiVertices >= 2 ? uiVertices - 2 : 0;
    pkBuff->SetVertCount(uiVertices);
    pkBuff->SetMaxVertCount(uiVertices);
    pkBuff->SetTriCount(uiTriangles);
    pkBuff->SetMaxTriCount(uiTriangles);
    pkBuff->SetNumArrays(1);
    pkBuff->SetArrayLengths(nullptr);
    pkBuff->SetIndexArray(nullptr);
    return uiFlags;
}

// Only the device's transforms are switched. Afterwards the camera's are sent again from the
// renderer's stored copies, so that world geometry drawn next is projected as before.
void NiDX9Renderer::DrawInScreenSpace(NiGeometryBufferData* pkBuff)
{
    // The screen-space transforms map (0, 0) to the target's lower left corner and (1, 1) to
    // its upper right one.
    m_pkD3DDevice9->SetTransform(D3DTS_VIEW, &GetScreenSpaceView());
    m_pkD3DDevice9->SetTransform(D3DTS_PROJECTION, &GetScreenSpaceProj());
    DrawScreenData(pkBuff);
    m_pkD3DDevice9->SetTransform(D3DTS_VIEW, &GetD3DView());
    m_pkD3DDevice9->SetTransform(D3DTS_PROJECTION, &GetD3DProj());
}

// Like RenderScreenGeometry, but for a polygon that reports changes by one revision bit instead of
// by channel, so a change repacks everything. Fewer than three vertices make no triangle and are
// refused.
bool NiDX9Renderer::RenderScreenPolygon(NiScreenPolygon* pkPolygon)
{
    PrecacheGuard kGuard(GetPrecacheLock());
    const uint32_t uiVertices = pkPolygon ? pkPolygon->GetVertexCount() : 0;
    if (!m_bFrameOpen || uiVertices < 3 || !pkPolygon->GetVertices() ||
        !m_pkGeometryGroupManager || !m_pkDefaultShader || !m_pkVBManager)
        return false;
    SetCurrentBound(
        NiPoint3(m_afScreenSpaceBound[0], m_afScreenSpaceBound[1], m_afScreenSpaceBound[2]),
        m_afScreenSpaceBound[3]);
    m_pkGeometryGroupManager->AddScreenPolygon(m_pkDefaultGroup, pkPolygon, 0);
    auto* pkBuff = static_cast<NiGeometryBufferData*>(pkPolygon->GetRendererData());
    if (!pkBuff)
        return false;

    // Packing: everything again when the polygon says its vertices changed (revision bit 0),
    // for new buffer data and in a dynamic group.
    const uint32_t uiFlags = PrepareScreenFan(
        pkBuff, uiVertices, pkPolygon->GetTextures() != nullptr,
        (pkPolygon->GetRevisionID() & NiScreenPolygon::REVISION_CHANGED) ? 7 : 0);
    if (uiFlags)
    {
        NiDX9VertexRange* pkRange = m_pkVBManager->PackScreenPolygonVB(
            pkBuff, uiVertices, pkPolygon->GetVertices(), pkPolygon->GetColors(),
            pkPolygon->GetTextures(), GetNearPlane(), GetDepthRange(), uiFlags,
            pkBuff->GetVBChip(0), nullptr);
        if (!pkRange)
            return false; // the change bit stays: the next frame tries again
        pkBuff->SetVBChip(0, pkRange);
        // Just the change bit is cleared, and only once the vertices are packed; the other
        // revision bits stay as they were.
        pkPolygon->SetRevisionID(pkPolygon->GetRevisionID() &
                                 static_cast<uint16_t>(~NiScreenPolygon::REVISION_CHANGED));
    }

    DrawInScreenSpace(pkBuff);
    return true;
}

void NiDX9Renderer::PurgeScreenPolygonData(NiScreenPolygon* pkPolygon)
{
    PrecacheGuard kGuard(GetPrecacheLock());
    if (pkPolygon && pkPolygon->GetRendererData() && m_pkGeometryGroupManager)
        m_pkGeometryGroupManager->RemoveScreenPolygon(pkPolygon);
}

// Draws a set of pixel rectangles from one texture. It swaps in a property state of its own
// without effects, updates the buffers, draws, and puts the caller's state back. The device keeps
// its view and projection, as DrawScreenData is called directly here.
void NiDX9Renderer::RenderScreenTexture(NiScreenTexture* pkTexture)
{
    PrecacheGuard kGuard(GetPrecacheLock());
    if (!m_bFrameOpen || !pkTexture || pkTexture->GetNumScreenRects() == 0 || !m_pkDrawState ||
        !m_pkGeometryGroupManager || !m_pkDefaultShader)
        return;
    DrawState& kDraw = *m_pkDrawState;
    // Built once: emissive vertex colours, so the rectangle colours show without lights, and
    // neither depth test nor depth write, so rectangles cover what is already drawn.
    if (!kDraw.m_spScreenTextureState)
    {
        kDraw.m_spScreenTextureState = new RenderPropertyState;
        NiPointer<NiVertexColorProperty> spColor = new NiVertexColorProperty;
        spColor->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
        spColor->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
        NiPointer<NiAlphaProperty> spAlpha = new NiAlphaProperty;
        spAlpha->SetFlags(spAlpha->GetFlags() | 0x00ED);
        NiPointer<NiZBufferProperty> spZ = new NiZBufferProperty;
        spZ->SetZBufferTest(false);
        spZ->SetZBufferWrite(false);
        kDraw.m_spScreenTextureState->SetProperty(spColor);
        kDraw.m_spScreenTextureState->SetProperty(spAlpha);
        kDraw.m_spScreenTextureState->SetProperty(spZ);
    }
    if (NiTexturingProperty* pkTexturing = pkTexture->GetTexturingProperty())
        kDraw.m_spScreenTextureState->SetProperty(pkTexturing);
    // Saved because later draws take their properties from the same current state.
    RenderPropertyState* pkPreviousState = GetCurrentPropertyState();
    DynamicEffectSet* pkPreviousEffects = GetCurrentEffectState();
    SetCurrentPropertyState(kDraw.m_spScreenTextureState);
    SetCurrentEffectState(nullptr);

    m_pkGeometryGroupManager->AddScreenTexture(m_pkDefaultGroup, pkTexture, 0);
    UpdateScreenTexture(pkTexture);
    if (auto* pkBuff = static_cast<NiGeometryBufferData*>(pkTexture->GetRendererData()))
        if (pkBuff->ContainsVertexData())
            DrawScreenData(pkBuff);

    // The shared state outlives this call, so the default property replaces the texture's own;
    // otherwise the state would hold on to it and the next texture without one would be drawn with
    // it.
    kDraw.m_spScreenTextureState->SetProperty(NiTexturingProperty::GetDefault());
    SetCurrentPropertyState(pkPreviousState);
    SetCurrentEffectState(pkPreviousEffects);
}

// Turns the rectangles into four vertices and six indices each. The revision mask says what
// changed: the low three bits name vertex channels and bit 8 the rectangle count. All vertex
// arrays are rebuilt on any change, but only the named channels are packed, or all three when the
// count bit stands alone. An empty mask leaves the buffers as they are.
void NiDX9Renderer::UpdateScreenTexture(NiScreenTexture* pkTexture)
{
    auto* pkBuff = static_cast<NiGeometryBufferData*>(pkTexture->GetRendererData());
    if (!pkBuff || !m_pkDrawState)
        return;
    DrawState& kDraw = *m_pkDrawState;
    // 1.
    const bool bComplete = pkBuff->ContainsVertexData();
    pkBuff->SetStreamCount(1);
    pkBuff->SetFlags((pkBuff->GetFlags() & 0x007FFFFF) |
                     (1u << NiGeometryBufferData::TEXTURE_SET_SHIFT));
    NiDX9GeometryGroup* pkGroup = pkBuff->GetGeometryGroup();
    uint32_t uiBits = pkTexture->GetRevisionMask();
    if (!bComplete)
    {
        if (pkGroup)
            pkGroup->ReleaseStream(pkBuff, 0);
        pkBuff->SetBaseVertexIndex(0);
        // All bits: new buffer data needs every channel and the indices, and so does a dynamic
        // group.
        uiBits = 15;
    }
    else if (pkGroup && pkGroup->IsDynamic())
        uiBits = 15;
    pkTexture->SetRevisionMask(0);
    if (uiBits == 0)
        return;

    // 2.
    const uint32_t n = pkTexture->GetNumScreenRects();
    // 0x10000 / 4 is 16384 rectangles, whose 65536 vertices have 65535 as their highest index.
    if (n > 0x10000 / 4)
        return; // 16-bit indices cannot address more quads
    pkBuff->SetVertCount(4 * n);
    pkBuff->SetMaxVertCount(4 * n);
    pkBuff->SetTriCount(2 * n);
    pkBuff->SetMaxTriCount(2 * n);
    pkBuff->SetNumArrays(1);
    pkBuff->SetArrayLengths(nullptr);
    if (uiBits & 8)
    {
        if (kDraw.m_kScreenPositions.size() < 4 * n)
        {
            kDraw.m_kScreenPositions.resize(4 * n);
            kDraw.m_kScreenColors.resize(4 * n);
            kDraw.m_kScreenTextures.resize(4 * n);
        }
        // The existing range may be too short for the new count. A range of 2880 bytes with stride
        // 24 holds 120 vertices, enough for 30 rectangles; with 31 everything is packed again. A
        // zero stride means no layout yet and is tested first, before the division.
        const uint32_t uiStride = pkBuff->GetVertexStride(0);
        if (!uiStride || pkBuff->GetVBSize(0) / uiStride < 4 * n)
            uiBits = 15;
    }
    if (kDraw.m_kScreenPositions.size() < 4 * n)
    {
        // The rectangles grew without the count bit: the arrays must still hold them.
        kDraw.m_kScreenPositions.resize(4 * n);
        kDraw.m_kScreenColors.resize(4 * n);
        kDraw.m_kScreenTextures.resize(4 * n);
        uiBits = 15;
    }

    // 3.
    const int32_t iWidth = static_cast<int32_t>(GetWidth());
    const int32_t iHeight = static_cast<int32_t>(GetHeight());
    NiTexturingProperty* pkTexturing = pkTexture->GetTexturingProperty();
    NiTexture* pkImage = pkTexturing && pkTexturing->GetBaseMap()
                             ? pkTexturing->GetBaseMap()->GetTexture()
                             : nullptr;
    // A missing image or a zero size counts as 1, which avoids a division by zero.
    const float fTexWidth = pkImage && pkImage->GetWidth() ? float(pkImage->GetWidth()) : 1.0f;
    const float fTexHeight = pkImage && pkImage->GetHeight() ? float(pkImage->GetHeight()) : 1.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        const NiScreenTexture::ScreenRect& kRect = *pkTexture->GetScreenRect(i);
        int32_t iLeft = kRect.m_sPixLeft;
        int32_t iTop = kRect.m_sPixTop;
        // Wraps the position into the screen. The remainder of a negative number is negative in
        // C++, hence the second step: at a width of 800, -10 gives -10, then 790, and 810 gives
        // 10.
        if (iWidth > 0)
            iLeft = ((iLeft % iWidth) + iWidth) % iWidth;
        if (iHeight > 0)
            iTop = ((iTop % iHeight) + iHeight) % iHeight;
        // Direct3D 9 puts pixel centres on whole coordinates, so the half-pixel shift lines texels
        // up with pixels.
        const float fLeft = float(iLeft) - 0.5f, fTop = float(iTop) - 0.5f;
        const float fW = kRect.m_usPixWidth, fH = kRect.m_usPixHeight;
        // From texels to fractions of the image: on a 256 wide image a left edge of 64 gives 0.25,
        // and a width of 32 adds 0.125. The pixel size of the rectangle is also its texel size, so
        // images are drawn unscaled.
        const float fU = kRect.m_usTexLeft / fTexWidth, fV = kRect.m_usTexTop / fTexHeight;
        const float fDU = fW / fTexWidth, fDV = fH / fTexHeight;
        NiPoint2* pkPos = &kDraw.m_kScreenPositions[4 * i];
        NiPoint2* pkTex = &kDraw.m_kScreenTextures[4 * i];
        // Corner order is upper left, lower left, upper right, lower right; the index pattern
        // below depends on it.
        pkPos[0] = NiPoint2(fLeft, fTop);
        pkTex[0] = NiPoint2(fU, fV);
        pkPos[1] = NiPoint2(fLeft, fTop + fH);
        pkTex[1] = NiPoint2(fU, fV + fDV);
        pkPos[2] = NiPoint2(fLeft + fW, fTop);
        pkTex[2] = NiPoint2(fU + fDU, fV);
        pkPos[3] = NiPoint2(fLeft + fW, fTop + fH);
        pkTex[3] = NiPoint2(fU + fDU, fV + fDV);
        for (int v = 0; v < 4; ++v)
            kDraw.m_kScreenColors[4 * i + v] = kRect.m_kColor;
    }

    // 4.
    NiDX9VertexRange* pkRange = m_pkVBManager->PackScreenTextureVB(
        pkBuff, 4 * n, kDraw.m_kScreenPositions.data(), kDraw.m_kScreenColors.data(),
        kDraw.m_kScreenTextures.data(), uiBits & 7 ? uiBits & 7 : 7, pkBuff->GetVBChip(0), nullptr);
    if (pkRange)
        pkBuff->SetVBChip(0, pkRange);
    // The index pattern depends on nothing but the number of rectangles, so it is rebuilt for the
    // count bit alone.
    if ((uiBits & 8) && m_pkIBManager)
    {
        if (kDraw.m_kScreenIndices.size() < 6 * n)
            kDraw.m_kScreenIndices.resize(6 * n);
        for (uint32_t i = 0; i < n; ++i)
        {
            // Two triangles share the edge between corners 1 and 2. Rectangle 1 starts at vertex 4
            // and gets 4, 5, 6 and 6, 5, 7.
            const uint16_t b = static_cast<uint16_t>(4 * i);
            uint16_t* pus = &kDraw.m_kScreenIndices[6 * i];
            pus[0] = b;
            pus[1] = b + 1;
            pus[2] = b + 2;
            pus[3] = b + 2;
            pus[4] = b + 1;
            pus[5] = b + 3;
        }
        PackIndices(m_pkIBManager, pkBuff, kDraw.m_kScreenIndices.data(), 6 * n);
    }
}

// ---------------------------------------------------------------------------------------------
// Precaching

namespace
{
// Streams of buffer data that has none: the declaration's layout or the fixed-function one;
// every range reserved in the buffer data's group. False (nothing kept) on failure.
bool CreateStreams(NiGeometryBufferData* pkBuff, NiGeometryData* pkData,
                   NiSkinPartition::SkinPartitionRecord* pkPartition,
                   NiD3DShaderDeclaration* pkDecl, NiDX9VertexBufferManager* pkVBManager,
                   bool bSoftware, uint32_t uiPackValue)
{
    // The group was assigned when the buffer data was created; without it there is nowhere to
    // reserve ranges. This function only describes and reserves, it writes no vertices.
    NiDX9GeometryGroup* pkGroup = pkBuff->GetGeometryGroup();
    if (!pkGroup)
        return false;
    if (pkDecl)
    {
        IDirect3DVertexDeclaration9* pkD3DDecl = nullptr;
        uint32_t uiStreams = 0;
        if (!pkDecl->GetD3DDeclaration(pkD3DDecl, uiStreams) || uiStreams == 0)
            return false;
        // A vertex declaration and a format code exclude each other, so each branch clears the one
        // it does not use.
        pkBuff->SetFVF(0);
        pkBuff->SetVertexDeclaration(pkD3DDecl);
        pkBuff->SetStreamCount(uiStreams);
        for (uint32_t i = 0; i < uiStreams; ++i)
            pkBuff->SetVertexStride(i, pkDecl->GetStreamStride(i));
    }
    else
    {
        if (pkPartition && pkPartition->m_usBones > 4)
            return false; // more bones than fixed-function blending takes
        const NiDX9VertexBufferManager::FVFLayout kLayout =
            pkVBManager->ComputeFVF(pkData, pkPartition);
        pkBuff->SetFVF(kLayout.m_uiFVF);
        pkBuff->SetVertexDeclaration(nullptr);
        pkBuff->SetStreamCount(1);
        pkBuff->SetVertexStride(0, kLayout.m_uiStride);
    }
    pkBuff->SetFlags(FlagsWord(pkBuff, pkData, uiPackValue));
    if (bSoftware && pkDecl)
        pkBuff->SetSoftwareVP(pkDecl->GetSoftwareProcessing());

    // Counts and connectivity, as the packing sets them.
    if (pkPartition)
    {
        const bool bStrips = pkPartition->m_usStrips > 0 && pkPartition->m_pusStripLengths;
        pkBuff->SetVertCount(pkPartition->m_usVertices);
        pkBuff->SetMaxVertCount(pkPartition->m_usVertices);
        pkBuff->SetType(bStrips ? D3DPT_TRIANGLESTRIP : D3DPT_TRIANGLELIST);
        pkBuff->SetTriCount(pkPartition->m_usTriangles);
        pkBuff->SetMaxTriCount(pkPartition->m_usTriangles);
        pkBuff->SetNumArrays(bStrips ? pkPartition->m_usStrips : 1);
        pkBuff->SetArrayLengths(bStrips ? pkPartition->m_pusStripLengths : nullptr);
        pkBuff->SetIndexArray(pkPartition->m_pusTriList);
    }
    else
    {
        const Connectivity kConn = ConnectivityOf(pkData);
        pkBuff->SetVertCount(pkData->GetActiveVertexCount());
        pkBuff->SetMaxVertCount(pkData->GetVertexCount());
        pkBuff->SetType(kConn.m_eType);
        pkBuff->SetTriCount(kConn.m_uiTriangles);
        pkBuff->SetMaxTriCount(kConn.m_uiTriangles);
        pkBuff->SetNumArrays(kConn.m_uiStrips ? kConn.m_uiStrips : 1);
        pkBuff->SetArrayLengths(kConn.m_pusLengths);
        pkBuff->SetIndexArray(kConn.m_pusIndices);
    }

    for (uint32_t i = 0; i < pkBuff->GetStreamCount(); ++i)
    {
        // Formats, strides and counts are all set by now, as the group is given only the buffer
        // data and the stream number. When stream i fails, the ranges of streams 0 to i - 1 are
        // given back.
        NiDX9VertexRange* pkRange = pkGroup->AllocateStreams(pkBuff, i);
        if (!pkRange)
        {
            for (uint32_t j = 0; j < i; ++j)
                pkGroup->ReleaseStream(pkBuff, j);
            return false;
        }
        pkBuff->SetVBChip(i, pkRange);
    }
    return true;
}
} // namespace

// Prepares triangle geometry ahead of its first draw, possibly on a loading thread. It creates the
// renderer data, reserves vertex ranges and queues the streams; the copying waits for
// PackPendingGeometry at the start of a frame. A true result means either that everything needed
// is reserved or that the data is volatile and gets packed when drawn. The source arrays must
// therefore stay valid until the queue is processed.
bool NiDX9Renderer::PrecacheGeometry(NiGeometry* pkGeometry, uint32_t, NiRendererSpecificProperty*,
                                     uint32_t, uint32_t)
{
    // 1.
    if (!pkGeometry || !NiIsKindOf(NiTriBasedGeom, pkGeometry) || !m_pkDrawState ||
        !m_pkGeometryGroupManager)
        return false;
    NiGeometryData* pkData = pkGeometry->GetModelData();
    if (!pkData)
        return false;
    // 2.
    NiSkinInstance* pkSkin = pkGeometry->GetSkinInstance();
    const bool bHardware = IsHardwareSkinned(pkGeometry, nullptr);
    // A skin that the hardware does not deform has its vertices rewritten as it moves, so
    // precaching would be wasted. Marked volatile, it leaves at the next test and GroupFor later
    // puts it in the dynamic group.
    if (pkSkin && !bHardware)
        pkData->SetConsistency(NiGeometryData::CONSISTENCY_VOLATILE);
    if (pkData->GetConsistency() == NiGeometryData::CONSISTENCY_VOLATILE)
        return true;

    // 3.
    EngineCriticalSection& kLock = GetPrecacheLock();
    // Locked by hand rather than by a guard, so there must be no return between here and the
    // Unlock near the end.
    kLock.Lock();
    NiD3DShaderInterface* pkShader = ChooseShader(pkGeometry);
    NiD3DShaderDeclaration* pkDecl = pkShader ? pkShader->GetShaderDeclaration() : nullptr;
    // The renderer-specific data of this program carries no pack value.
    const uint32_t uiPackValue = 0;
    m_pkGeometryGroupManager->CreateRendererData(m_pkDefaultGroup, pkData, pkSkin, 0, bHardware);
    bool bMade = true;
    // Files one entry for each stream under the vertex buffer it lies in, so that all entries of
    // one buffer can later be written under a single lock. A stream without a buffer yet goes
    // under key 0. Insertion at the front keeps the newest first.
    auto addPending =
        [&](NiGeometryBufferData* pkBuff, NiSkinPartition::SkinPartitionRecord* pkPartition)
    {
        for (uint32_t i = 0; i < pkBuff->GetStreamCount(); ++i)
        {
            auto& kList = m_pkDrawState->m_kPending[reinterpret_cast<uintptr_t>(pkBuff->GetVB(i))];
            kList.insert(kList.begin(), DrawState::PendingEntry{pkData, pkSkin, pkPartition, pkDecl,
                                                                uiPackValue, pkBuff, i});
        }
    };
    NiSkinPartition* pkSkinPartition = pkSkin ? pkSkin->GetSkinPartition() : nullptr;
    if (bHardware && pkSkinPartition)
    {
        for (uint32_t p = 0; p < pkSkinPartition->GetPartitionCount() && bMade; ++p)
        {
            NiSkinPartition::SkinPartitionRecord* pkPartition =
                &pkSkinPartition->GetPartitions()[p];
            auto* pkBuff = static_cast<NiGeometryBufferData*>(pkPartition->m_pvRendererData);
            // A partition that already has a vertex buffer is either packed or queued; queuing it
            // again would pack it twice.
            if (!pkBuff || pkBuff->GetVB(0))
                continue;
            bMade = CreateStreams(pkBuff, pkData, pkPartition, pkDecl, m_pkVBManager,
                                  m_bSWVertexProcessing || m_bMixedVertexProcessing, uiPackValue);
            if (bMade)
                addPending(pkBuff, pkPartition);
        }
    }
    else if (auto* pkBuff = static_cast<NiGeometryBufferData*>(pkData->GetRendererData()))
    {
        if (!pkBuff->ContainsVertexData())
        {
            bMade = CreateStreams(pkBuff, pkData, nullptr, pkDecl, m_pkVBManager,
                                  m_bSWVertexProcessing || m_bMixedVertexProcessing, uiPackValue);
            if (bMade)
                addPending(pkBuff, nullptr);
        }
    }
    else
        bMade = false;
    // 4.
    kLock.Unlock();
    return bMade;
}

// Fills the vertex ranges that PrecacheGeometry reserved. Entries are grouped by vertex buffer:
// each buffer is locked once over the span its entries cover, every entry is written into its
// place, and indices follow with stream 0. Entries without a buffer go through the ordinary pack
// methods. After that, static data gives up the CPU arrays it need not keep.
void NiDX9Renderer::PackPendingGeometry()
{
    if (!m_pkDrawState || !m_pkVBManager)
        return;
    EngineCriticalSection& kLock = GetPrecacheLock();
    kLock.Lock();
    std::vector<DrawState::PendingEntry> kProcessed;
    for (auto& [uiKey, kEntries] : m_pkDrawState->m_kPending)
    {
        if (uiKey == 0)
        {
            // The pack methods take the same lock again, which works because it is recursive.
            // Forcing makes them pack all channels whatever the change flags say.
            for (const DrawState::PendingEntry& kEntry : kEntries)
            {
                if (kEntry.m_pkPartition)
                    PackSkinPartitionBuffer(kEntry.m_pkBuffData, kEntry.m_pkData, kEntry.m_pkSkin,
                                            kEntry.m_pkPartition, kEntry.m_pkDecl,
                                            kEntry.m_uiPackValue, true);
                else
                    PackGeometryBuffer(kEntry.m_pkBuffData, kEntry.m_pkData, kEntry.m_pkSkin,
                                       kEntry.m_pkDecl, kEntry.m_uiPackValue, true);
                kProcessed.push_back(kEntry);
            }
            continue;
        }
        // One lock of the range that covers every entry of this vertex buffer.
        auto* pkVB = reinterpret_cast<IDirect3DVertexBuffer9*>(uiKey);
        // The start begins at the largest value and the end at 0, so the first entry sets both.
        // Entries at bytes 0 to 1200 and 3600 to 4800 lead to one lock of 4800 bytes from 0.
        uint32_t uiStart = UINT32_MAX, uiEnd = 0;
        for (const DrawState::PendingEntry& kEntry : kEntries)
        {
            const uint32_t uiOffset = kEntry.m_pkBuffData->GetVBOffset(kEntry.m_uiStream);
            uiStart = std::min(uiStart, uiOffset);
            uiEnd = std::max(uiEnd, uiOffset + kEntry.m_pkBuffData->GetVBSize(kEntry.m_uiStream));
        }
        if (uiEnd <= uiStart)
            continue;
        auto* pucBase =
            static_cast<uint8_t*>(m_pkVBManager->LockVB(pkVB, uiStart, uiEnd - uiStart, 0));
        if (!pucBase)
            continue;
        for (const DrawState::PendingEntry& kEntry : kEntries)
        {
            NiGeometryBufferData* pkBuff = kEntry.m_pkBuffData;
            const uint32_t uiStream = kEntry.m_uiStream;
            // The lock returns the address of uiStart, so offsets within the buffer are made
            // relative to it.
            void* pvWrite = pucBase + (pkBuff->GetVBOffset(uiStream) - uiStart);
            NiDX9VertexRange* pkRange = pkBuff->GetVBChip(uiStream);
            NiDX9VertexRange* pkDone =
                kEntry.m_pkDecl
                    ? kEntry.m_pkDecl->PackUntransformedVB(kEntry.m_pkData, kEntry.m_pkSkin,
                                                           kEntry.m_pkPartition, nullptr, 0x0FFF,
                                                           pkRange, uiStream, pvWrite)
                    : nullptr;
            // Reached without a declaration, or when the declaration packed nothing: the vertex
            // buffer manager then writes the same place in the fixed-function way.
            if (!pkDone)
                pkDone =
                    kEntry.m_pkPartition
                        ? m_pkVBManager->PackSkinnedVB(kEntry.m_pkData, kEntry.m_pkSkin,
                                                       kEntry.m_pkPartition, 0xFF, pkRange, pvWrite)
                        : m_pkVBManager->PackUntransformedVB(kEntry.m_pkData, kEntry.m_pkSkin, 0xFF,
                                                             pkRange, pvWrite);
            // The indices belong to the buffer data as a whole, so they are packed with stream 0
            // and not again for further streams.
            if (uiStream == 0 && pkBuff->GetIndexArray() && m_pkIBManager)
            {
                // Strip lengths are index counts already and are simply summed: 7 and 5 give 12.
                // Without lengths, a single strip of 10 triangles has 12 indices and a list of 10
                // has 30.
                uint32_t uiIndices = 0;
                if (pkBuff->GetArrayLengths())
                    for (uint32_t i = 0; i < pkBuff->GetNumArrays(); ++i)
                        uiIndices += pkBuff->GetArrayLengths()[i];
                else
                    uiIndices = pkBuff->GetType() == D3DPT_TRIANGLESTRIP
                                    ? pkBuff->GetTriCount() + 2
                                    : pkBuff->GetTriCount() * 3;
                uint32_t uiSize = 0;
                if (IDirect3DIndexBuffer9* pkIB = m_pkIBManager->PackBuffer(
                        pkBuff->GetIndexArray(), uiIndices, uiIndices, pkBuff->GetIB(), uiSize,
                        D3DPOOL_MANAGED, pkBuff->GetSoftwareVP() ? D3DUSAGE_SOFTWAREPROCESSING : 0))
                    pkBuff->SetIB(pkIB, uiIndices, 0);
            }
            // Collected instead of stripped at once: another entry may be a partition or a further
            // stream of the same geometry data and still need the arrays.
            kProcessed.push_back(kEntry);
        }
        m_pkVBManager->UnlockVB(pkVB);
    }
    m_pkDrawState->m_kPending.clear();

    // The CPU arrays of static data that the keep flags do not name go.
    for (const DrawState::PendingEntry& kEntry : kProcessed)
    {
        NiGeometryData* pkData = kEntry.m_pkData;
        // Looking at stream 0 alone handles each buffer data once. Data that is not static keeps
        // its arrays, since it may have to be packed again.
        if (kEntry.m_uiStream != 0 ||
            pkData->GetConsistency() != NiGeometryData::CONSISTENCY_STATIC)
            continue;
        // With the flags at 0, the pack methods take their early way out for static data and do
        // not try to read arrays that are gone.
        pkData->ClearChangeFlags(NiGeometryData::DIRTY_MASK);
        const uint8_t ucKeep = pkData->GetKeepFlags();
        // Arrays to keep are passed back as themselves and the rest as null. The keep bits are
        // 0x01 positions, 0x02 normals, 0x04 colours and 0x08 texture coordinates; 0x10 and 0x20
        // below cover indices and skin weights.
        pkData->ReplaceArrays(pkData->GetVertexCount(),
                              (ucKeep & 0x01) ? pkData->GetVertices() : nullptr,
                              (ucKeep & 0x02) ? pkData->GetNormals() : nullptr,
                              (ucKeep & 0x04) ? pkData->GetColors() : nullptr,
                              (ucKeep & 0x08) ? pkData->GetTextures() : nullptr,
                              (ucKeep & 0x08) ? pkData->GetTextureSetCount() : 0,
                              pkData->GetNormalBinormalTangentMethod());
        if (kEntry.m_pkPartition)
        {
            // Hardware skinning draws from the partitions' own weights.
            NiSkinData* pkSkinData = kEntry.m_pkSkin ? kEntry.m_pkSkin->GetSkinData() : nullptr;
            if (pkSkinData && !(ucKeep & 0x20))
                pkSkinData->FreeWeights();
        }
        else if (!(ucKeep & 0x10))
        {
            if (auto* pkShape = NiDynamicCast(NiTriShapeData, pkData))
            {
                // The buffer data borrows the index array, so its pointer is cleared before the
                // array goes; otherwise it would dangle. The packed index buffer is what gets
                // drawn.
                if (kEntry.m_pkBuffData->GetIndexArray() == pkShape->GetTriList())
                    kEntry.m_pkBuffData->SetIndexArray(nullptr);
                pkShape->SetTriangles(pkShape->GetTriangleCount(), nullptr);
            }
            else if (auto* pkStrips = NiDynamicCast(NiTriStripsData, pkData))
            {
                // The strip lengths stay: the buffer data draws by them.
                if (kEntry.m_pkBuffData->GetIndexArray() == pkStrips->GetStripLists())
                    kEntry.m_pkBuffData->SetIndexArray(nullptr);
                pkStrips->SetStripData(pkStrips->GetStripCount(),
                                       const_cast<uint16_t*>(pkStrips->GetStripLengths()), nullptr);
            }
        }
    }
    kLock.Unlock();
}

// ---------------------------------------------------------------------------------------------
// Purging

void NiDX9Renderer::PurgeGeometryData(NiGeometryData* pkData)
{
    // Geometry without renderer data is passed over before the lock is taken, since queued entries
    // exist only for data that has some.
    if (!pkData || !pkData->GetRendererData())
        return;
    EngineCriticalSection& kLock = GetPrecacheLock();
    kLock.Lock();
    // Queued entries hold plain pointers to the geometry data and its buffer data, so they must be
    // struck out before RemoveRendererData, or the next PackPendingGeometry would follow them.
    if (m_pkDrawState)
        for (auto it = m_pkDrawState->m_kPending.begin(); it != m_pkDrawState->m_kPending.end();)
        {
            auto& kList = it->second;
            kList.erase(std::remove_if(kList.begin(), kList.end(),
                                       [pkData](const DrawState::PendingEntry& k)
                                       { return k.m_pkData == pkData; }),
                        kList.end());
            // An emptied list takes its key with it, because the key is a vertex buffer's address
            // and would be locked as such. Erasing returns the next position, so the loop does not
            // advance by itself.
            it = kList.empty() ? m_pkDrawState->m_kPending.erase(it) : std::next(it);
        }
    if (m_pkGeometryGroupManager)
        m_pkGeometryGroupManager->RemoveRendererData(pkData, nullptr);
    kLock.Unlock();
}

// The same cleaning for a skin's partitions, matched by partition record because each record has
// buffer data of its own. The queue is searched once for each partition, before that partition's
// buffer data is deleted.
void NiDX9Renderer::PurgeSkinPartitionData(NiSkinPartition* pkPartition)
{
    if (!pkPartition || !pkPartition->GetPartitions())
        return;
    EngineCriticalSection& kLock = GetPrecacheLock();
    kLock.Lock();
    for (uint32_t p = 0; p < pkPartition->GetPartitionCount(); ++p)
    {
        NiSkinPartition::SkinPartitionRecord* pkRecord = &pkPartition->GetPartitions()[p];
        if (m_pkDrawState)
            for (auto it = m_pkDrawState->m_kPending.begin();
                 it != m_pkDrawState->m_kPending.end();)
            {
                auto& kList = it->second;
                kList.erase(std::remove_if(kList.begin(), kList.end(),
                                           [pkRecord](const DrawState::PendingEntry& k)
                                           { return k.m_pkPartition == pkRecord; }),
                            kList.end());
                it = kList.empty() ? m_pkDrawState->m_kPending.erase(it) : std::next(it);
            }
        // Buffer data is deleted by the group it belongs to, which owns the ranges it occupies; a
        // record without buffer data is passed over.
        auto* pkBuff = static_cast<NiGeometryBufferData*>(pkRecord->m_pvRendererData);
        if (pkBuff && pkBuff->GetGeometryGroup())
            pkBuff->GetGeometryGroup()->DeleteBufferData(pkRecord);
    }
    kLock.Unlock();
}

void NiDX9Renderer::PurgeScreenTextureData(NiScreenTexture* pkTexture)
{
    if (pkTexture && pkTexture->GetRendererData() && m_pkGeometryGroupManager)
        m_pkGeometryGroupManager->RemoveScreenTexture(pkTexture);
}
