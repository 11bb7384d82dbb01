/*
 * Gives the graphics tests one temporary working directory and helpers that fill it with files,
 * scenes, models and images, or that start and end a renderer. A global test environment enters
 * the directory and registers the engine libraries before the first test, then deletes the
 * directory after the last. Some helpers build absolute paths from the work folder while others
 * pass relative paths on, so the two agree only while the current directory stays the work folder.
 */
#include "game/graphics/tests/GraphicsTestSupport.h"

#include "game/data/LogFiles.h"

#include "engine/animation/KFMTool.h"
#include "engine/animation/NiAnimationLibrary.h"
#include "engine/app/NiApplication.h"
#include "engine/dx9/NiDX9Library.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeData.h"
#include "engine/main/NifStream.h"
#include "engine/main/ShaderFactory.h"
#include "engine/system/EngineLibraryRegistry.h"
#include "platform/win32/MessageBox.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include <png.h>

namespace fs = std::filesystem;

namespace graphicstest
{
namespace
{
class Environment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Called for its side effect: the first call creates the folder and enters it, so relative
        // paths used from here on resolve inside it.
        WorkFolder();
        platform::SetHeadless(true);
        platform::SetMessageBoxLogSink([](std::string_view) {});
        RegisterNiMainLibrary();
        RegisterNiAnimationLibrary();
        InitializeEngineLibraries();
        // As the application does when it creates itself: media paths are the names.
        NiApplication::SetMediaRoot("");
    }
    void TearDown() override
    {
        // The process leaves the folder before deleting it, so it is not left in a removed
        // directory. The error code overloads keep a failed clean-up from throwing.
        std::error_code ec;
        fs::current_path(fs::temp_directory_path(), ec);
        fs::remove_all(WorkFolder(), ec);
    }
};

// Registration happens during static initialisation, before the tests run. GoogleTest takes
// ownership of the object, so nothing here deletes it.
const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new Environment);
} // namespace

