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

    bool SetVertexShaderConstantF(uint32_t uiStart, const float* pfValues, uint32_t uiCount,
                                  bool bSave);
    bool GetVertexShaderConstantF(uint32_t uiStart, float* pfOut, uint32_t uiCount) const;
    bool RestoreVertexShaderConstantF(uint32_t uiStart, uint32_t uiCount);
    bool SetPixelShaderConstantF(uint32_t uiStart, const float* pfValues, uint32_t uiCount,
                                 bool bSave);
    bool GetPixelShaderConstantF(uint32_t uiStart, float* pfOut, uint32_t uiCount) const;
    bool RestorePixelShaderConstantF(uint32_t uiStart, uint32_t uiCount);
    bool SetVertexShaderConstantI(uint32_t uiStart, const int32_t* piValues, uint32_t uiCount,
                                  bool bSave);
    bool GetVertexShaderConstantI(uint32_t uiStart, int32_t* piOut, uint32_t uiCount) const;
    bool RestoreVertexShaderConstantI(uint32_t uiStart, uint32_t uiCount);
    bool SetPixelShaderConstantI(uint32_t uiStart, const int32_t* piValues, uint32_t uiCount,
                                 bool bSave);
    bool GetPixelShaderConstantI(uint32_t uiStart, int32_t* piOut, uint32_t uiCount) const;
    bool RestorePixelShaderConstantI(uint32_t uiStart, uint32_t uiCount);
    bool SetVertexShaderConstantB(uint32_t uiStart, const int32_t* piValues, uint32_t uiCount,
                                  bool bSave);
    bool GetVertexShaderConstantB(uint32_t uiStart, int32_t* piOut, uint32_t uiCount) const;
    bool RestoreVertexShaderConstantB(uint32_t uiStart, uint32_t uiCount);
    bool SetPixelShaderConstantB(uint32_t uiStart, const int32_t* piValues, uint32_t uiCount,
                                 bool bSave);
    bool GetPixelShaderConstantB(uint32_t uiStart, int32_t* piOut, uint32_t uiCount) const;
    bool RestorePixelShaderConstantB(uint32_t uiStart, uint32_t uiCount);

    // Sends each file's changed range (vertex float, pixel float, vertex bool, pixel bool,
    // vertex int, pixel int) and empties the ranges.
    virtual void Commit();

    uint32_t GetRegisterCount(RegisterFile eFile) const { return m_akFiles[eFile].m_uiCount; }
    bool GetSoftwareConstants() const { return m_bSoftwareConstants; }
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
