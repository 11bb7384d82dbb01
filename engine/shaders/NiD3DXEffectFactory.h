#pragma once
// The process-wide keeper of effect files: compiles each file once (on the device when one
// exists, else only for reflection), finds files by path, holds the device reference used for
// compiling and hands device loss and reset to the compiled effects once per reset.
#include <cstdint>
#include <map>
#include <string>

namespace platform
{
class IDirect3DDevice9;
}
class NiD3DXEffectFile;
class NiDX9Renderer;

class NiD3DXEffectFactory
{
public:
    // The factory, made on first use.
    static NiD3DXEffectFactory* Get();
    // The factory when it exists, else null.
    static NiD3DXEffectFactory* GetExisting();

    virtual NiD3DXEffectFile* FindFile(const char* pcPath) const;
    // Maps the file by its name (replacing a file of the same name); ignored without a name.
    virtual void InsertFile(NiD3DXEffectFile* pkFile);
    virtual void RemoveFile(const char* pcPath);
    virtual ~NiD3DXEffectFactory();

    // The file of the path: the one already loaded (recompiled when it lost its effect and a
    // renderer is set) or a newly loaded one; null on failure.
    static NiD3DXEffectFile* GetOrLoad(const char* pcPath);
    // Compiles the file at the path into rpkFile (a new file when it is null); false with a
    // report on failure.
    static bool LoadEffectFile(const char* pcPath, NiD3DXEffectFile*& rpkFile);
    // The path itself when the file exists, else the file's name in the effect folder.
    static bool FindEffectFilePath(const char* pcPath, std::string& rkFullPath);
    // An effect compiled from text in memory, mapped under the name.
    static NiD3DXEffectFile* LoadEffectFromMemory(const char* pcName, const void* pvData,
                                                  uint32_t uiSize);

    static void SetRenderer(NiDX9Renderer* pkRenderer);
    static NiDX9Renderer* GetRenderer();
    static void SetDevice(platform::IDirect3DDevice9* pkDevice);
    static platform::IDirect3DDevice9* GetDevice();
    static void ReleaseAllEffects();
    // Each counter value is handled once, however many shaders pass it on.
    static void OnLostDevice(uint32_t uiCounter);
    static void OnResetDevice(uint32_t uiCounter);
    static void Shutdown();

    static void SetCompileFlags(uint32_t uiFlags);
    static uint32_t GetCompileFlags();
    // A null or empty folder clears it.
    static void SetEffectFolder(const char* pcFolder);
    static const char* GetEffectFolder();

    uint32_t GetFileCount() const { return uint32_t(m_kFiles.size()); }

private:
    NiD3DXEffectFactory() = default;

    std::map<std::string, NiD3DXEffectFile*> m_kFiles; // not owned
    int64_t m_iLastLost = -1;
    int64_t m_iLastReset = -1;
};
