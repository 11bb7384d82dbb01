/*
 * Finds or makes shader programs: a create call looks in the cache by name, on a miss asks the
 * creator registered for the file's extension, and caches what it gets. Caches and search folders
 * belong to the one global factory object, while the creator registry and the extra compile flags
 * are separate globals. Creators can therefore be registered before CreateFactory and stay
 * registered after DestroyFactory, but no program is made or found without a factory. The caches
 * hold plain pointers, so a program must be removed by name before it is destroyed.
 */
#include "engine/dx9/NiD3DShaderProgramFactory.h"

#include "engine/dx9/NiD3DPixelShader.h"
#include "engine/dx9/NiD3DVertexShader.h"
#include "engine/dx9/ShaderProgramCreator.h"
#include "engine/main/ShaderFactory.h"
#include "engine/system/EngineFile.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <unordered_map>

// Vertex and pixel programs have separate maps, so one of each kind can share a name without
// replacing the other.
struct NiD3DShaderProgramFactory::Caches
{
    std::unordered_map<std::string, NiD3DVertexShader*> m_kVertex;
    std::unordered_map<std::string, NiD3DPixelShader*> m_kPixel;
};

namespace
{
// Holds one reference, taken in CreateFactory and given back in DestroyFactory.
NiD3DShaderProgramFactory* g_pkFactory = nullptr;
// Maps a lower-case extension without its dot to a creator that the registry does not own. Null
// until the first registration or an explicit create.
std::unique_ptr<std::map<std::string, ShaderProgramCreator*>> g_pkRegistry;
uint32_t g_uiExtraCompileFlags = 0;

std::string Lower(std::string kText)
{
    // The cast matters because tolower is undefined for negative values, which a plain char above
    // 127 can be.
    for (char& c : kText)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return kText;
}

// Gives both slash styles one spelling, so that "a/b" and "a\b" compare equal. A trailing
// separator is kept.
std::string NormalisedDirectory(const char* pcDirectory)
{
    std::string kText(pcDirectory);
    std::replace(kText.begin(), kText.end(), '/', '\\');
    return kText;
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && Lower(a) == Lower(b);
}

// The file name with its extension: what follows the last separator.
std::string FileNamePart(const std::string& kPath)
{
    // The colon counts as a separator too, so "c:sky.hlsl" gives "sky.hlsl". A path that ends in a
    // separator gives an empty name.
    const size_t uiSlash = kPath.find_last_of("/\\:");
    return uiSlash == std::string::npos ? kPath : kPath.substr(uiSlash + 1);
}
} // namespace

NiD3DShaderProgramFactory::NiD3DShaderProgramFactory() : m_pkCaches(new Caches) {}

NiD3DShaderProgramFactory::~NiD3DShaderProgramFactory()
{
    // Frees the maps and not the programs in them, which belong to whoever holds references to
    // them.
    delete m_pkCaches;
    m_pkCaches = nullptr;
    RemoveAllProgramDirectories();
}

NiD3DShaderProgramFactory* NiD3DShaderProgramFactory::GetFactory()
{
    return g_pkFactory;
}

bool NiD3DShaderProgramFactory::CreateFactory()
{
    if (!g_pkFactory)
    {
        g_pkFactory = new NiD3DShaderProgramFactory;
        g_pkFactory->IncRefCount();
    }
    return g_pkFactory != nullptr;
}

void NiD3DShaderProgramFactory::DestroyFactory()
{
    NiD3DShaderProgramFactory* pkFactory = g_pkFactory;
    // Cleared before the reference is dropped, so that a call arriving during the destruction,
    // such as a program removing itself, finds no factory and returns instead of reaching into
    // deleted caches.
    g_pkFactory = nullptr;
    if (pkFactory)
        pkFactory->DecRefCount();
}

// ---- programs -------------------------------------------------------------------------------

