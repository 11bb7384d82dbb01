#pragma once
// A copy of every vertex and pixel shader constant register; only the changed range of each
// register file reaches the device, once per draw (Commit).
#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"
#include "platform/d3d9/D3D9Types.h"

#include <cstdint>
#include <vector>

class NiDX9Renderer;
class NiDX9RenderStateManager;
namespace platform
{
class IDirect3DDevice9;
}

class NiDX9ShaderConstantCache : public NiRefObject
{
public:
    enum RegisterFile : uint32_t
    {
        VERTEX_FLOAT = 0,
        PIXEL_FLOAT,
        VERTEX_INT,
        PIXEL_INT,
        VERTEX_BOOL,
        PIXEL_BOOL,
        FILE_COUNT
    };

    // Register counts from the capabilities; the manager's software-processing switch decides
    // whether software-only vertex constants are sent.
    NiDX9ShaderConstantCache(NiDX9Renderer* pkRenderer, platform::IDirect3DDevice9* pkDevice,
                             const platform::D3DCAPS9& kCaps, bool bSoftwareVertexProcessing,
                             NiDX9RenderStateManager* pkRenderState);
    ~NiDX9ShaderConstantCache() override;

    uint32_t GetRegisterCount(RegisterFile eFile) const { return m_akFiles[eFile].m_uiCount; }
    bool GetSoftwareConstants() const { return m_bSoftwareConstants; }

    // Per register file: Set (false when the range runs past the file; with save, the current
    // values of the range are kept first), Get (false out of range) and Restore (the saved
    // values back; not sent to the device).
#define NI_CONSTANT_FILE_OPERATIONS(NAME, TYPE, FILE)                                              \
    bool Set##NAME(uint32_t uiStart, const TYPE* pValues, uint32_t uiCount, bool bSave)            \
    {                                                                                              \
        return Set(FILE, uiStart, pValues, uiCount, bSave);                                        \
    }                                                                                              \
    bool Get##NAME(uint32_t uiStart, TYPE* pOut, uint32_t uiCount) const                           \
    {                                                                                              \
        return Get(FILE, uiStart, pOut, uiCount);                                                  \
    }                                                                                              \
    bool Restore##NAME(uint32_t uiStart, uint32_t uiCount)                                         \
    {                                                                                              \
        return Restore(FILE, uiStart, uiCount);                                                    \
    }
    NI_CONSTANT_FILE_OPERATIONS(VertexShaderConstantF, float, VERTEX_FLOAT);
    NI_CONSTANT_FILE_OPERATIONS(PixelShaderConstantF, float, PIXEL_FLOAT);
    NI_CONSTANT_FILE_OPERATIONS(VertexShaderConstantI, int32_t, VERTEX_INT);
    NI_CONSTANT_FILE_OPERATIONS(PixelShaderConstantI, int32_t, PIXEL_INT);
    NI_CONSTANT_FILE_OPERATIONS(VertexShaderConstantB, int32_t, VERTEX_BOOL);
    NI_CONSTANT_FILE_OPERATIONS(PixelShaderConstantB, int32_t, PIXEL_BOOL);
#undef NI_CONSTANT_FILE_OPERATIONS

    // Sends each file's changed range (vertex float, pixel float, vertex bool, pixel bool,
    // vertex int, pixel int) and empties the ranges.
    virtual void Commit();

    // The pending range [first, last); first = count and last = 0 when nothing is pending.
    void GetDirtyRange(RegisterFile eFile, uint32_t& uiFirst, uint32_t& uiLast) const;

private:
    struct File
    {
        uint32_t m_uiElementBytes = 16;
        uint32_t m_uiCount = 0;
        std::vector<uint8_t> m_kCurrent;
        std::vector<uint8_t> m_kSaved;
        uint32_t m_uiFirstDirty = 0;
        uint32_t m_uiLastDirty = 0;
    };
    bool Set(RegisterFile eFile, uint32_t uiStart, const void* pvValues, uint32_t uiCount,
             bool bSave);
    bool Get(RegisterFile eFile, uint32_t uiStart, void* pvOut, uint32_t uiCount) const;
    bool Restore(RegisterFile eFile, uint32_t uiStart, uint32_t uiCount);
    static bool InRange(const File& kFile, uint32_t uiStart, uint32_t uiCount)
    {
        return static_cast<uint64_t>(uiStart) + uiCount <= kFile.m_uiCount;
    }

    File m_akFiles[FILE_COUNT];
    platform::IDirect3DDevice9* m_pkDevice; // counted
    NiDX9Renderer* m_pkRenderer;
    NiDX9RenderStateManager* m_pkRenderState;
    bool m_bSoftwareConstants = false;
};

typedef NiPointer<NiDX9ShaderConstantCache> NiDX9ShaderConstantCachePtr;
