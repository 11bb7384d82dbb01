/*
 * Puts the game's objects onto a PathEngine mesh as agents, keeps those agents in collision
 * contexts by kind, and answers collision, path and placement questions about them. Init tears the
 * previous map down and then builds mesh, shapes, grid positions, contexts and environment
 * features in that order, since each step uses the ones before. An object's POSITION variable
 * leads: after it changes, UpdateObjectCell derives TRANSLATION, CELL and the cell partition's
 * entries from it. A timer event sweeps the grid in small portions and places or removes feature
 * agents such as water sides and way sides. Most queries first pick a context, set its query
 * bounds and then ask the agent.
 */
#include "game/navigation/CollisionSystemImpl.h"

#include "game/ai/AISystemImpl.h"
#include "game/construction/LinkedObjects.h"
#include "game/data/Conversions.h"
#include "game/data/LogFiles.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/shell/EventData.h"
#include "game/shell/EventSystemImpl.h"
#include "game/shell/FormattedLog.h"
#include "game/shell/Stopwatch.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/GroundSurfaceManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/PathEngineStringOutputStream.h"
#include "game/world/World.h"

#include "engine/main/NiMath.h"
#include "platform/pathengine/PartitionedSquare.h"
#include "platform/pathengine/PathEngine.h"
#include "platform/pathengine/PathEngineLibrary.h"
#include "platform/pathengine/LibrarySelfTest.h"
#include "platform/pathengine/TimedQueries.h"
#include "platform/win32/MessageBox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string_view>

TAMBER_DEFINE_SYSTEM(COLLISIONSYSTEM, CollisionSystemImpl)

const char* const CollisionSystemImpl::kContextKinds[kContextKindCount] = {
    "standard", "animal", "wanimal", "visitor", "wvisitor", "staff", "fencetool"};

