#pragma once
// The Direct3D shader factory: the process-wide ShaderFactory of the renderer library. It hands
// out shaders by name and implementation, binds them to geometry, carries the renderer that
// shaders are made for, and keeps the named global shader constants: values that many shaders
// read (camera position, light colours, ...), kept up to date by the game's graphics code.
// Texture stages hold an entry while their texture matrix comes from one.
// The shader table holds no references: a shader leaves it when it is destroyed. The library
// table holds one reference per library. The shader-program folders live in the program factory.
#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"
#include "engine/main/ShaderFactory.h"

#include <cstdint>
#include <memory>

class NiDX9Renderer;

class NiD3DShaderFactory : public ShaderFactory
{
public:
    class GlobalConstantEntry : public NiRefObject
    {
    public:
        GlobalConstantEntry(const char* pcName, uint32_t uiType);
        ~GlobalConstantEntry() override;
        const char* GetName() const { return m_pcName.get(); }
        uint32_t GetType() const { return m_uiType; }
        uint32_t GetDataSize() const { return m_uiDataSize; }
        const void* GetData() const { return m_pucData.get(); }
        // A larger size replaces the block; a smaller one keeps the stored size and the bytes
        // after the copied ones.
        void SetData(uint32_t uiSize, const void* pvSource);

    private:
        std::unique_ptr<char[]> m_pcName;
        uint32_t m_uiType;
        uint32_t m_uiDataSize = 0;
        std::unique_ptr<uint8_t[]> m_pucData;
    };

    // Null when the name is not registered. The entry is not referenced for the caller.
    static GlobalConstantEntry* FindGlobalShaderConstant(const char* pcName);
    // An existing name with the same type gains a reference; another type fails.
    static bool RegisterGlobalShaderConstant(const char* pcName, uint32_t uiType, uint32_t uiSize,
                                             const void* pvData);
    // Drops one reference; the last one removes the entry.
    static bool ReleaseGlobalShaderConstant(const char* pcName);
    static bool UpdateGlobalShaderConstant(const char* pcName, uint32_t uiSize, const void* pvData);
    static bool GetGlobalShaderConstant(const char* pcName, uint32_t& uiSize, const void*& pvData);
    // Library shut-down: one release for every registered constant.
    static void ReleaseAllGlobalShaderConstants();

    // ---- the one factory ------------------------------------------------------------------
    // The factory or null.
    static NiD3DShaderFactory* GetFactory();
    // Makes the factory when there is none and installs it as the current shader factory; the
    // current shader factory.
    static ShaderFactory* Create();
    // Uninstalls the factory when it is the current one and lets it go.
    static void Destroy();
    static bool IsActive();
    // Makes the factory current again after another one was installed, emptying that one's
    // shaders and libraries first; false when it already is current (or does not exist).
    static bool MakeActive();

    ~NiD3DShaderFactory() override;

    // ---- shaders and libraries ------------------------------------------------------------
    // Null without a renderer or a name; reports a shader that cannot be found when asked to.
    NiShader* RetrieveShader(const char* pcName, uint32_t uiImplementation,
                             bool bReportNotFound) override;
    NiShader* FindShader(const char* pcName, uint32_t uiImplementation) override;
    // Registers the shader (an unnamed one is named "NiD3DShader<n>") and binds it; false when
    // its name and implementation belong to another shader.
    bool AssignShaderToGeometry(NiGeometry* pkGeometry, NiShader* pkShader) override;
    bool BindGeometryShaderImpl(NiGeometry* pkGeometry, const char* pcName,
                                uint32_t uiImplementation) override;
    bool ReleaseGeometryShader(NiGeometry* pkGeometry) override;
    void InsertShader(NiShader* pkShader, uint32_t uiImplementation) override;
    bool RemoveShader(const char* pcName, uint32_t uiImplementation) override;
    void RemoveAllShadersImpl() override;
    void InsertLibrary(ShaderLibraryBase* pkLibrary) override;
    ShaderLibraryBase* FindLibrary(const char* pcName) override;
    void RemoveLibrary(const char* pcName) override;
    void RemoveAllLibrariesImpl() override;
    ShaderLibraryBase* GetFirstLibrary() override;
    ShaderLibraryBase* GetNextLibrary() override;

    // ---- versions, renderer and program folders -------------------------------------------
    uint32_t GetMinorPixelShaderVersion(uint32_t uiVersion) override;
    uint32_t GetMajorPixelShaderVersion(uint32_t uiVersion) override;
    uint32_t CreatePixelShaderVersion(uint8_t ucMajor, uint8_t ucMinor) override;
    uint32_t GetMinorVertexShaderVersion(uint32_t uiVersion) override;
    uint32_t GetMajorVertexShaderVersion(uint32_t uiVersion) override;
    uint32_t CreateVertexShaderVersion(uint8_t ucMajor, uint8_t ucMinor) override;
    const char* GetRendererString() const override;
    const char* GetFirstProgramDirectory(uint32_t& uiPosition) override;
    const char* GetNextProgramDirectory(uint32_t& uiPosition) override;
    void AddProgramDirectory(const char* pcDirectory) override;
    void RemoveProgramDirectory(const char* pcDirectory) override;
    void RemoveAllProgramDirectories() override;

    // The renderer shaders are made for (not counted); null until one is bound.
    virtual void SetRenderer(NiDX9Renderer* pkRenderer);
    NiDX9Renderer* GetRenderer() const { return m_pkRenderer; }
    // Has the renderer drop every shader it holds.
    virtual void PurgeRendererShaders();
    // Binds every registered shader that lost its device objects to the renderer again.
    virtual void RestoreShaders();
    // A shader being destroyed leaves every entry of the shader table.
    void ForgetShader(NiShader* pkShader) override;

protected:
    NiD3DShaderFactory();

private:
    struct Tables;
    NiDX9Renderer* m_pkRenderer = nullptr;
    std::unique_ptr<Tables> m_pkTables;
};

// Library start-up: makes and installs the factory.
void CreateShaderFactory();
