/*
 * Loads effect files from folders and finds the shader for a name. LoadD3DXEffectFiles makes a
 * library, gives it the renderer and runs LoadFolder per folder; LoadFolder gets files from the
 * effect factory and passes them to InsertEffectFile, which takes ownership and enters their
 * shader descriptions and names. GetShader later goes from name to file and lets the file make the
 * shader. The renderer must be set before loading, because SetRenderer also hands it to the
 * factory, which the libraries share. The functions at the end tie the set-up and shut-down to the
 * engine's library registry.
 */
#include "engine/shaders/NiD3DXEffectShaderLib.h"

#include "engine/dx9/NiD3DUtility.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/shaders/NiD3DXEffectFactory.h"
#include "engine/shaders/NiD3DXEffectFile.h"
#include "engine/shaders/NiD3DXEffectParameter.h"
#include "engine/shaders/NiD3DXEffectShader.h"
#include "engine/shaders/NiD3DXEffectStateManager.h"
#include "engine/shaders/NiD3DXEffectTechnique.h"
#include "engine/shaders/ShaderFileLoader.h"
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
// True between initialise and shut-down; it makes a second shut-down in a row do nothing.
bool g_bInitialized = false;

// Built at compile time through constinit, so it is complete before dynamic initialisers run; it
// is entered in the registry by the explicit call to Register below.
constinit EngineLibraryRegistration g_kRegistration(&NiD3DXEffectShaderLibInitialize,
                                                    &NiD3DXEffectShaderLibShutdown);
} // namespace

NiD3DXEffectShaderLib::NiD3DXEffectShaderLib() : ShaderLibrary("NiD3DXEffectShaderLib") {}

NiD3DXEffectShaderLib::~NiD3DXEffectShaderLib()
{
    // The name map holds plain pointers to the files that m_kFiles owns, so it is emptied before
    // the files are deleted.
    m_kNames.clear();
    m_kFiles.clear();
}

void NiD3DXEffectShaderLib::SetRenderer(NiRenderer* pkRenderer)
{
    // A renderer of another kind casts to null and is then treated like no renderer.
    NiDX9Renderer* pkDX9 = pkRenderer ? NiDynamicCast(NiDX9Renderer, pkRenderer) : nullptr;
    // GetShader comes through here on each call, so an unchanged renderer must cost nothing and
    // must not reach the factory again.
    if (pkDX9 == GetD3DRenderer())
        return;
    ShaderLibrary::SetRenderer(pkDX9);
    NiD3DXEffectFactory::SetRenderer(pkDX9);
}

// Switches the library to pkRenderer first, so a null renderer here also clears the one set
// before. Null comes back when no file defines the name or the file gives no shader.
NiShader* NiD3DXEffectShaderLib::GetShader(NiRenderer* pkRenderer, const char* pcName,
                                           uint32_t uiImplementation)
{
    SetRenderer(pkRenderer);
    NiD3DXEffectFile* pkFile = FindFileForName(pcName);
    return pkFile ? pkFile->GetD3DShader(GetD3DRenderer(), pcName, uiImplementation) : nullptr;
}

NiD3DXEffectFile* NiD3DXEffectShaderLib::FindFileForName(const char* pcName) const
{
    // The map's key is a std::string, which must not be built from null. The lookup is
    // case-sensitive.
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
    // Files are told apart by exact name. A file that is already held, even the same object, is
    // refused here before a second unique_ptr could own it.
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
    // From here the unique_ptr deletes the file, so the caller must not.
    m_kFiles.emplace_back(pkFile);
    ShaderLibraryInfo* pkDesc = GetShaderLibraryDesc();
    if (!pkDesc)
    {
        pkDesc = new ShaderLibraryInfo;
        SetShaderLibraryDesc(pkDesc);
    }
    // The walk uses the file's own first/next calls. Both ends of each version range are entered
    // in the library's description.
    for (ShaderInfo* pkInfo = pkFile->GetFirstShaderInfo(); pkInfo;
         pkInfo = pkFile->GetNextShaderInfo())
    {
        pkDesc->AddShaderInfo(pkInfo);
        pkDesc->AddPixelShaderVersion(pkInfo->GetMinPixelShaderVersion());
        pkDesc->AddPixelShaderVersion(pkInfo->GetMaxPixelShaderVersion());
        pkDesc->AddVertexShaderVersion(pkInfo->GetMinVertexShaderVersion());
        pkDesc->AddVertexShaderVersion(pkInfo->GetMaxVertexShaderVersion());
        pkDesc->AddUserVersion(pkInfo->GetMinUserVersion());
        pkDesc->AddUserVersion(pkInfo->GetMaxUserVersion());
        pkDesc->AddPlatformFlags(pkInfo->GetPlatformFlags());
    }
    // Shaders are asked for by their technique-set name (the "shadername"), and by the
    // technique's own name for techniques without one.
    for (NiD3DXEffectTechnique* pkTechnique = pkFile->GetFirstTechnique(); pkTechnique;
         pkTechnique = pkFile->GetNextTechnique())
    {
        // A later file with the same name replaces the earlier entry: if files A and B both define
        // "Skin" and B is inserted last, FindFileForName("Skin") gives B, while A stays in
        // m_kFiles.
        m_kNames[pkTechnique->GetTechniqueName()] = pkFile;
        if (pkTechnique->GetShaderName())
            m_kNames[pkTechnique->GetShaderName()] = pkFile;
    }
    return true;
}

// True means that the folder exists, not that something was loaded: an empty folder or one whose
// files all fail still gives true. LoadD3DXEffectFiles therefore looks at the file count.
bool NiD3DXEffectShaderLib::LoadFolder(const char* pcFolder, bool bRecurse)
{
    if (!pcFolder || !*pcFolder)
        return false;
    std::error_code kError;
    // The error_code overload reports a missing or unreadable path as false instead of throwing.
    if (!std::filesystem::is_directory(platform::ResolvePath(pcFolder), kError))
        return false;
    std::vector<std::string> kPaths;
    ShaderFileLoader::FindFiles(pcFolder, ".FX", bRecurse, kPaths);
    for (const std::string& kPath : kPaths)
    {
        ShaderDebugMessage("Attempting to load %s\n", kPath.c_str());
        NiD3DXEffectFile* pkFile = NiD3DXEffectFactory::GetOrLoad(kPath.c_str());
        if (!pkFile)
        {
            ShaderDebugMessage("Failed to load %s\n", kPath.c_str());
            // One bad file does not stop the rest of the folder.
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
    // A null folder list counts as no folders, and a null entry fails in LoadFolder and is logged,
    // so neither stops the loop.
    for (uint32_t i = 0; ppcFolders && i < uiFolders; ++i)
        if (!pkLibrary->LoadFolder(ppcFolders[i], bRecurse))
            ShaderDebugMessage("LoadD3DXEffectFiles failed on %s\n",
                               ppcFolders[i] ? ppcFolders[i] : "(null)");
    if (pkLibrary->GetFileCount() == 0)
    {
        // The new library has no owner yet; the smart pointer takes a reference and drops it at
        // the end of the scope, which destroys the library.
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
    // Written on failure too, so the caller's pointer does not keep an old value. With a null
    // ppkLibrary the return value alone tells the outcome.
    if (ppkLibrary)
        *ppkLibrary = pkLibrary;
    return pkLibrary != nullptr;
}

bool NiD3DXEffectShaderLibInitialize()
{
    // Returns the state before the call: false the first time, true when it was already
    // initialised.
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
