#pragma once
// The shader library of effect files (".fx"): loads every effect file of its folders through
// the effect factory, describes their shaders to the engine and hands out the effect shader of
// a name and implementation. Also the library's engine registration (NiD3DXEffectShaderLib,
// the last entry of the engine library table).
#include "engine/shaders/ShaderLibrary.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class NiD3DXEffectFile;
class NiDX9Renderer;
class ShaderLibraryInfo;

class NiD3DXEffectShaderLib : public ShaderLibrary
{
public:
    NiD3DXEffectShaderLib();
    ~NiD3DXEffectShaderLib() override;

    NiShader* GetShader(NiRenderer* pkRenderer, const char* pcName,
                        uint32_t uiImplementation) override;
    void SetRenderer(NiRenderer* pkRenderer) override;
    NiDX9Renderer* GetRenderer() const { return GetD3DRenderer(); }

    // Takes ownership; false (the file stays the caller's) for null or a file already held.
    bool InsertEffectFile(NiD3DXEffectFile* pkFile);
    uint32_t GetFileCount() const { return uint32_t(m_kFiles.size()); }
    NiD3DXEffectFile* GetFile(uint32_t uiIndex) const;
    // The file that defines the shader name, or null.
    NiD3DXEffectFile* FindFileForName(const char* pcName) const;

    // Loads the ".fx" files of one folder (and its sub-folders with bRecurse); false when the
    // folder cannot be read.
    bool LoadFolder(const char* pcFolder, bool bRecurse);

    // The library for the renderer with the effect files of the folders; null without a
    // renderer or when no file loads.
    static NiD3DXEffectShaderLib* LoadD3DXEffectFiles(NiRenderer* pkRenderer, uint32_t uiFolders,
                                                      const char* const* ppcFolders, bool bRecurse);

private:
    std::vector<std::unique_ptr<NiD3DXEffectFile>> m_kFiles;
    std::map<std::string, NiD3DXEffectFile*> m_kNames;
};

// The library's class-creation entry: the library in *ppkLibrary (null when none was made);
// true exactly when one was.
bool NiD3DXEffectShaderLibClassCreate(NiRenderer* pkRenderer, uint32_t uiFolders,
                                      const char* const* ppcFolders, bool bRecurse,
                                      ShaderLibraryBase** ppkLibrary);

// Engine registration: the initialise and shut-down pair runs its body once however often the
// library is registered; shut-down frees the shared bone scratch and the effect factory.
bool NiD3DXEffectShaderLibInitialize();
void NiD3DXEffectShaderLibShutdown();
bool IsNiD3DXEffectShaderLibInitialized();
void RegisterNiD3DXEffectShaderLibLibrary();