NiD3DVertexShader* NiD3DShaderProgramFactory::CreateVertexShader(
    const char* pcFile, const char* pcName, const char* pcEntry, const char* pcTarget,
    platform::IDirect3DVertexDeclaration9* pkDecl, uint32_t uiUsage, bool bSoftwareVP)
{
    // The name is required because it is the cache key, the file because its extension picks the
    // creator.
    if (!g_pkFactory || !pcFile || !*pcFile || !pcName)
        return nullptr;
    // A hit ignores the remaining arguments: asking for a known name with another entry point or
    // target still returns the program made first. Callers need a distinct name for each variant.
    if (NiD3DVertexShader* pkFound = FindVertexShader(pcName))
        return pkFound;
    ShaderProgramCreator* pkCreator = GetProgramCreator(pcFile);
    if (!pkCreator)
        return nullptr;
    NiD3DVertexShader* pkShader = pkCreator->CreateVertexShaderFromFile(
        pcFile, pcName, pcEntry, pcTarget, pkDecl, uiUsage, bSoftwareVP);
    // A null result is ignored here and returned below, so a failure is not cached and the next
    // request tries again.
    InsertVertexShader(pkShader);
    return pkShader;
}

NiD3DVertexShader* NiD3DShaderProgramFactory::CreateVertexShaderFromBuffer(
    const void* pvBuffer, uint32_t uiSize, const char* pcFile, const char* pcName,
    const char* pcEntry, const char* pcTarget, platform::IDirect3DVertexDeclaration9* pkDecl,
    uint32_t uiUsage, bool bSoftwareVP)
{
    if (!g_pkFactory || !pvBuffer || !uiSize || !pcName)
        return nullptr;
    if (NiD3DVertexShader* pkFound = FindVertexShader(pcName))
        return pkFound;
    // The file name serves just to choose the creator and is not passed on with the buffer. A null
    // or empty name finds no creator, so the call returns null even with a valid buffer.
    ShaderProgramCreator* pkCreator = GetProgramCreator(pcFile);
    if (!pkCreator)
        return nullptr;
    NiD3DVertexShader* pkShader = pkCreator->CreateVertexShaderFromBuffer(
        pvBuffer, uiSize, pcName, pcEntry, pcTarget, pkDecl, uiUsage, bSoftwareVP);
    InsertVertexShader(pkShader);
    return pkShader;
}

NiD3DPixelShader* NiD3DShaderProgramFactory::CreatePixelShader(const char* pcFile,
                                                               const char* pcName,
                                                               const char* pcEntry,
                                                               const char* pcTarget)
{
    if (!g_pkFactory || !pcFile || !*pcFile || !pcName)
        return nullptr;
    // Looks in the pixel map alone; a vertex program of the same name is not a hit.
    if (NiD3DPixelShader* pkFound = FindPixelShader(pcName))
        return pkFound;
    ShaderProgramCreator* pkCreator = GetProgramCreator(pcFile);
    if (!pkCreator)
        return nullptr;
    NiD3DPixelShader* pkShader =
        pkCreator->CreatePixelShaderFromFile(pcFile, pcName, pcEntry, pcTarget);
    InsertPixelShader(pkShader);
    return pkShader;
}

NiD3DPixelShader*
NiD3DShaderProgramFactory::CreatePixelShaderFromBuffer(const void* pvBuffer, uint32_t uiSize,
                                                       const char* pcFile, const char* pcName,
                                                       const char* pcEntry, const char* pcTarget)
{
    if (!g_pkFactory || !pvBuffer || !uiSize || !pcName)
        return nullptr;
    if (NiD3DPixelShader* pkFound = FindPixelShader(pcName))
        return pkFound;
    ShaderProgramCreator* pkCreator = GetProgramCreator(pcFile);
    if (!pkCreator)
        return nullptr;
    // Like the vertex version, this hands the creator the buffer and the program name, but no file
    // name.
    NiD3DPixelShader* pkShader =
        pkCreator->CreatePixelShaderFromBuffer(pvBuffer, uiSize, pcName, pcEntry, pcTarget);
    InsertPixelShader(pkShader);
    return pkShader;
}

