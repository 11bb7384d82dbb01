/*
 * Keeps the process-wide table of named shader constants and the one Direct3D 9 shader factory,
 * which finds shaders by name and implementation number and binds them to geometry. A lookup tries
 * the factory's own table first and then asks the libraries in name order; a shader found there is
 * entered in the table and, if it is a Direct3D shader, registered with the renderer. Binding goes
 * through the same lookup, then initializes the shader, sets up the geometry and attaches the
 * shader last. Lookups give null until SetRenderer has supplied a renderer. The shader table holds
 * plain pointers, so a shader has to be taken out with ForgetShader before it goes away, while
 * libraries are held by reference.
 */
#include "engine/dx9/NiD3DShaderFactory.h"

#include "engine/dx9/NiD3DShaderInterface.h"
#include "engine/dx9/NiD3DShaderProgramFactory.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiGeometry.h"
#include "engine/main/ShaderLibraryBase.h"
#include "platform/win32/DebugOutput.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// Name to entry; every entry in the table holds the references its users took.
std::map<std::string, NiD3DShaderFactory::GlobalConstantEntry*>& Table()
{
    // Built on the first call, so constants can be registered during static initialization,
    // whatever order the source files are initialized in.
    static std::map<std::string, NiD3DShaderFactory::GlobalConstantEntry*> s_kTable;
    return s_kTable;
}

// The factory of the library; it holds one reference on it.
NiD3DShaderFactory* g_pkFactory = nullptr;
// Names unnamed shaders that are assigned to geometry; one count for the process.
std::atomic<uint32_t> g_uiUnnamedShaders{0};
} // namespace

// Keeps its own copy of the name, so the caller's string may go away afterwards. A null name is
// stored as an empty string.
NiD3DShaderFactory::GlobalConstantEntry::GlobalConstantEntry(const char* pcName, uint32_t uiType)
    : m_uiType(uiType)
{
    const size_t uiLen = pcName ? std::strlen(pcName) : 0;
    m_pcName.reset(new char[uiLen + 1]);
    if (uiLen)
        std::memcpy(m_pcName.get(), pcName, uiLen);
    m_pcName[uiLen] = '\0';
}

NiD3DShaderFactory::GlobalConstantEntry::~GlobalConstantEntry() = default;

// The buffer grows but never shrinks. Writing 4 bytes into a 16-byte entry replaces bytes 0 to 3,
// keeps bytes 4 to 15 and leaves the size at 16. Writing 32 bytes drops the old buffer, and
// nothing of its contents is carried over.
void NiD3DShaderFactory::GlobalConstantEntry::SetData(uint32_t uiSize, const void* pvSource)
{
    if (uiSize > m_uiDataSize)
    {
        m_pucData.reset();
        m_uiDataSize = uiSize;
    }
    // The trailing parentheses zero the new buffer, so a null source on a new or grown entry
    // yields zeros rather than random bytes.
    if (!m_pucData)
        m_pucData.reset(new uint8_t[m_uiDataSize]());
    if (pvSource && uiSize)
        std::memcpy(m_pucData.get(), pvSource, uiSize);
}

NiD3DShaderFactory::GlobalConstantEntry*
NiD3DShaderFactory::FindGlobalShaderConstant(const char* pcName)
{
    if (!pcName)
        return nullptr;
    auto it = Table().find(pcName);
    return it == Table().end() ? nullptr : it->second;
}

// Registering a known name again with the same type only counts one more user: the new size and
// data are ignored and the current value stays. A different type is refused and takes no
// reference. Each successful call needs its own ReleaseGlobalShaderConstant.
bool NiD3DShaderFactory::RegisterGlobalShaderConstant(const char* pcName, uint32_t uiType,
                                                      uint32_t uiSize, const void* pvData)
{
    if (!pcName)
        return false;
    if (GlobalConstantEntry* pkEntry = FindGlobalShaderConstant(pcName))
    {
        if (pkEntry->GetType() != uiType)
            return false;
        pkEntry->IncRefCount();
        return true;
    }
    auto* pkEntry = new GlobalConstantEntry(pcName, uiType);
    pkEntry->SetData(uiSize, pvData);
    pkEntry->IncRefCount();
    Table()[pcName] = pkEntry;
    return true;
}

