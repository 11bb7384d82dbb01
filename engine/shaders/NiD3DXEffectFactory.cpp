#include "engine/shaders/NiD3DXEffectFactory.h"

#include "engine/dx9/NiD3DShaderProgramFactory.h"
#include "engine/dx9/NiD3DUtility.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/ShaderFactory.h"
#include "engine/shaders/NiD3DXEffectFile.h"
#include "engine/system/EngineFile.h"
#include "platform/d3dx9/D3DXEffect.h"

#include <strings.h>
#include <vector>

using namespace platform;

namespace
{
NiD3DXEffectFactory* g_pkFactory = nullptr;
NiDX9Renderer* g_pkRenderer = nullptr;
IDirect3DDevice9* g_pkDevice = nullptr; // counted
uint32_t g_uiCompileFlags = 0;
std::string g_kEffectFolder;

std::string TakeErrorText(ID3DXBuffer*& rpkErrors)
{
    std::string kText;
    if (rpkErrors)
    {
        if (rpkErrors->GetBufferPointer() && rpkErrors->GetBufferSize())
            kText.assign(static_cast<const char*>(rpkErrors->GetBufferPointer()),
                         rpkErrors->GetBufferSize());
        rpkErrors->Release();
        rpkErrors = nullptr;
    }
    // The compiler's text may end in its terminator.
    while (!kText.empty() && kText.back() == '\0')
        kText.pop_back();
    return kText;
}

uint32_t EffectCompileFlags()
{
    return g_uiCompileFlags | NiD3DShaderProgramFactory::GetExtraShaderCompileFlags();
}
} // namespace

NiD3DXEffectFactory* NiD3DXEffectFactory::Get()
{
    if (!g_pkFactory)
        g_pkFactory = new NiD3DXEffectFactory;
    return g_pkFactory;
}

NiD3DXEffectFactory* NiD3DXEffectFactory::GetExisting()
{
    return g_pkFactory;
}

NiD3DXEffectFactory::~NiD3DXEffectFactory()
{
    for (auto& kEntry : m_kFiles)
        kEntry.second->ReleaseEffect();
    m_kFiles.clear();
    if (g_pkFactory == this)
        g_pkFactory = nullptr;
}

NiD3DXEffectFile* NiD3DXEffectFactory::FindFile(const char* pcPath) const
{
    if (!pcPath)
        return nullptr;
    auto kFound = m_kFiles.find(pcPath);
    return kFound == m_kFiles.end() ? nullptr : kFound->second;
}

void NiD3DXEffectFactory::InsertFile(NiD3DXEffectFile* pkFile)
{
    if (!pkFile || !pkFile->GetName() || !*pkFile->GetName())
        return;
    m_kFiles[pkFile->GetName()] = pkFile;
}

void NiD3DXEffectFactory::RemoveFile(const char* pcPath)
{
    if (pcPath)
        m_kFiles.erase(pcPath);
}

NiD3DXEffectFile* NiD3DXEffectFactory::GetOrLoad(const char* pcPath)
{
    NiD3DXEffectFactory* pkFactory = Get();
    if (!pcPath || !*pcPath)
        return nullptr;
    if (NiD3DXEffectFile* pkFile = pkFactory->FindFile(pcPath))
    {
        if ((pkFile->GetEffect() && pkFile->IsDeviceBound()) || !g_pkRenderer)
            return pkFile;
        // Recompiled into the same file; null when the compilation failed (the file stays
        // mapped and owned by its library).
        NiD3DXEffectFile* pkReloaded = pkFile;
        LoadEffectFile(pcPath, pkReloaded);
        return pkReloaded;
    }
    NiD3DXEffectFile* pkFile = nullptr;
    if (!LoadEffectFile(pcPath, pkFile) || !pkFile)
        return nullptr;
    pkFile->SetLoadWord(2);
    if (!pkFile->IsDeviceBound())
        pkFile->ReleaseEffect();
    pkFactory->InsertFile(pkFile);
    return pkFile;
}

