/*
 * Collects binary shaders from folders and hands them out by name. LoadNSBShaders passes the file
 * lists it finds to LoadAll, which loads each new file and gives it to InsertShader, where the
 * shader list and the library description grow together. GetShader later searches that list and
 * has the shader it finds build itself for the renderer.
 */
#include "engine/shaders/NSBShaderLib.h"

#include "engine/dx9/NiD3DUtility.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/shaders/NiBinaryShader.h"
#include "engine/shaders/ShaderFileLoader.h"
#include "platform/win32/DebugOutput.h"

#include <memory>

namespace
{
// The file name without folder and extension.
std::string BaseName(const std::string& kPath)
{
    // The folder is cut off before the dot is sought, so a dot in a folder name does no harm:
    // "fx.v2/Glow.nsb" gives "Glow". Only the last extension goes, so "Glow.a.nsb" gives "Glow.a".
    const size_t uiSlash = kPath.find_last_of("\\/:");
    std::string kName = uiSlash == std::string::npos ? kPath : kPath.substr(uiSlash + 1);
    const size_t uiDot = kName.rfind('.');
    if (uiDot != std::string::npos)
        kName.erase(uiDot);
    return kName;
}
} // namespace

NSBShaderLib::NSBShaderLib() : ShaderLibrary("NSBShaderLib") {}

NSBShaderLib::~NSBShaderLib()
{
    platform::OutputDebugString("Releasing Binary Shaders!\n");
    m_kShaders.clear();
}

NiShader* NSBShaderLib::GetShader(NiRenderer* pkRenderer, const char* pcName,
                                  uint32_t uiImplementation)
{
    NSBShader* pkShader = pcName ? FindShader(pcName) : nullptr;
    if (!pkShader)
        return nullptr;
    return pkShader->GetD3DShader(NiDynamicCast(NiDX9Renderer, pkRenderer), uiImplementation);
}

// A linear search that returns a plain pointer to a shader the list holds. Names are unique
// because InsertShader checks here before adding.
NSBShader* NSBShaderLib::FindShader(std::string_view kName) const
{
    for (const NSBShaderPtr& spShader : m_kShaders)
        if (spShader->GetName() == kName)
            return spShader;
    return nullptr;
}

bool NSBShaderLib::InsertShader(NSBShader* pkShader)
{
    if (!pkShader)
        return false;
    // The name is the lookup key, so a second shader under it could never be found.
    if (FindShader(pkShader->GetName()))
    {
        ShaderDebugMessage("Shader %s already in list??\n", pkShader->GetName().c_str());
        return false;
    }
    m_kShaders.emplace_back(pkShader);
    if (!GetShaderLibraryDesc())
        SetShaderLibraryDesc(new ShaderLibraryInfo);
    ShaderLibraryInfo* pkLibraryDesc = GetShaderLibraryDesc();
    ShaderInfo* pkInfo = pkShader->GetShaderDesc();
    pkLibraryDesc->AddShaderInfo(pkInfo);
    // Both ends of each version range are added, so that the library description takes in the
    // whole span of the shader.
    pkLibraryDesc->AddPixelShaderVersion(pkInfo->GetMinPixelShaderVersion());
    pkLibraryDesc->AddPixelShaderVersion(pkInfo->GetMaxPixelShaderVersion());
    pkLibraryDesc->AddVertexShaderVersion(pkInfo->GetMinVertexShaderVersion());
    pkLibraryDesc->AddVertexShaderVersion(pkInfo->GetMaxVertexShaderVersion());
    pkLibraryDesc->AddUserVersion(pkInfo->GetMinUserVersion());
    pkLibraryDesc->AddUserVersion(pkInfo->GetMaxUserVersion());
    pkLibraryDesc->AddPlatformFlags(pkInfo->GetPlatformFlags());
    return true;
}

bool NSBShaderLib::LoadAll(const std::vector<std::string>& kPaths)
{
    bool bAllLoaded = true;
    uint32_t uiLoaded = 0;
    for (const std::string& kPath : kPaths)
    {
        const std::string kName = BaseName(kPath);
        // Checked before the file is opened, so a name already held costs no read. Such a file
        // counts as neither loaded nor failed.
        if (FindShader(kName))
        {
            ShaderDebugMessage("%s (%s) already loaded?\n", kName.c_str(), kPath.c_str());
            continue;
        }
        ShaderDebugMessage("Attempting to load %s\n", kPath.c_str());
        NSBShaderPtr spShader = new NSBShader;
        if (spShader->Load(kPath))
        {
            ShaderDebugMessage("Loaded %s\n", kPath.c_str());
            InsertShader(spShader);
            ++uiLoaded;
        }
        else
        {
            // A damaged or newer file is left out; the others still load.
            ShaderDebugMessage("Failed to load %s\n", kPath.c_str());
            bAllLoaded = false;
        }
    }
    // One success outweighs any failures: two loaded and one damaged gives true, a single damaged
    // file gives false. An empty list, or one whose files were all held already, gives true with
    // nothing loaded.
    return uiLoaded > 0 || bAllLoaded;
}

NSBShaderLib* NSBShaderLib::LoadNSBShaders(uint32_t uiFolderCount, const char* const* ppcFolders,
                                           bool bRecurse)
{
    // Uncounted until the caller takes it.
    std::unique_ptr<NSBShaderLib> spLibrary(new NSBShaderLib);
    // A null folder array skips the loop and ends in a null result. A folder that fails is logged
    // and the next one is still tried.
    for (uint32_t i = 0; ppcFolders && i < uiFolderCount; ++i)
    {
        const char* pcFolder = ppcFolders[i] ? ppcFolders[i] : "";
        ShaderFileLoader kLoader;
        if (!kLoader.LoadFolder(pcFolder, ".NSB", bRecurse,
                                [&](const std::vector<std::string>& kPaths)
                                { return spLibrary->LoadAll(kPaths); }))
            ShaderDebugMessage("LoadNSBShaders failed on %s\n", pcFolder);
    }
    // An empty library is deleted by the unique_ptr on this return; a filled one is released to
    // the caller.
    if (spLibrary->GetShaderCount() == 0)
        return nullptr;
    return spLibrary.release();
}

bool NSBShaderLibClassCreate(NiRenderer* pkRenderer, uint32_t uiFolderCount,
                             const char* const* ppcFolders, bool bRecurse,
                             ShaderLibraryBase** ppkLibrary)
{
    NSBShaderLib* pkLibrary = NSBShaderLib::LoadNSBShaders(uiFolderCount, ppcFolders, bRecurse);
    if (pkLibrary)
        pkLibrary->SetRenderer(pkRenderer);
    // Written on failure too, so the caller sees null and not an old pointer.
    if (ppkLibrary)
        *ppkLibrary = pkLibrary;
    return pkLibrary != nullptr;
}
