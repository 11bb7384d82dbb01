// libFuzzer target: "settings\sprites.def" of any bytes (text or "COMP" form) read by the sprite
// repository, with one valid DDS page beside it. A cache that is refused leaves no sprite and
// no set; one that is accepted has every sprite on a page it loaded.
// With TAMBER_FUZZ_WRITE_SEEDS=<folder> the target writes its seed files there and ends.
#include "game/graphics/SpriteRepository.h"

#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NiProperty.h"
#include "engine/system/EngineLibraryRegistry.h"
#include "game/data/XmlDocument.h"
#include "game/graphics/tests/FuzzWorkFolder.h"
#include "platform/d3d9/RecordingDevice.h"
#include "platform/d3dx9/D3DXImageWriter.h"
#include "platform/d3dx9/D3DXTexture.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace
{
using fuzztest::WriteBytes;
using fuzztest::ReadBytes;

// A cache of two sprites on one page, as text or compressed.
std::string Cache(bool compressed, bool withSets)
{
    XmlDocument document;
    document.AddValue("version", XmlInt(1));
    document.AddValue("newestfiletime", int64_t(100));
    XmlNode* infos = document.AddChild("spriteinfos");
    document.AddValue("numinfos", XmlUInt(2), infos);
    for (uint16_t i = 0; i < 2; ++i)
    {
        XmlNode* info = document.AddChild(std::to_string(i), infos);
        document.AddValue("name", std::string(i ? "happy" : "danger"), info);
        document.AddValue("folder", std::string("objecticons"), info);
        document.AddValue("setidx", uint16_t(0), info);
        document.AddValue("texidx", uint16_t(0), info);
        document.AddValue("objinfoidx", i, info);
        document.AddValue("offx", uint16_t(8 * i), info);
        document.AddValue("offy", uint16_t(0), info);
        document.AddValue("size", XmlUInt(8), info);
        document.AddValue("objsize", 0.0f, info);
    }
    if (withSets)
    {
        XmlNode* sets = document.AddChild("texsets");
        document.AddValue("numsets", XmlUInt(1), sets);
        XmlNode* set = document.AddChild("0", sets);
        document.AddValue("type", XmlInt(0), set);
        document.AddValue("shaderidx", XmlUInt(18), set);
        document.AddValue("spritesize", XmlUInt(8), set);
        document.AddValue("numstages", uint8_t(1), set);
        document.AddValue("numvariations", uint8_t(1), set);
        document.AddValue("numtex", XmlUInt(1), set);
        XmlNode* page = document.AddChild("0", set);
        document.AddValue("texname", std::string("settings\\page.dds"), page);
    }
    document.SetCompression(compressed);
    document.SaveXMLFile(u"seed.def");
    std::string bytes = ReadBytes("seed.def");
    fs::remove("seed.def");
    return bytes;
}

void WriteSeeds(const std::string& folder)
{
    const fs::path out(folder);
    WriteBytes(out / "text", Cache(false, true));
    WriteBytes(out / "compressed", Cache(true, true));
    WriteBytes(out / "sprites-only", Cache(false, false));
}

bool Initialize()
{
    platform::SetHeadless(true);
    platform::SetMessageBoxLogSink([](std::string_view) {});
    RegisterNiMainLibrary();
    InitializeEngineLibraries();
    fuzztest::EnterWorkFolder("tamber_spritecache_fuzz", WriteSeeds);
    // A renderer on the recording device, so that an accepted cache loads its page: a 16 x 8
    // DXT3 page with its mip chain, as the sets write them.
    static platform::RecordingDriver s_driver;
    s_driver.Install();
    NiProperty::CreateDefaultProperties();
    NiDX9Initialize();
    NiDX9Renderer::CreationArguments k;
    const platform::HWND window = reinterpret_cast<platform::HWND>(uintptr_t(0x100));
    k.m_kDeviceWindow = window;
    k.m_kFocusWindow = window;
    k.m_uiDeviceType = NiDX9Renderer::DEVDESC_PURE;
    k.m_uiSwapEffect = NiDX9Renderer::SWAPEFFECT_DISCARD;
    k.m_uiBackBufferCount = 1;
    static NiDX9RendererPtr s_renderer = NiDX9Renderer::Create(k);
    if (!s_renderer)
        std::abort();
    platform::IDirect3DTexture9* page = nullptr;
    fs::create_directories("settings");
    if (platform::FAILED(platform::D3DXCreateTexture(s_renderer->GetD3DDevice(), 16, 8, 0, 0,
                                                     platform::D3DFMT_DXT3,
                                                     platform::D3DPOOL_MANAGED, &page)) ||
        platform::FAILED(platform::D3DXSaveTextureToFile("settings/page.dds",
                                                         platform::D3DXIFF_DDS, page, nullptr)))
        std::abort();
    page->Release();
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = Initialize();
    (void)ready;
    WriteBytes(fs::path("settings") / "sprites.def",
               std::string(reinterpret_cast<const char*>(data), size));
    SpriteRepository repository;
    if (!repository.TryLoadCache(50))
    {
        if (!repository.GetSprites().empty() || repository.GetSetCount() != 0)
            std::abort();
        return 0;
    }
    for (const SpriteInfo& info : repository.GetSprites())
        if (repository.GetSet(info.setIndex) && !repository.GetTexture(info.setIndex, info.textureIndex))
            std::abort();
    return 0;
}
