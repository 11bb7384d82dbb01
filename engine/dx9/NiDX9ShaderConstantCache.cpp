/*
 * Keeps a system-memory copy of six shader register files and sends only what changed to the
 * device. The constructor sizes each file from the device capabilities. Set writes into the copy
 * and widens that file's single dirty range, and Commit sends each range in one call and empties
 * it, so values must be set before the Commit that belongs to the draw. Get and Restore work on
 * memory alone and never touch the device.
 */
#include "engine/dx9/NiDX9ShaderConstantCache.h"

#include "engine/dx9/NiDX9RenderStateManager.h"
#include "platform/d3d9/D3D9.h"

#include <cstring>

using namespace platform;

NiDX9ShaderConstantCache::NiDX9ShaderConstantCache(NiDX9Renderer* pkRenderer,
                                                   IDirect3DDevice9* pkDevice,
                                                   const D3DCAPS9& kCaps,
                                                   bool bSoftwareVertexProcessing,
                                                   NiDX9RenderStateManager* pkRenderState)
    : m_pkDevice(pkDevice), m_pkRenderer(pkRenderer), m_pkRenderState(pkRenderState)
{
    // The device is counted here and released in the destructor. The renderer and render state
    // manager are kept as plain pointers, without a reference.
    if (m_pkDevice)
        m_pkDevice->AddRef();
    const uint32_t uiVS = D3DSHADER_VERSION_MAJOR(kCaps.VertexShaderVersion);
    const uint32_t uiPS = D3DSHADER_VERSION_MAJOR(kCaps.PixelShaderVersion);

    // A device that reports no vertex constants while vertices are processed in software gets the
    // 8192 float registers Direct3D 9 allows there. The flag makes Commit check the processing
    // mode before sending them.
    uint32_t uiVertexFloat = kCaps.MaxVertexShaderConst;
    if (uiVertexFloat == 0 && bSoftwareVertexProcessing)
    {
        uiVertexFloat = 8192;
        m_bSoftwareConstants = true;
    }
    // The remaining counts follow the shader major version: pixel shader 3 has 224 float
    // registers, version 2 has 32 and lower versions 8.
    const uint32_t uiPixelFloat = uiPS >= 3 ? 224 : uiPS == 2 ? 32 : 8;
    const uint32_t uiVertexInt = uiVS >= 2 ? 16 : 0;
    const uint32_t uiPixelInt = uiPS >= 2 ? 16 : 0;
    // At major version 2 the bool registers exist only when the capabilities report a dynamic flow
    // control depth above zero. A count of 0 makes Set and Get refuse any non-empty range of that
    // file.
    const uint32_t uiVertexBool =
        uiVS >= 3 ? 16 : (uiVS == 2 && kCaps.VS20Caps.DynamicFlowControlDepth ? 16 : 0);
    const uint32_t uiPixelBool =
        uiPS >= 3 ? 16 : (uiPS == 2 && kCaps.PS20Caps.DynamicFlowControlDepth ? 16 : 0);

    // The order must match RegisterFile, because the loop below uses the enum value as the index.
    const uint32_t auiCounts[FILE_COUNT] = {uiVertexFloat, uiPixelFloat, uiVertexInt,
                                            uiPixelInt,    uiVertexBool, uiPixelBool};
    for (uint32_t i = 0; i < FILE_COUNT; ++i)
    {
        File& kFile = m_akFiles[i];
        // A bool register is one 4-byte integer, the others four 4-byte components. The test
        // relies on both bool files coming last in RegisterFile.
        kFile.m_uiElementBytes = i >= VERTEX_BOOL ? 4 : 16;
        kFile.m_uiCount = auiCounts[i];
        kFile.m_kCurrent.assign(static_cast<size_t>(kFile.m_uiCount) * kFile.m_uiElementBytes, 0);
        kFile.m_kSaved.assign(kFile.m_kCurrent.size(), 0);
        // First = count and last = 0 is the empty range; from there Set's two comparisons give the
        // right range at the first write.
        kFile.m_uiFirstDirty = kFile.m_uiCount;
        kFile.m_uiLastDirty = 0;
    }
}

NiDX9ShaderConstantCache::~NiDX9ShaderConstantCache()
{
    if (m_pkDevice)
        m_pkDevice->Release();
}

