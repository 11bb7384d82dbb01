/*
 * Routes the program's shader requests to the one installed factory and supplies neutral answers
 * for operations a concrete factory does not override. Each static entry point fetches the
 * instance, checks its arguments and forwards to a virtual operation or stores a callback in the
 * factory. The two free functions at the end run those callbacks with the current renderer, and a
 * library made that way is inserted into the factory. A factory must therefore be installed first,
 * and its callbacks set, before libraries can be loaded or parsed.
 */
#include "engine/main/ShaderFactory.h"

#include "engine/main/NiPointer.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/ShaderLibraryBase.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace
{
// The installed factory; it holds one counted reference while installed.
std::atomic<ShaderFactory*> g_pkInstance{nullptr};
} // namespace

ShaderFactory::ShaderFactory() = default;

ShaderFactory::~ShaderFactory()
{
    // A factory that goes while still installed must not be reachable any more. The concrete
    // factory empties its own shader and library lists: Shutdown has it do so before letting
    // it go, because this destructor can no longer reach the concrete operations.
    ShaderFactory* pkSelf = this;
    // Clears the pointer only if it still names this factory, so one that was already replaced
    // leaves its successor installed. The local copy is needed because a failed exchange writes
    // the current value into it.
    g_pkInstance.compare_exchange_strong(pkSelf, nullptr);
}

// ---- base operations ------------------------------------------------------------------------

NiShader* ShaderFactory::RetrieveShader(const char*, uint32_t, bool)
{
    return nullptr;
}

NiShader* ShaderFactory::FindShader(const char*, uint32_t)
{
    return nullptr;
}

bool ShaderFactory::AssignShaderToGeometry(NiGeometry*, NiShader*)
{
    // The base reports success without doing anything, so AssignShader answers true for a factory
    // that does not override this.
    return true;
}

bool ShaderFactory::BindGeometryShaderImpl(NiGeometry*, const char*, uint32_t)
{
    return true;
}

bool ShaderFactory::ReleaseGeometryShader(NiGeometry*)
{
    return true;
}

void ShaderFactory::InsertShader(NiShader*, uint32_t) {}

bool ShaderFactory::RemoveShader(const char*, uint32_t)
{
    return false;
}

void ShaderFactory::RemoveAllShadersImpl() {}

void ShaderFactory::InsertLibrary(ShaderLibraryBase*) {}

ShaderLibraryBase* ShaderFactory::FindLibrary(const char*)
{
    return nullptr;
}

void ShaderFactory::RemoveLibrary(const char*) {}

void ShaderFactory::RemoveAllLibrariesImpl() {}

ShaderLibraryBase* ShaderFactory::GetFirstLibrary()
{
    return nullptr;
}

ShaderLibraryBase* ShaderFactory::GetNextLibrary()
{
    return nullptr;
}

// ---- static entry points --------------------------------------------------------------------

ShaderFactory* ShaderFactory::GetInstance()
{
    // The pointer comes without a reference of its own; a caller that keeps it beyond the
    // installation must count it.
    return g_pkInstance.load();
}

void ShaderFactory::SetInstance(ShaderFactory* pkFactory)
{
    // The new factory is counted before the old one is let go. Installing the current one again
    // takes its count from 1 to 2 and back to 1, where the other order would destroy it.
    if (pkFactory)
        pkFactory->IncRefCount();
    // The exchange hands each old pointer to exactly one caller, so the reference held for it is
    // dropped once.
    ShaderFactory* pkOld = g_pkInstance.exchange(pkFactory);
    if (pkOld)
        pkOld->DecRefCount();
}

void ShaderFactory::Shutdown()
{
    ShaderFactory* pkFactory = g_pkInstance.load();
    if (!pkFactory)
        return;
    // The installation's reference keeps the factory alive through both calls; SetInstance comes
    // last because it may destroy it.
    pkFactory->RemoveAllShadersImpl();
    pkFactory->RemoveAllLibrariesImpl();
    SetInstance(nullptr);
}

bool ShaderFactory::AssignShader(NiGeometry* pkGeometry, NiShader* pkShader)
{
    ShaderFactory* pkFactory = GetInstance();
    if (!pkFactory || !pkGeometry || !pkShader)
        return false;
    return pkFactory->AssignShaderToGeometry(pkGeometry, pkShader);
}

bool ShaderFactory::BindGeometryShader(NiGeometry* pkGeometry, const char* pcName,
                                       uint32_t uiImplementation)
{
    ShaderFactory* pkFactory = GetInstance();
    if (!pkFactory || !pkGeometry)
        return false;
    // The name goes on unchecked, null included, so the concrete factory has to cope with it.
    return pkFactory->BindGeometryShaderImpl(pkGeometry, pcName, uiImplementation);
}

bool ShaderFactory::DetachShader(NiGeometry* pkGeometry)
{
    ShaderFactory* pkFactory = GetInstance();
    if (!pkFactory || !pkGeometry)
        return false;
    return pkFactory->ReleaseGeometryShader(pkGeometry);
}

