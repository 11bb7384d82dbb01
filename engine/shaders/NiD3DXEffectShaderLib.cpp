#include "engine/shaders/NiD3DXEffectShaderLib.h"

#include "engine/dx9/NiD3DUtility.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/shaders/NiD3DXEffectFactory.h"
#include "engine/shaders/NiD3DXEffectFile.h"
#include "engine/shaders/NiD3DXEffectParameter.h"
#include "engine/shaders/NiD3DXEffectShader.h"
#include "engine/shaders/NiD3DXEffectStateManager.h"
#include "engine/shaders/NiD3DXEffectTechnique.h"
#include "engine/shaders/ShaderInfo.h"
#include "engine/shaders/ShaderLibraryInfo.h"
#include "engine/system/EngineLibraryRegistry.h"
#include "platform/win32/Paths.h"

#include <algorithm>
#include <filesystem>
#include <strings.h>
#include <system_error>

namespace
{
bool g_bInitialized = false;

constinit EngineLibraryRegistration g_kRegistration(&NiD3DXEffectShaderLibInitialize,
                                                    &NiD3DXEffectShaderLibShutdown);
} // namespace

NiD3DXEffectShaderLib::NiD3DXEffectShaderLib() : ShaderLibraryBase("NiD3DXEffectShaderLib") {}

NiD3DXEffectShaderLib::~NiD3DXEffectShaderLib()
{
    m_kNames.clear();
    m_kFiles.clear();
    m_spDesc = nullptr;
}

ShaderLibraryInfo* NiD3DXEffectShaderLib::GetShaderLibraryDesc() const
{
    return m_spDesc;
}

void NiD3DXEffectShaderLib::SetShaderLibraryDesc(ShaderLibraryInfo* pkDesc)
{
    if (pkDesc != m_spDesc)
        m_spDesc = pkDesc;
}

void NiD3DXEffectShaderLib::SetRenderer(NiRenderer* pkRenderer)
{
    NiDX9Renderer* pkDX9 = pkRenderer ? NiDynamicCast(NiDX9Renderer, pkRenderer) : nullptr;
    if (pkDX9 == m_pkRenderer)
        return;
    m_pkRenderer = pkDX9;
    NiD3DXEffectFactory::SetRenderer(pkDX9);
}

NiShader* NiD3DXEffectShaderLib::GetShader(NiRenderer* pkRenderer, const char* pcName,
                                           uint32_t uiImplementation)
{
    SetRenderer(pkRenderer);
    NiD3DXEffectFile* pkFile = FindFileForName(pcName);
    return pkFile ? pkFile->GetD3DShader(m_pkRenderer, pcName, uiImplementation) : nullptr;
}

NiD3DXEffectFile* NiD3DXEffectShaderLib::FindFileForName(const char* pcName) const
{
    if (!pcName)
        return nullptr;
    auto kFound = m_kNames.find(pcName);
    return kFound == m_kNames.end() ? nullptr : kFound->second;
}

NiD3DXEffectFile* NiD3DXEffectShaderLib::GetFile(uint32_t uiIndex) const
{
    return uiIndex < m_kFiles.size() ? m_kFiles[uiIndex].get() : nullptr;
}

bool NiD3DXEffectShaderLib::InsertEffectFile(NiD3DXEffectFile* pkFile)
{
    if (!pkFile)
        return false;
    for (const std::unique_ptr<NiD3DXEffectFile>& spFile : m_kFiles)
    {
        if (std::string(spFile->GetName()) == pkFile->GetName())
        {
            ShaderDebugMessage("File %s already in list??\n", pkFile->GetName());
            return false;
        }
    }
    // A file the factory handed to another library already has its owner.
    if (pkFile->GetOwner() && pkFile->GetOwner() != this)
        return false;
    pkFile->SetOwner(this);
    m_kFiles.emplace_back(pkFile);
    if (!m_spDesc)
        m_spDesc = new ShaderLibraryInfo;
    for (ShaderInfo* pkInfo = pkFile->GetFirstShaderInfo(); pkInfo;
         pkInfo = pkFile->GetNextShaderInfo())
    {
        m_spDesc->AddShaderInfo(pkInfo);
        m_spDesc->AddPixelShaderVersion(pkInfo->GetMinPixelShaderVersion());
        m_spDesc->AddPixelShaderVersion(pkInfo->GetMaxPixelShaderVersion());
        m_spDesc->AddVertexShaderVersion(pkInfo->GetMinVertexShaderVersion());
        m_spDesc->AddVertexShaderVersion(pkInfo->GetMaxVertexShaderVersion());
        m_spDesc->AddUserVersion(pkInfo->GetMinUserVersion());
        m_spDesc->AddUserVersion(pkInfo->GetMaxUserVersion());
        m_spDesc->AddPlatformFlags(pkInfo->GetPlatformFlags());
    }
    // Shaders are asked for by their technique-set name (the "shadername"), and by the
    // technique's own name for techniques without one.
    for (NiD3DXEffectTechnique* pkTechnique = pkFile->GetFirstTechnique(); pkTechnique;
         pkTechnique = pkFile->GetNextTechnique())
    {
        m_kNames[pkTechnique->GetTechniqueName()] = pkFile;
        if (pkTechnique->GetShaderName())
            m_kNames[pkTechnique->GetShaderName()] = pkFile;
    }
    return true;
}