// Gives back one reference. The table entry is erased while the last reference is still held, so
// the table never points at an entry that is gone. The pointer is read out first because erasing
// invalidates the iterator.
bool NiD3DShaderFactory::ReleaseGlobalShaderConstant(const char* pcName)
{
    if (!pcName)
        return false;
    auto it = Table().find(pcName);
    if (it == Table().end())
        return false;
    GlobalConstantEntry* pkEntry = it->second;
    if (pkEntry->GetRefCount() == 1)
        Table().erase(it);
    pkEntry->DecRefCount();
    return true;
}

// Takes no reference and never creates an entry; an unknown or null name returns false.
bool NiD3DShaderFactory::UpdateGlobalShaderConstant(const char* pcName, uint32_t uiSize,
                                                    const void* pvData)
{
    GlobalConstantEntry* pkEntry = FindGlobalShaderConstant(pcName);
    if (!pkEntry)
        return false;
    pkEntry->SetData(uiSize, pvData);
    return true;
}

bool NiD3DShaderFactory::GetGlobalShaderConstant(const char* pcName, uint32_t& uiSize,
                                                 const void*& pvData)
{
    GlobalConstantEntry* pkEntry = FindGlobalShaderConstant(pcName);
    if (!pkEntry)
        return false;
    uiSize = pkEntry->GetDataSize();
    // No copy is made here. A later SetData with a larger size frees the old buffer, so fetch the
    // pointer again after such an update.
    pvData = pkEntry->GetData();
    return true;
}

// Each pass gives back one reference of the first entry, so a constant registered three times
// takes three passes before its name leaves the table.
void NiD3DShaderFactory::ReleaseAllGlobalShaderConstants()
{
    while (!Table().empty())
    {
        // Copied because the release may erase the map node that owns this string.
        const std::string kName = Table().begin()->first;
        ReleaseGlobalShaderConstant(kName.c_str());
    }
}

// ---- the one factory ------------------------------------------------------------------------

struct NiD3DShaderFactory::Tables
{
    // "<name><implementation>" to the shader; no references.
    std::unordered_map<std::string, NiShader*> m_kShaders;
    // Library name to the library, in name order; one reference each.
    std::map<std::string, ShaderLibraryBasePtr> m_kLibraries;
    // The name of the library GetFirstLibrary/GetNextLibrary handed out last.
    std::string m_kCursor;
    // True between GetFirstLibrary and the end of the walk. It is a separate flag because the
    // cursor text alone does not tell whether a walk is under way.
    bool m_bIterating = false;
};

namespace
{
// The signed cast turns 0xFFFFFFFF, the request for the best implementation, into -1: "Glow" with
// 0xFFFFFFFF gives "Glow-1", with 2 it gives "Glow2". A null name counts as empty.
std::string ShaderKey(const char* pcName, uint32_t uiImplementation)
{
    return std::string(pcName ? pcName : "") + std::to_string(static_cast<int32_t>(uiImplementation));
}
} // namespace

NiD3DShaderFactory::NiD3DShaderFactory() : m_pkTables(std::make_unique<Tables>()) {}

NiD3DShaderFactory::~NiD3DShaderFactory()
{
    // The plain shader pointers go before the libraries, since dropping a library may end shaders
    // the table still points to.
    m_pkTables->m_kShaders.clear();
    m_pkTables->m_kLibraries.clear();
    m_pkRenderer = nullptr;
}

// Searches by pointer through the whole table, because one shader can stand under several keys,
// for instance under its own number and under -1. Erasing returns the next iterator, which keeps
// the loop valid.
void NiD3DShaderFactory::ForgetShader(NiShader* pkShader)
{
    auto& kShaders = m_pkTables->m_kShaders;
    for (auto it = kShaders.begin(); it != kShaders.end();)
        it = it->second == pkShader ? kShaders.erase(it) : std::next(it);
}

NiD3DShaderFactory* NiD3DShaderFactory::GetFactory()
{
    return g_pkFactory;
}

