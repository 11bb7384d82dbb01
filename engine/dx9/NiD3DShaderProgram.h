#pragma once
// A compiled vertex or pixel shader program with what it takes to make it again after the device
// was lost: its name (its key in the program factory), the file it came from, its shader code and
// the creator that made it. Constant setters write through the render-state manager's
// shader-constant cache.
#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"

#include <cstdint>
#include <memory>

class NiD3DShaderConstantMapEntry;
class NiDX9Renderer;
class NiDX9RenderStateManager;
class ShaderProgramCreator;
namespace platform
{
class IDirect3DDevice9;
}

class NiD3DShaderProgram : public NiRefObject
{
public:
    ~NiD3DShaderProgram() override;

    virtual const char* GetName() const { return m_pcName.get(); }
    virtual void SetName(const char* pcName);
    virtual const char* GetFileName() const { return m_pcFileName.get(); }
    virtual void SetFileName(const char* pcFileName);
    virtual uint32_t GetCodeSize() const { return m_uiCodeSize; }
    virtual const uint8_t* GetCode() const { return m_pucCode.get(); }
    // The program owns the block from here on.
    virtual void SetCode(uint32_t uiSize, std::unique_ptr<uint8_t[]> pucCode);
    virtual ShaderProgramCreator* GetCreator() const { return m_pkCreator; }
    virtual void SetCreator(ShaderProgramCreator* pkCreator) { m_pkCreator = pkCreator; }

    // Single values and matrices: a null pvData means the entry's own data, a count of 0 the
    // entry's register count. False for a range outside the register file.
    virtual bool SetVertexShaderConstant(NiD3DShaderConstantMapEntry* pkEntry, const void* pvData,
                                         uint32_t uiCount);
    // Matrix palettes: element i is the matrix index[i] of pvData.
    virtual bool SetVertexShaderConstantArray(NiD3DShaderConstantMapEntry* pkEntry,
                                              const void* pvData, uint32_t uiElements,
                                              uint32_t uiRegistersPerElement,
                                              const uint16_t* puiIndices);
    virtual bool SetPixelShaderConstant(NiD3DShaderConstantMapEntry* pkEntry, const void* pvData,
                                        uint32_t uiCount);
    virtual bool SetPixelShaderConstantArray(NiD3DShaderConstantMapEntry* pkEntry,
                                             const void* pvData, uint32_t uiElements,
                                             uint32_t uiRegistersPerElement,
                                             const uint16_t* puiIndices);

    NiDX9Renderer* GetRenderer() const { return m_pkRenderer; }
    platform::IDirect3DDevice9* GetD3DDevice() const { return m_pkD3DDevice; }
    // Counted: the previous device is released.
    void SetD3DDevice(platform::IDirect3DDevice9* pkDevice);
    NiDX9RenderStateManager* GetRenderStateManager() const { return m_pkRenderState; }
    void SetRenderStateManager(NiDX9RenderStateManager* pkState) { m_pkRenderState = pkState; }

    // The renderer new programs are made for (the shader system sets and clears it).
    static void SetDefaultRenderer(NiDX9Renderer* pkRenderer) { ms_pkRenderer = pkRenderer; }
    static NiDX9Renderer* GetDefaultRenderer() { return ms_pkRenderer; }

protected:
    // A null renderer leaves device and render state null.
    explicit NiD3DShaderProgram(NiDX9Renderer* pkRenderer);

    // The writes of both program kinds; bVertex picks the register files.
    bool SetConstant(bool bVertex, NiD3DShaderConstantMapEntry* pkEntry, const void* pvData,
                     uint32_t uiCount);
    bool SetConstantArray(bool bVertex, NiD3DShaderConstantMapEntry* pkEntry, const void* pvData,
                          uint32_t uiElements, uint32_t uiRegistersPerElement,
                          const uint16_t* puiIndices);

    std::unique_ptr<char[]> m_pcName;
    std::unique_ptr<char[]> m_pcFileName;
    uint32_t m_uiCodeSize = 0;
    std::unique_ptr<uint8_t[]> m_pucCode;
    ShaderProgramCreator* m_pkCreator = nullptr;
    platform::IDirect3DDevice9* m_pkD3DDevice = nullptr;
    NiDX9Renderer* m_pkRenderer = nullptr;
    NiDX9RenderStateManager* m_pkRenderState = nullptr;

    static NiDX9Renderer* ms_pkRenderer;
};

typedef NiPointer<NiD3DShaderProgram> NiD3DShaderProgramPtr;
