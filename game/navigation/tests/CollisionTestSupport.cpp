/*
 * Builds the shared state under the collision tests in two layers. A global environment,
 * registered during static initialisation, makes the scratch folder the working directory once per
 * run, and the fixture resets the process-wide systems before each test. A test then calls
 * MakeWorld before Make, because Make asks the collision system to turn coordinates into a
 * POSITION. TearDown destroys the objects before it releases the collision system.
 */
#include "game/navigation/tests/CollisionTestSupport.h"

#include "game/ai/AnimCodes.h"
#include "game/ai/NeedCodes.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/shell/EventSystemImpl.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/GroundSurfaceManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"
#include "game/graphics/tests/GroundCastFolder.h"
#include "platform/win32/MessageBox.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;

cPosition PositionOf(const std::shared_ptr<GameObject>& object)
{
    bool found = false;
    return object->FindCellVariable(POSITION, found);
}

namespace collisiontest
{
namespace
{
class Environment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Called for its side effect: the first call creates the folder and moves the process into
        // it, ahead of the set-up below.
        WorkFolder();
        platform::SetHeadless(true);
        platform::SetMessageBoxLogSink([](std::string_view) {});
        shell::RegisterVariantNames();
        AnimCodes::_Initialize();
        NeedCodes::SetUpTables();
    }
    void TearDown() override
    {
        COLLISIONSYSTEM().Release();
        std::error_code ec;
        // Steps out of the scratch folder before deleting it; the error_code overloads keep a
        // failed clean-up from throwing.
        fs::current_path(fs::temp_directory_path(), ec);
        fs::remove_all(WorkFolder(), ec);
    }
};

// GoogleTest takes ownership of the environment, so nothing here deletes it.
const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new Environment);
} // namespace

const std::string& WorkFolder()
{
    // The lambda runs once, on the first call; later calls return the same path without changing
    // directory again.
    static const std::string folder = [] {
        std::string pattern = (fs::temp_directory_path() / "tamber_collision_XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string.
        if (!::mkdtemp(pattern.data()))
            std::abort();
        fs::create_directories(fs::path(pattern) / "Logging");
        fs::create_directories(fs::path(pattern) / "init");
        fs::current_path(pattern);
        return pattern;
    }();
    return folder;
}

std::string LogText(const std::string& file)
{
    std::ifstream in(WorkFolder() + "/Logging/" + file, std::ios::binary);
    // A file that failed to open yields the end iterator at once, which gives the empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void CollisionFixture::SetUp()
{
    DATA() = ObjectDefinitionStore(std::string(TAMBER_TEST_DIR) + "/fixtures");
    DATA().AddObjectDirectory("init");
    DATA().AddDataTypeDirectory("init");
    DATA().Init();
    // The fixture's surfaces (the ground tests of this executable add theirs to the same
    // folder).
    gametest::UseGroundCastFolder(WorkFolder(), kCollisionSurfaces);
    GAMEOBJECTMANAGER().DestroyAllObjects();
    EVENTSYSTEM().Start(EVENTSYSTEM().GetTime());
    CollisionSystemImpl& c = COLLISIONSYSTEM();
    c.SetLibraryName("pathengine");
    c.SetRootProvider(nullptr);
    c.SetShapeParameters(8, 20.0f, 160.0f);
    c.SetCallBackParameters(5, 10);
    c.SetUpdateParameters(0.0f, cPosition{});
    platform::ClearShownMessageBoxes();
}

void CollisionFixture::TearDown()
{
    GAMEOBJECTMANAGER().DestroyAllObjects();
    COLLISIONSYSTEM().Release();
}

void CollisionFixture::MakeWorld(int32_t tiles, int32_t cellsPerTileSide, int32_t cellSize)
{
    // A failed ASSERT leaves only this function; the calling test runs on unless it checks for
    // fatal failures.
    ASSERT_TRUE(WORLD().Initialize(tiles, cellsPerTileSide, static_cast<float>(cellSize)));
    for (GroundCell& cell : WORLD().m_GroundGrid.GetCells())
    {
        cell.surface = 0;
        cell.flags = GROUNDCELL_UNLOCKED;
    }
    // The partition stands for every world, as after a new map or a load.
    ASSERT_TRUE(CELLPARTITIONSYSTEM().ReInit(false));
    ASSERT_TRUE(COLLISIONSYSTEM().Init(tiles, cellsPerTileSide, cellSize));
}

std::shared_ptr<GameObject> CollisionFixture::Make(const char* name, const char* folder, float x,
                                                   float y, float dimX, float dimY, float dimZ)
{
    std::shared_ptr<GameObject> object = GAMEOBJECTMANAGER().CreateObject(name, folder, true, 0);
    if (!object)
        return nullptr;
    *object->FindVec3Variable(DIMENSION) = NiPoint3(dimX, dimY, dimZ);
    *object->FindVec3Variable(TRANSLATION) = NiPoint3(x, y, 0.0f);
    *object->FindCellVariable(POSITION) = COLLISIONSYSTEM().PositionAt(x, y);
    return object;
}

// The index is column + row * cells per side, unchecked: (11, 9) on a 33-cell side is 11 + 297 =
// 308.
void CollisionFixture::SetSurface(int32_t index, int32_t surface)
{
    WORLD().m_GroundGrid.GetCells()[static_cast<size_t>(index)].surface = surface;
}

void CollisionFixture::SetFlags(int32_t index, uint32_t flags)
{
    // Replaces the whole flag word, so GROUNDCELL_UNLOCKED from MakeWorld does not survive unless
    // passed again.
    WORLD().m_GroundGrid.GetCells()[static_cast<size_t>(index)].flags = flags;
}
} // namespace collisiontest
