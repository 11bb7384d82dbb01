/*
 * Connects the shader factory with the parser and the two shader libraries at start-up. Initialize
 * installs the error hook, adds the program directory, runs the parser and then registers the
 * libraries. The factory calls back into the static hooks, which recognise a module by a part of
 * its name and pass the call on to the linked-in parser or library. Failure is reported only when
 * a hook cannot be installed, not when a single module does nothing.
 */
#include "game/graphics/ShaderHelper.h"

#include "engine/app/NiApplication.h"
#include "engine/dx9/NiD3DShaderProgramFactory.h"
#include "engine/main/ShaderFactory.h"
#include "engine/shaders/NSBShaderLib.h"
#include "engine/shaders/NSFParserLib.h"
#include "engine/shaders/NiD3DXEffectShaderLib.h"
#include "engine/system/EngineMessageBox.h"
#include "game/data/LogFiles.h"
#include "platform/win32/CodePage.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// Module lists, each ended by an empty name.
const char* const kParserModules[] = {"NSFParserLib.np9", ""};
const char* const kLibraryModules[] = {"NSBShaderLib.nl9", "NiD3DXEffectShaderLib.nl9", ""};
const char* const kShaderFolder = "shader";
constexpr size_t kModuleNameSize = 260;

void ShowError(const char* text)
{
    // EngineMessageBox is a pointer that may be unset, in which case the message is not shown.
    if (EngineMessageBox)
        EngineMessageBox(text, "ERROR", 0);
}

// The module name as the module loader would hold it: at most 259 characters.
std::string ModuleName(const char* name)
{
    // A null name gives an empty string, which matches none of the known modules, and a longer
    // name is cut off.
    char buffer[kModuleNameSize] = {};
    if (name)
        std::snprintf(buffer, sizeof buffer, "%s", name);
    return buffer;
}

} // namespace

bool ShaderHelper::Initialize(const char* programDirectory)
{
    // The error hook is installed first so that reports made during parsing and registration
    // already reach the log.
    ShaderFactory::SetErrorCallback(&ShaderHelper::ErrorCallback);
    NiD3DShaderProgramFactory* programs = NiD3DShaderProgramFactory::GetFactory();
    // A missing program factory is only logged; the parsers and libraries are still tried.
    if (!programs)
        LOGFILES().LogError(false, u"Error Accessing ShaderFactory.");
    else
        programs->AddProgramDirectory(programDirectory ? programDirectory : "");

    // The parser has to run before the registration, as it produces the binary shader files which
    // the binary library then finds in the same folder.
    if (!RunShaderParsers())
    {
        ShowError("Failed to run shader parsers!");
        return false;
    }
    if (!RegisterShaderLibraries())
    {
        ShowError("Failed to register shader libraries!");
        return false;
    }
    return true;
}

bool ShaderHelper::RunShaderParsers()
{
    if (!ShaderFactory::SetRunParserCallback(&ShaderHelper::RunParserCallback))
        return false;
    const std::string folder = NiApplication::MakeMediaPath(kShaderFolder);
    // The loop ends at the first empty name. The result of each parser run is not looked at.
    for (const char* const* module = kParserModules; **module; ++module)
        RunShaderParser(*module, folder.c_str(), true);
    return true;
}

bool ShaderHelper::RegisterShaderLibraries()
{
    if (!ShaderFactory::SetClassCreateCallback(&ShaderHelper::CreateLibraryCallback))
        return false;
    if (NiD3DShaderProgramFactory* programs = NiD3DShaderProgramFactory::GetFactory())
        programs->AddProgramDirectory(kShaderFolder);
    const char* const folders[] = {kShaderFolder};
    for (const char* const* module = kLibraryModules; **module; ++module)
        LoadAndRegisterShaderLibrary(*module, 1, folders, true);
    return true;
}

bool ShaderHelper::CreateLibraryCallback(const char* libraryName, NiRenderer* renderer,
                                         uint32_t folderCount, const char* const* folders,
                                         bool recurse, ShaderLibraryBase** library)
{
    if (!library)
        return false;
    *library = nullptr;
    // The whole file name arrives here, so "NSBShaderLib.nl9" is matched by the part before its
    // ending. The output pointer is already null at this point and stays so for an unknown name.
    const std::string name = ModuleName(libraryName);
    if (name.find("NSBShaderLib") != std::string::npos)
        return NSBShaderLibClassCreate(renderer, folderCount, folders, recurse, library);
    if (name.find("NiD3DXEffectShaderLib") != std::string::npos)
        return NiD3DXEffectShaderLibClassCreate(renderer, folderCount, folders, recurse, library);
    return false;
}

int32_t ShaderHelper::RunParserCallback(const char* libraryName, NiRenderer*, const char* folder,
                                        bool recurse)
{
    if (ModuleName(libraryName).find("NSFParserLib") == std::string::npos)
        return 0;
    const uint32_t parsed = NSFParserLibRunParser(folder, recurse);
    // The count is capped because the hook returns a signed number and a larger value would turn
    // negative.
    return static_cast<int32_t>(std::min<uint32_t>(parsed, INT32_MAX));
}

int32_t ShaderHelper::ErrorCallback(const char* message, uint32_t, uint32_t)
{
    std::string text = "Shader: ";
    // Starting as blank drops leading white space, and later runs shrink to one space. "error\r\n
    // in pass 0\n" becomes "Shader: error in pass 0", the last space being removed after the loop.
    // An empty message leaves "Shader:".
    bool blank = true;
    for (const char* c = message ? message : ""; *c; ++c)
    {
        const bool space = *c == '\n' || *c == '\r' || *c == '\t' || *c == ' ';
        if (space && !blank)
            text += ' ';
        else if (!space)
            text += *c;
        blank = space;
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    LogFiles& log = LOGFILES();
    log.m_File = u"ShaderHelper.cpp";
    log.m_Line = __LINE__;
    log.LogConsole(false, platform::Cp1252ToUtf16(text));
    return 0;
}