bool NiDX9ShaderConstantCache::Set(RegisterFile eFile, uint32_t uiStart, const void* pvValues,
                                   uint32_t uiCount, bool bSave)
{
    File& kFile = m_akFiles[eFile];
    // With 224 registers, start 220 and count 4 is accepted and count 5 refused. InRange adds in
    // 64 bits, so a huge start cannot wrap back into range.
    if (!InRange(kFile, uiStart, uiCount) || (!pvValues && uiCount))
        return false;
    if (!uiCount)
        return true;
    const size_t uiOffset = static_cast<size_t>(uiStart) * kFile.m_uiElementBytes;
    const size_t uiBytes = static_cast<size_t>(uiCount) * kFile.m_uiElementBytes;
    // Must run before the copy below, or the new values would be saved. There is one saved value
    // per register, so a second saving Set replaces the first.
    if (bSave)
        std::memcpy(kFile.m_kSaved.data() + uiOffset, kFile.m_kCurrent.data() + uiOffset, uiBytes);
    std::memcpy(kFile.m_kCurrent.data() + uiOffset, pvValues, uiBytes);
    // One range covers all changes: with [4, 6) pending, setting 2 registers at 10 gives [4, 12),
    // and registers 6 to 9 are sent again with their current values.
    if (uiStart < kFile.m_uiFirstDirty)
        kFile.m_uiFirstDirty = uiStart;
    if (uiStart + uiCount > kFile.m_uiLastDirty)
        kFile.m_uiLastDirty = uiStart + uiCount;
    return true;
}

bool NiDX9ShaderConstantCache::Get(RegisterFile eFile, uint32_t uiStart, void* pvOut,
                                   uint32_t uiCount) const
{
    const File& kFile = m_akFiles[eFile];
    if (!InRange(kFile, uiStart, uiCount) || (!pvOut && uiCount))
        return false;
    if (uiCount)
        std::memcpy(pvOut,
                    kFile.m_kCurrent.data() + static_cast<size_t>(uiStart) * kFile.m_uiElementBytes,
                    static_cast<size_t>(uiCount) * kFile.m_uiElementBytes);
    return true;
}

bool NiDX9ShaderConstantCache::Restore(RegisterFile eFile, uint32_t uiStart, uint32_t uiCount)
{
    File& kFile = m_akFiles[eFile];
    if (!InRange(kFile, uiStart, uiCount))
        return false;
    if (uiCount)
    {
        const size_t uiOffset = static_cast<size_t>(uiStart) * kFile.m_uiElementBytes;
        std::memcpy(kFile.m_kCurrent.data() + uiOffset, kFile.m_kSaved.data() + uiOffset,
                    static_cast<size_t>(uiCount) * kFile.m_uiElementBytes);
    }
    return true;
}

void NiDX9ShaderConstantCache::GetDirtyRange(RegisterFile eFile, uint32_t& uiFirst,
                                             uint32_t& uiLast) const
{
    uiFirst = m_akFiles[eFile].m_uiFirstDirty;
    uiLast = m_akFiles[eFile].m_uiLastDirty;
}

void NiDX9ShaderConstantCache::Commit()
{
    // Outside software processing the vertex float range is emptied first, so the loop below skips
    // that file.
    if (m_bSoftwareConstants && m_pkRenderState && !m_pkRenderState->GetSoftwareVertexProcessing())
    {
        File& kFile = m_akFiles[VERTEX_FLOAT];
        kFile.m_uiFirstDirty = kFile.m_uiCount;
        kFile.m_uiLastDirty = 0;
    }
    static constexpr RegisterFile aeOrder[FILE_COUNT] = {VERTEX_FLOAT, PIXEL_FLOAT, VERTEX_BOOL,
                                                         PIXEL_BOOL,   VERTEX_INT,  PIXEL_INT};
    for (RegisterFile eFile : aeOrder)
    {
        File& kFile = m_akFiles[eFile];
        if (kFile.m_uiFirstDirty >= kFile.m_uiLastDirty)
            continue;
        const uint32_t uiFirst = kFile.m_uiFirstDirty;
        const uint32_t uiCount = kFile.m_uiLastDirty - uiFirst;
        const uint8_t* pucData =
            kFile.m_kCurrent.data() + static_cast<size_t>(uiFirst) * kFile.m_uiElementBytes;
        if (m_pkDevice)
        {
            // The device takes register indexes and register counts, not bytes, so the range
            // passes through unchanged and only the pointer type differs per file.
            const auto* pf = reinterpret_cast<const float*>(pucData);
            const auto* pi = reinterpret_cast<const int32_t*>(pucData);
            switch (eFile)
            {
            case VERTEX_FLOAT:
                m_pkDevice->SetVertexShaderConstantF(uiFirst, pf, uiCount);
                break;
            case PIXEL_FLOAT:
                m_pkDevice->SetPixelShaderConstantF(uiFirst, pf, uiCount);
                break;
            case VERTEX_BOOL:
                m_pkDevice->SetVertexShaderConstantB(uiFirst, pi, uiCount);
                break;
            case PIXEL_BOOL:
                m_pkDevice->SetPixelShaderConstantB(uiFirst, pi, uiCount);
                break;
            case VERTEX_INT:
                m_pkDevice->SetVertexShaderConstantI(uiFirst, pi, uiCount);
                break;
            case PIXEL_INT:
                m_pkDevice->SetPixelShaderConstantI(uiFirst, pi, uiCount);
                break;
            default:
                break;
            }
        }
        kFile.m_uiFirstDirty = kFile.m_uiCount;
        kFile.m_uiLastDirty = 0;
    }
}