namespace
{
using ObjectPtr = CollisionSystemImpl::ObjectPtr;

constexpr char16_t kSource[] = u"Engine/AI/Source/CollisionSystem";
constexpr char16_t kHeaderSource[] = u"Engine/AI/Source/CollisionSystem.h";
constexpr char kCollisionHandlerName[] = "CollisionSystemImpl::Update";
// The height handed to the mesh look-ups together with x and y, so that callers need only plane
// coordinates. ClosestUnobstructedPoint also passes it as its last argument.
constexpr int32_t kHigh = 10000000;
// The largest timing-test file read; a bigger one is refused.
constexpr size_t kMaxTimingFileBytes = 64u * 1024u * 1024u;

// The mesh used when the partitioned square gives none: the square (0, 0)-(49600, 49600).
const char kFallbackMesh[] =
    "<mesh><mesh3D><verts><vert x=\"0\" y=\"49600\"/><vert x=\"49600\" y=\"49600\"/><vert "
    "x=\"0\" y=\"0\"/><vert x=\"49600\" y=\"0\"/></verts><tris><tri edge0StartVert=\"0\" "
    "edge1StartVert=\"1\" edge2StartVert=\"2\"/><tri edge0StartVert=\"1\" edge1StartVert=\"3\" "
    "edge2StartVert=\"2\" edge2Connection=\"0\"/></tris></mesh3D></mesh>";

// Name and value pairs ended by a null pointer. Init and TestMesh build their meshes with the same
// options.
const char* const kMeshOptions[] = {"allowCollisionWithoutPreprocess", "true",
                                    "useIdentityMapping", "true", nullptr};

// Environment objects by kind - 1: name and id.
const char* const kEnvNames[7] = {"cellfrontier", "cellrockside", "cellwaterside", "cellwayside",
                                  "cellwater",    "cellmud",      "celllawn"};
// In the same order as the names above. The ids are negative so that they stay apart from object
// ids counted upwards: they become the user data of feature agents, and a move that hits one
// reports it cast to unsigned, so -5 comes back as 4294967291.
const int32_t kEnvIds[7] = {-5, -1, -2, -3, -4, -6, -7};

// Truncation toward 0 that stays inside the 32-bit range (not a number gives 0).
int32_t Trunc(double value)
{
    // The comparison is negated so that not-a-number, which fails both tests, enters this branch
    // too and ends at 0. Infinities and large values stop at 2000000000 either way. Without the
    // limit the cast below would be undefined for a value such as 3.0e9.
    if (!(value > -2.0e9 && value < 2.0e9))
        return value >= 2.0e9 ? 2000000000 : (value <= -2.0e9 ? -2000000000 : 0);
    return static_cast<int32_t>(value);
}

// Callers add or multiply in 64 bits first and bring the result back here. Two coordinates of
// 2000000000 sum to 4000000000 and come out as 2147483647 instead of wrapping to a negative
// number.
int32_t Clamp32(int64_t value)
{
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// WrapToPeriod as an expression. An angle that is not finite comes back unchanged.
float Wrapped(float angle)
{
    WrapToPeriod(&angle);
    return angle;
}

// File and line are stored in the shared log object and not passed with the message, so this has
// to run just before the entry they belong to.
void LogAt(const char16_t* source, uint32_t line)
{
    LOGFILES().m_File = source;
    LOGFILES().m_Line = line;
}

// Fills the two # marks of the message with the object's name and folder. The text is put together
// only in verbose mode, so failed adds cost little otherwise; the source position is set in both
// cases.
void LogObjectFailure(const char16_t* message, const GameObject& object, uint32_t line)
{
    LogAt(kSource, line);
    if (LOGFILES().IsVerbose())
        LOGFILES().WriteConsoleEntry(shell::FormatLogMessage(
            message, {NarrowToWide(object.GetName()), NarrowToWide(object.GetFolder())}));
}

// The found flag is dropped here, so callers judge the result by its cell: AddGameObject refuses
// an object whose cell is -1.
cPosition PositionOf(const GameObject& object)
{
    bool found = false;
    return object.FindCellVariable(POSITION, found);
}

NiPoint3 Vec3Of(const GameObject& object, int32_t id)
{
    bool found = false;
    return object.FindVec3Variable(id, found);
}

float CollisionFloatOf(const GameObject& object, int32_t id, float fallback)
{
    bool found = false;
    const float value = object.FindFloatVariable(id, found);
    return found ? value : fallback;
}

// The kinds of context the object's agent belongs to. Adding and removing both walk this list, so
// it has to stay the same while the agent is placed, or the agent would remain in a context that
// is no longer named.
const std::vector<std::string>& ContextNamesOf(const GameObject& object)
{
    bool found = false;
    return object.FindStringListVariable(COLLISIONCONTEXTADD, found);
}

// Turns an id from a list or from a link into the object, null when the manager does not know it.
// Ids can outlive their objects, so callers test the result.
ObjectPtr Resolve(uint32_t id)
{
    ObjectPtr object;
    if (GAMEOBJECTMANAGER().GetObjectPtr(id, object))
        return object;
    return nullptr;
}

// The error handler handed to the library.
class cErrorHandler : public iErrorHandler
{
public:
    // Assertions go to the console and only in verbose mode; every other type, and a null type, is
    // written as an error entry. Null texts are replaced by empty ones before they are widened.
    int32_t handle(const char* type, const char* description,
                   const char* const* attributes) override
    {
        std::string text;
        // The attributes come as name and value pointers in turn, ended by a null name, hence the
        // step of two. A null value is written as empty text.
        for (const char* const* a = attributes; a && a[0]; a += 2)
            text += std::string("name=") + a[0] + ";value=" + (a[1] ? a[1] : "");
        const std::u16string wideType = NarrowToWide(type ? type : "");
        const std::u16string wideDescription = NarrowToWide(description ? description : "");
        const std::u16string wideText = NarrowToWide(text);
        if (type && std::string_view(type) == "Assertion")
        {
            LogAt(kHeaderSource, 86);
            if (LOGFILES().IsVerbose())
                LOGFILES().WriteConsoleEntry(shell::FormatLogMessage(
                    u"pathengine assertion:#;#;#", {wideType, wideDescription, wideText}));
        }
        else
        {
            LogAt(kHeaderSource, 90);
            LOGFILES().WriteErrorEntry(shell::FormatLogMessage(
                u"pathengine error:#;#;#", {wideType, wideDescription, wideText}));
        }
        return 0;
    }
};

// Makes an eight-sided shape that reaches about size units from its centre along x and y. The
// caller owns the shape and destroys it. Null comes back without a root or when the library
// rejects the corners.
iShape* NewOctagon(iPathEngine* root, float size)
{
    if (!root)
        return nullptr;
    // Sizes count in tens: 100 gives q = 10 and corners such as (40, 100) and (100, 40), and 109
    // gives the same shape. Below 10 the factor is 0 and all corners fall on one point.
    const int32_t q = Trunc(size) / 10;
    const int32_t base[16] = {4, 10, 10, 4, 10, -4, 4, -10, -4, -10, -10, -4, -10, 4, -4, 10};
    int32_t coordinates[16];
    for (int i = 0; i < 16; ++i)
        coordinates[i] = Clamp32(static_cast<int64_t>(base[i]) * q);
    if (!root->shapeIsValid(8, coordinates))
        return nullptr;
    return root->newShape(8, coordinates);
}

// The timing test on a mesh buffer with the library root given.
bool TimingTestOnBuffer(iPathEngine* root, const char* data, size_t size, int32_t queryCount,
                        iOutputStream* output)
{
    // The size limit also keeps the narrowing to 32 bits below free of loss.
    if (!root || !data || !output || size > kMaxTimingFileBytes)
        return false;
    iMesh* mesh = root->loadMeshFromBuffer("xml", data, static_cast<uint32_t>(size), nullptr);
    if (!mesh)
        return false;
    iShape* shape = NewOctagon(root, 100.0f);
    if (shape)
    {
        mesh->generateCollisionPreprocessFor(shape, nullptr);
        mesh->generatePathfindPreprocessFor(shape, nullptr);
        RunTimedQueries(mesh, shape, 50, queryCount, output);
    }
    // The mesh goes before the shape because it holds the preprocess generated for that shape.
    mesh->destroy();
    if (shape)
        shape->destroy();
    return shape != nullptr;
}

// Writes the bytes to a temporary file beside the target and renames it over the target.
bool WriteWholeFile(const std::string& path, const std::string& bytes)
{
    // The target is touched only by the rename at the end, so a failed write leaves the old file
    // as it was and the temporary file is removed.
    const std::string temporary = path + ".tmp";
    {
        // The block closes the stream before the rename; a file still open could not be renamed on
        // Windows.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushing before the test brings out errors of buffered data, such as a full disk, while
        // the file can still be dropped.
        out.flush();
        if (!out)
        {
            out.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
} // namespace

// The budget of a path search.
struct CollisionSystemImpl::PathQueryCallBack : public iQueryCallBack
{
    // FindPath and FindPathAway copy limit into countdown before a search. With the default limit
    // of -1 the countdown never becomes positive and the search runs to its end.
    int32_t frequency = 0;
    int32_t limit = -1;
    int32_t countdown = 0;

    int32_t desiredCallBackFrequency() override { return frequency; }
    bool abort() override
    {
        // With a countdown of 3 the first two calls answer false and the third brings it to 0 and
        // answers true. At 0 or below nothing is counted, so an unlimited search is not stopped
        // here.
        if (countdown <= 0)
            return false;
        --countdown;
        return countdown == 0;
    }
};

void WrapToPeriod(float* angle)
{
    // Null, infinite and not-a-number angles are left as they are: fmod could not bring them into
    // the range.
    if (!angle || !std::isfinite(*angle))
        return;
    // fmod keeps the sign of the angle, so a negative remainder is lifted by one full turn:
    // -HALF_PI becomes three quarters of a turn.
    float a = std::fmod(*angle, TWO_PI);
    if (a < 0.0f)
        a += TWO_PI;
    // A tiny negative angle such as -1e-9 plus TWO_PI rounds to TWO_PI in float. Setting it to 0
    // keeps the result below TWO_PI, which the sector computations and angle comparisons build on.
    if (a >= TWO_PI)
        a = 0.0f;
    *angle = a;
}

iPathEngine* LoadPathEngine(const char* libraryName, iErrorHandler* handler)
{
    std::u16string name;
    // Widened byte by byte through unsigned char, so that a byte above 127 does not turn into a
    // large sign-extended code. The length is capped at 512 and a null name gives an empty one.
    for (const char* c = libraryName; c && *c && name.size() < 512; ++c)
        name.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
    platform::PathEngineModule* module = platform::LoadPathEngineLibrary(name);
    if (!module)
    {
        char text[64];
        std::snprintf(text, sizeof text, "GetLastError() returned %d",
                      static_cast<int>(platform::GetLastLibraryError()));
        platform::MessageBox(text, "loadpathengine: LoadLibrary() failed", platform::MB_OK);
        return nullptr;
    }
    // Cleared so that the number shown in the second message box comes from the procedure look-up
    // and not from an earlier call.
    platform::SetLastLibraryError(0);
    platform::GetIPathEngineFunction entry =
        platform::GetPathEngineProcAddress(module, "_DllExport_GetIPathEngine@4");
    if (!entry)
    {
        char text[64];
        std::snprintf(text, sizeof text, "GetLastError() returned %d",
                      static_cast<int>(platform::GetLastLibraryError()));
        platform::MessageBox(text, "loadpathengine: GetProcAddress() failed", platform::MB_OK);
        return nullptr;
    }
    return entry(handler);
}

iErrorHandler* CollisionSystemImpl::GetErrorHandler()
{
    // Built at the first call and kept until the program ends, so the pointer given to the library
    // stays valid across Release and a later Init.
    static cErrorHandler handler;
    return &handler;
}

// The callback record exists from construction on, because the parameter setters and GetCallLimit
// use it without a test and may be called before Init.
CollisionSystemImpl::CollisionSystemImpl() : m_CallBack(std::make_unique<PathQueryCallBack>()) {}

CollisionSystemImpl::~CollisionSystemImpl()
{
    Release();
}

// Set-up and teardown ---------------------------------------------------------------------------

void CollisionSystemImpl::SetShapeParameters(int32_t count, float smallest, float largest)
{
    // Only recorded here. BuildShapes checks the values and uses them at the next Init; shapes
    // already built keep their sizes.
    m_ClassCount = count;
    m_Smallest = smallest;
    m_Largest = largest;
}

void CollisionSystemImpl::SetCallBackParameters(int32_t frequency, int32_t limit)
{
    // Taken up by the next search. A limit of 0 switches the path searches off altogether, and a
    // negative one leaves them without a limit.
    m_CallBack->frequency = frequency;
    m_CallBack->limit = limit;
}

int32_t CollisionSystemImpl::GetCallLimit() const
{
    return m_CallBack->limit;
}

void CollisionSystemImpl::SetCallLimit(int32_t limit)
{
    m_CallBack->limit = limit;
}

// A false return can leave the build partly done, for example with the root set but no shapes. The
// next Init or the destructor clears that through Release.
bool CollisionSystemImpl::Init(int32_t tiles, int32_t cellsPerTileSide, int32_t cellSize)
{
    Stopwatch watch;
    watch.Restart();
    // Runs before the arguments are checked, so even a refused Init leaves the previous map
    // released.
    Release();

    // Neighbouring tiles share their border points: 4 tiles with 9 points per side give 4 * 8 + 1
    // = 33 points. The product is taken in 64 bits so that absurd arguments reach the check below
    // without overflowing.
    const int64_t points = static_cast<int64_t>(tiles) * (cellsPerTileSide - 1) + 1;
    // A map no world can have is refused before anything is allocated for it.
    if (points < 1 || points > World::kMaxCellsPerSide || cellSize < 1)
        return false;
    // Set before any later step, because grid positions, feature arrays and index checks all use
    // them. 33 points per side give 1089 points.
    m_PointsPerSide = static_cast<int32_t>(points);
    m_PointCount = m_PointsPerSide * m_PointsPerSide;
    m_CellSize = cellSize;
    // A new map's sweep starts at its beginning: a cursor left by the map before would make
    // the order in which later ground changes reach the features depend on what was played
    // before (a level loaded second would play differently from the same level loaded first).
    m_EnvCursor = 0;

    iErrorHandler* handler = GetErrorHandler();
    iPathEngine* root = LoadPathEngine(m_LibraryName.c_str(), handler);
    // A provider's root replaces the loaded one, and is asked for only when the library itself
    // could be loaded.
    if (root && m_RootProvider)
        root = m_RootProvider(handler);
    if (!root)
        return false;
    // Accepts interface version 2 from minor 39 on; 2.38 and 3.0 are both refused. Refusals are
    // reported through the same handler the library uses.
    if (root->getInterfaceMajorVersion() != 2 || root->getInterfaceMinorVersion() < 39)
    {
        handler->handle("Fatal",
                        "LoadPathEngine: pathengine version is incompatible with headers used "
                        "for compilation.",
                        nullptr);
        return false;
    }
    if (!RunLibrarySelfTest(root, handler))
        return false;
    // Stored only after the version check and the self-test, so a library that failed them is not
    // seen by other methods.
    m_Root = root;

    // With 0 tiles there is one grid point and no mesh. The steps that follow accept a null mesh
    // and leave positions, contexts and agents out.
    if (tiles > 0)
    {
        // A tenth of a tile's side, so tiles * 10 spacings span the map: cells of 200 with 9 per
        // tile side give 1600 / 10 = 160, and 4 tiles give 40 * 160 = 6400, which is also 32 steps
        // of 200. The division drops a remainder, so a tile side should be a multiple of 10.
        const int32_t spacing = Clamp32(static_cast<int64_t>(cellSize) * (cellsPerTileSide - 1) / 10);
        cPartitionedSquare square(0, 0, spacing, tiles * 10);
        const iFaceVertexMesh* content[] = {&square};
        m_Mesh = root->buildMeshFromContent(content, 1, kMeshOptions);
        // The length given leaves out the literal's closing zero byte.
        if (!m_Mesh)
            m_Mesh = root->loadMeshFromBuffer("xml", kFallbackMesh, sizeof(kFallbackMesh) - 1,
                                              nullptr);
    }
    // Comes after the mesh, because the collision and pathfinding preprocess is generated on the
    // mesh for each agent shape.
    if (!BuildShapes())
        return false;
    BuildGridPositions();
    // The feature arrays need their full length before RefreshEnvironment runs: the evaluating
    // methods skip an index beyond the array, so features would silently be missing.
    const size_t n = static_cast<size_t>(m_PointCount);
    for (auto& agents : m_EnvAgents)
        agents.assign(n, nullptr);
    for (auto& angles : m_EnvAngles)
        angles.assign(n, 0.0f);
    m_WaterDepths.assign(n, 0.0f);
    m_Mud.assign(n, false);
    m_Lawn.assign(n, false);
    // This also wipes the mud and lawn bits that Release leaves standing, so they do not carry
    // over to the new map.
    m_EnvKinds.assign(n, 0);
    // Contexts and environment objects come before the first evaluation, because a feature agent
    // is added to the contexts its environment object names at the moment it is placed.
    BuildContexts();
    CreateEnvironmentObjects();
    RefreshEnvironment();

    if (!m_HandlerRegistered)
    {
        // The function captures this, so Release has to take the handler out before the object
        // dies. Release does so under the same name and event type.
        EVENTSYSTEM().RegisterHandler(
            kCollisionHandlerName, [this](EventData event) { return Update(event); }, evtTimer, 0,
            0, 1, 2);
        m_HandlerRegistered = true;
    }
    LogAt(kSource, 469);
    shell::WriteProfileFormatted(false, u"collisionsystem init in # s", watch.Lap());
    return true;
}

bool CollisionSystemImpl::BuildShapes()
{
    // The step divides by count - 1, so at least two classes are needed. The negated comparison
    // also refuses a smallest size that is not a number.
    if (m_ClassCount < 2 || !(m_Smallest > 0.01f))
        return false;
    // Evenly spaced from smallest to largest, both included: 5 classes from 100 to 300 give a step
    // of 50 and the sizes 100, 150, 200, 250, 300. A step of 0 or less is refused, so the sizes
    // rise, which SelectAgentShape relies on.
    m_Step = (m_Largest - m_Smallest) / static_cast<float>(m_ClassCount - 1);
    if (!(m_Step > 0.0f) || m_ClassCount > 1024)
        return false;
    m_Sizes.assign(static_cast<size_t>(m_ClassCount), 0.0f);
    m_Shapes.assign(static_cast<size_t>(m_ClassCount), nullptr);
    for (int32_t i = 0; i < m_ClassCount; ++i)
    {
        const float size = m_Smallest + static_cast<float>(i) * m_Step;
        m_Sizes[static_cast<size_t>(i)] = size;
        iShape* shape = NewOctagon(m_Root, size);
        // A shape the library rejected stays in the list as null, so that sizes and shapes keep
        // the same index.
        m_Shapes[static_cast<size_t>(i)] = shape;
        if (shape && m_Mesh)
        {
            m_Mesh->generateCollisionPreprocessFor(shape, nullptr);
            m_Mesh->generatePathfindPreprocessFor(shape, nullptr);
        }
    }
    // Half a cell to each side, so the square covers one cell: a cell size of 200 gives corners at
    // 100 and -100.
    const int32_t q = m_CellSize >> 1;
    const int32_t square[8] = {q, q, q, -q, -q, -q, -q, q};
    // Each slot gets a shape of its own because Release destroys them one by one. When the square
    // is not valid the slots stay null and EvaluateSideKind places no agents.
    if (m_Root->shapeIsValid(4, square))
        for (iShape*& shape : m_SquareShapes)
            shape = m_Root->newShape(4, square);
    return true;
}

void CollisionSystemImpl::BuildGridPositions()
{
    m_GridPositions.clear();
    // The entries start as null pointers. Without a mesh they stay so, and GetGridPosition answers
    // with a default position.
    m_GridPositions.resize(static_cast<size_t>(m_PointCount));
    if (!m_Mesh)
        return;
    World& world = WORLD();
    for (int32_t i = 0; i < m_PointCount; ++i)
    {
        NiPoint3 p = world.GetGridPointPosition(i);
        // The mesh square starts at (0, 0), so points on that edge are looked up one unit further
        // in, and not exactly on the border.
        if (p.x == 0.0f)
            p.x = 1.0f;
        if (p.y == 0.0f)
            p.y = 1.0f;
        // Looked up once for every grid point, so that later placements and tests only read the
        // table.
        m_GridPositions[static_cast<size_t>(i)] =
            std::make_unique<cPosition>(m_Mesh->positionFor3DPoint(Trunc(p.x), Trunc(p.y), kHigh));
    }
}

void CollisionSystemImpl::BuildContexts()
{
    if (!m_Mesh)
        return;
    // Both lists are filled in the order of kContextKinds. The pairing below and the one in
    // Release go by index and depend on that.
    for (const char* key : kContextKinds)
        m_FixedContexts.push_back({key, m_Mesh->newContext()});
    for (const char* key : kContextKinds)
        m_LooseContexts.push_back({key, m_Mesh->newContext()});
    // A loose context includes the fixed one of its kind. A test in the loose list thus meets
    // fixed and loose agents, while a test in the fixed list meets fixed agents only.
    for (int32_t k = 0; k < kContextKindCount; ++k)
        if (m_LooseContexts[k].context && m_FixedContexts[k].context)
            m_LooseContexts[k].context->addIncludedContext(m_FixedContexts[k].context);
}

void CollisionSystemImpl::CreateEnvironmentObjects()
{
    // One object per feature kind serves all cells. Its POSITION, CELL and, where it applies,
    // ROTATION or water depth are rewritten for the cell in question before it is handed on.
    for (int32_t k = 0; k < 7; ++k)
    {
        auto object = std::make_shared<GameObject>(kEnvNames[k], "environment", true);
        // The negative id is stored as unsigned, so -1 becomes 4294967295.
        object->SetId(static_cast<uint32_t>(kEnvIds[k]));
        bool found = false;
        // DIMENSION holds half extents, measured from the centre, so a size of 200 is entered as
        // 100.
        const NiPoint3 size = object->FindVec3VariableByName("size", found);
        if (found && object->HasVec3VariableByName("size"))
            if (NiPoint3* dimension = object->FindVec3Variable(DIMENSION))
                *dimension = NiPoint3(size.x * 0.5f, size.y * 0.5f, size.z * 0.5f);
        m_EnvObjects[static_cast<size_t>(k)] = object;
    }
}

void CollisionSystemImpl::DetachObjectHandles()
{
    // The library objects go with the mesh below: objects that still hold some give them up
    // first, so that no object is left with a handle to a freed one.
    try
    {
        for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
        {
            if (!object)
                continue;
            // The path and the object's context are given up before the agent, and the agent
            // before the obstacle shape it was placed with.
            object->SetPath(nullptr);
            object->SetContextHandle(nullptr);
            object->SetAgentHandle(nullptr);
            object->SetObstacleHandle(nullptr);
        }
    }
    catch (const std::logic_error&)
    {
        // The manager is gone, and its objects with it.
    }
}

// May run on a system that was never set up and may run twice: each handle is tested before use
// and cleared after. The order matters, as agents and contexts go before the mesh and the mesh
// before the root.
void CollisionSystemImpl::Release()
{
    if (m_HandlerRegistered)
    {
        // At program end the event system may already be gone. Its accessor then throws, and there
        // is nothing left to unregister from.
        try
        {
            EVENTSYSTEM().UnregisterHandler(kCollisionHandlerName, evtTimer);
        }
        catch (const std::logic_error&)
        {
        }
        m_HandlerRegistered = false;
    }
    // Without a root no object can have received a library handle from this system, so the walk
    // over all objects is saved.
    if (m_Root)
        DetachObjectHandles();
    for (iShape* shape : m_Shapes)
    {
        if (!shape)
            continue;
        // The mesh holds preprocess data for the shape, which has to be released before the shape
        // is destroyed.
        if (m_Mesh)
            m_Mesh->releaseAllPreprocessFor(shape);
        shape->destroy();
    }
    m_Sizes.clear();
    m_Shapes.clear();
    for (iShape*& shape : m_SquareShapes)
    {
        if (shape)
            shape->destroy();
        shape = nullptr;
    }
    m_GridPositions.clear();
    for (auto& agents : m_EnvAgents)
    {
        for (iAgent* agent : agents)
            if (agent)
                agent->destroy();
        agents.clear();
    }
    // The lengths are kept and only the values are reset, so queries between Release and the next
    // Init still find valid indexes.
    for (auto& angles : m_EnvAngles)
        std::fill(angles.begin(), angles.end(), 0.0f);
    std::fill(m_WaterDepths.begin(), m_WaterDepths.end(), 0.0f);
    // The sides and the water are gone; mud and lawn stay as recorded.
    constexpr uint8_t kKept = (1u << (ENV_MUD - 1)) | (1u << (ENV_LAWN - 1));
    for (uint8_t& kinds : m_EnvKinds)
        kinds &= kKept;
    // Only the first five objects are dropped. Those for mud and lawn stay, matching the bits kept
    // above, so GetCellObjects can still answer for these two kinds.
    for (size_t k = 0; k < 5; ++k)
        m_EnvObjects[k].reset();
    // The inclusion is undone before the contexts are destroyed, so that no loose context refers
    // to a fixed one that is already gone.
    for (size_t k = 0; k < m_LooseContexts.size() && k < m_FixedContexts.size(); ++k)
        if (m_LooseContexts[k].context && m_FixedContexts[k].context)
            m_LooseContexts[k].context->removeIncludedContext(m_FixedContexts[k].context);
    for (auto* contexts : {&m_FixedContexts, &m_LooseContexts})
    {
        for (ContextEntry& entry : *contexts)
            if (entry.context)
                entry.context->destroy();
        contexts->clear();
    }
    if (m_Mesh)
        m_Mesh->destroy();
    m_Mesh = nullptr;
    // Clears whatever the root still holds after the explicit steps. The pointer is dropped
    // afterwards, and a null root makes the shape functions answer null.
    if (m_Root)
        m_Root->deleteAllObjects();
    m_Root = nullptr;
}

// Chooses the largest class that does not exceed the wanted size and writes its size back. With
// classes 100, 150 and 200, a size of 170 becomes 150. A size below the smallest class, such as
// 80, gets 100 and so grows. With fewer than two classes the answer is null and size stays as it
// was.
iShape* CollisionSystemImpl::SelectAgentShape(float& size) const
{
    if (m_Sizes.size() < 2)
        return nullptr;
    for (size_t i = m_Sizes.size(); i-- > 0;)
    {
        if (m_Sizes[i] <= size)
        {
            size = m_Sizes[i];
            return m_Shapes[i];
        }
    }
    size = m_Sizes[0];
    return m_Shapes[0];
}

// The shape belongs to the caller, who gives it back through DestroyShape before the next Release
// frees everything under the root.
iShape* CollisionSystemImpl::CreateOctagonShape(float size)
{
    return NewOctagon(m_Root, size);
}

void CollisionSystemImpl::DestroyShape(iShape* shape)
{
    if (shape)
        shape->destroy();
}

// A default position stands for an index outside the grid or a point without a mesh position.
// Callers such as EvaluateSideKind test the cell before they place anything.
cPosition CollisionSystemImpl::GetGridPosition(int32_t index) const
{
    if (index < 0 || index >= m_PointCount || static_cast<size_t>(index) >= m_GridPositions.size())
        return cPosition{};
    const auto& stored = m_GridPositions[static_cast<size_t>(index)];
    return stored ? *stored : cPosition{};
}

// Fractions are cut towards 0 on both axes, so 10.9 becomes 10 and -10.9 becomes -10.
cPosition CollisionSystemImpl::PositionAt(float x, float y) const
{
    return PositionAt(Trunc(x), Trunc(y));
}

cPosition CollisionSystemImpl::PositionAt(int32_t x, int32_t y) const
{
    if (!m_Mesh)
        return cPosition{};
    return m_Mesh->positionFor3DPoint(x, y, kHigh);
}

float CollisionSystemImpl::GetSizeClass(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_Sizes.size() ? m_Sizes[static_cast<size_t>(index)]
                                                                      : 0.0f;
}

iShape* CollisionSystemImpl::GetSizeClassShape(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_Shapes.size()
               ? m_Shapes[static_cast<size_t>(index)]
               : nullptr;
}

// The object shows the cell it was last filled for. Use GetCellObjects when its position, angle or
// depth must belong to a certain cell.
ObjectPtr CollisionSystemImpl::GetEnvironmentObject(int32_t kind) const
{
    return kind >= 1 && kind <= 7 ? m_EnvObjects[static_cast<size_t>(kind - 1)] : nullptr;
}

// Objects as agents and obstacles --------------------------------------------------------------

iShape* CollisionSystemImpl::CreateObstacleShape(const GameObject& object)
{
    if (!m_Root)
        return nullptr;
    // Half extents, so the corners lie at plus and minus these values. After truncation a side
    // shorter than one unit is 0 and the object gets no shape.
    const NiPoint3 dimension = Vec3Of(object, DIMENSION);
    const int32_t c = Trunc(dimension.x);
    const int32_t d = Trunc(dimension.y);
    if (static_cast<int64_t>(c) * d == 0)
        return nullptr;
    // The heading is built into the corners here, so a shape has to be made anew when the object
    // turns.
    const float heading = Vec3Of(object, ROTATION).z;
    const double cs = std::cos(heading), sn = std::sin(heading);
    const int32_t corners[8] = {c, d, c, -d, -c, -d, -c, d};
    int32_t turned[8];
    for (int i = 0; i < 4; ++i)
    {
        // Turns the corner the way headings turn in this code, where heading h points along (cos
        // h, -sin h). A corner (30, 10) turned by a quarter comes to about (10, -30); the
        // truncation can then take up to one unit off.
        const double u = corners[2 * i], v = corners[2 * i + 1];
        turned[2 * i] = Trunc(u * cs + v * sn);
        turned[2 * i + 1] = Trunc(-u * sn + v * cs);
    }
    if (!m_Root->shapeIsValid(4, turned))
        return nullptr;
    return m_Root->newShape(4, turned);
}

// Enters an obstacle with a shape of its own or an actor with a shared class shape; other objects
// are refused. True means the object passed the checks and was filed in the cell partition, not
// that it has an agent: without a mesh, or when the library places none, it stays without.
// HasGameObject tells the difference.
bool CollisionSystemImpl::AddGameObject(const ObjectPtr& object)
{
    if (!object)
        return false;
    GameObject& o = *object;
    // A camera takes part only when it is in gravity mode.
    if (o.GetBoolVariable(CAMERA) && !o.GetBoolVariable(GRAVITYMODE))
        return false;
    // The obstacle flag wins, so an object carrying both flags is treated as an obstacle.
    const bool obstacle = o.GetBoolVariable(OBSTACLE);
    const bool actor = !obstacle && o.GetBoolVariable(ACTOR);
    iShape* obstacleShape = nullptr;
    if (obstacle)
    {
        // An object that still has an agent is refused, as its agent and context entries would
        // otherwise exist twice. RemoveGameObject has to come first.
        if (o.GetAgentHandle())
            return false;
        obstacleShape = CreateObstacleShape(o);
        if (!obstacleShape)
        {
            LogObjectFailure(u"collision system add failed: gameobject (#/#) got no bounding volume",
                             o, 2106);
            return false;
        }
    }
    else if (actor)
    {
        if (o.GetAgentHandle())
            return false;
    }
    else
        return false;
    // The obstacle shape already exists when the later checks fail, and nothing else refers to it
    // yet, so every refusal from here on has to destroy it.
    auto refuse = [&] {
        if (obstacleShape)
            obstacleShape->destroy();
        return false;
    };
    if (!o.HasVec3Variable(DIMENSION))
    {
        LogObjectFailure(u"collision system add failed: gameobject (#/#) got no dimension", o, 2136);
        return refuse();
    }
    const cPosition position = PositionOf(o);
    const NiPoint3 dimension = Vec3Of(o, DIMENSION);
    // Actors get their check for an empty footprint here, since CreateObstacleShape made it for
    // obstacles only.
    if (position.cell == -1 || dimension.x * dimension.y == 0.0f)
        return refuse();

    iAgent* agent = nullptr;
    if (obstacle)
    {
        if (m_Mesh)
            agent = m_Mesh->placeAgent(obstacleShape, position);
    }
    else
    {
        // An actor's class follows from its y extent alone. SelectAgentShape replaces size with
        // the class size, and the radius is taken from that: 170 becomes class 150 and a radius of
        // 172.5.
        float size = dimension.y;
        iShape* shape = SelectAgentShape(size);
        o.SetAgentRadius(size * 1.15f);
        if (m_Mesh && shape)
            agent = m_Mesh->placeAgent(shape, position);
    }
    if (agent)
    {
        agent->moveTo(position);
        // The id travels as user data, which is how MoveObstacle and TestPathFree learn which
        // object was hit.
        agent->setUserData(static_cast<int64_t>(o.GetId()));
        o.SetAgentHandle(agent);
        // From here on the object holds the shape, so this method no longer destroys it.
        if (obstacle)
            o.SetObstacleHandle(obstacleShape);
        AddAgentToContexts(o, agent, true);
        // Each agent enters the loose contexts first and is then moved over when the object is
        // fixed, so the fixed case uses the same path as FixObject.
        if (o.GetBoolVariable(GROUNDFIXED))
            MoveAgentToFixedContexts(o, agent);
        // Needs the agent handle set above, because linking two actors puts each one's agent into
        // the other's context.
        if (actor)
            CreateActorContext(object);
    }
    else if (obstacleShape)
        obstacleShape->destroy();
    UpdateObjectCell(object);
    return true;
}

// The partition entry goes first, while the object's variables still describe the place it was
// filed under. Context entries go next, while the agent handle is still there to name them, and
// the handles last.
bool CollisionSystemImpl::RemoveGameObject(uint32_t id)
{
    const ObjectPtr object = Resolve(id);
    if (!object)
        return false;
    CELLPARTITIONSYSTEM().RemoveObject(id);
    if (iAgent* agent = object->GetAgentHandle())
    {
        // GROUNDFIXED tells which of the two lists holds the agent, so the flag has to match the
        // agent's real place. FixObject and UnfixObject change both together.
        RemoveAgentFromContexts(*object, agent, !object->GetBoolVariable(GROUNDFIXED));
        // ReleaseObjectContext takes the agent out of the contexts of other actors and therefore
        // has to run before the handle is cleared.
        if (object->GetBoolVariable(ACTOR))
            ReleaseObjectContext(object);
        object->SetAgentHandle(nullptr);
        object->SetObstacleHandle(nullptr);
    }
    // The path goes with the object even when it had no agent: someone may still hold the
    // object after the library has freed its objects at the next set-up.
    object->SetPath(nullptr);
    return true;
}

bool CollisionSystemImpl::HasGameObject(uint32_t id) const
{
    const ObjectPtr object = Resolve(id);
    return object && object->GetAgentHandle();
}

// Nothing happens when the stored heading already equals the new one, which is compared before it
// is brought into the range of one turn.
void CollisionSystemImpl::RefreshGameObject(const ObjectPtr& object, float heading)
{
    if (!object)
        return;
    NiPoint3* rotation = object->FindVec3Variable(ROTATION);
    if (!rotation || rotation->z == heading)
        return;
    // Actors use an octagon that is not turned, so only the variable changes.
    if (object->GetBoolVariable(ACTOR))
    {
        rotation->z = Wrapped(heading);
        return;
    }
    const uint32_t id = object->GetId();
    CCellPartitionSystemImpl& partition = CELLPARTITIONSYSTEM();
    const bool wasFiled = partition.HasObject(id);
    // The partition works out the footprint from the variables as they are now. The object has to
    // leave it before the heading changes, or cells covered under the old heading would keep the
    // id.
    partition.RemoveObject(id);
    rotation->z = Wrapped(heading);
    // An obstacle's shape is turned when it is built, so one that is not fixed is taken out and
    // entered again to get a shape for the new heading.
    if (object->GetObstacleHandle() && !object->GetBoolVariable(GROUNDFIXED) &&
        object->GetBoolVariable(OBSTACLE))
    {
        RemoveGameObject(id);
        AddGameObject(object);
    }
    // Whatever was taken out of the partition goes back at once, not at its next move.
    if (wasFiled && !partition.HasObject(id))
        partition.AddObject(object);
}

// Names without a context are skipped. loose selects the list of movable agents, otherwise the
// fixed one.
void CollisionSystemImpl::AddAgentToContexts(const GameObject& object, iAgent* agent, bool loose)
{
    for (const std::string& name : ContextNamesOf(object))
        if (iCollisionContext* context = GetContext(name.c_str(), loose))
            context->addAgent(agent);
}

void CollisionSystemImpl::RemoveAgentFromContexts(const GameObject& object, iAgent* agent,
                                                  bool loose)
{
    // The agent is taken only out of contexts that hold it, so the call does no harm when it was
    // entered under some of the names or under none.
    for (const std::string& name : ContextNamesOf(object))
        if (iCollisionContext* context = GetContext(name.c_str(), loose))
            if (context->includes(agent))
                context->removeAgent(agent);
}

void CollisionSystemImpl::MoveAgentToFixedContexts(const GameObject& object, iAgent* agent)
{
    RemoveAgentFromContexts(object, agent, true);
    AddAgentToContexts(object, agent, false);
}

void CollisionSystemImpl::MoveAgentToLooseContexts(const GameObject& object, iAgent* agent)
{
    RemoveAgentFromContexts(object, agent, false);
    AddAgentToContexts(object, agent, true);
}

// Sets the flag and moves the agent from the loose to the fixed contexts. Tests in either list
// still meet it, because loose contexts include the fixed ones. An object without the variable, or
// one already fixed, is left alone.
void CollisionSystemImpl::FixObject(const ObjectPtr& object)
{
    if (!object)
        return;
    bool* fixed = object->FindBoolVariable(GROUNDFIXED);
    if (!fixed || *fixed)
        return;
    *fixed = true;
    if (iAgent* agent = object->GetAgentHandle())
        MoveAgentToFixedContexts(*object, agent);
}

void CollisionSystemImpl::UnfixObject(const ObjectPtr& object)
{
    if (!object)
        return;
    bool* fixed = object->FindBoolVariable(GROUNDFIXED);
    if (!fixed || !*fixed)
        return;
    // Moved back before the flag is cleared; the flag has no part in the move itself.
    if (iAgent* agent = object->GetAgentHandle())
        MoveAgentToLooseContexts(*object, agent);
    *fixed = false;
}

// Gives an actor a context of its own for the actors named in its COLLIDERLIST. An actor that
// already has one keeps it.
void CollisionSystemImpl::CreateActorContext(const ObjectPtr& object)
{
    if (!object || object->GetContextHandle() || !m_Mesh)
        return;
    object->SetContextHandle(m_Mesh->newContext());
    const uint32_t self = object->GetId();
    std::vector<uint32_t>* own = object->FindIdListVariable(COLLIDERLIST);
    if (!own)
        return;
    // The loop works on a copy while ids are appended to the lists of other objects.
    const std::vector<uint32_t> colliders = *own;
    for (uint32_t id : colliders)
    {
        const ObjectPtr other = Resolve(id);
        // Colliders that have no agent yet are passed over.
        if (!other || other == object || !other->GetBoolVariable(ACTOR) || !other->GetAgentHandle())
            continue;
        // The relation is kept on both sides: when A lists B, B's list gets A and each context
        // gets the other's agent. ReleaseObjectContext undoes both.
        if (std::vector<uint32_t>* theirs = other->FindIdListVariable(COLLIDERLIST))
            theirs->push_back(self);
        LinkObjectContexts(object, other);
    }
}

// Drops the actor's own context, then goes through its collider list, takes its agent out of each
// partner's context and its id out of each partner's list. Without an agent or a list it stops
// after the context and leaves the list as it is.
void CollisionSystemImpl::ReleaseObjectContext(const ObjectPtr& object)
{
    if (!object)
        return;
    object->SetContextHandle(nullptr);
    iAgent* agent = object->GetAgentHandle();
    std::vector<uint32_t>* own = object->FindIdListVariable(COLLIDERLIST);
    if (!agent || !own)
        return;
    const uint32_t self = object->GetId();
    // Each pass takes the front id out before using it, so the loop ends even when an id no longer
    // resolves, and the list is empty afterwards.
    while (!own->empty())
    {
        const uint32_t id = own->front();
        own->erase(own->begin());
        const ObjectPtr other = Resolve(id);
        if (!other || other == object)
            continue;
        if (iCollisionContext* theirContext = other->GetContextHandle())
            theirContext->removeAgent(agent);
        if (std::vector<uint32_t>* theirs = other->FindIdListVariable(COLLIDERLIST))
        {
            auto it = std::find(theirs->begin(), theirs->end(), self);
            if (it != theirs->end())
                theirs->erase(it);
        }
    }
}

// Works in both directions or not at all: unless both objects have a context and an agent, neither
// context changes.
void CollisionSystemImpl::LinkObjectContexts(const ObjectPtr& a, const ObjectPtr& b)
{
    if (!a || !b || !a->GetContextHandle() || !b->GetContextHandle() || !a->GetAgentHandle() ||
        !b->GetAgentHandle())
        return;
    a->GetContextHandle()->addAgent(b->GetAgentHandle());
    b->GetContextHandle()->addAgent(a->GetAgentHandle());
}

// The pair should have been linked before, because the agents are removed without asking whether
// the contexts hold them.
void CollisionSystemImpl::UnlinkObjectContexts(const ObjectPtr& a, const ObjectPtr& b)
{
    if (!a || !b || !a->GetContextHandle() || !b->GetContextHandle() || !a->GetAgentHandle() ||
        !b->GetAgentHandle())
        return;
    a->GetContextHandle()->removeAgent(b->GetAgentHandle());
    b->GetContextHandle()->removeAgent(a->GetAgentHandle());
}

// Asks one direction only: whether b's agent is in a's context. Linked pairs answer the same both
// ways, since links are made in pairs.
bool CollisionSystemImpl::IsInObjectContext(const ObjectPtr& a, const ObjectPtr& b) const
{
    return a && b && a->GetContextHandle() && b->GetAgentHandle() &&
           a->GetContextHandle()->includes(b->GetAgentHandle());
}

// Moves agent and stored position together and then brings the cell and TRANSLATION in line. It
// also works for an object without an agent.
void CollisionSystemImpl::SetAgentPosition(const ObjectPtr& object, const cPosition& position)
{
    if (!object)
        return;
    if (iAgent* agent = object->GetAgentHandle())
        agent->moveTo(position);
    if (cPosition* stored = object->FindCellVariable(POSITION))
        *stored = position;
    UpdateObjectCell(object);
}

// With an agent the point itself has to be on the mesh, and only z is written here, because
// UpdateObjectCell derives x and y from POSITION. Without an agent the nearest unobstructed
// position is stored, TRANSLATION takes the coordinates asked for, and the cell partition is left
// alone.
bool CollisionSystemImpl::PlaceObjectAgent(const ObjectPtr& object, float x, float y, float z)
{
    if (!object)
        return false;
    if (object->GetAgentHandle())
    {
        const cPosition p = PositionAt(x, y);
        if (p.cell < 0)
            return false;
        if (NiPoint3* translation = object->FindVec3Variable(TRANSLATION))
            translation->z = z;
        SetAgentPosition(object, p);
        return true;
    }
    const cPosition p = ClosestUnobstructedPoint(x, y);
    if (p.cell < 0)
        return false;
    if (NiPoint3* translation = object->FindVec3Variable(TRANSLATION))
        *translation = NiPoint3(x, y, z);
    if (cPosition* stored = object->FindCellVariable(POSITION))
        *stored = p;
    return true;
}

// Carries a changed POSITION into the variables and entries derived from it. An object is filed in
// the partition only while it stands on the grid; outside, the new cell is negative and it is just
// taken out.
void CollisionSystemImpl::UpdateObjectCell(const ObjectPtr& object)
{
    if (!object)
        return;
    GameObject& o = *object;
    const cPosition position = PositionOf(o);
    const int32_t newCell = WORLD().GetCellIndexOfGridPos(position.x, position.y);
    int32_t* cell = o.FindIntVariable(CELL);
    const int32_t oldCell = cell ? *cell : -1;
    const bool obstacle = o.GetBoolVariable(OBSTACLE);
    const uint32_t id = o.GetId();
    CCellPartitionSystemImpl& partition = CELLPARTITIONSYSTEM();
    if (oldCell >= 0)
    {
        // An obstacle is taken out even when its cell stays the same, because its footprint can
        // cover other cells after a small move. An actor has one entry, which changes only with
        // the cell.
        if (obstacle)
            partition.RemoveObject(id);
        else if (oldCell != newCell)
            partition.RemoveOccupant(oldCell, id);
    }
    // Follows the removal above, as the partition finds an obstacle's old footprint through the
    // variables it still has. Writing the new place first would leave the id in the old cells.
    if (NiPoint3* translation = o.FindVec3Variable(TRANSLATION))
    {
        // POSITION holds whole units and FINEPOSX and FINEPOSY the fraction between them, so slow
        // movement is not lost to truncation: 1200 and 0.4 give 1200.4.
        translation->x = static_cast<float>(position.x) + CollisionFloatOf(o, FINEPOSX, 0.0f);
        translation->y = static_cast<float>(position.y) + CollisionFloatOf(o, FINEPOSY, 0.0f);
    }
    o.GetHelperRecord();
    if (cell)
        *cell = newCell;
    if (newCell >= 0)
    {
        if (obstacle)
            partition.AddObject(object);
        else if (oldCell != newCell)
            partition.AddOccupant(newCell, id);
    }
}

// Tries a step and, when something is in the way, one slide along the line met. True means the
// direct step was free; it is carried out unless testOnly is set. A possible slide is reported
// through outDx and outDy together with false and is not carried out, so the caller decides about
// it. hitId keeps the object of the last hit, or 0.
bool CollisionSystemImpl::MoveObstacle(const ObjectPtr& object, float dx, float dy, float& outDx,
                                       float& outDy, uint32_t& hitId, const char* kind,
                                       bool useOwn, bool testOnly)
{
    outDx = outDy = 0.0f;
    hitId = 0;
    iAgent* agent = object ? object->GetAgentHandle() : nullptr;
    if (!agent)
        return false;
    if (!agent->isMoveable())
    {
        LogObjectFailure(u"move obstacle failed: gameobject (#/#) previously fixed", *object, 3263);
        return false;
    }
    const int32_t ix = Trunc(dx), iy = Trunc(dy);
    // A step that is below one unit on both axes counts as free and changes nothing.
    if (ix == 0 && iy == 0)
        return true;
    const cPosition position = PositionOf(*object);
    iCollisionContext* context = GetObjectContext(object, kind, useOwn);
    ApplyQueryBounds(context, position);
    // The preprocess for this shape has to match the agents now in the context before a collision
    // query is made.
    if (context)
        context->updateCollisionPreprocessFor(agent->getShape());

    int32_t sx = ix, sy = iy;
    bool slid = false;
    // At most two rounds: the step as asked, then the slide. A hit in the second round ends with
    // false.
    for (int attempt = 1;; ++attempt)
    {
        int32_t endCell = -1;
        // Summed in 64 bits and clamped, so a huge step cannot wrap round to the other side of the
        // map.
        const int32_t tx = Clamp32(static_cast<int64_t>(position.x) + sx);
        const int32_t ty = Clamp32(static_cast<int64_t>(position.y) + sy);
        if (iCollisionInfo* info = agent->firstCollisionTo(context, tx, ty, endCell))
        {
            int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            info->getCollidingLine(x0, y0, x1, y1);
            if (iAgent* other = info->getCollidingAgent())
                hitId = static_cast<uint32_t>(other->getUserData());
            info->destroy();
            if (attempt == 2)
                return false;
            // Slide once along the line met: the step's projection onto it, nudged one unit
            // off the blocked side.
            const double lx = static_cast<double>(x1) - x0, ly = static_cast<double>(y1) - y0;
            const double lengthSquared = lx * lx + ly * ly;
            // A line without length has no direction to slide along.
            if (lengthSquared <= 0.0)
                return false;
            // The share of the line's vector that the step covers. A step of (30, 40) against a
            // line from (0, 0) to (100, 0) gives t = 3000 / 10000 = 0.3 and a slide of (30, 0).
            const double t = (sx * lx + sy * ly) / lengthSquared;
            sx = Trunc(t * lx);
            sy = Trunc(t * ly);
            if (ly * (static_cast<double>(position.x) + sx - x0) >
                (static_cast<double>(position.y) + sy - y0) * lx)
            {
                if (std::fabs(lx) >= std::fabs(ly))
                    sy += lx >= 0.0 ? 1 : -1;
                else
                    sx += ly < 1.0 ? 1 : -1;
            }
            // When the step runs straight into the line nothing is left to slide.
            if (sx == 0 && sy == 0)
                return false;
            slid = true;
            continue;
        }
        // Nothing was hit, but the step has no end cell on the mesh.
        if (endCell == -1)
            return false;
        // The slide turned out to be free. It is reported in whole units, so the fractions kept
        // from earlier steps are cleared.
        if (slid)
        {
            outDx = static_cast<float>(sx);
            outDy = static_cast<float>(sy);
            if (float* fx = object->FindFloatVariable(FINEPOSX))
                *fx = 0.0f;
            if (float* fy = object->FindFloatVariable(FINEPOSY))
                *fy = 0.0f;
            return false;
        }
        // Comes before the first write for a direct step, so a test leaves the object where it is.
        if (testOnly)
            return true;
        const cPosition end{tx, ty, endCell};
        if (cPosition* stored = object->FindCellVariable(POSITION))
            *stored = end;
        // The agent moves by whole units and the rest is kept: a step of 12.7 moves 12 and stores
        // about 0.7, which UpdateObjectCell adds to TRANSLATION.
        if (float* fx = object->FindFloatVariable(FINEPOSX))
            *fx = dx - static_cast<float>(ix);
        if (float* fy = object->FindFloatVariable(FINEPOSY))
            *fy = dy - static_cast<float>(iy);
        agent->moveTo(end);
        UpdateObjectCell(object);
        return true;
    }
}

// Contexts and queries --------------------------------------------------------------------------

iCollisionContext* CollisionSystemImpl::GetContext(const char* kind, bool loose) const
{
    if (!kind)
        return nullptr;
    // The kind measured once: comparing the stored string with the plain pointer measured it
    // again for every entry (a view's comparison checks the lengths first).
    const std::string_view wanted(kind);
    for (const ContextEntry& entry : loose ? m_LooseContexts : m_FixedContexts)
        if (std::string_view(entry.key) == wanted)
            return entry.context;
    return nullptr;
}

// Without useOwn this is the shared fixed context of the kind. With it, the object's own context
// is returned, made to include that fixed one, so a query meets the object's colliders and the
// fixed agents. An object without a context of its own gets null and not the shared one.
iCollisionContext* CollisionSystemImpl::GetObjectContext(const ObjectPtr& object, const char* kind,
                                                         bool useOwn)
{
    if (!kind)
        return nullptr;
    iCollisionContext* fixed = GetContext(kind, false);
    if (!useOwn)
        return fixed;
    iCollisionContext* own = object ? object->GetContextHandle() : nullptr;
    if (!own)
        return nullptr;
    if (fixed)
    {
        // The own context carries one fixed context at a time. Asked for "staff" and later for
        // "animal", it gives up the first before it takes the second; otherwise obstacles of both
        // kinds would count.
        if (own->getNumberOfIncludedContexts() == 0)
            own->addIncludedContext(fixed);
        else if (iCollisionContext* first = own->getIncludedContext(0); first != fixed)
        {
            own->removeIncludedContext(first);
            own->addIncludedContext(fixed);
        }
    }
    return own;
}

// Bounds stay in a context until they are set again, and contexts are shared between objects. Each
// query therefore calls this first, or it would run within the bounds of the one before.
void CollisionSystemImpl::ApplyQueryBounds(iCollisionContext* context,
                                           const cPosition& agentPosition) const
{
    if (!context)
        return;
    if (m_QueryHalfSize == 0)
    {
        context->clearQueryBounds();
        return;
    }
    // Without a centre of its own the square lies around the agent. With a half size of 400 and x
    // = 1000 it reaches from 600 to 1400. The sums are made in 64 bits and clamped.
    const cPosition& c = m_QueryCentre.cell == -1 ? agentPosition : m_QueryCentre;
    const int64_t h = m_QueryHalfSize;
    context->setQueryBounds(Clamp32(c.x - h), Clamp32(c.y - h), Clamp32(c.x + h),
                            Clamp32(c.y + h));
}

bool CollisionSystemImpl::TestCollisionAtCurrentPosition(const ObjectPtr& object,
                                                         const char* kind, bool loose)
{
    iAgent* agent = object ? object->GetAgentHandle() : nullptr;
    return agent && TestCollisionAt(object, agent->getPosition(), kind, loose);
}

// False also stands for no agent, an unknown kind or a position off the mesh, so it means "no
// collision found" and not "can stand here". Callers that need a real position test its cell
// themselves.
bool CollisionSystemImpl::TestCollisionAt(const ObjectPtr& object, const cPosition& position,
                                          const char* kind, bool loose)
{
    iAgent* agent = object ? object->GetAgentHandle() : nullptr;
    iCollisionContext* context = GetContext(kind, loose);
    if (!agent || !context || position.cell < 0)
        return false;
    ApplyQueryBounds(context, position);
    return agent->testCollisionAt(context, position);
}

// Tests a's shape against b's obstacle shape alone, not against the rest of the context; the kind
// only decides whether b counts at all. b has to be an obstacle, as actors have no shape of their
// own.
bool CollisionSystemImpl::TestAgainstObstacleOf(const ObjectPtr& a, const ObjectPtr& b,
                                                const char* kind, bool loose)
{
    iAgent* agentA = a ? a->GetAgentHandle() : nullptr;
    iAgent* agentB = b ? b->GetAgentHandle() : nullptr;
    iCollisionContext* context = GetContext(kind, loose);
    if (!agentA || !agentB || !context)
        return false;
    const cPosition pa = agentA->getPosition(), pb = agentB->getPosition();
    if (pa.cell < 0 || pb.cell < 0 || !context->includes(agentB))
        return false;
    iShape* shape = b->GetObstacleHandle();
    if (!shape)
        return false;
    ApplyQueryBounds(context, pa);
    return agentA->testCollisionAgainstShape(shape, pb);
}

// Tests the object's agent against a shape given by the caller, as if it stood at the position.
// The object itself has to be in the context of the kind, otherwise the answer is false.
bool CollisionSystemImpl::TestAgainstShape(const ObjectPtr& object, iShape* shape,
                                           const cPosition& position, const char* kind,
                                           bool loose)
{
    iAgent* agent = object ? object->GetAgentHandle() : nullptr;
    iCollisionContext* context = GetContext(kind, loose);
    if (!agent || !context || !shape)
        return false;
    const cPosition own = agent->getPosition();
    if (own.cell < 0 || position.cell < 0 || !context->includes(agent))
        return false;
    ApplyQueryBounds(context, own);
    return agent->testCollisionAgainstShape(shape, position);
}

// Projects the way to b onto a's heading, which points along (cos, -sin). At heading 0, an offset
// of (10, 50) is in front and (-10, 50) is not. Exactly sideways counts as in front, and so does
// the same place, where there is no direction to judge.
bool CollisionSystemImpl::IsInFront(const ObjectPtr& a, const ObjectPtr& b) const
{
    if (!a || !b)
        return false;
    const float heading = Vec3Of(*a, ROTATION).z;
    const NiPoint3 ta = Vec3Of(*a, TRANSLATION), tb = Vec3Of(*b, TRANSLATION);
    const double dx = static_cast<double>(tb.x) - ta.x, dy = static_cast<double>(tb.y) - ta.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0))
        return true;
    return (std::cos(heading) * dx - std::sin(heading) * dy) / length >= 0.0;
}

// The path returned belongs to the caller, who destroys it or hands it to the object. Null stands
// for searches switched off, no usable agent, no target cell, a search given up, or an empty path.
iPath* CollisionSystemImpl::FindPath(const cPosition& target, const ObjectPtr& object,
                                     const char* kind, bool useOwn)
{
    if (GetCallLimit() == 0)
        return nullptr;
    iAgent* agent = object ? object->GetAgentHandle() : nullptr;
    if (!agent || !agent->canPathfind() || target.cell == -1)
        return nullptr;
    iCollisionContext* context = GetObjectContext(object, kind, useOwn);
    ApplyQueryBounds(context, agent->getPosition());
    if (context)
        context->updatePathfindingPreprocessFor(agent->getShape());
    iPath* path = nullptr;
    if (RunCallBackQuery())
    {
        // Filled up again before each search; what the last one left over would otherwise cut this
        // one short.
        m_CallBack->countdown = m_CallBack->limit;
        path = agent->findShortestPathTo(context, target, m_CallBack.get());
    }
    else
        path = agent->findShortestPathTo(context, target, nullptr);
    m_PathQueryFlag = true;
    // A path without points is turned into null, so callers need only one test.
    if (path && path->size() == 0)
    {
        path->destroy();
        path = nullptr;
    }
    return path;
}

// Works like FindPath, with the same limit, bounds and ownership of the result, but leads away
// from a point for the given distance, whose fraction is cut off.
iPath* CollisionSystemImpl::FindPathAway(const ObjectPtr& object, const cPosition& awayFrom,
                                         float distance, const char* kind, bool useOwn)
{
    if (GetCallLimit() == 0 || !m_Mesh)
        return nullptr;
    iAgent* agent = object ? object->GetAgentHandle() : nullptr;
    if (!agent || !agent->getShape() || !agent->canPathfind())
        return nullptr;
    iCollisionContext* context = GetObjectContext(object, kind, useOwn);
    ApplyQueryBounds(context, agent->getPosition());
    if (context)
        context->updatePathfindingPreprocessFor(agent->getShape());
    iPath* path = nullptr;
    if (RunCallBackQuery())
    {
        m_CallBack->countdown = m_CallBack->limit;
        path = agent->findPathAway(context, awayFrom, Trunc(distance), m_CallBack.get());
    }
    else
        path = agent->findPathAway(context, awayFrom, Trunc(distance), nullptr);
    m_PathQueryFlag = true;
    if (path && path->size() == 0)
    {
        path->destroy();
        path = nullptr;
    }
    return path;
}

// position is overwritten in any case once there is an agent and a mesh, so use it only after
// true.
bool CollisionSystemImpl::FindClosestFreePoint(const ObjectPtr& object, cPosition& position,
                                               float distance, const char* kind, bool loose)
{
    iAgent* agent = object ? object->GetAgentHandle() : nullptr;
    if (!agent || !m_Mesh)
        return false;
    iCollisionContext* context = GetContext(kind, loose);
    ApplyQueryBounds(context, agent->getPosition());
    position = agent->findClosestUnobstructedPoint(context, Trunc(distance));
    return position.cell >= 0;
}

cPosition CollisionSystemImpl::ClosestUnobstructedPoint(float x, float y) const
{
    if (!m_Mesh)
        return cPosition{};
    // The range is as long as the map's side, for example 200 * 33 = 6600, so that a point beside
    // the mesh can still find a place on it.
    const int32_t range = Clamp32(static_cast<int64_t>(m_CellSize) * m_PointsPerSide);
    return m_Mesh->positionNear3DPoint(Trunc(x), Trunc(y), kHigh, range, kHigh);
}

// Replaces the object's path by a curved one. When the library makes none the old path stays in
// use.
void CollisionSystemImpl::SetObjectPathTo(const ObjectPtr& object, bool useHeading,
                                          const char* kind, bool useOwn, int32_t sectionLength,
                                          float turnRatio1, float turnRatio2)
{
    iPath* path = object ? object->GetPath() : nullptr;
    iAgent* agent = object ? object->GetAgentHandle() : nullptr;
    if (!path || !agent)
        return;
    int32_t sx = 0, sy = 0;
    if (useHeading)
    {
        const float heading = Vec3Of(*object, ROTATION).z;
        // A start direction 100 units long, so that whole numbers still carry the angle: heading 0
        // gives (100, 0). Without useHeading it stays (0, 0).
        sx = Trunc(100.0 * std::cos(heading));
        sy = Trunc(-100.0 * std::sin(heading));
    }
    iCollisionContext* context = GetObjectContext(object, kind, useOwn);
    ApplyQueryBounds(context, agent->getPosition());
    if (iPath* curved = agent->generateCurvedPath(path, context, sx, sy, sectionLength, turnRatio1,
                                                  turnRatio2))
        object->SetPath(curved);
}

// Moves the agent along its path by the distance and does not merely test it. When it gets
// through, POSITION, TRANSLATION and CELL follow. When something is hit, hitId names it and
// POSITION and the cell stay as they were.
bool CollisionSystemImpl::TestPathFree(const ObjectPtr& object, float distance, uint32_t& hitId,
                                       const char* kind, bool useOwn)
{
    // Returns before hitId is cleared, so for a distance of 0 the caller's value stays.
    if (distance == 0.0f)
        return true;
    hitId = 0;
    iAgent* agent = object ? object->GetAgentHandle() : nullptr;
    if (!agent)
        return false;
    iPath* path = object->GetPath();
    // A path of one point or none leaves nothing to walk, which counts as free.
    if (!path || path->size() <= 1)
        return true;
    iCollisionContext* context = GetObjectContext(object, kind, useOwn);
    ApplyQueryBounds(context, agent->getPosition());
    if (context)
        context->updateCollisionPreprocessFor(agent->getShape());
    float* fx = object->FindFloatVariable(FINEPOSX);
    float* fy = object->FindFloatVariable(FINEPOSY);
    // The fraction of a unit left from the last advance goes in, and what is left of this one
    // comes back, so short advances add up.
    float carryX = fx ? *fx : 0.0f, carryY = fy ? *fy : 0.0f;
    iCollisionInfo* info = agent->advanceAlongPath(path, distance, context, carryX, carryY);
    if (fx)
        *fx = carryX;
    if (fy)
        *fy = carryY;
    if (info)
    {
        if (iAgent* other = info->getCollidingAgent())
            hitId = static_cast<uint32_t>(other->getUserData());
        info->destroy();
        return false;
    }
    if (cPosition* stored = object->FindCellVariable(POSITION))
        *stored = agent->getPosition();
    UpdateObjectCell(object);
    return true;
}

// Looks from the exact place, fraction included, to the second path point, as the first is where
// the path begins. Without a path to follow the present heading is returned.
float CollisionSystemImpl::GetPathHeading(const ObjectPtr& object) const
{
    if (!object)
        return 0.0f;
    const iPath* path = object->GetPath();
    if (!path || path->size() <= 1)
        return Vec3Of(*object, ROTATION).z;
    const cPosition p = PositionOf(*object);
    const cPosition next = path->position(1);
    const double dx = next.x - (p.x + CollisionFloatOf(*object, FINEPOSX, 0.0f));
    const double dy = next.y - (p.y + CollisionFloatOf(*object, FINEPOSY, 0.0f));
    // atan2 with dx first measures from the y axis, and a quarter turn less gives the headings
    // used here: towards +x it yields 0, towards +y three quarters of a turn.
    return Wrapped(static_cast<float>(std::atan2(dx, dy) - HALF_PI));
}

cPosition CollisionSystemImpl::GetPathEnd(const iPath* path, bool& found)
{
    found = path && path->size() > 0;
    return found ? path->position(path->size() - 1) : cPosition{};
}

float CollisionSystemImpl::GetPathLength(const iPath* path)
{
    if (!path || path->size() == 0)
        return 0.0f;
    return static_cast<float>(path->getLength());
}

// A distance below one unit, or one that is not a number, returns the position unchanged. The
// result may lie off the mesh, so its cell needs a test. At a quarter turn and distance 50, y
// falls by 50.
cPosition CollisionSystemImpl::PointAlongHeading(const cPosition& position, float heading,
                                                 float distance) const
{
    if (!(distance >= 1.0f))
        return position;
    return PositionAt(static_cast<float>(position.x + distance * std::cos(heading)),
                      static_cast<float>(position.y - distance * std::sin(heading)));
}

// Walks the path over the ground in strides of step and collects the points a laid object needs:
// the path's corners, a point after each longStep, and places where the ground tilts by more than
// largestAngle against the last reference. False means no ground height was found somewhere;
// points then holds what was gathered so far.
bool CollisionSystemImpl::TestGraphicObjectPlacement(const iPath* path,
                                                     std::vector<NiPoint3>& points,
                                                     float largestAngle, float step,
                                                     float longStep) const
{
    if (!path || path->size() < 2 || !(step > 0.0f) || !std::isfinite(step))
        return false;
    const World& world = WORLD();
    // The factor turns degrees into radians. Comparing cosines avoids an arc cosine per sample: a
    // limit of 60 degrees becomes 0.5, and a smaller product of the normals means a stronger bend.
    const float cosLimit = std::cos(largestAngle * 0.017453292f);
    const float tolerance = step * 0.25f;
    NiPoint3 reference(0.0f, 0.0f, 1.0f);
    auto sample = [&](NiPoint3& p, NiPoint3& normal) {
        return world.GetHeightAt(p.x, p.y, p.z, &normal);
    };
    auto appendUnlessLast = [&](const NiPoint3& p) {
        // Keeps a corner from being entered twice when the walk has just added the same point.
        if (points.empty() || !(points.back() == p))
            points.push_back(p);
    };
    auto bends = [&](const NiPoint3& normal) {
        const float dot = normal.x * reference.x + normal.y * reference.y + normal.z * reference.z;
        return std::fabs(dot) < cosLimit;
    };
    for (int32_t k = 0; k + 1 < path->size(); ++k)
    {
        const cPosition a = path->position(k), b = path->position(k + 1);
        NiPoint3 p(static_cast<float>(a.x), static_cast<float>(a.y), 0.0f);
        NiPoint3 normal;
        if (!sample(p, normal))
            return false;
        appendUnlessLast(p);
        reference = normal;
        const float ddx = static_cast<float>(b.x - a.x), ddy = static_cast<float>(b.y - a.y);
        float length = std::sqrt(ddx * ddx + ddy * ddy);
        if (!(length > 0.0f))
            continue;
        const NiPoint3 v(ddx / length * step, ddy / length * step, 0.0f);
        // Splits off the part of the section that whole long steps cover. A length of 1000 with
        // longStep 300 and step 10 gives n = 3, m = 900, o = 30 and 90 strides with points after
        // the 30th, 60th and 90th; the remaining 100 go to the loop below.
        if (longStep != 0.0f && longStep < length && longStep > 0.0f)
        {
            const int32_t n = Trunc(length / longStep);
            const float m = longStep * static_cast<float>(n);
            const int32_t o = Trunc(longStep / step);
            int64_t count = static_cast<int64_t>(n) * o;
            // When the long steps end practically on the corner the last stride is left out, as
            // the next section or the final point adds that corner.
            if (length - m < tolerance)
                --count;
            for (int64_t i = 1; i <= count; ++i)
            {
                p.x += v.x;
                p.y += v.y;
                if (!sample(p, normal))
                    return false;
                if ((o > 0 && i % o == 0) || bends(normal))
                {
                    points.push_back(p);
                    reference = normal;
                }
            }
            length -= m;
        }
        if (length > 0.0f)
        {
            const int32_t steps = Trunc(length / step);
            for (int32_t j = 0; j < steps; ++j)
            {
                p.x += v.x;
                p.y += v.y;
                length -= step;
                // Stops before the section's end point, which is entered exactly from the path and
                // not from summed strides. With 100 left and strides of 10 the tenth one ends the
                // loop.
                if (length < tolerance)
                    break;
                if (!sample(p, normal))
                    return false;
                if (bends(normal))
                {
                    points.push_back(p);
                    reference = normal;
                }
            }
        }
    }
    const cPosition last = path->position(path->size() - 1);
    NiPoint3 end(static_cast<float>(last.x), static_cast<float>(last.y), 0.0f);
    NiPoint3 normal;
    if (!sample(end, normal))
        return false;
    points.push_back(end);
    return true;
}

// Environment features ----------------------------------------------------------------------------

bool CollisionSystemImpl::Update(const EventData&)
{
    // Each event handles a small share of the grid, so that changes of ground and water reach the
    // features without a long pause. The cursor runs on from event to event.
    if (m_PointCount <= 0)
        return false;
    int32_t s = m_PointCount / 125;
    if (s == 0)
        s = 1;
    // Runs s + 1 times: 1089 points give s = 8 and 9 points per event, so a full round takes 121
    // events.
    for (int32_t i = 0; i <= s; ++i)
    {
        if (++m_EnvCursor >= m_PointCount)
            m_EnvCursor = 0;
        EvaluatePoint(m_EnvCursor);
    }
    return false;
}

// One full round at once, so a new map starts with its features in place and not after a sweep.
void CollisionSystemImpl::RefreshEnvironment()
{
    for (int32_t i = 0; i < m_PointCount; ++i)
        EvaluatePoint(i);
}

// Brings the side features of changed cells up to date without waiting for the sweep; water depth,
// mud and lawn are left to it. A side also depends on the four neighbours, so cells next to a
// change need to be in the set as well. Other kinds of notice are ignored.
void CollisionSystemImpl::RefreshChangedCells(int32_t kind, const std::set<int32_t>& cells)
{
    if (kind != 1 && kind != 4)
        return;
    ++m_CellNotices;
    for (int32_t index : cells)
    {
        if (index < 0 || index >= m_PointCount)
            continue;
        for (int32_t k = ENV_FRONTIER; k <= ENV_WAYSIDE; ++k)
            EvaluateSideKind(index, k);
    }
}

void CollisionSystemImpl::EvaluatePoint(int32_t index)
{
    EvaluateSideKind(index, ENV_FRONTIER);
    EvaluateSideKind(index, ENV_WATERSIDE);
    EvaluateSideKind(index, ENV_ROCKSIDE);
    EvaluateSideKind(index, ENV_WAYSIDE);
    EvaluateWaterDepth(index);
    EvaluateFlagKind(index, ENV_MUD);
    EvaluateFlagKind(index, ENV_LAWN);
}

namespace
{
// The ground record of a world cell, or null outside the ground grid.
const GroundCell* GroundOf(const World& world, int32_t index)
{
    const std::vector<GroundCell>& cells = world.m_GroundGrid.GetCells();
    if (index < 0 || index >= world.GetCellCount() || static_cast<size_t>(index) >= cells.size())
        return nullptr;
    return &cells[static_cast<size_t>(index)];
}

// Locked and exterior cells are treated alike here: neither can carry a rock side, water side, way
// side, mud or lawn.
bool Locked(const GroundCell& cell)
{
    return (cell.flags & (GROUNDCELL_LOCKED | GROUNDCELL_EXTERIOR)) != 0;
}

// The four neighbours at column + 1, row - 1, column - 1, row + 1 (-1 off the grid).
void Neighbours(const World& world, int32_t index, int32_t out[4])
{
    const IAPGrid2D<int32_t>& grid = world.GetGrid();
    const int32_t column = index % grid.width, row = index / grid.width;
    const int32_t offsets[4][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    for (int k = 0; k < 4; ++k)
    {
        int32_t c = column + offsets[k][0], r = row + offsets[k][1];
        // On a grid that wraps, the right neighbour of column 32 at width 33 is column 0. Adding
        // the width first keeps the remainder from being negative at column -1.
        if (grid.flag)
        {
            c = (c + grid.width) % grid.width;
            r = (r + grid.height) % grid.height;
        }
        // The order matters to the callers: slot k lies in the direction of heading k * HALF_PI,
        // which is how SidePresent turns a slot into an angle.
        out[k] = grid.GetIndex(c, r);
    }
}

// Relies on the order of the surface list: all surfaces from the first to the second name count as
// rock, and one single surface besides.
bool InRockRegion(int32_t surface)
{
    GroundSurfaceManager& surfaces = GROUNDSURFACEMANAGER();
    const int32_t first = surfaces.FindSurfaceIndex("rocksoutheast");
    const int32_t last = surfaces.FindSurfaceIndex("rocknorth");
    return (surface >= first && surface <= last) || surface == surfaces.m_SingleRock;
}
} // namespace

// Decides whether the cell shows a feature of the side kind and which way it faces. For frontier,
// water side and way side the first matching neighbour wins, so a cell with several gets the
// smallest angle. When the answer is false the angle has no meaning.
bool CollisionSystemImpl::SidePresent(int32_t index, int32_t kind, float& angle) const
{
    const World& world = WORLD();
    const GroundCell* cell = GroundOf(world, index);
    if (!cell)
        return false;
    int32_t neighbours[4];
    Neighbours(world, index, neighbours);
    const bool locked = Locked(*cell);
    switch (kind)
    {
    // A locked cell next to an open one or next to the edge of the grid.
    case ENV_FRONTIER:
        if (!locked)
            return false;
        for (int k = 0; k < 4; ++k)
        {
            const GroundCell* other = GroundOf(world, neighbours[k]);
            if (!other || !Locked(*other))
            {
                angle = static_cast<float>(k) * HALF_PI;
                return true;
            }
        }
        return false;
    case ENV_ROCKSIDE:
    {
        // The comparison is negated so that a depth that is not a number also rules the cell out.
        if (locked || !(world.GetGridWaterDepth(index) < 50.0f) || !InRockRegion(cell->surface))
            return false;
        // Only cells on the rim of the rock count: at least one neighbour on the grid has to have
        // another surface.
        bool border = false;
        for (int k = 0; k < 4; ++k)
            if (const GroundCell* other = GroundOf(world, neighbours[k]))
                border = border || !InRockRegion(other->surface);
        if (!border)
            return false;
        // The angle points to the highest neighbour that rises above the cell itself and stays 0
        // when none does.
        const float height = world.GetGridHeight(index);
        float highest = height;
        angle = 0.0f;
        for (int k = 0; k < 4; ++k)
        {
            if (!GroundOf(world, neighbours[k]))
                continue;
            const float h = world.GetGridHeight(neighbours[k]);
            if (h > highest)
            {
                highest = h;
                angle = static_cast<float>(k) * HALF_PI;
            }
        }
        return true;
    }
    case ENV_WATERSIDE:
        // A wet cell beside a dry one. The edge of the grid counts as dry.
        if (locked || world.IsCellDry(index))
            return false;
        for (int k = 0; k < 4; ++k)
        {
            if (neighbours[k] < 0 || world.IsCellDry(neighbours[k]))
            {
                angle = static_cast<float>(k) * HALF_PI;
                return true;
            }
        }
        return false;
    case ENV_WAYSIDE:
        // The cell itself is not of the way's surface but touches one that is; IsWayCell tests for
        // the same surface.
        if (locked || cell->surface == 8)
            return false;
        for (int k = 0; k < 4; ++k)
        {
            const GroundCell* other = GroundOf(world, neighbours[k]);
            if (other && other->surface == 8)
            {
                angle = static_cast<float>(k) * HALF_PI;
                return true;
            }
        }
        return false;
    default:
        return false;
    }
}

// Brings one cell and side kind in line with the ground. The agent pointer is the memory: present
// without an agent places one, absent with an agent removes it, and present with an agent updates
// the angle only, with no new announcement.
void CollisionSystemImpl::EvaluateSideKind(int32_t index, int32_t kind)
{
    if (index < 0 || index >= m_PointCount)
        return;
    const size_t slot = static_cast<size_t>(kind - 1);
    std::vector<iAgent*>& agents = m_EnvAgents[slot];
    std::vector<float>& angles = m_EnvAngles[slot];
    if (static_cast<size_t>(index) >= agents.size() || static_cast<size_t>(index) >= angles.size())
        return;
    float angle = 0.0f;
    const bool present = SidePresent(index, kind, angle);
    iAgent*& agent = agents[static_cast<size_t>(index)];
    const ObjectPtr& feature = m_EnvObjects[slot];
    if (present && agent)
    {
        if (angles[static_cast<size_t>(index)] != angle)
            angles[static_cast<size_t>(index)] = angle;
        return;
    }
    if (present)
    {
        const cPosition position = GetGridPosition(index);
        // Without a shape or a mesh position nothing is recorded, so the next sweep tries again.
        if (!m_Mesh || !m_SquareShapes[slot] || position.cell < 0)
            return;
        agent = m_Mesh->placeAgent(m_SquareShapes[slot], position);
        if (!agent)
            return;
        // The bit follows the agent, not the ground: it is set only once the agent exists and
        // cleared when it is destroyed.
        MarkEnvironment(index, kind, true);
        agent->moveTo(position);
        // The kind's negative id, shared by all agents of the kind; the cell has to be told from
        // the agent's position, as ExportGroundMesh does.
        agent->setUserData(kEnvIds[slot]);
        angles[static_cast<size_t>(index)] = angle;
        if (feature)
        {
            // Features do not move, so they join the fixed contexts, where loose queries meet them
            // through the inclusion.
            AddAgentToContexts(*feature, agent, false);
            AnnounceEnvironment(feature, index);
        }
        return;
    }
    if (agent)
    {
        // Out of the contexts first, so that none of them keeps a destroyed agent.
        if (feature)
            RemoveAgentFromContexts(*feature, agent, false);
        agent->destroy();
        agent = nullptr;
        MarkEnvironment(index, kind, false);
    }
}

void CollisionSystemImpl::MarkEnvironment(int32_t index, int32_t kind, bool present)
{
    if (index < 0 || static_cast<size_t>(index) >= m_EnvKinds.size())
        return;
    // One bit per kind, counted from kind - 1, so all seven fit into a byte: kind 5 is bit 4 with
    // the value 16.
    const uint8_t bit = static_cast<uint8_t>(1u << (kind - 1));
    uint8_t& kinds = m_EnvKinds[static_cast<size_t>(index)];
    kinds = present ? kinds | bit : kinds & ~bit;
}

void CollisionSystemImpl::AnnounceEnvironment(const ObjectPtr& object, int32_t index)
{
    // The shared object has to show this cell before the AI system looks at it, as it may still
    // carry the values of another one.
    if (cPosition* position = object->FindCellVariable(POSITION))
        *position = GetGridPosition(index);
    if (int32_t* cell = object->FindIntVariable(CELL))
        *cell = index;
    AISYSTEM().ScanObject(object);
}

void CollisionSystemImpl::EvaluateWaterDepth(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_WaterDepths.size())
        return;
    const World& world = WORLD();
    // Water level minus ground height, both taken at the cell.
    const float d = world.IsCellDry(index)
                        ? 0.0f
                        : world.GetCellWaterValue(index) - world.GetGridHeight(index);
    // Depth counts in steps of 40, so 39 becomes 0 and 95 becomes 80. Small ripples cause no
    // notice, and the comparison below is exact because both sides are whole multiples.
    const float depth = static_cast<float>(40 * (Trunc(d) / 40));
    float& stored = m_WaterDepths[static_cast<size_t>(index)];
    if (depth == stored)
        return;
    // Read before the stored depth is overwritten. A rise leads to a rescan and a fall to an
    // unscan, the latter also when water remains, as from 80 to 40.
    const bool rising = depth > stored;
    stored = depth;
    MarkEnvironment(index, ENV_WATER, depth > 0.0f);
    const ObjectPtr& water = m_EnvObjects[ENV_WATER - 1];
    if (!water)
        return;
    if (cPosition* position = water->FindCellVariable(POSITION))
        *position = GetGridPosition(index);
    if (int32_t* cell = water->FindIntVariable(CELL))
        *cell = index;
    if (rising)
        AISYSTEM().RescanObject(water);
    else
        AISYSTEM().UnscanObject(water);
}

// Recomputes mud or lawn for a cell. Neither has an agent: the flag and the kind bit are all that
// is kept. Lawn needs one of two surfaces and a first layer value below 0.66. Only a change from
// absent to present is announced.
void CollisionSystemImpl::EvaluateFlagKind(int32_t index, int32_t kind)
{
    std::vector<bool>& flags = kind == ENV_MUD ? m_Mud : m_Lawn;
    if (index < 0 || static_cast<size_t>(index) >= flags.size())
        return;
    const World& world = WORLD();
    const GroundCell* cell = GroundOf(world, index);
    bool present = false;
    if (cell && !Locked(*cell) && world.GetGridWaterDepth(index) < 30.0f)
    {
        if (kind == ENV_MUD)
        {
            // Mud needs the cell and all four neighbours to have the same surface, so the rim of a
            // muddy area does not count, nor does a cell at the edge of a grid that does not wrap.
            present = cell->surface == 11;
            int32_t neighbours[4];
            Neighbours(world, index, neighbours);
            for (int k = 0; k < 4 && present; ++k)
            {
                const GroundCell* other = GroundOf(world, neighbours[k]);
                present = other && other->surface == 11;
            }
        }
        else
            present = (cell->surface == 7 || cell->surface == 18) && cell->layer[0] < 0.66f;
    }
    const bool was = flags[static_cast<size_t>(index)];
    flags[static_cast<size_t>(index)] = present;
    MarkEnvironment(index, kind, present);
    if (present && !was)
        if (const ObjectPtr& feature = m_EnvObjects[static_cast<size_t>(kind - 1)])
            AnnounceEnvironment(feature, index);
}

bool CollisionSystemImpl::HasEnvironment(int32_t index, int32_t kind) const
{
    return kind >= ENV_FRONTIER && kind <= ENV_LAWN && HasEnvironmentIn(index, kind, kind);
}

bool CollisionSystemImpl::HasEnvironmentIn(int32_t index, int32_t first, int32_t last) const
{
    if (index < 0 || index >= m_PointCount || static_cast<size_t>(index) >= m_EnvKinds.size())
        return false;
    // The range is cut to the existing kinds, which also keeps the shift counts below within their
    // limits. An empty range gives false.
    first = std::max(first, int32_t{ENV_FRONTIER});
    last = std::min(last, int32_t{ENV_LAWN});
    if (first > last)
        return false;
    // Bits first - 1 to last - 1.
    const uint32_t bits = ((2u << (last - 1)) - 1u) & ~((1u << (first - 1)) - 1u);
    // For first 2 and last 4 the mask is 15 without 1, that is 14, the bits of kinds 2, 3 and 4.
    // One test thus answers for the whole range.
    return (m_EnvKinds[static_cast<size_t>(index)] & bits) != 0;
}

// Returns the kind's shared object filled with the values of this cell, or null when the cell does
// not show the kind. The next call for the same kind, or the sweep, overwrites them, so read what
// is needed at once and do not keep the object for the cell.
ObjectPtr CollisionSystemImpl::GetCellObjects(int32_t index, int32_t kind)
{
    if (!HasEnvironment(index, kind))
        return nullptr;
    const ObjectPtr& object = m_EnvObjects[static_cast<size_t>(kind - 1)];
    if (!object)
        return nullptr;
    if (cPosition* position = object->FindCellVariable(POSITION))
        *position = GetGridPosition(index);
    if (int32_t* cell = object->FindIntVariable(CELL))
        *cell = index;
    // Side kinds carry an angle and water a depth; mud and lawn have neither.
    if (kind <= ENV_WAYSIDE)
    {
        if (NiPoint3* rotation = object->FindVec3Variable(ROTATION))
            rotation->z = m_EnvAngles[static_cast<size_t>(kind - 1)][static_cast<size_t>(index)];
    }
    else if (kind == ENV_WATER)
    {
        if (float* depth = object->FindFloatVariable(WATERDEPTH))
            *depth = m_WaterDepths[static_cast<size_t>(index)];
    }
    return object;
}

bool CollisionSystemImpl::IsWayCell(int32_t index) const
{
    const GroundCell* cell = GroundOf(WORLD(), index);
    return cell && index < m_PointCount && cell->surface == 8;
}

// The four side kinds alone store angles. The 0 for other kinds, or for a side that is not there,
// looks like a real angle, so ask HasEnvironment first.
float CollisionSystemImpl::GetEnvironmentAngle(int32_t index, int32_t kind) const
{
    if (kind < ENV_FRONTIER || kind > ENV_WAYSIDE || index < 0)
        return 0.0f;
    const std::vector<float>& angles = m_EnvAngles[static_cast<size_t>(kind - 1)];
    return static_cast<size_t>(index) < angles.size() ? angles[static_cast<size_t>(index)] : 0.0f;
}

float CollisionSystemImpl::GetStoredWaterDepth(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_WaterDepths.size()
               ? m_WaterDepths[static_cast<size_t>(index)]
               : 0.0f;
}

// Interaction spots and placement searches ----------------------------------------------------------

namespace
{
// Indexed by side number. Side s looks along the target's heading plus s quarter turns, so the
// order here has to match the computation in FreeSpotPoint.
const int32_t kSideFlags[4] = {INTERACTORFRONT, INTERACTORRIGHT, INTERACTORBACK, INTERACTORLEFT};

// The heading of an actor on a spot whose side of the target looks along sideHeading: facing the
// target, unless the target is reversed, and a quarter turn further when flanked.
float FacingTarget(const GameObject& target, float sideHeading)
{
    // For a side looking along 0 the actor stands on that side and faces half a turn, back to the
    // target. A reversed target gives 0, and a flanked one adds a quarter to either.
    float heading = sideHeading;
    if (!target.GetBoolVariable(INTERACTREVERSE))
        heading += PI;
    if (target.GetBoolVariable(INTERACTFLANK))
        heading += HALF_PI;
    WrapToPeriod(&heading);
    return heading;
}

// A missing value counts as 0. The morph scale is applied only when the object has one: 40 at
// scale 1.5 gives 60.
float Scaled(const GameObject& object, int32_t id)
{
    bool found = false;
    float value = object.FindFloatVariable(id, found);
    if (!found)
        return 0.0f;
    bool scaled = false;
    const float scale = object.FindFloatVariable(MORPHSCALE, scaled);
    return scaled ? value * scale : value;
}
} // namespace

// Works out the spot and the heading but does not test for collisions, water or a path; ReachSpot
// does that. False means a missing object or a point off the mesh.
bool CollisionSystemImpl::FindFreePosition(cPosition& position, float& heading,
                                           const ObjectPtr& actor, const ObjectPtr& target,
                                           int32_t side, int32_t n, float m)
{
    position = cPosition{};
    int32_t x = 0, y = 0;
    if (!FreeSpotPoint(x, y, heading, actor, target, side, n, m))
        return false;
    heading = FacingTarget(*target, heading);
    position = PositionAt(x, y);
    return position.cell >= 0;
}

// Computes where the actor would stand at one side of the target, in whole units and without
// asking the mesh. u leads away from the target along the side's heading and v runs sideways. The
// results hold for side 0 to 3; m shortens the actor's reach and n moves the spot along the side.
bool CollisionSystemImpl::FreeSpotPoint(int32_t& x, int32_t& y, float& sideHeading,
                                        const ObjectPtr& actor, const ObjectPtr& target,
                                        int32_t side, int32_t n, float m) const
{
    if (!actor || !target)
        return false;
    const GameObject& a = *actor;
    const GameObject& b = *target;
    // The interaction distance plus the actor's own half extent. For actors it is at least the
    // agent's radius, so that the two shapes do not overlap when they stand close.
    float reach = Scaled(a, INTERACTDISTANCE);
    const float w = Scaled(a, INTERACTSIDEWAY);
    reach += Vec3Of(a, DIMENSION).x;
    const NiPoint3 dimension = Vec3Of(b, DIMENSION);
    float bx = dimension.x;
    const float by = dimension.y;
    if (a.GetBoolVariable(ACTOR) && a.GetAgentRadius() > reach)
        reach = a.GetAgentRadius();
    if (b.GetBoolVariable(ACTOR) && b.GetAgentRadius() > bx)
        bx = b.GetAgentRadius();
    // m = 0 keeps the full reach and m = 1 removes it, leaving only the target's extent.
    float u = (1.0f - m) * reach;
    float v = w;
    const float nn = static_cast<float>(n);
    // Sides 0 and 2 go out by the target's x extent and slide along y, sides 1 and 3 the other way
    // round. With n = 1 there is no slide. For extents 100 and 60, a reach of 50, no sideway and n
    // = 2, side 0 gives u = 150 and v = 30. The opposite sides reverse the sign because their
    // sideways axis points the other way.
    switch (side)
    {
    case 0:
        u += bx;
        v += (nn - 1.0f) * by * 0.5f;
        break;
    case 1:
        u += by;
        v += (nn - 1.0f) * bx * 0.5f;
        break;
    case 2:
        u += bx;
        v += (1.0f - nn) * by * 0.5f;
        break;
    case 3:
        u += by;
        v += (1.0f - nn) * bx * 0.5f;
        break;
    default:
        break;
    }
    const float h = static_cast<float>(side) * HALF_PI + Vec3Of(b, ROTATION).z;
    sideHeading = h;
    const cPosition base = PositionOf(b);
    // The same turn as in CreateObstacleShape. At heading 0 the example above ends at (base.x +
    // 150, base.y + 30).
    const double cs = std::cos(h), sn = std::sin(h);
    // Rounded to float, then truncated, as PositionAt takes them.
    x = Trunc(static_cast<float>(base.x + u * cs + v * sn));
    y = Trunc(static_cast<float>(base.y - u * sn + v * cs));
    return true;
}

bool CollisionSystemImpl::IsWaterDepthInRange(float x, float y, float, float least,
                                              float greatest) const
{
    // Two negative limits mean that water does not matter, and the depth is not read at all.
    if (least < 0.0f && greatest < 0.0f)
        return true;
    return IsDepthInRange(WORLD().GetWaterDepthOverGround(x, y), least, greatest);
}

bool CollisionSystemImpl::ReachSpot(cPosition& spot, float& heading, float& length,
                                    const ObjectPtr& actor, const ObjectPtr& target, int32_t side,
                                    int32_t n, const char* kind, float least, float greatest)
{
    // The spot of FindFreePosition, free of collision, in water within the limits and with a
    // path ending on it. The water test needs only the plane coordinates, which the mesh look-up
    // keeps (it only adds the face under them), and it is the test that fails most often: it
    // runs first, so a spot in the wrong water costs neither the look-up nor the collision
    // test. The tests only ask (the collision test's query bounds are set afresh by every
    // query), so their order does not change the answer.
    spot = cPosition{};
    int32_t x = 0, y = 0;
    float sideHeading = 0.0f;
    if (!FreeSpotPoint(x, y, sideHeading, actor, target, side, n, 0.0f) ||
        !IsWaterDepthInRange(static_cast<float>(x), static_cast<float>(y), 0.0f, least, greatest))
        return false;
    spot = PositionAt(x, y);
    // The cell is tested first, because the collision test answers false for a position off the
    // mesh and would let it through.
    if (spot.cell < 0 || TestCollisionAt(actor, spot, kind, false))
        return false;
    m_PathQueryFlag = true;
    // The path is needed only for its length and its end and is destroyed before returning; the
    // caller searches again when the actor sets out.
    iPath* path = FindPath(spot, actor, kind, false);
    if (!path)
        return false;
    length = GetPathLength(path);
    bool found = false;
    const cPosition end = GetPathEnd(path, found);
    path->destroy();
    // The end is compared with the spot, so a path that stops short of it does not count. spot
    // keeps its value in that case, which is why callers copy it only after true.
    if (!found || end.x != spot.x || end.y != spot.y)
        return false;
    // The callers use the heading only with a reachable spot.
    heading = FacingTarget(*target, sideHeading);
    return true;
}

// Tries each side the target offers and keeps the one with the shortest path, which can cost up to
// four path searches. On a tie the lower side number stays. When nothing is found, length holds
// the starting value of 100000, position is a default one and heading is untouched.
bool CollisionSystemImpl::FindPlaceForObject(cPosition& position, float& heading, float& length,
                                             const ObjectPtr& actor, const ObjectPtr& target,
                                             const char* kind, int32_t, float least,
                                             float greatest)
{
    // Works as an upper limit too: a path of 100000 units or more does not count as a place.
    float best = 100000.0f;
    position = cPosition{};
    if (GetCallLimit() != 0 && actor && target)
    {
        for (int32_t side = 0; side < 4; ++side)
        {
            if (!target->GetBoolVariable(kSideFlags[side]))
                continue;
            cPosition spot;
            float spotHeading = 0.0f, spotLength = 0.0f;
            if (ReachSpot(spot, spotHeading, spotLength, actor, target, side, 1, kind, least,
                          greatest) &&
                spotLength < best)
            {
                best = spotLength;
                position = spot;
                heading = spotHeading;
            }
        }
    }
    length = best;
    return best < 100000.0f;
}

// Asks for one given side only, and only when the target offers it. The results are cleared first,
// so after false they are 0 and a default position.
bool CollisionSystemImpl::FindPlaceAtSide(cPosition& position, float& heading, float& length,
                                          const ObjectPtr& actor, const ObjectPtr& target,
                                          const char* kind, float least, float greatest,
                                          int32_t side)
{
    heading = 0.0f;
    length = 0.0f;
    position = cPosition{};
    if (GetCallLimit() == 0 || !actor || !target || side < 0 || side > 3 ||
        !target->GetBoolVariable(kSideFlags[side]))
        return false;
    cPosition spot;
    float spotHeading = 0.0f, spotLength = 0.0f;
    if (!ReachSpot(spot, spotHeading, spotLength, actor, target, side, 1, kind, least, greatest))
        return false;
    position = spot;
    heading = spotHeading;
    length = spotLength;
    return true;
}

// Stops at the first side that can be reached, which saves searches when only reachability
// matters. length is that side's path and need not be the shortest.
bool CollisionSystemImpl::FindReachableSide(float& length, const ObjectPtr& actor,
                                            const ObjectPtr& target, const char* kind,
                                            float least, float greatest)
{
    length = 0.0f;
    if (!actor || !target)
        return false;
    for (int32_t side = 0; side < 4; ++side)
    {
        if (!target->GetBoolVariable(kSideFlags[side]))
            continue;
        cPosition spot;
        float spotHeading = 0.0f, spotLength = 0.0f;
        if (ReachSpot(spot, spotHeading, spotLength, actor, target, side, 1, kind, least,
                      greatest))
        {
            length = spotLength;
            return true;
        }
    }
    return false;
}

// Takes the first linked door the actor fits through and can reach from side 0. length is written
// only on success.
bool CollisionSystemImpl::FindReachableDoor(float& length, const ObjectPtr& actor,
                                            const ObjectPtr& target, const char* kind,
                                            float least, float greatest)
{
    if (!actor || !target)
        return false;
    const NiPoint3 own = Vec3Of(*actor, DIMENSION);
    const int32_t doors = LinkedObjects::Count(target, DOOR);
    for (int32_t i = 0; i < doors; ++i)
    {
        const ObjectPtr door = Resolve(LinkedObjects::FindFirst(target, DOOR, i));
        if (!door)
            continue;
        const NiPoint3 size = Vec3Of(*door, DIMENSION);
        // The door has to be at least as large as the actor in y and z. The negated form also
        // turns away sizes that are not numbers.
        if (!(size.y >= own.y) || !(size.z >= own.z))
            continue;
        cPosition spot;
        float spotHeading = 0.0f, spotLength = 0.0f;
        // A door at least twice as wide as the actor is approached beside its middle: with 40 for
        // the actor and 90 for the door, n is 2 and FreeSpotPoint shifts the spot sideways by 45.
        const int32_t n = size.y >= 2.0f * own.y ? 2 : 1;
        if (ReachSpot(spot, spotHeading, spotLength, actor, door, 0, n, kind, least, greatest))
        {
            length = spotLength;
            return true;
        }
    }
    return false;
}

// Tells whether the object can walk to the exact target and how long the way is. loose chooses the
// context list for the collision test and also makes the path search use the object's own context.
// length may be set even when the answer is false, since the end is compared afterwards.
bool CollisionSystemImpl::TestPathTo(float& length, const ObjectPtr& object,
                                     const cPosition& target, const char* kind, bool loose,
                                     float least, float greatest)
{
    length = 0.0f;
    // The cheaper water test first; both only ask, so the order does not change the answer.
    if (!IsWaterDepthInRange(static_cast<float>(target.x), static_cast<float>(target.y), 0.0f,
                             least, greatest))
        return false;
    // With a call limit of 0 the collision test is saved, as FindPath returns null at once and the
    // answer is false anyway.
    if (GetCallLimit() != 0 && TestCollisionAt(object, target, kind, loose))
        return false;
    iPath* path = FindPath(target, object, kind, loose);
    if (!path)
        return false;
    length = GetPathLength(path);
    bool found = false;
    const cPosition end = GetPathEnd(path, found);
    path->destroy();
    return found && end.x == target.x && end.y == target.y;
}

// The index check stands before the world is asked about the cell, so a bad index ends here with
// false.
bool CollisionSystemImpl::IsFreeWayPoint(const ObjectPtr& object, int32_t index, const char* kind,
                                         bool loose, float least, float greatest)
{
    const cPosition p = GetGridPosition(index);
    return IsWaterDepthInRange(static_cast<float>(p.x), static_cast<float>(p.y), 0.0f, least,
                               greatest) &&
           index >= 0 && index < WORLD().GetCellCount() && IsWayCell(index) &&
           !WORLD().IsCellLocked(index) && !TestCollisionAt(object, p, kind, loose);
}

// Picks the next way cell in the direction of the heading. For a diagonal direction it gives one
// of the two straight neighbours and not the diagonal cell, so a walker stays on joined cells.
// index is -1 whenever the result is false.
bool CollisionSystemImpl::FindNextWayPoint(const ObjectPtr& object, float heading, int32_t& index,
                                           const char* kind, bool loose, float least,
                                           float greatest)
{
    index = -1;
    if (!object || !std::isfinite(heading))
        return false;
    WrapToPeriod(&heading);
    bool found = false;
    const int32_t cell = object->FindIntVariable(CELL, found);
    const int32_t p = m_PointsPerSide;
    const bool onGrid = found && cell >= 0 && cell < m_PointCount && p > 0;
    const int32_t column = onGrid ? cell % p : 0, row = onGrid ? cell / p : 0;
    // Checked on column and row and not on the index, as a step right from the last column would
    // otherwise land in the next row.
    auto neighbour = [&](int32_t dc, int32_t dr) {
        const int32_t c = column + dc, r = row + dr;
        if (!onGrid || c < 0 || c >= p || r < 0 || r >= p)
            return -1;
        return c + r * p;
    };
    auto freePoint = [&](int32_t candidate) {
        return candidate >= 0 && IsFreeWayPoint(object, candidate, kind, loose, least, greatest);
    };
    // Sectors of a quarter of pi/2 each side of the eight directions; 0 is column + 1, and
    // angles grow towards row - 1.
    int32_t sector = static_cast<int32_t>(std::floor((heading + PI / 8.0f) / (PI / 4.0f))) % 8;
    if (sector < 0)
        sector += 8;
    static const int32_t kStraight[8][2] = {{1, 0}, {1, -1}, {0, -1}, {-1, -1},
                                            {-1, 0}, {-1, 1}, {0, 1},  {1, 1}};
    const int32_t dc = kStraight[sector][0], dr = kStraight[sector][1];
    int32_t candidate = neighbour(dc, dr);
    bool result = freePoint(candidate);
    // The diagonal cell has to be free, and then the neighbour in the row direction is tried
    // before the one in the column direction. If both are blocked the result is false although the
    // diagonal cell itself is free.
    if (dc != 0 && dr != 0 && result)
    {
        candidate = neighbour(0, dr);
        result = freePoint(candidate);
        if (!result)
        {
            candidate = neighbour(dc, 0);
            result = freePoint(candidate);
        }
    }
    index = result ? candidate : -1;
    return result;
}

// Tests whether the object may step into the neighbouring cell the heading points to. Unlike
// FindNextWayPoint it asks for no way surface and names the diagonal cell itself. cell is set
// before the tests, so it can hold the blocked cell when the answer is false.
bool CollisionSystemImpl::TestStepInDirection(const ObjectPtr& object, float heading,
                                              int32_t& cell, const char* kind, float least,
                                              float greatest)
{
    cell = -1;
    if (!object || !std::isfinite(heading))
        return false;
    WrapToPeriod(&heading);
    bool found = false;
    const int32_t current = object->FindIntVariable(CELL, found);
    const int32_t p = m_PointsPerSide;
    if (!found || current < 0 || current >= m_PointCount || p <= 0)
        return false;
    const int32_t column = current % p, row = current / p;
    auto neighbour = [&](int32_t dc, int32_t dr) {
        const int32_t c = column + dc, r = row + dr;
        return c < 0 || c >= p || r < 0 || r >= p ? -1 : c + r * p;
    };
    // The cell has to be on the grid, unlocked, on the mesh and in water within the limits. The
    // collision test comes last and uses the loose contexts, so movable agents block too.
    auto enterable = [&](int32_t index) {
        if (index < 0 || WORLD().IsCellLocked(index))
            return false;
        const cPosition at = GetGridPosition(index);
        return at.cell >= 0 &&
               IsWaterDepthInRange(static_cast<float>(at.x), static_cast<float>(at.y), 0.0f, least,
                                   greatest) &&
               !TestCollisionAt(object, at, kind, true);
    };
    // Adding an eighth of PI centres each sector on its direction. Heading 0.5 gives 1.14, so
    // sector 1, column + 1 and row - 1; heading 6.2 gives 8.39, and the remainder brings it back
    // to sector 0.
    int32_t sector = static_cast<int32_t>(std::floor((heading + PI / 8.0f) / (PI / 4.0f))) % 8;
    if (sector < 0)
        sector += 8;
    static const int32_t kDirections[8][2] = {{1, 0}, {1, -1}, {0, -1}, {-1, -1},
                                              {-1, 0}, {-1, 1}, {0, 1},  {1, 1}};
    const int32_t dc = kDirections[sector][0], dr = kDirections[sector][1];
    cell = neighbour(dc, dr);
    if (!enterable(cell))
        return false;
    // A diagonal step cuts the corner between two cells, so both straight neighbours have to be
    // enterable as well.
    if (dc != 0 && dr != 0)
        return enterable(neighbour(dc, 0)) && enterable(neighbour(0, dr));
    return true;
}

// Like FindPlaceAtSide, but the side is not checked against the sides the target offers. The path
// length is found and dropped.
bool CollisionSystemImpl::FindRidingPlace(cPosition& position, float& heading,
                                          const ObjectPtr& actor, const ObjectPtr& target,
                                          const char* kind, int32_t, float least, float greatest,
                                          int32_t side)
{
    position = cPosition{};
    m_PathQueryFlag = true;
    if (GetCallLimit() == 0 || !actor || !target)
        return false;
    cPosition spot;
    float spotHeading = 0.0f, length = 0.0f;
    if (!ReachSpot(spot, spotHeading, length, actor, target, side, 1, kind, least, greatest))
        return false;
    position = spot;
    heading = spotHeading;
    return true;
}

// Developer tools -----------------------------------------------------------------------------------

bool CollisionSystemImpl::RunTimingTestOnBuffer(const char* data, size_t size, int32_t queryCount,
                                                iOutputStream* output)
{
    return TimingTestOnBuffer(m_Root, data, size, queryCount, output);
}

// The same test with a root given by the caller, so it can run without a collision system that is
// set up.
bool RunTimingTestOnMeshBuffer(iPathEngine* root, const char* data, size_t size,
                               int32_t queryCount, iOutputStream* output)
{
    return TimingTestOnBuffer(root, data, size, queryCount, output);
}

void CollisionSystemImpl::RunTimingTest()
{
    // Folder and name are simply joined, so the folder has to end with a separator.
    std::ifstream in(m_DeveloperFolder + "ba_performancetest6.xml", std::ios::binary);
    if (!in)
        return;
    std::string bytes;
    char buffer[32768];
    while (in)
    {
        in.read(buffer, sizeof buffer);
        // Appended before the stream is tested again: the last read usually comes up short and
        // ends the loop, but its bytes still belong to the file.
        bytes.append(buffer, static_cast<size_t>(in.gcount()));
        if (bytes.size() > kMaxTimingFileBytes)
            return;
    }
    // Reaching the end of the file is normal; only a real read error drops the test.
    if (in.bad())
        return;
    PathEngineStringOutputStream stream;
    if (RunTimingTestOnBuffer(bytes.data(), bytes.size(), 2000, &stream))
        WriteWholeFile(m_DeveloperFolder + "benchmark.txt", stream.GetString());
}

// Runs mesh, shape, agent and context calls once on a small mesh of its own. The result of the
// collision test is not used, and the game's mesh is not touched.
void CollisionSystemImpl::TestMesh()
{
    if (!m_Root)
        return;
    cPartitionedSquare square(0, 0, 620, 30);
    const iFaceVertexMesh* content[] = {&square};
    iMesh* mesh = m_Root->buildMeshFromContent(content, 1, kMeshOptions);
    if (!mesh)
        return;
    iShape* first = NewOctagon(m_Root, 100.0f);
    iShape* second = NewOctagon(m_Root, 100.0f);
    // Well inside the test square, which is 30 * 620 = 18600 units wide. Both agents get the same
    // position, so they overlap.
    const cPosition position = mesh->positionFor3DPoint(1000, 1000, kHigh);
    if (first && second && position.cell >= 0)
    {
        iAgent* a = mesh->placeAgent(first, position);
        iAgent* b = mesh->placeAgent(second, position);
        iCollisionContext* context = mesh->newContext();
        if (a && b && context)
        {
            context->addAgent(a);
            b->testCollisionAt(context, position);
        }
    }
    mesh->destroy(); // with its agents and context
    if (first)
        first->destroy();
    if (second)
        second->destroy();
}

// Saves the ground together with the agents of the fixed "staff" context, each stored under a
// name, so that the file can be matched with the game's objects.
void CollisionSystemImpl::ExportGroundMesh()
{
    iCollisionContext* staff = GetContext("staff", false);
    if (!m_Mesh || !staff)
        return;
    const World& world = WORLD();
    for (int32_t i = 0; i < staff->getNumberOfAgents(); ++i)
    {
        iAgent* agent = staff->getAgent(i);
        if (!agent)
            continue;
        const int64_t user = agent->getUserData();
        const cPosition p = agent->getPosition();
        const int32_t cell = world.GetCellIndexOfGridPos(p.x, p.y);
        std::string name = std::to_string(user);
        // All agents of a feature kind share one id, so the cell makes the name distinct: a rock
        // side in cell 57 becomes "c57" and a frontier "f57". Other agents are named by their id
        // alone.
        if (user == -1)
            name = "c" + std::to_string(cell);
        else if (user == -5)
            name = "f" + std::to_string(cell);
        m_Mesh->storeNamedAgent(agent, name.c_str());
    }
    PathEngineStringOutputStream stream;
    m_Mesh->saveGround("xml", &stream);
    WriteWholeFile(m_DeveloperFolder + "groundmesh.xml", stream.GetString());
}

// A rough figure: 12 bytes for each stored position, 4 for each entry of the other lists whatever
// its type, and one byte for each mud and lawn flag. The sum is made in 64 bits and clamped.
int32_t CollisionSystemImpl::EstimateMemory() const
{
    int64_t stored = 0;
    for (const auto& position : m_GridPositions)
        stored += position ? 1 : 0;
    int64_t lengths = static_cast<int64_t>(m_GridPositions.size()) + m_Sizes.size() + m_Shapes.size();
    for (const auto& angles : m_EnvAngles)
        lengths += static_cast<int64_t>(angles.size());
    lengths += static_cast<int64_t>(m_WaterDepths.size());
    for (const auto& agents : m_EnvAgents)
        lengths += static_cast<int64_t>(agents.size());
    lengths += static_cast<int64_t>(m_FixedContexts.size() + m_LooseContexts.size());
    return Clamp32(528 + 12 * stored + 4 * lengths + static_cast<int64_t>(m_Mud.size()) +
                   static_cast<int64_t>(m_Lawn.size()));
}

cPosition CollisionSystemImpl::GetMeshPositionBelow(float x, float y) const
{
    if (!m_Mesh)
        return cPosition{};
    return m_Mesh->positionFor3DPoint(static_cast<int32_t>(x), static_cast<int32_t>(y), 10000000);
}