// Makes the factory once and installs it as the active one. Later calls change nothing and return
// whichever factory is active, which may be a different one if it was replaced in the meantime.
ShaderFactory* NiD3DShaderFactory::Create()
{
    if (!g_pkFactory)
    {
        g_pkFactory = new NiD3DShaderFactory;
        g_pkFactory->IncRefCount();
        SetInstance(g_pkFactory);
    }
    return GetInstance();
}

void NiD3DShaderFactory::Destroy()
{
    if (!g_pkFactory)
        return;
    NiD3DShaderFactory* pkFactory = g_pkFactory;
    // The global is cleared before the reference is dropped, so GetFactory already answers null
    // while the factory is being torn down. The active instance is cleared only if it is this
    // factory; another one stays installed.
    g_pkFactory = nullptr;
    if (GetInstance() == pkFactory)
        SetInstance(nullptr);
    pkFactory->DecRefCount();
}

bool NiD3DShaderFactory::IsActive()
{
    return g_pkFactory && GetInstance() == g_pkFactory;
}

// True only when the active factory really changed; false when there is no factory or it is active
// already. The outgoing factory is emptied of shaders and libraries before the switch.
bool NiD3DShaderFactory::MakeActive()
{
    if (!g_pkFactory || GetInstance() == g_pkFactory)
        return false;
    if (ShaderFactory* pkCurrent = GetInstance())
    {
        pkCurrent->RemoveAllShadersImpl();
        pkCurrent->RemoveAllLibrariesImpl();
    }
    SetInstance(g_pkFactory);
    return true;
}

void CreateShaderFactory()
{
    // A factory that cannot be made leaves the library without one; shader lookups then
    // answer null through the static entry points.
    NiD3DShaderFactory::Create();
}

// ---- shaders --------------------------------------------------------------------------------

NiShader* NiD3DShaderFactory::RetrieveShader(const char* pcName, uint32_t uiImplementation,
                                             bool bReportNotFound)
{
    if (!m_pkRenderer)
    {
        platform::OutputDebugString("Attempting to RetrieveShader w/out a valid renderer!\n");
        return nullptr;
    }
    // An empty name is refused like a null one.
    if (!pcName || !*pcName)
    {
        ReportError(1, 0, "Attempting to RetrieveShader w/out a valid name!\n");
        return nullptr;
    }
    NiShader* pkShader = FindShader(pcName, uiImplementation);
    if (pkShader)
        return pkShader;
    // The first library that returns a shader wins, so with two libraries offering the same shader
    // the one whose name sorts first is used.
    for (ShaderLibraryBase* pkLibrary = GetFirstLibrary(); pkLibrary; pkLibrary = GetNextLibrary())
    {
        pkShader = pkLibrary->GetShader(m_pkRenderer, pcName, uiImplementation);
        if (!pkShader)
            continue;
        // Entered under the requested number, not the shader's own. A request for 0xFFFFFFFF is
        // therefore stored under -1, and the next such request is answered from the table.
        InsertShader(pkShader, uiImplementation);
        if (NiD3DShaderInterface* pkD3DShader = NiDynamicCast(NiD3DShaderInterface, pkShader))
        {
            m_pkRenderer->RegisterD3DShader(pkD3DShader);
            pkD3DShader->SetD3DRenderer(m_pkRenderer);
        }
        return pkShader;
    }
    if (bReportNotFound)
        ReportError(1, 0, "Failed to find shader %s, Implementation %d\n", pcName,
                    static_cast<int32_t>(uiImplementation));
    return nullptr;
}

NiShader* NiD3DShaderFactory::FindShader(const char* pcName, uint32_t uiImplementation)
{
    auto it = m_pkTables->m_kShaders.find(ShaderKey(pcName, uiImplementation));
    return it == m_pkTables->m_kShaders.end() ? nullptr : it->second;
}

