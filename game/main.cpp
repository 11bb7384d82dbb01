// The program's entry: engine libraries up, the command line, the application, its window,
// start-up, main loop and shutdown, engine libraries down, leak report.
#include "engine/app/CommandLine.h"
#include "engine/app/NiApplication.h"
#include "engine/animation/NiAnimationLibrary.h"
#include "engine/collision/CollisionLibrary.h"
#include "engine/dx9/NiDX9Library.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NiRefObject.h"
#include "engine/particle/NiParticleLibrary.h"
#include "engine/shaders/NSBShaderLibLibrary.h"
#include "engine/shaders/NiD3DXEffectShaderLib.h"
#include "engine/system/BufferedFile.h"
#include "engine/system/EngineLibraryRegistry.h"
#include "engine/system/EngineMessageBox.h"
#include "game/shell/Application.h"
#include "game/shell/TestScreenShot.h"
#include "platform/d3d9/OpenGLDevice.h"
#include "platform/shadercode/IsolatedCall.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Window.h"

#include <csignal>
#include <cstdint>
#include <string>

namespace
{
void OnTerminationSignal(int) { shell::RequestWindowClose(); }

// "./cmdline.txt" when it opens (its first 1023 bytes, line breaks as blanks), else the
// process's own arguments.
std::string CommandText(int argc, char** argv)
{
    std::string text;
    {
        BufferedFile file("./cmdline.txt", BufferedFile::kRead, 32768);
        if (file.IsGood())
        {
            char c;
            while (text.size() < 1023 && file.Read(&c, 1) == 1)
                text.push_back(c == '\n' || c == '\r' ? ' ' : c);
            return text;
        }
    }
    for (int i = 1; i < argc; ++i)
    {
        if (i > 1)
            text.push_back(' ');
        const std::string argument = argv[i];
        if (argument.find_first_of(" \t") != std::string::npos)
            text += "\"" + argument + "\"";
        else
            text += argument;
    }
    return text;
}
} // namespace

int main(int argc, char** argv)
{
    // While the program is small and has one thread: the shader compilers' children are forked
    // from this copy of it, not from the running game.
    platform::shadercode::StartIsolationProcess();
    // Before anything reads the time.
    InstallTestFrameClock();
    std::signal(SIGTERM, OnTerminationSignal);
    std::signal(SIGINT, OnTerminationSignal);

    // The OpenGL device draws in the window, or headless without a display.
    platform::OpenGLDriver device;
    device.Install();

    const uint32_t initialObjects = static_cast<uint32_t>(NiRefObject::GetTotalObjectCount());
    // Engine libraries in table order: the core first (its hooks sit outside the table).
    RegisterNiMainLibrary();
    RegisterNiAnimationLibrary();
    RegisterNiParticleLibrary();
    RegisterCollisionLibrary();
    RegisterNiDX9Library();
    RegisterNSBShaderLibLibrary();
    RegisterNiD3DXEffectShaderLibLibrary();
    InitializeEngineLibraries();

    NiApplication::SetCommandLine(CommandText(argc, argv));
    NiApplication* application = NiApplication::Create();
    if (!application)
    {
        if (EngineMessageBox)
            EngineMessageBox("Unable to create application", "Devazive Application", 0);
        ShutdownEngineLibraries();
        delete NiApplication::ms_pkCommand;
        NiApplication::ms_pkCommand = nullptr;
        return 0;
    }
    NiApplication::ApplyEngineSwitches();
    if (application->GetAppWindow()->CreateWnd(1, nullptr, application->GetFullscreen()))
    {
        if (application->Initialize())
            application->MainLoop();
    }
    else
        platform::OutputDebugString("startup: the main window cannot be created\n");
    application->Terminate();
    delete application;
    platform::ShutdownVideo();
    ShutdownEngineLibraries();
    platform::OutputDebugString(
        LeakReportText(initialObjects, static_cast<uint32_t>(NiRefObject::GetTotalObjectCount())));
    return 0;
}