bool NiD3DXEffectFactory::LoadEffectFile(const char* pcPath, NiD3DXEffectFile*& rpkFile)
{
    if (!pcPath || !*pcPath)
    {
        ShaderFactory::ReportError(1, 0, "Missing D3D Effect file name\n");
        return false;
    }
    char acExtension[256];
    GetPathExtension(pcPath, acExtension, sizeof(acExtension));
    acExtension[sizeof(acExtension) - 1] = '\0';
    if (strcasecmp(acExtension, ".fx") != 0)
    {
        rpkFile = nullptr;
        ShaderFactory::ReportError(1, 0, "Invalid D3D Effect file %s\n", pcPath);
        return false;
    }
    std::string kFullPath;
    if (!FindEffectFilePath(pcPath, kFullPath))
    {
        ShaderFactory::ReportError(1, 0, "Failed to find D3D Effect file %s\n", pcPath);
        return false;
    }

    ID3DXBuffer* pkErrors = nullptr;
    ID3DXBaseEffect* pkEffect = nullptr;
    HRESULT hr;
    if (g_pkDevice)
    {
        ID3DXEffect* pkCompiled = nullptr;
        hr = D3DXCreateEffectFromFileA(g_pkDevice, kFullPath.c_str(), nullptr, nullptr,
                                       EffectCompileFlags(), nullptr, &pkCompiled, &pkErrors);
        pkEffect = pkCompiled;
    }
    else
    {
        ID3DXEffectCompiler* pkCompiler = nullptr;
        hr = D3DXCreateEffectCompilerFromFileA(kFullPath.c_str(), nullptr, nullptr,
                                               EffectCompileFlags(), &pkCompiler, &pkErrors);
        pkEffect = pkCompiler;
    }
    const std::string kErrors = TakeErrorText(pkErrors);
    if (FAILED(hr) || !pkEffect)
    {
        if (pkEffect)
            pkEffect->Release();
        ShaderFactory::ReportError(1, 0, "Failed to compile D3D Effect using Temp Device:\n %s\n",
                                   kErrors.c_str());
        rpkFile = nullptr;
        return false;
    }
    if (!rpkFile)
    {
        rpkFile = new NiD3DXEffectFile;
        rpkFile->SetName(pcPath);
    }
    rpkFile->SetEffect(pkEffect, g_pkDevice);
    return true;
}

bool NiD3DXEffectFactory::FindEffectFilePath(const char* pcPath, std::string& rkFullPath)
{
    if (!pcPath)
        return false;
    if (FileExists(pcPath, 0))
    {
        rkFullPath = pcPath;
        return true;
    }
    if (!g_pkFactory)
    {
        ShaderFactory::ReportError(1, 0, "No valid D3D Effect factory\n");
        return false;
    }
    char acDrive[8], acDir[260], acName[260], acExt[260];
    SplitPath(pcPath, acDrive, acDir, acName, acExt);
    if (g_kEffectFolder.empty())
    {
        ShaderFactory::ReportError(1, 0, "Invalid or no D3D Effect directory\n");
        return false;
    }
    const char cLast = g_kEffectFolder.back();
    rkFullPath = g_kEffectFolder + ((cLast == '/' || cLast == '\\') ? "" : "\\") + acName + acExt;
    if (FileExists(rkFullPath, 0))
        return true;
    ShaderFactory::ReportError(1, 0, "D3D Effect file not found %s\n", pcPath);
    return false;
}

NiD3DXEffectFile* NiD3DXEffectFactory::LoadEffectFromMemory(const char* pcName, const void* pvData,
                                                            uint32_t uiSize)
{
    NiD3DXEffectFactory* pkFactory = Get();
    if (!pcName || !*pcName)
        return nullptr;
    if (NiD3DXEffectFile* pkFile = pkFactory->FindFile(pcName))
        return pkFile;
    if (!g_pkDevice)
    {
        ShaderFactory::ReportError(1, 0, "No D3D device exists for creating D3D Effects\n");
        return nullptr;
    }
    ID3DXBuffer* pkErrors = nullptr;
    ID3DXEffect* pkEffect = nullptr;
    const HRESULT hr = D3DXCreateEffect(g_pkDevice, pvData, uiSize, nullptr, nullptr,
                                        EffectCompileFlags(), nullptr, &pkEffect, &pkErrors);
    const std::string kErrors = TakeErrorText(pkErrors);
    if (FAILED(hr) || !pkEffect)
    {
        if (pkEffect)
            pkEffect->Release();
        ShaderFactory::ReportError(1, 0, "Failed to compile D3D Effect using Temp Device:\n %s\n",
                                   kErrors.c_str());
        return nullptr;
    }
    NiD3DXEffectFile* pkFile = new NiD3DXEffectFile;
    pkFile->SetName(pcName);
    pkFile->SetEffect(pkEffect, g_pkDevice);
    pkFactory->InsertFile(pkFile);
    return pkFile;
}