// Enters a shader the caller made itself and binds it. It fails if the name and implementation
// already belong to another shader object, so an existing entry is never replaced here.
bool NiD3DShaderFactory::AssignShaderToGeometry(NiGeometry* pkGeometry, NiShader* pkShader)
{
    if (!pkGeometry || !pkShader)
        return false;
    // The table key needs a name, so an unnamed shader gets a generated one such as NiD3DShader0.
    // The longest possible name has 21 characters and fits the buffer.
    if (!pkShader->GetName())
    {
        char acName[32];
        std::snprintf(acName, sizeof(acName), "NiD3DShader%u", g_uiUnnamedShaders.fetch_add(1));
        pkShader->SetName(acName);
    }
    const char* pcName = pkShader->GetName();
    uint32_t uiImplementation = pkShader->GetImplementation();
    // Not finding the shader is the normal case on its first assignment, so no error is reported.
    NiShader* pkFound = RetrieveShader(pcName, uiImplementation, false);
    if (!pkFound)
    {
        // Without a renderer nothing can be bound: the shader is not entered either.
        if (!m_pkRenderer)
            return false;
        NiD3DShaderInterface* pkD3DShader = NiDynamicCast(NiD3DShaderInterface, pkShader);
        if (pkD3DShader)
            m_pkRenderer->RegisterD3DShader(pkD3DShader);
        // A best implementation is entered under -1. The same changed number goes to the bind call
        // below, whose lookup would otherwise miss the entry.
        if (pkD3DShader && pkD3DShader->IsBestImplementation())
            uiImplementation = 0xFFFFFFFFu;
        InsertShader(pkShader, uiImplementation);
    }
    else if (pkFound != pkShader)
    {
        return false;
    }
    return BindGeometryShaderImpl(pkGeometry, pcName, uiImplementation);
}

bool NiD3DShaderFactory::BindGeometryShaderImpl(NiGeometry* pkGeometry, const char* pcName,
                                                uint32_t uiImplementation)
{
    // The smart pointer keeps the shader alive during initialization and setup, since the table
    // itself holds no reference.
    NiShaderPtr spShader = RetrieveShader(pcName, uiImplementation, true);
    if (!spShader)
    {
        ReportError(256, 0, "Cannot find shader %s, Implementation %d\n", pcName ? pcName : "",
                    static_cast<int32_t>(uiImplementation));
        return false;
    }
    NiD3DShaderInterface* pkD3DShader =
        NiDynamicCast(NiD3DShaderInterface, static_cast<NiShader*>(spShader));
    if (pkD3DShader)
    {
        // Asking for 0xFFFFFFFF marks whatever shader was found as the best one; a later
        // AssignShaderToGeometry then uses the -1 key for it.
        if (uiImplementation == 0xFFFFFFFFu)
            pkD3DShader->SetBestImplementation(true);
        // Initialization comes before the geometry setup, and the shader is attached only after
        // both succeed. On a failure the geometry keeps the shader it had. Shaders without the
        // Direct3D interface skip both steps and are attached directly.
        if (!pkD3DShader->Initialize(m_pkRenderer))
        {
            ReportError(1, 0, "Initialize on %s failed\n", spShader->GetName());
            return false;
        }
        if (!pkD3DShader->SetupGeometry(pkGeometry))
        {
            ReportError(1, 0, "SetupGeometry on %s failed\n", spShader->GetName());
            return false;
        }
    }
    if (pkGeometry && pkGeometry->GetShader() != spShader)
        pkGeometry->SetShader(spShader);
    return true;
}

// Also returns true when the geometry had no shader; only a null geometry fails.
bool NiD3DShaderFactory::ReleaseGeometryShader(NiGeometry* pkGeometry)
{
    if (!pkGeometry)
        return false;
    if (pkGeometry->GetShader())
        pkGeometry->SetShader(nullptr);
    return true;
}

// The name comes from the shader and the number from the caller. An existing entry under the same
// key is overwritten.
void NiD3DShaderFactory::InsertShader(NiShader* pkShader, uint32_t uiImplementation)
{
    if (pkShader)
        m_pkTables->m_kShaders[ShaderKey(pkShader->GetName(), uiImplementation)] = pkShader;
}

// Removes a single key. The same shader entered under another number stays; ForgetShader removes
// it everywhere.
bool NiD3DShaderFactory::RemoveShader(const char* pcName, uint32_t uiImplementation)
{
    return m_pkTables->m_kShaders.erase(ShaderKey(pcName, uiImplementation)) != 0;
}