void ShaderFactory::RemoveAllShaders()
{
    // Only the shaders go; the factory stays installed with its libraries and callbacks.
    if (ShaderFactory* pkFactory = GetInstance())
        pkFactory->RemoveAllShadersImpl();
}

void ShaderFactory::RemoveLibrary(ShaderLibraryBase* pkLibrary)
{
    ShaderFactory* pkFactory = GetInstance();
    // Passing the name selects the virtual overload that takes text, not this function again.
    // Whatever library is registered under that name goes, even if it is a different object.
    if (pkFactory && pkLibrary)
        pkFactory->RemoveLibrary(pkLibrary->GetName());
}

void ShaderFactory::RemoveAllLibraries()
{
    if (ShaderFactory* pkFactory = GetInstance())
        pkFactory->RemoveAllLibrariesImpl();
}

void ShaderFactory::ReplaceLibrary(ShaderLibraryBase* pkLibrary)
{
    ShaderFactory* pkFactory = GetInstance();
    if (!pkFactory || !pkLibrary)
        return;
    // The library being replaced may be needed while the new one goes in.
    ShaderLibraryBasePtr spOld = pkFactory->FindLibrary(pkLibrary->GetName());
    // When nothing is registered under the name, spOld is null and this is a plain insertion.
    pkFactory->InsertLibrary(pkLibrary);
}

bool ShaderFactory::SetClassCreateCallback(ClassCreateCallback pfnCallback)
{
    ShaderFactory* pkFactory = GetInstance();
    if (!pkFactory)
        return false;
    // Callbacks live in the factory object, so they must be set after it is installed and set
    // again on a successor. Null removes the callback.
    pkFactory->m_pfnClassCreate = pfnCallback;
    return true;
}

bool ShaderFactory::SetRunParserCallback(RunParserCallback pfnCallback)
{
    ShaderFactory* pkFactory = GetInstance();
    if (!pkFactory)
        return false;
    pkFactory->m_pfnRunParser = pfnCallback;
    return true;
}

bool ShaderFactory::SetErrorCallback(ErrorCallback pfnCallback)
{
    ShaderFactory* pkFactory = GetInstance();
    if (!pkFactory)
        return false;
    pkFactory->m_pfnError = pfnCallback;
    return true;
}

int32_t ShaderFactory::ReportError(uint32_t uiCode1, uint32_t uiCode2, const char* pcFormat, ...)
{
    ShaderFactory* pkFactory = GetInstance();
    if (!pkFactory)
        return 0;
    char acMessage[ERROR_BUFFER_SIZE];
    // Gives the callback an empty message when there is no format.
    acMessage[0] = '\0';
    if (pcFormat)
    {
        va_list kArgs;
        va_start(kArgs, pcFormat);
        std::vsnprintf(acMessage, sizeof(acMessage), pcFormat, kArgs);
        va_end(kArgs);
    }
    if (!pkFactory->m_pfnError)
        return 0;
    return pkFactory->m_pfnError(acMessage, uiCode1, uiCode2);
}

// ---- library registration -------------------------------------------------------------------

bool LoadAndRegisterShaderLibrary(const char* pcLibraryName, uint32_t uiFolderCount,
                                  const char* const* ppcFolders, bool bRecurse)
{
    ShaderFactory* pkFactory = ShaderFactory::GetInstance();
    if (!pkFactory)
        return false;
    ShaderFactory::ClassCreateCallback pfnCreate = pkFactory->GetClassCreateCallback();
    if (!pfnCreate)
    {
        ShaderFactory::ReportError(1, 0,
                                   "LoadAndRegisterShaderLibrary: No valid ClassCreate call\n");
        return false;
    }
    // Starts as null because the callback may succeed without delivering a library.
    ShaderLibraryBase* pkLibrary = nullptr;
    const bool bResult = pfnCreate(pcLibraryName, NiRenderer::GetRenderer(), uiFolderCount,
                                   ppcFolders, bRecurse, &pkLibrary);
    // Held while it is registered: a library that nobody took (a refused or unregistered
    // one) goes with this reference instead of staying behind uncounted.
    ShaderLibraryBasePtr spLibrary = pkLibrary;
    // A success without a library still answers true, with nothing inserted. A library delivered
    // along with a failure is not inserted and loses the reference held here on return.
    if (bResult && pkLibrary)
        pkFactory->InsertLibrary(pkLibrary);
    return bResult;
}

int32_t RunShaderParser(const char* pcLibraryName, const char* pcFolder, bool bRecurse)
{
    ShaderFactory* pkFactory = ShaderFactory::GetInstance();
    if (!pkFactory)
        return 0;
    ShaderFactory::RunParserCallback pfnParser = pkFactory->GetRunParserCallback();
    // The 0 returned here looks like a run that parsed no files; only the error report tells the
    // two apart.
    if (!pfnParser)
    {
        ShaderFactory::ReportError(1, 0, "LoadAndRegisterShaderLibrary: No valid RunParser call\n");
        return 0;
    }
    return pfnParser(pcLibraryName, NiRenderer::GetRenderer(), pcFolder, bRecurse);
}
