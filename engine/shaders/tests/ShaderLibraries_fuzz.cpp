// libFuzzer target: the shader libraries over a folder, as the game loads its shader folders.
// The input holds files separated by "#@@#", each a name line and its bytes: text shaders
// (".nsf"), binary shaders (".nsb"), effect files (".fx") and the shader programs they name.
// The text shaders are compiled into binary ones, then the binary-shader and effect libraries
// load the folder and every shader they describe is made for a renderer on the recording
// device. The program compilers run in child processes; their sanitizer findings are reported
// as the target's.
#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiShader.h"
#include "engine/main/ShaderFactory.h"
#include "engine/shaders/NSBShaderLib.h"
#include "engine/shaders/NSFParserLib.h"
#include "engine/shaders/NiD3DXEffectShaderLib.h"
#include "engine/shaders/ShaderInfo.h"
#include "engine/shaders/ShaderLibrary.h"
#include "engine/shaders/ShaderLibraryInfo.h"
#include "platform/d3d9/RecordingDevice.h"
#include "platform/shadercode/IsolatedCall.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
NiDX9Renderer* g_renderer = nullptr;
std::string g_folder;

int32_t Quiet(const char*, uint32_t, uint32_t)
{
    return 0;
}

// Letters, digits, '_', '-' and '.' of the name line (at most 40), so that every file lands in
// the folder.
std::string FileName(std::string_view line, size_t index)
{
    std::string name;
    for (char c : line.substr(0, 40))
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')
            name += c;
    if (name.empty() || name.find_first_not_of('.') == std::string::npos)
        name = "file" + std::to_string(index);
    return name;
}

void MakeEveryShader(ShaderLibraryBase* pkBase)
{
    auto* pkLibrary = static_cast<ShaderLibrary*>(pkBase);
    ShaderLibraryInfo* pkDesc = pkLibrary->GetShaderLibraryDesc();
    if (!pkDesc)
        return;
    for (uint32_t i = 0; i < pkDesc->GetShaderInfoCount() && i < 64; ++i)
    {
        ShaderInfo* pkInfo = pkDesc->GetShaderInfoAt(i);
        if (!pkInfo)
            continue;
        const std::string kName = pkInfo->GetName();
        for (uint32_t j = 0; j < pkInfo->GetImplementationCount() && j < 8; ++j)
        {
            // A shader made for the caller belongs to the caller's reference.
            NiPointer<NiShader> spShader = pkLibrary->GetShader(g_renderer, kName.c_str(), j);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string folder = (fs::temp_directory_path() / "tamber_fuzz_XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        std::abort();
    g_folder = folder + "/shaders";
    static platform::RecordingDriver s_driver;
    s_driver.Install();
    NiProperty::CreateDefaultProperties();
    NiDX9Initialize();
    NiD3DXEffectShaderLibInitialize();
    NiDX9Renderer::CreationArguments k;
    const platform::HWND window = reinterpret_cast<platform::HWND>(uintptr_t(0x100));
    k.m_uiUseFlags = NiDX9Renderer::USE_STENCIL;
    k.m_kDeviceWindow = window;
    k.m_kFocusWindow = window;
    k.m_uiDeviceType = NiDX9Renderer::DEVDESC_PURE;
    k.m_uiPresentationInterval = NiDX9Renderer::PRESENT_INTERVAL_ONE;
    k.m_uiSwapEffect = NiDX9Renderer::SWAPEFFECT_DISCARD;
    k.m_uiBackBufferCount = 1;
    k.m_uiWidth = 640;
    k.m_uiHeight = 480;
    static NiDX9RendererPtr s_renderer = NiDX9Renderer::Create(k);
    if (!s_renderer)
        std::abort();
    g_renderer = s_renderer;
    ShaderFactory::SetErrorCallback(&Quiet);
    platform::shadercode::SetReportChildSanitizerFindings(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::error_code error;
    fs::remove_all(g_folder, error);
    fs::create_directories(g_folder);
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (size_t index = 0; index < 16 && !rest.empty(); ++index)
    {
        const size_t end = rest.find("#@@#");
        std::string_view file = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 4);
        const size_t line = file.find('\n');
        const std::string name = FileName(file.substr(0, line), index);
        file = line == std::string_view::npos ? std::string_view() : file.substr(line + 1);
        if (FILE* out = std::fopen((g_folder + "/" + name).c_str(), "wb"))
        {
            std::fwrite(file.data(), 1, file.size(), out);
            std::fclose(out);
        }
    }
    NSFParserLibRunParser(g_folder.c_str(), false);
    const char* apcFolders[] = {g_folder.c_str()};
    ShaderLibraryBase* pkBinary = nullptr;
    if (NSBShaderLibClassCreate(g_renderer, 1, apcFolders, false, &pkBinary))
    {
        NiPointer<ShaderLibraryBase> spHold = pkBinary;
        MakeEveryShader(pkBinary);
    }
    ShaderLibraryBase* pkEffects = nullptr;
    if (NiD3DXEffectShaderLibClassCreate(g_renderer, 1, apcFolders, false, &pkEffects))
    {
        NiPointer<ShaderLibraryBase> spHold = pkEffects;
        MakeEveryShader(pkEffects);
    }
    // The shaders are gone: the global constants they registered go as at the engine's end.
    NiD3DShaderFactory::ReleaseAllGlobalShaderConstants();
    return 0;
}