void NiD3DShaderFactory::RemoveAllShadersImpl()
{
    m_pkTables->m_kShaders.clear();
}

// ---- libraries ------------------------------------------------------------------------------

void NiD3DShaderFactory::InsertLibrary(ShaderLibraryBase* pkLibrary)
{
    if (!pkLibrary || !pkLibrary->GetName())
        return;
    // The replaced library lives until the assignment is over.
    m_pkTables->m_kLibraries[pkLibrary->GetName()] = pkLibrary;
}

ShaderLibraryBase* NiD3DShaderFactory::FindLibrary(const char* pcName)
{
    if (!pcName)
        return nullptr;
    auto it = m_pkTables->m_kLibraries.find(pcName);
    return it == m_pkTables->m_kLibraries.end() ? nullptr : static_cast<ShaderLibraryBase*>(it->second);
}

void NiD3DShaderFactory::RemoveLibrary(const char* pcName)
{
    if (!pcName)
        return;
    auto it = m_pkTables->m_kLibraries.find(pcName);
    if (it == m_pkTables->m_kLibraries.end())
        return;
    // Only a library nobody outside the factory holds: the table's reference and this one.
    ShaderLibraryBasePtr spLibrary = it->second;
    if (spLibrary->GetRefCount() == 2)
        m_pkTables->m_kLibraries.erase(it);
}

void NiD3DShaderFactory::RemoveAllLibrariesImpl()
{
    m_pkTables->m_kLibraries.clear();
    // Ends a walk in progress, so GetNextLibrary answers null until GetFirstLibrary starts a new
    // one.
    m_pkTables->m_bIterating = false;
}

// Starts the walk. There is one cursor per factory and RetrieveShader uses it too, so a shader
// lookup in the middle of a walk moves or ends that walk.
ShaderLibraryBase* NiD3DShaderFactory::GetFirstLibrary()
{
    auto& kLibraries = m_pkTables->m_kLibraries;
    if (kLibraries.empty())
    {
        m_pkTables->m_bIterating = false;
        return nullptr;
    }
    m_pkTables->m_bIterating = true;
    m_pkTables->m_kCursor = kLibraries.begin()->first;
    return static_cast<ShaderLibraryBase*>(kLibraries.begin()->second);
}

ShaderLibraryBase* NiD3DShaderFactory::GetNextLibrary()
{
    if (!m_pkTables->m_bIterating)
        return nullptr;
    // The walk resumes by name, not by a stored iterator, so libraries may be added or removed
    // between calls. With A and C in the table and the cursor at A, the next one is C even if A
    // has been removed, and a newly added B would come first.
    auto it = m_pkTables->m_kLibraries.upper_bound(m_pkTables->m_kCursor);
    if (it == m_pkTables->m_kLibraries.end())
    {
        m_pkTables->m_bIterating = false;
        return nullptr;
    }
    m_pkTables->m_kCursor = it->first;
    return static_cast<ShaderLibraryBase*>(it->second);
}

// ---- versions, renderer and program folders -------------------------------------------------

uint32_t NiD3DShaderFactory::GetMinorPixelShaderVersion(uint32_t uiVersion)
{
    return uiVersion & 0xFF;
}

// Undoes CreatePixelShaderVersion: 0xFFFF0300 shifted right by 8 is 0xFFFF03, and the mask leaves
// major version 3.
uint32_t NiD3DShaderFactory::GetMajorPixelShaderVersion(uint32_t uiVersion)
{
    return (uiVersion >> 8) & 0xFF;
}

uint32_t NiD3DShaderFactory::CreatePixelShaderVersion(uint8_t ucMajor, uint8_t ucMinor)
{
    // Direct3D marks pixel shader versions with 0xFFFF in the upper half. Major 3, minor 0 gives
    // 0xFFFF0300.
    return 0xFFFF0000u | (uint32_t(ucMajor) << 8) | ucMinor;
}

uint32_t NiD3DShaderFactory::GetMinorVertexShaderVersion(uint32_t uiVersion)
{
    return uiVersion & 0xFF;
}

uint32_t NiD3DShaderFactory::GetMajorVertexShaderVersion(uint32_t uiVersion)
{
    return (uiVersion >> 8) & 0xFF;
}

