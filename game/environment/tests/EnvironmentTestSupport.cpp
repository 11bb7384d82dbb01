/*
 * Prepares the process for the environment tests and gives them helpers for files, object store,
 * world, shader constants and renderer. A global test environment registers the engine's libraries
 * once, before the first test. The helpers work on a temporary folder, which is also the working
 * directory, and on global objects such as the store and the world. Whatever adds cast files
 * through the model or image helpers ends with a new scan by the graphic data, and a store must be
 * in place before a world is built from it.
 */
#include "game/environment/tests/EnvironmentTestSupport.h"

#include "engine/animation/NiAnimationLibrary.h"
#include "engine/app/NiApplication.h"
#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/dx9/NiDX9Library.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiParticleLibrary.h"
#include "game/graphics/GraphicDataImpl.h"
#include "engine/system/EngineLibraryRegistry.h"
#include "game/ai/AnimCodes.h"
#include "game/ai/NeedCodes.h"
#include "game/data/LogFiles.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/graphics/tests/GroundCastFolder.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/World.h"
#include "platform/win32/MessageBox.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;

namespace envtest
{
namespace
{
// GoogleTest runs this once around the whole set of tests. The working folder comes first, and the
// libraries must be registered before they are initialized together.
class Environment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        WorkFolder();
        platform::SetHeadless(true);
        // Message texts are discarded; headless mode keeps the boxes themselves from waiting for a
        // click.
        platform::SetMessageBoxLogSink([](std::string_view) {});
        RegisterNiMainLibrary();
        RegisterNiAnimationLibrary();
        RegisterNiParticleLibrary();
        InitializeEngineLibraries();
        NiApplication::SetMediaRoot("");
        shell::RegisterVariantNames();
        AnimCodes::_Initialize();
        NeedCodes::SetUpTables();
    }
    void TearDown() override
    {
        std::error_code ec;
        // The process leaves the folder before deleting it, as it is the current directory. The
        // error code keeps a failure here from throwing.
        fs::current_path(fs::temp_directory_path(), ec);
        fs::remove_all(WorkFolder(), ec);
    }
};

// Registered while static objects are initialized, hence before the tests run. GoogleTest owns the
// object and deletes it.
const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new Environment);
} // namespace

