/*
 * Brings the game's application object into being and holds the process-wide flags that the rest
 * of the shell reads and writes by reference. Create reads the definition file, claims the
 * single-instance mutex and then constructs the object; the constructor loads language, object
 * definitions and graphics settings and checks the data files. A constructor cannot return a
 * failure, so it stops early and the outcome of the check stays in shell::IntegrityResult.
 * CreateRenderer later uses the settings read there.
 */
#include "game/shell/Application.h"

#include "engine/dx9/NiDX9Renderer.h"
#include "game/data/LogFiles.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/data/XmlDocument.h"
#include "game/gui/LanguageImpl.h"
#include "game/shell/ApplicationConfig.h"
#include "game/shell/DefinitionFiles.h"
#include "game/shell/IntegrityCheck.h"
#include "game/shell/ShellHelpers.h"
#include "game/shell/Stopwatch.h"
#include "game/shell/FormattedLog.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/NamedMutex.h"
#include "platform/win32/WindowMessageQueue.h"

#include <atomic>

namespace
{
// Held from a successful Create until ReleaseSingleInstance; while it exists, a second start finds
// the name taken.
platform::HANDLE_MUTEX g_singleInstance = nullptr;
// Carries the result of reading the definition file from Create to the constructor, which passes
// it to VerifyDataFiles.
bool g_definitionResult = false;
} // namespace

namespace shell
{
bool& StartupFinished()
{
    static bool finished = false;
    return finished;
}

bool& InGame()
{
    static bool inGame = false;
    return inGame;
}

bool& WindowActive()
{
    static bool active = true;
    return active;
}

platform::HWND& PublishedWindowHandle()
{
    static platform::HWND handle = nullptr;
    return handle;
}

void StartupTrace(const std::string& text) { platform::OutputDebugString("startup: " + text + "\n"); }

// Clears the handle after the release, so that no stale value is left behind.
void ReleaseSingleInstance()
{
    platform::ReleaseNamedMutex(g_singleInstance);
    g_singleInstance = nullptr;
}
} // namespace shell

// ---- creation -------------------------------------------------------------------------------

NiApplication* NiApplication::Create()
{
    // Must come first, because the mutex below takes its name from the application name in these
    // values.
    g_definitionResult = shell::ReadDefinitionFile();
    bool alreadyExists = false;
    platform::HANDLE_MUTEX mutex =
        platform::CreateNamedMutex(shell::GetDefinitionValues().applicationName, alreadyExists);
    if (alreadyExists)
    {
        platform::MessageBox("Tamberlund 2 is already running!", "Application active!",
                             platform::MB_ICONWARNING);
        // The handle was not stored in g_singleInstance, so ReleaseSingleInstance would not reach
        // it; it has to be let go here.
        platform::ReleaseNamedMutex(mutex);
        return nullptr;
    }
    g_singleInstance = mutex;
    // Comes after the instance check, so a refused second start does not delete files under a
    // running game.
    shell::DeleteFilesWithExtension("shader", "nsb");
    SetMediaRoot("");
    return new Application;
}

Application::Application()
    : NiApplication(shell::GetDefinitionValues().applicationName.c_str(), 1024, 768, 0, 0, 0)
{
    SetMultithreadedDevice(true);
    Stopwatch stopwatch;
    stopwatch.Restart();
    shell::DefinitionValues& definition = shell::GetDefinitionValues();

    LOGFILES().m_File = u".\\Application\\Source\\Application";
    // A failure here is logged and the start goes on, as it does when DATA().Init() fails; the
    // graphics settings and the integrity check below end the constructor instead.
    if (!LANGUAGE().LoadFromDirectories(definition.languageCode, definition.textFolders))
    {
        LOGFILES().m_Line = 120;
        LOGFILES().LogError(false, u"Failed to initialize language system! Please check right working directory.");
    }
    LANGUAGE().SelectFolder(u"Error");
    shell::ReadCustomDefinition();
    // Each folder is registered for both objects and data types, and all of them before
    // DATA().Init() runs.
    for (const std::string& folder : definition.initFolders)
    {
        DATA().AddObjectDirectory(folder);
        DATA().AddDataTypeDirectory(folder);
    }
    if (!DATA().Init())
    {
        LOGFILES().m_File = u".\\Application\\Source\\Application";
        LOGFILES().m_Line = 136;
        LOGFILES().LogError(false, u"DATA().Init() failed!");
    }
    // Returning here skips the integrity check, so IntegrityResult keeps the value it had before.
    if (!ReadGraphicsSettings())
        return;
    shell::IntegrityResult() = shell::VerifyDataFiles(g_definitionResult);
    if (!shell::IntegrityResult())
        return;
    const ApplicationConfig& config = GetApplicationConfig();
    SetFullscreen(config.fullscreen);
    // Replaces the 1024 by 768 given to the base class. In fullscreen the configured size reaches
    // the renderer through CreateRenderer instead.
    if (!config.fullscreen && m_appWindow)
    {
        m_appWindow->SetWidth(static_cast<uint32_t>(config.width));
        m_appWindow->SetHeight(static_cast<uint32_t>(config.height));
    }
    LOGFILES().m_File = u".\\Application\\Source\\Application";
    LOGFILES().m_Line = 160;
    // Lap counts in seconds, so 0.25 is logged as 250 ms.
    shell::WriteProfileFormatted(true, u"application constructed in # ms", stopwatch.Lap() * 1000.0f);
}

// The folder lists live in the shared definition values, not in this object, so its destruction
// would not empty them.
Application::~Application()
{
    shell::GetDefinitionValues().initFolders.clear();
    shell::GetDefinitionValues().castFolders.clear();
    shell::GetDefinitionValues().audioFolders.clear();
    shell::GetDefinitionValues().textFolders.clear();
    shell::GetDefinitionValues().levelFolders.clear();
    shell::GetDefinitionValues().saveFolders.clear();
    m_shaderSetup = nullptr;
}

bool Application::CreateRenderer()
{
    const ApplicationConfig& config = GetApplicationConfig();
    // Debug mode leaves out the configured renderer and goes straight to the base class, which is
    // also the fallback when creation fails.
    if (!config.debug)
    {
        NiDX9Renderer* renderer = NiDX9Renderer::Create(
            static_cast<uint32_t>(config.width), static_cast<uint32_t>(config.height),
            config.fullscreen ? 4u : 0u, GetWindowReference(), GetWindowReference(), 0, 0, 0, 0, 1,
            1, config.multisample, 1, config.refreshRate);
        SetRenderer(renderer);
        if (renderer)
            return true;
        shell::StartupTrace(std::string("renderer from the settings failed: ") +
                            NiDX9Renderer::GetLastErrorString());
    }
    return NiApplication::CreateRenderer();
}

void Application::RequestQuit()
{
    // The message is posted, not handled on the spot, so the caller carries on and the loop closes
    // the window later.
    platform::HWND window = GetApplicationWindow();
    if (window)
        platform::PostMessage(window, platform::WM_DESTROY, 0, 0);
    else
        platform::RequestQuit(0); // kept until the loop runs: there is no window to close yet
}

// Stores the handle as it is at this moment; it must be called again if the window changes. The
// result is true even when the handle is null.
bool Application::PublishWindowHandle()
{
    shell::PublishedWindowHandle() = GetApplicationWindow();
    return true;
}