uint32_t NiD3DShaderFactory::CreateVertexShaderVersion(uint8_t ucMajor, uint8_t ucMinor)
{
    // The vertex shader mark is 0xFFFE, so major 2, minor 1 gives 0xFFFE0201. The two kinds differ
    // only in this upper half.
    return 0xFFFE0000u | (uint32_t(ucMajor) << 8) | ucMinor;
}

const char* NiD3DShaderFactory::GetRendererString() const
{
    return "DX9";
}

// The position counts the folders handed out so far (the list is walked from its head).
const char* NiD3DShaderFactory::GetFirstProgramDirectory(uint32_t& uiPosition)
{
    uiPosition = 0;
    return GetNextProgramDirectory(uiPosition);
}

// Hands out the folder at the position and moves the position on by one. At the end, or without a
// program factory, it returns null and leaves the position alone. The text belongs to the program
// factory's list, so removing that folder invalidates it.
const char* NiD3DShaderFactory::GetNextProgramDirectory(uint32_t& uiPosition)
{
    NiD3DShaderProgramFactory* pkPrograms = NiD3DShaderProgramFactory::GetFactory();
    if (!pkPrograms)
        return nullptr;
    const auto& kList = pkPrograms->GetProgramDirectories();
    if (uiPosition >= kList.size())
        return nullptr;
    auto it = kList.begin();
    std::advance(it, uiPosition);
    ++uiPosition;
    return it->c_str();
}

// The folders are kept by the program factory; without one, this call and the two removal calls
// below do nothing.
void NiD3DShaderFactory::AddProgramDirectory(const char* pcDirectory)
{
    if (NiD3DShaderProgramFactory* pkPrograms = NiD3DShaderProgramFactory::GetFactory())
        pkPrograms->AddProgramDirectory(pcDirectory);
}

void NiD3DShaderFactory::RemoveProgramDirectory(const char* pcDirectory)
{
    if (NiD3DShaderProgramFactory* pkPrograms = NiD3DShaderProgramFactory::GetFactory())
        pkPrograms->RemoveProgramDirectory(pcDirectory);
}

void NiD3DShaderFactory::RemoveAllProgramDirectories()
{
    if (NiD3DShaderProgramFactory* pkPrograms = NiD3DShaderProgramFactory::GetFactory())
        pkPrograms->RemoveAllProgramDirectories();
}

// Passes a changed renderer on to every library in the table. Null is accepted and stops shader
// lookups until a renderer is set again.
void NiD3DShaderFactory::SetRenderer(NiDX9Renderer* pkRenderer)
{
    if (pkRenderer == m_pkRenderer)
        return;
    m_pkRenderer = pkRenderer;
    for (auto& [kName, spLibrary] : m_pkTables->m_kLibraries)
        spLibrary->SetRenderer(pkRenderer);
}

void NiD3DShaderFactory::PurgeRendererShaders()
{
    if (m_pkRenderer)
        m_pkRenderer->PurgeAllD3DShaders();
}

void NiD3DShaderFactory::RestoreShaders()
{
    if (!m_pkRenderer)
        return;
    // A copy: restoring may enter shaders.
    std::vector<NiShader*> kShaders;
    // A shader entered under several keys is collected once, so it is restored once.
    for (auto& [kKey, pkShader] : m_pkTables->m_kShaders)
        if (std::find(kShaders.begin(), kShaders.end(), pkShader) == kShaders.end())
            kShaders.push_back(pkShader);
    for (NiShader* pkShader : kShaders)
    {
        NiD3DShaderInterface* pkD3DShader = NiDynamicCast(NiD3DShaderInterface, pkShader);
        // Shaders that are still initialized are left alone; only Direct3D shaders that lost that
        // state are restored.
        if (!pkD3DShader || pkD3DShader->IsInitialized())
            continue;
        // The shader gets its renderer before it rebuilds its device objects, and is registered
        // with that renderer afterwards.
        pkD3DShader->SetD3DRenderer(m_pkRenderer);
        pkD3DShader->RestoreDeviceObjects();
        m_pkRenderer->RegisterD3DShader(pkD3DShader);
    }
}