// The first call creates the folder and changes the process's working directory; later calls only
// return the same path.
const std::string& WorkFolder()
{
    static const std::string folder = []
    {
        // mkdtemp writes the final name over the X characters, so it needs a buffer it may change.
        std::string pattern = (fs::temp_directory_path() / "tamber_environment_XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        fs::create_directories(fs::path(pattern) / "Logging");
        fs::current_path(pattern);
        return pattern;
    }();
    return folder;
}

// An existing file is replaced.
void WriteFile(const std::string& path, const std::string& bytes)
{
    const fs::path full = fs::path(WorkFolder()) / path;
    fs::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << bytes;
}

std::string LogText(const std::string& file)
{
    // A file that cannot be opened yields an iterator already at its end, which makes the empty
    // string.
    std::ifstream in(WorkFolder() + "/Logging/" + file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void ClearLogs()
{
    // The files are cut to zero length but stay in place.
    for (const auto& entry : fs::directory_iterator(fs::path(WorkFolder()) / "Logging"))
        std::ofstream(entry.path(), std::ios::binary | std::ios::trunc);
}

void UseWorldStore()
{
    // The store is replaced as a whole; its directories must be named before Init reads them.
    DATA() = ObjectDefinitionStore(std::string(TAMBER_SOURCE_DIR) + "/game/world/tests/fixtures");
    DATA().AddObjectDirectory("init");
    DATA().AddDataTypeDirectory("init");
    DATA().Init();
    gametest::UseGroundCastFolder(WorkFolder());
}

bool MakeWorld(int32_t tiles, int32_t cellsPerTileSide)
{
    UseWorldStore();
    return WORLD().Initialize(tiles, cellsPerTileSide, 100.0f);
}

// The world must be initialized, as its size gives the grid. Heights are stored row by row as a
// fraction of the world's side: with a side of 1000, a height of 10 is stored as 0.01.
void ShapeGround(const std::function<float(int32_t, int32_t)>& height)
{
    World& world = WORLD();
    const int32_t n = world.GetNumCellsPerSide();
    std::vector<float>& heights = world.m_GroundGrid.GetHeights();
    for (int32_t row = 0; row < n; ++row)
        for (int32_t column = 0; column < n; ++column)
            heights[static_cast<size_t>(column + row * n)] =
                height(column, row) * world.m_InvWorldSize;
    world.m_GroundGrid.UpdateDynamicData();
}

void UseStoreWith(const std::map<std::string, std::string>& files)
{
    const fs::path store = fs::path(WorkFolder()) / "envstore";
    std::error_code ec;
    // Removes the store of an earlier call, so that none of its files reach the next test.
    fs::remove_all(store, ec);
    fs::create_directories(store, ec);
    fs::copy(fs::path(TAMBER_SOURCE_DIR) / "game/world/tests/fixtures/init", store / "init",
             fs::copy_options::recursive, ec);
    for (const auto& [path, text] : files)
    {
        const fs::path full = store / "init" / path;
        fs::create_directories(full.parent_path(), ec);
        // Appending keeps the fixture's own types; the leading newline stops the first new key
        // from joining the last old line. Other files replace the fixture's file of that name.
        if (path == "datatypes.ini")
            std::ofstream(full, std::ios::binary | std::ios::app) << "\n" << text;
        else
            std::ofstream(full, std::ios::binary) << text;
    }
    DATA() = ObjectDefinitionStore(store.string());
    DATA().AddObjectDirectory("init");
    DATA().AddDataTypeDirectory("init");
    DATA().Init();
    gametest::UseGroundCastFolder(WorkFolder());
}

bool SaveCastModel(const std::string& path, NiNode* root)
{
    const fs::path full = fs::path(WorkFolder()) / path;
    std::error_code ec;
    fs::create_directories(full.parent_path(), ec);
    NifStream stream;
    stream.InsertObject(root);
    const bool saved = stream.SaveFile(full.string());
    // The scan runs even when saving failed; the result is returned afterwards.
    GRAPHICDATA().Initialize();
    return saved;
}

void WriteCastImages(std::initializer_list<const char*> paths)
{
    // All the files are written first, so a single scan finds them.
    for (const char* path : paths)
        WriteFile(path, "BM");
    GRAPHICDATA().Initialize();
}

// Only the pointers are kept, so the names must outlive the object, as string literals do.
ScopedConstants::ScopedConstants(std::initializer_list<const char*> names) : m_Names(names)
{
    const uint8_t unset = 0xEE;
    for (const char* name : m_Names)
        NiD3DShaderFactory::RegisterGlobalShaderConstant(name, 1, 1, &unset);
}

ScopedConstants::~ScopedConstants()
{
    for (const char* name : m_Names)
        NiD3DShaderFactory::ReleaseGlobalShaderConstant(name);
}

std::vector<float> ScopedConstants::Floats(const char* name)
{
    uint32_t size = 0;
    const void* data = nullptr;
    if (!NiD3DShaderFactory::GetGlobalShaderConstant(name, size, data) || !data)
        return {};
    // The size is in bytes: 64 bytes give the 16 floats of a matrix. An unknown constant gives an
    // empty vector.
    std::vector<float> values(size / sizeof(float));
    std::memcpy(values.data(), data, values.size() * sizeof(float));
    return values;
}

int32_t ScopedConstants::Int(const char* name)
{
    uint32_t size = 0;
    const void* data = nullptr;
    // Stays -1 for an unknown constant or one that is not four bytes long, so a stored -1 cannot
    // be told from these.
    int32_t value = -1;
    if (NiD3DShaderFactory::GetGlobalShaderConstant(name, size, data) && data && size == 4)
        std::memcpy(&value, data, 4);
    return value;
}

RecordingRenderer::RecordingRenderer()
{
    // The recording driver must be installed before the renderer is created, so that the renderer
    // gets its device from it.
    driver.Install();
    driver.SetLogging(true);
    NiProperty::CreateDefaultProperties();
    NiDX9Initialize();
    NiDX9Renderer::CreationArguments k;
    k.m_uiUseFlags = NiDX9Renderer::USE_STENCIL;
    // No window is opened; the handle is just a non-null number used for both windows.
    k.m_kDeviceWindow = reinterpret_cast<platform::HWND>(uintptr_t(0x100));
    k.m_kFocusWindow = k.m_kDeviceWindow;
    k.m_uiDeviceType = NiDX9Renderer::DEVDESC_PURE;
    k.m_uiPresentationInterval = NiDX9Renderer::PRESENT_INTERVAL_ONE;
    k.m_uiSwapEffect = NiDX9Renderer::SWAPEFFECT_DISCARD;
    k.m_uiBackBufferCount = 1;
    renderer = NiDX9Renderer::Create(k);
}

RecordingRenderer::~RecordingRenderer()
{
    // The renderer goes before the library and the default properties it was created with. The
    // driver, a member declared before it, is destroyed last.
    renderer = nullptr;
    NiDX9Shutdown();
    NiProperty::ReleaseDefaultProperties();
}
} // namespace envtest