const std::string& WorkFolder()
{
    // The static initialiser runs once per process, so every caller gets the same folder and the
    // directory changes only on the first call.
    static const std::string folder = []
    {
        // mkdtemp replaces the six X characters in place, so afterwards the pattern holds the real
        // folder name.
        std::string pattern = (fs::temp_directory_path() / "tamber_graphics_XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        fs::create_directories(fs::path(pattern) / "Logging");
        fs::current_path(pattern);
        return pattern;
    }();
    return folder;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    const fs::path full = fs::path(WorkFolder()) / path;
    fs::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << bytes;
}

void RemoveTree(const std::string& path)
{
    std::error_code ec;
    fs::remove_all(fs::path(WorkFolder()) / path, ec);
}

void CopyShippedShaders()
{
    // Emptying the target first matters because copy_file throws when the destination already
    // exists.
    RemoveTree("shader");
    const fs::path target = fs::path(WorkFolder()) / "shader";
    fs::create_directories(target);
    for (const auto& entry : fs::directory_iterator(TAMBER_SOURCE_DIR "/data/shader"))
        fs::copy_file(entry.path(), target / entry.path().filename());
}

NiPointer<NiTriShape> TexturedShape(const char* baseTexture)
{
    auto* points = new NiPoint3[3]{NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(0, 1, 0)};
    auto* uv = new NiPoint2[3]{NiPoint2(0, 0), NiPoint2(1, 0), NiPoint2(0, 1)};
    auto* triangles = new uint16_t[3]{0, 1, 2};
    NiPointer<NiTriShape> shape =
        new NiTriShape(new NiTriShapeData(3, points, nullptr, nullptr, uv, 1, 0, 1, triangles));
    auto* texturing = new NiTexturingProperty;
    texturing->SetBaseTexture(NiSourceTexture::CreateFromFile(baseTexture, TextureFormatPrefs()));
    shape->AddProperty(texturing);
    shape->AddProperty(new NiMaterialProperty);
    return shape;
}

bool SaveScene(const std::string& path, std::initializer_list<NiObject*> objects)
{
    // The folders are made below the work folder, but SaveFile receives the bare relative path and
    // depends on the current directory.
    fs::create_directories((fs::path(WorkFolder()) / path).parent_path());
    NifStream stream;
    for (NiObject* object : objects)
        stream.InsertObject(object);
    return stream.SaveFile(path);
}

bool SaveModel(const std::string& folder, const std::string& name)
{
    NiNodePtr root = new NiNode;
    root->SetName(name.c_str());
    root->AttachChild(TexturedShape((name + ".dds").c_str()));
    if (!SaveScene(folder + "/" + name + ".nif", {root}))
        return false;
    KFMToolPtr tool = new KFMTool;
    tool->SetModelPath((name + ".nif").c_str());
    tool->SetModelRoot(name.c_str());
    // The scene is written first, so a failure there returns before any KFM file is made.
    return tool->SaveFile(folder + "/" + name + ".kfm", true) == KFMTool::Success;
}

std::string LogText(const std::string& file)
{
    // A missing file leaves the stream unreadable and yields an empty string, the same as an empty
    // log.
    std::ifstream in(fs::path(WorkFolder()) / "Logging" / file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ClearLogs()
{
    for (const char* file : {"console.log", "debug.log", "error.log", "profile.log"})
        std::ofstream(fs::path(WorkFolder()) / "Logging" / file, std::ios::trunc);
}

std::string TgaImage(uint32_t width, uint32_t height)
{
    // An 18-byte header with little-endian sizes: width 640 (0x0280) is stored as 0x80, 0x02. Each
    // side must fit in 16 bits. A 4 x 4 image comes to 18 + 4 * 4 * 3 = 66 bytes.
    std::string bytes(18, '\0');
    bytes[2] = 2; // uncompressed true colour
    bytes[12] = char(width & 0xFF);
    bytes[13] = char(width >> 8);
    bytes[14] = char(height & 0xFF);
    bytes[15] = char(height >> 8);
    bytes[16] = 24;
    for (uint32_t i = 0; i < width * height; ++i)
        bytes += std::string("\x10\x20\x30", 3);
    return bytes;
}
NiDX9Renderer::CreationArguments RecordingRendererArguments()
{
    NiDX9Renderer::CreationArguments k;
    k.m_kDeviceWindow = reinterpret_cast<platform::HWND>(uintptr_t(0x100));
    k.m_kFocusWindow = k.m_kDeviceWindow;
    k.m_uiDeviceType = NiDX9Renderer::DEVDESC_PURE;
    k.m_uiSwapEffect = NiDX9Renderer::SWAPEFFECT_DISCARD;
    k.m_uiBackBufferCount = 1;
    return k;
}

NiDX9RendererPtr CreateImmediateRenderer(uint32_t width, uint32_t height)
{
    // Default properties and the device library come before the renderer; ShutDownRenderer
    // releases them in the opposite order.
    NiProperty::CreateDefaultProperties();
    NiDX9Initialize();
    NiDX9Renderer::CreationArguments k = RecordingRendererArguments();
    k.m_uiWidth = width;
    k.m_uiHeight = height;
    k.m_uiPresentationInterval = NiDX9Renderer::PRESENT_INTERVAL_IMMEDIATE;
    return NiDX9Renderer::Create(k);
}

void ShutDownRenderer(NiDX9RendererPtr& renderer)
{
    ShaderFactory::SetClassCreateCallback(nullptr);
    ShaderFactory::SetRunParserCallback(nullptr);
    ShaderFactory::RemoveAllShaders();
    ShaderFactory::RemoveAllLibraries();
    // Clears the caller's own pointer, so its reference is gone before the device library shuts
    // down. Any other reference must be dropped beforehand.
    renderer = nullptr;
    NiDX9Shutdown();
    NiProperty::ReleaseDefaultProperties();
}
bool WritePng(const std::string& path, uint32_t width, uint32_t height, const void* pixels,
              bool bgra)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = bgra ? PNG_FORMAT_BGRA : PNG_FORMAT_RGB;
    // A row stride of 0 tells libpng the rows are tightly packed, so pixels must hold width *
    // height * 3 bytes, or * 4 for BGRA. The path is used as given, relative to the current
    // directory.
    return png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, nullptr) != 0;
}
int SilentBox(const char*, const char*, uint32_t)
{
    return 0;
}

} // namespace graphicstest