uint32_t FindShaderFiles(const char* pcFolder, const char* pcExtension, bool bRecurse,
                         std::vector<std::string>& rkPaths)
{
    if (!pcFolder || !*pcFolder || !pcExtension || !*pcExtension)
        return 0;
    std::string kDirectory(pcFolder);
    if (kDirectory.back() != '\\' && kDirectory.back() != '/')
        kDirectory.push_back('\\');
    std::error_code kError;
    std::vector<std::filesystem::directory_entry> kEntries;
    for (std::filesystem::directory_iterator kIt(platform::ResolvePath(kDirectory), kError), kEnd;
         !kError && kIt != kEnd; kIt.increment(kError))
        kEntries.push_back(*kIt);
    if (kError && kEntries.empty())
        return 0;
    std::sort(kEntries.begin(), kEntries.end(),
              [](const auto& a, const auto& b)
              { return a.path().filename() < b.path().filename(); });
    uint32_t uiCount = 0;
    for (const std::filesystem::directory_entry& kEntry : kEntries)
    {
        const std::string kName = kEntry.path().filename().string();
        std::string kPath = kDirectory + kName;
        if (kEntry.is_directory(kError))
        {
            if (bRecurse && kName != "." && kName != "..")
            {
                kPath.push_back('\\');
                ShaderDebugMessage("    Recurse directory %s\n", kPath.c_str());
                uiCount += FindShaderFiles(kPath.c_str(), pcExtension, bRecurse, rkPaths);
            }
            continue;
        }
        char acExtension[256];
        GetPathExtension(kPath.c_str(), acExtension, sizeof(acExtension));
        acExtension[sizeof(acExtension) - 1] = '\0';
        if (strcasecmp(acExtension, pcExtension) != 0)
            continue;
        ShaderDebugMessage("        Found %s File %s\n", pcExtension, kPath.c_str());
        rkPaths.push_back(kPath);
        ++uiCount;
    }
    return uiCount;
}

bool NiD3DXEffectShaderLib::LoadFolder(const char* pcFolder, bool bRecurse)
{
    if (!pcFolder || !*pcFolder)
        return false;
    std::error_code kError;
    if (!std::filesystem::is_directory(platform::ResolvePath(pcFolder), kError))
        return false;
    std::vector<std::string> kPaths;
    FindShaderFiles(pcFolder, ".FX", bRecurse, kPaths);
    for (const std::string& kPath : kPaths)
    {
        ShaderDebugMessage("Attempting to load %s\n", kPath.c_str());
        NiD3DXEffectFile* pkFile = NiD3DXEffectFactory::GetOrLoad(kPath.c_str());
        if (!pkFile)
        {
            ShaderDebugMessage("Failed to load %s\n", kPath.c_str());
            continue;
        }
        ShaderDebugMessage("Loaded %s\n", kPath.c_str());
        InsertEffectFile(pkFile);
    }
    return true;
}

NiD3DXEffectShaderLib* NiD3DXEffectShaderLib::LoadD3DXEffectFiles(NiRenderer* pkRenderer,
                                                                  uint32_t uiFolders,
                                                                  const char* const* ppcFolders,
                                                                  bool bRecurse)
{
    if (!pkRenderer)
        return nullptr;
    NiD3DXEffectShaderLib* pkLibrary = new NiD3DXEffectShaderLib;
    pkLibrary->SetRenderer(pkRenderer);
    for (uint32_t i = 0; ppcFolders && i < uiFolders; ++i)
        if (!pkLibrary->LoadFolder(ppcFolders[i], bRecurse))
            ShaderDebugMessage("LoadD3DXEffectFiles failed on %s\n",
                               ppcFolders[i] ? ppcFolders[i] : "(null)");
    if (pkLibrary->GetFileCount() == 0)
    {
        NiPointer<NiD3DXEffectShaderLib> spDiscard = pkLibrary; // the last reference goes
        return nullptr;
    }
    return pkLibrary;
}

bool NiD3DXEffectShaderLibClassCreate(NiRenderer* pkRenderer, uint32_t uiFolders,
                                      const char* const* ppcFolders, bool bRecurse,
                                      ShaderLibraryBase** ppkLibrary)
{
    NiD3DXEffectShaderLib* pkLibrary =
        NiD3DXEffectShaderLib::LoadD3DXEffectFiles(pkRenderer, uiFolders, ppcFolders, bRecurse);
    if (ppkLibrary)
        *ppkLibrary = pkLibrary;
    return pkLibrary != nullptr;
}

bool NiD3DXEffectShaderLibInitialize()
{
    const bool bWas = g_bInitialized;
    g_bInitialized = true;
    return bWas;
}

void NiD3DXEffectShaderLibShutdown()
{
    if (!g_bInitialized)
        return;
    g_bInitialized = false;
    NiD3DXEffectParameter::FreeBoneScratch();
    NiD3DXEffectFactory::Shutdown();
}

bool IsNiD3DXEffectShaderLibInitialized()
{
    return g_bInitialized;
}

void RegisterNiD3DXEffectShaderLibLibrary()
{
    g_kRegistration.Register();
}