NiD3DVertexShader* NiD3DShaderProgramFactory::FindVertexShader(const char* pcName)
{
    if (!g_pkFactory || !pcName)
        return nullptr;
    auto& kCache = g_pkFactory->m_pkCaches->m_kVertex;
    // Uses find because the index operator would add a null entry for each name that is missing.
    auto it = kCache.find(pcName);
    return it == kCache.end() ? nullptr : it->second;
}

NiD3DPixelShader* NiD3DShaderProgramFactory::FindPixelShader(const char* pcName)
{
    if (!g_pkFactory || !pcName)
        return nullptr;
    auto& kCache = g_pkFactory->m_pkCaches->m_kPixel;
    auto it = kCache.find(pcName);
    return it == kCache.end() ? nullptr : it->second;
}

void NiD3DShaderProgramFactory::InsertVertexShader(NiD3DVertexShader* pkShader)
{
    // The key is the name the program itself carries, and a program without one is not cached. An
    // entry already under that name is replaced.
    if (g_pkFactory && pkShader && pkShader->GetName())
        g_pkFactory->m_pkCaches->m_kVertex[pkShader->GetName()] = pkShader;
}

void NiD3DShaderProgramFactory::InsertPixelShader(NiD3DPixelShader* pkShader)
{
    if (g_pkFactory && pkShader && pkShader->GetName())
        g_pkFactory->m_pkCaches->m_kPixel[pkShader->GetName()] = pkShader;
}

void NiD3DShaderProgramFactory::RemoveVertexShader(const char* pcName)
{
    // Removing an unknown name does nothing, and with the factory gone the call returns early, so
    // programs may outlive the factory.
    if (g_pkFactory && pcName)
        g_pkFactory->m_pkCaches->m_kVertex.erase(pcName);
}

void NiD3DShaderProgramFactory::RemovePixelShader(const char* pcName)
{
    if (g_pkFactory && pcName)
        g_pkFactory->m_pkCaches->m_kPixel.erase(pcName);
}

// ---- folders --------------------------------------------------------------------------------

void NiD3DShaderProgramFactory::AddProgramDirectory(const char* pcDirectory)
{
    if (!pcDirectory || !*pcDirectory)
        return;
    const std::string kDirectory = NormalisedDirectory(pcDirectory);
    // A folder listed before keeps its place; adding it again does not move it to the front.
    for (const std::string& kListed : m_kDirectories)
        if (EqualNoCase(kListed, kDirectory))
            return;
    // ResolveProgramFile walks the list from the front, so the folder added last is searched
    // first.
    m_kDirectories.push_front(kDirectory);
}

void NiD3DShaderProgramFactory::RemoveProgramDirectory(const char* pcDirectory)
{
    if (!pcDirectory || !*pcDirectory)
        return;
    const std::string kDirectory = NormalisedDirectory(pcDirectory);
    for (auto it = m_kDirectories.begin(); it != m_kDirectories.end(); ++it)
        if (EqualNoCase(*it, kDirectory))
        {
            // Erasing invalidates the iterator, so the loop must end here. One removal is enough,
            // as AddProgramDirectory keeps the entries unique.
            m_kDirectories.erase(it);
            return;
        }
}

void NiD3DShaderProgramFactory::RemoveAllProgramDirectories()
{
    m_kDirectories.clear();
}