void NiD3DXEffectFactory::SetRenderer(NiDX9Renderer* pkRenderer)
{
    if (pkRenderer == g_pkRenderer)
        return;
    if (pkRenderer)
        SetDevice(pkRenderer->GetD3DDevice());
    else if (g_pkDevice)
    {
        g_pkDevice->Release();
        g_pkDevice = nullptr;
        ReleaseAllEffects();
    }
    g_pkRenderer = pkRenderer;
}

NiDX9Renderer* NiD3DXEffectFactory::GetRenderer()
{
    return g_pkRenderer;
}

void NiD3DXEffectFactory::SetDevice(IDirect3DDevice9* pkDevice)
{
    if (pkDevice == g_pkDevice)
        return;
    if (g_pkDevice)
        g_pkDevice->Release();
    g_pkDevice = pkDevice;
    if (g_pkDevice)
        g_pkDevice->AddRef();
    if (g_pkFactory)
        ReleaseAllEffects();
}

IDirect3DDevice9* NiD3DXEffectFactory::GetDevice()
{
    return g_pkDevice;
}

void NiD3DXEffectFactory::ReleaseAllEffects()
{
    if (!g_pkFactory)
        return;
    for (auto& kEntry : g_pkFactory->m_kFiles)
        kEntry.second->ReleaseEffect();
}

namespace
{
template <class F>
void ForEachBoundEffect(const std::map<std::string, NiD3DXEffectFile*>& kFiles, F&& fnEach)
{
    for (const auto& kEntry : kFiles)
    {
        NiD3DXEffectFile* pkFile = kEntry.second;
        if (!pkFile->GetEffect() || !pkFile->IsDeviceBound())
            continue;
        void* pvEffect = nullptr;
        if (FAILED(pkFile->GetEffect()->QueryInterface(IID_ID3DXEffect, &pvEffect)))
            continue;
        ID3DXEffect* pkEffect = static_cast<ID3DXEffect*>(pvEffect);
        fnEach(pkEffect);
        pkEffect->Release();
    }
}
} // namespace

void NiD3DXEffectFactory::OnLostDevice(uint32_t uiCounter)
{
    NiD3DXEffectFactory* pkFactory = Get();
    if (pkFactory->m_iLastLost == int64_t(uiCounter))
        return;
    ForEachBoundEffect(pkFactory->m_kFiles,
                       [](ID3DXEffect* pkEffect) { pkEffect->OnLostDevice(); });
    pkFactory->m_iLastLost = uiCounter;
}

void NiD3DXEffectFactory::OnResetDevice(uint32_t uiCounter)
{
    NiD3DXEffectFactory* pkFactory = Get();
    if (pkFactory->m_iLastReset == int64_t(uiCounter))
        return;
    ForEachBoundEffect(pkFactory->m_kFiles,
                       [](ID3DXEffect* pkEffect) { pkEffect->OnResetDevice(); });
    pkFactory->m_iLastReset = uiCounter;
}

void NiD3DXEffectFactory::Shutdown()
{
    delete g_pkFactory;
    g_pkFactory = nullptr;
    if (g_pkRenderer || g_pkDevice)
    {
        if (g_pkDevice)
            g_pkDevice->Release();
        g_pkDevice = nullptr;
        g_pkRenderer = nullptr;
    }
    g_kEffectFolder.clear();
}

void NiD3DXEffectFactory::SetCompileFlags(uint32_t uiFlags)
{
    g_uiCompileFlags = uiFlags;
}

uint32_t NiD3DXEffectFactory::GetCompileFlags()
{
    return g_uiCompileFlags;
}

void NiD3DXEffectFactory::SetEffectFolder(const char* pcFolder)
{
    g_kEffectFolder = pcFolder ? pcFolder : "";
}

const char* NiD3DXEffectFactory::GetEffectFolder()
{
    return g_kEffectFolder.empty() ? nullptr : g_kEffectFolder.c_str();
}
