#pragma once
// The process-wide shader factory: turns the shader names that geometry asks for into shader
// objects with the help of the registered shader libraries. There is at most one factory; the
// renderer's shader system makes the concrete factory and installs it. The static entry points
// below are what the rest of the program calls; each does nothing and answers false, null or 0
// while no factory is installed.
#include "engine/main/NiRefObject.h"

#include <cstddef>
#include <cstdint>

class NiGeometry;
class NiRenderer;
class NiShader;
class ShaderLibraryBase;

class ShaderFactory : public NiRefObject
{
public:
    // Creates the library of that name for the renderer and lets it load its shader files
    // from the folders; true on success, with the library in *ppkLibrary (it may stay null).
    typedef bool (*ClassCreateCallback)(const char* pcLibraryName, NiRenderer* pkRenderer,
                                        uint32_t uiFolderCount, const char* const* ppcFolders,
                                        bool bRecurse, ShaderLibraryBase** ppkLibrary);
    // Parses the text shaders of the folder for the library and stores them compiled; the
    // number of shader files parsed.
    typedef int32_t (*RunParserCallback)(const char* pcLibraryName, NiRenderer* pkRenderer,
                                         const char* pcFolder, bool bRecurse);
    // Shows or logs an error message; its answer is ReportError's.
    typedef int32_t (*ErrorCallback)(const char* pcMessage, uint32_t uiCode1, uint32_t uiCode2);

    // Longer messages are cut to this size (terminator included).
    static constexpr size_t ERROR_BUFFER_SIZE = 2048;

    ~ShaderFactory() override;

    // ---- operations of the factory (the concrete factory replaces them all) ---------------
    // Shaders are keyed by their name immediately followed by the decimal implementation.
    // bReportNotFound: whether a shader that cannot be found is reported.
    virtual NiShader* RetrieveShader(const char* pcName, uint32_t uiImplementation,
                                     bool bReportNotFound);
    virtual NiShader* FindShader(const char* pcName, uint32_t uiImplementation);
    virtual bool AssignShaderToGeometry(NiGeometry* pkGeometry, NiShader* pkShader);
    virtual bool BindGeometryShaderImpl(NiGeometry* pkGeometry, const char* pcName,
                                        uint32_t uiImplementation);
    virtual bool ReleaseGeometryShader(NiGeometry* pkGeometry);
    virtual void InsertShader(NiShader* pkShader, uint32_t uiImplementation);
    virtual bool RemoveShader(const char* pcName, uint32_t uiImplementation);
    virtual void RemoveAllShadersImpl();
    // A shader being destroyed leaves every table entry that names it; nothing in the base.
    virtual void ForgetShader(NiShader*) {}
    virtual void InsertLibrary(ShaderLibraryBase* pkLibrary);
    virtual ShaderLibraryBase* FindLibrary(const char* pcName);
    virtual void RemoveLibrary(const char* pcName);
    virtual void RemoveAllLibrariesImpl();
    // Walk the registered libraries; null after the last.
    virtual ShaderLibraryBase* GetFirstLibrary();
    virtual ShaderLibraryBase* GetNextLibrary();

    // ---- operations each renderer's factory supplies ---------------------------------------
    // Shader version tokens: minor and major byte of a pixel or vertex shader version, and the
    // token of a version.
    virtual uint32_t GetMinorPixelShaderVersion(uint32_t uiVersion) = 0;
    virtual uint32_t GetMajorPixelShaderVersion(uint32_t uiVersion) = 0;
    virtual uint32_t CreatePixelShaderVersion(uint8_t ucMajor, uint8_t ucMinor) = 0;
    virtual uint32_t GetMinorVertexShaderVersion(uint32_t uiVersion) = 0;
    virtual uint32_t GetMajorVertexShaderVersion(uint32_t uiVersion) = 0;
    virtual uint32_t CreateVertexShaderVersion(uint8_t ucMajor, uint8_t ucMinor) = 0;
    // The renderer the factory makes shaders for ("DX9", ...).
    virtual const char* GetRendererString() const = 0;
    // Walk the folders that shader programs are searched in: the folder at the position (which
    // then moves on), or null at the end; GetFirst starts the walk.
    virtual const char* GetFirstProgramDirectory(uint32_t& uiPosition) = 0;
    virtual const char* GetNextProgramDirectory(uint32_t& uiPosition) = 0;
    virtual void AddProgramDirectory(const char* pcDirectory) = 0;
    virtual void RemoveProgramDirectory(const char* pcDirectory) = 0;
    virtual void RemoveAllProgramDirectories() = 0;

    // ---- static entry points --------------------------------------------------------------
    static ShaderFactory* GetInstance();
    // Has the instance empty its shaders, then its libraries, and lets it go.
    static void Shutdown();
    // False when either is null.
    static bool AssignShader(NiGeometry* pkGeometry, NiShader* pkShader);
    // Gives the geometry the shader of that name and implementation; false for no geometry.
    static bool BindGeometryShader(NiGeometry* pkGeometry, const char* pcName,
                                  uint32_t uiImplementation);
    // Drops the geometry's binding; false for no geometry.
    static bool DetachShader(NiGeometry* pkGeometry);
    static void RemoveAllShaders();
    // Removes the registered library of the library's name.
    static void RemoveLibrary(ShaderLibraryBase* pkLibrary);
    static void RemoveAllLibraries();
    // Inserts the library in place of the registered one of the same name, which stays alive
    // until the insertion is over.
    static void ReplaceLibrary(ShaderLibraryBase* pkLibrary);
    static bool SetClassCreateCallback(ClassCreateCallback pfnCallback);
    static bool SetRunParserCallback(RunParserCallback pfnCallback);
    static bool SetErrorCallback(ErrorCallback pfnCallback);
    // Formats the message (printf style) and answers the error callback's result for
    // (message, code 1, code 2); 0 without a factory or a callback (the message is dropped).
    static int32_t ReportError(uint32_t uiCode1, uint32_t uiCode2, const char* pcFormat, ...)
        __attribute__((format(printf, 3, 4)));

    ClassCreateCallback GetClassCreateCallback() const { return m_pfnClassCreate; }
    RunParserCallback GetRunParserCallback() const { return m_pfnRunParser; }
    ErrorCallback GetErrorCallback() const { return m_pfnError; }

protected:
    // Only concrete factories are made.
    ShaderFactory();
    // Installs the factory as the process-wide instance (counted; a previous instance is let
    // go). Null uninstalls.
    static void SetInstance(ShaderFactory* pkFactory);

private:
    ErrorCallback m_pfnError = nullptr;
    ClassCreateCallback m_pfnClassCreate = nullptr;
    RunParserCallback m_pfnRunParser = nullptr;
};

// Creates the named shader library through the factory's library-creation callback, with the
// current renderer, and registers it with the factory. The callback's answer; false without a
// factory; false and an error report without a callback.
bool LoadAndRegisterShaderLibrary(const char* pcLibraryName, uint32_t uiFolderCount,
                                  const char* const* ppcFolders, bool bRecurse);

// Runs the factory's parser callback for the library over the folder with the current
// renderer: the number of shader files parsed. 0 without a factory; 0 and an error report
// without a callback.
int32_t RunShaderParser(const char* pcLibraryName, const char* pcFolder, bool bRecurse);