bool NiD3DShaderProgramFactory::ResolveProgramFile(const char* pcFile, std::string& kPath)
{
    if (!pcFile)
        return false;
    // The path as given wins over the search folders, and this check works without a factory.
    if (FileExists(pcFile, 0))
    {
        kPath = pcFile;
        return true;
    }
    if (!g_pkFactory)
    {
        ShaderFactory::ReportError(1, 0, "No valid shader program factory\n");
        return false;
    }
    // Any folder in the request is dropped for the search: "src\sky.hlsl" with the listed folder
    // "d:\fx" is tried as "d:\fx\sky.hlsl".
    const std::string kName = FileNamePart(pcFile);
    for (const std::string& kDirectory : g_pkFactory->m_kDirectories)
    {
        // Must come before back(), which is undefined on an empty string.
        if (kDirectory.empty())
        {
            ShaderFactory::ReportError(1, 0, "Invalid or no shader program directory\n");
            continue;
        }
        const char cLast = kDirectory.back();
        kPath = (cLast == '/' || cLast == '\\') ? kDirectory + kName : kDirectory + "\\" + kName;
        if (FileExists(kPath, 0))
            return true;
        // Reported for each folder that lacks the file, so messages can appear even when a later
        // folder supplies it.
        ShaderFactory::ReportError(1, 1, "Shader program file not found %s in directory %s\n",
                                   pcFile, kDirectory.c_str());
    }
    return false;
}

// ---- creator registry -----------------------------------------------------------------------

bool NiD3DShaderProgramFactory::RegisterProgramCreator(const char* pcExtension,
                                                       ShaderProgramCreator* pkCreator)
{
    // GetProgramCreator cuts the extension off after its dot, so a key such as ".hlsl" could not
    // be matched and is refused.
    if (!pcExtension || std::string_view(pcExtension).find('.') != std::string_view::npos)
        return false;
    // Makes the registry on demand, so registration needs no earlier setup call. Registering an
    // extension again replaces its creator.
    CreateProgramCreatorRegistry();
    (*g_pkRegistry)[Lower(pcExtension)] = pkCreator;
    return true;
}

void NiD3DShaderProgramFactory::UnregisterProgramCreator(ShaderProgramCreator* pkCreator)
{
    if (!g_pkRegistry)
        return;
    // One creator may serve several extensions, so the whole map is walked. erase returns the next
    // valid iterator, which keeps the loop going after a removal.
    for (auto it = g_pkRegistry->begin(); it != g_pkRegistry->end();)
        it = it->second == pkCreator ? g_pkRegistry->erase(it) : std::next(it);
}

ShaderProgramCreator* NiD3DShaderProgramFactory::GetProgramCreator(const char* pcFile)
{
    if (!g_pkRegistry || !pcFile || !*pcFile)
        return nullptr;
    const std::string kName = FileNamePart(pcFile);
    // Searching the bare name keeps a dot in a folder from counting: "v1.2\sky" has no extension.
    const size_t uiDot = kName.find_last_of('.');
    std::string kLookup = pcFile;
    // "fx\Sky.HLSL" is looked up as "hlsl". A name without a dot, or with the dot at its end,
    // keeps the full text of pcFile as its key.
    if (uiDot != std::string::npos && uiDot + 1 < kName.size())
        kLookup = kName.substr(uiDot + 1);
    auto it = g_pkRegistry->find(Lower(kLookup));
    return it == g_pkRegistry->end() ? nullptr : it->second;
}

void NiD3DShaderProgramFactory::CreateProgramCreatorRegistry()
{
    if (!g_pkRegistry)
        g_pkRegistry = std::make_unique<std::map<std::string, ShaderProgramCreator*>>();
}

void NiD3DShaderProgramFactory::DestroyProgramCreatorRegistry()
{
    // Drops the table and leaves the creators alive, since it held plain pointers. Until something
    // is registered again, GetProgramCreator returns null.
    g_pkRegistry.reset();
}

uint32_t NiD3DShaderProgramFactory::GetExtraShaderCompileFlags()
{
    return g_uiExtraCompileFlags;
}

void NiD3DShaderProgramFactory::SetExtraShaderCompileFlags(uint32_t uiFlags)
{
    // Replaces the earlier flags instead of adding to them; programs already in the cache are not
    // made again.
    g_uiExtraCompileFlags = uiFlags;
}
