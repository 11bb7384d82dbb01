#pragma once
// Hands out vertex and pixel shader programs by name: a cache of the programs made so far (no
// references held; a program leaves it when destroyed), the folders program files are searched
// in (the newest first), and the registry that picks the creator of a program file by its
// extension ("hlsl", "vsh"/"psh", "vso"/"pso").
#include "engine/main/NiRefObject.h"

#include <cstdint>
#include <list>
#include <string>

class NiD3DPixelShader;
class NiD3DVertexShader;
class ShaderProgramCreator;
namespace platform
{
class IDirect3DVertexDeclaration9;
}

class NiD3DShaderProgramFactory : public NiRefObject
{
public:
    NiD3DShaderProgramFactory();
    ~NiD3DShaderProgramFactory() override;

    // The factory or null (none while no renderer is bound).
    static NiD3DShaderProgramFactory* GetFactory();
    // Makes the factory when there is none; false when that failed.
    static bool CreateFactory();
    static void DestroyFactory();

    // Programs: a cached program of that name is returned as it is; otherwise the creator of the
    // file's extension makes one and the cache keeps it under its name. Null without a factory,
    // a file name (or buffer), or a creator.
    static NiD3DVertexShader* CreateVertexShader(const char* pcFile, const char* pcName,
                                                 const char* pcEntry, const char* pcTarget,
                                                 platform::IDirect3DVertexDeclaration9* pkDecl,
                                                 uint32_t uiUsage, bool bSoftwareVP);
    static NiD3DVertexShader*
    CreateVertexShaderFromBuffer(const void* pvBuffer, uint32_t uiSize, const char* pcFile,
                                 const char* pcName, const char* pcEntry, const char* pcTarget,
                                 platform::IDirect3DVertexDeclaration9* pkDecl, uint32_t uiUsage,
                                 bool bSoftwareVP);
    static NiD3DPixelShader* CreatePixelShader(const char* pcFile, const char* pcName,
                                               const char* pcEntry, const char* pcTarget);
    static NiD3DPixelShader* CreatePixelShaderFromBuffer(const void* pvBuffer, uint32_t uiSize,
                                                         const char* pcFile, const char* pcName,
                                                         const char* pcEntry, const char* pcTarget);
    static NiD3DVertexShader* FindVertexShader(const char* pcName);
    static NiD3DPixelShader* FindPixelShader(const char* pcName);
    static void InsertVertexShader(NiD3DVertexShader* pkShader);
    static void InsertPixelShader(NiD3DPixelShader* pkShader);
    static void RemoveVertexShader(const char* pcName);
    static void RemovePixelShader(const char* pcName);

    // Folders: '/' becomes '\'; a folder already listed (ignoring case) is not added again.
    void AddProgramDirectory(const char* pcDirectory);
    void RemoveProgramDirectory(const char* pcDirectory);
    void RemoveAllProgramDirectories();
    const std::list<std::string>& GetProgramDirectories() const { return m_kDirectories; }
    // The file itself when it can be opened, else the first folder (newest first) that holds
    // its name and extension; kPath receives the path found (or the last one tried).
    static bool ResolveProgramFile(const char* pcFile, std::string& kPath);

    // Creator registry: extensions without their dot, compared without case.
    static bool RegisterProgramCreator(const char* pcExtension, ShaderProgramCreator* pkCreator);
    static void UnregisterProgramCreator(ShaderProgramCreator* pkCreator);
    // The creator of the file's extension (a name without one is looked up whole).
    static ShaderProgramCreator* GetProgramCreator(const char* pcFile);
    static void CreateProgramCreatorRegistry();
    static void DestroyProgramCreatorRegistry();

    // Flags every compilation and assembly adds to its own.
    static uint32_t GetExtraShaderCompileFlags();
    static void SetExtraShaderCompileFlags(uint32_t uiFlags);

private:
    struct Caches;
    Caches* m_pkCaches;
    std::list<std::string> m_kDirectories;
};
