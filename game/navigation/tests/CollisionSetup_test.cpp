/*
 * The tests take the collision system through its life: Init builds the point grid, size classes,
 * shapes, contexts and environment objects, a repeated Init rebuilds them, and Release gives them
 * up. Other tests make Init fail or leave the system without a mesh, and check the answers,
 * message boxes and log lines that follow. A forwarding root lets the version check be tried with
 * chosen numbers while real library calls still work. The rest check the per-frame share of the
 * environment sweep and the memory estimate by exact arithmetic.
 */
#include "game/navigation/tests/CollisionTestSupport.h"

#include "game/shell/EventData.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"
#include "platform/pathengine/PathEngine.h"
#include "platform/pathengine/Root.h"
#include "platform/win32/MessageBox.h"

#include <cmath>
#include <string>

using collisiontest::CollisionFixture;

namespace
{
// The count comes from the library's root and not from the collision system, so it can still be
// read after Release.
uint64_t CollisionSetupLiveLibraryObjects()
{
    return static_cast<platform::pathengine::Root*>(DllExport_GetIPathEngine(nullptr))
        ->LiveObjectCount();
}

// A root that reports another interface version and otherwise passes every call on.
class OtherVersionRoot : public iPathEngine
{
public:
    // Fetched while g_otherVersion is constructed, during static initialisation, so the exported
    // function must already work before any test starts.
    iPathEngine* real = DllExport_GetIPathEngine(nullptr);
    int32_t major = 2, minor = 38;
    // The attributes agree with the reported version.
    const char* const* getVersionAttributes() const override
    {
        // The texts are rebuilt on each call from the current numbers. Pointers from an earlier
        // call must not be used after the next one, since assigning the strings may move or
        // overwrite their characters.
        release = std::to_string(real->getReleaseNumber());
        majorText = std::to_string(major);
        minorText = std::to_string(minor);
        attributes[0] = "release";
        attributes[1] = release.c_str();
        attributes[2] = "interface_major_version";
        attributes[3] = majorText.c_str();
        attributes[4] = "interface_minor_version";
        attributes[5] = minorText.c_str();
        attributes[6] = nullptr;
        return attributes;
    }
    // Members and not locals, because the returned array points into these strings after the call
    // has ended; mutable, because the const method fills them.
    mutable std::string release, majorText, minorText;
    // Three name and value pairs plus the closing null make seven entries.
    mutable const char* attributes[7] = {};
    int32_t getInterfaceMajorVersion() const override { return major; }
    int32_t getInterfaceMinorVersion() const override { return minor; }
    int32_t getReleaseNumber() const override { return real->getReleaseNumber(); }
    void setErrorHandler(iErrorHandler* handler) override { real->setErrorHandler(handler); }
    iErrorHandler* getErrorHandler() const override { return real->getErrorHandler(); }
    bool shapeIsValid(int32_t n, const int32_t* c) const override { return real->shapeIsValid(n, c); }
    iShape* newShape(int32_t n, const int32_t* c) override { return real->newShape(n, c); }
    iMesh* loadMeshFromBuffer(const char* f, const char* d, uint32_t s,
                              const char* const* o) override
    {
        return real->loadMeshFromBuffer(f, d, s, o);
    }
    iMesh* buildMeshFromContent(const iFaceVertexMesh* const* g, int32_t n,
                                const char* const* o) override
    {
        return real->buildMeshFromContent(g, n, o);
    }
    void deleteAllObjects() override { real->deleteAllObjects(); }
};
// Global because the root provider is a plain function without state of its own; a test sets the
// version numbers here before it calls Init.
OtherVersionRoot g_otherVersion;
// The handler argument is ignored; this root passes a handler on only through setErrorHandler.
iPathEngine* OtherVersion(iErrorHandler*)
{
    return &g_otherVersion;
}
} // namespace

TEST_F(CollisionFixture, InitBuildsGridShapesAndContexts)
{
    MakeWorld(3, 33, 200);
    CollisionSystemImpl& c = collision();
    // Neighbouring tiles share their border points: 3 x 32 + 1 = 97 a side, and 97 x 97 = 9409 in
    // all.
    EXPECT_EQ(c.GetPointsPerSide(), 97);
    EXPECT_EQ(c.GetPointCount(), 9409);
    ASSERT_TRUE(c.GetPathfindingMesh());
    // The mesh covers 3 x 6400 units: a point on its far corner lies on it, one beyond not.
    EXPECT_GE(c.PositionAt(19199.0f, 19199.0f).cell, 0);
    EXPECT_EQ(c.PositionAt(19300.0f, 100.0f).cell, -1);
    ASSERT_EQ(c.GetSizeClassCount(), 8);
    for (int32_t i = 0; i < 8; ++i)
    {
        // Eight classes spread evenly from 20 to 160 lie 20 apart.
        EXPECT_FLOAT_EQ(c.GetSizeClass(i), 20.0f * static_cast<float>(i + 1));
        iShape* shape = c.GetSizeClassShape(i);
        ASSERT_TRUE(shape);
        ASSERT_EQ(shape->size(), 8);
        int32_t x = 0, y = 0;
        shape->vertex(0, x, y);
        // The first corner lies at 0.4 of the class size in x and the full size in y: (8, 20) for
        // size 20, (64, 160) for size 160.
        EXPECT_EQ(x, 4 * 2 * (i + 1));
        EXPECT_EQ(y, 10 * 2 * (i + 1));
    }
    // Grid points at world x or y 0 move to 1; the others lie on their world position.
    EXPECT_EQ(c.GetGridPosition(0).x, 1);
    EXPECT_EQ(c.GetGridPosition(0).y, 1);
    // Index 98 is 97 + 1, so column 1 of row 1, at one spacing of 200 in both directions.
    const cPosition p = c.GetGridPosition(98);
    EXPECT_EQ(p.x, 200);
    EXPECT_EQ(p.y, 200);
    EXPECT_GE(p.cell, 0);
    // 9409 is the point count and so the first index past the grid; both ends answer with cell -1.
    EXPECT_EQ(c.GetGridPosition(9409).cell, -1);
    EXPECT_EQ(c.GetGridPosition(-1).cell, -1);
    // Seven kinds in both families; each loose context includes the fixed one of its kind.
    for (const char* kind : CollisionSystemImpl::kContextKinds)
    {
        iCollisionContext* fixed = c.GetContext(kind, false);
        iCollisionContext* loose = c.GetContext(kind, true);
        ASSERT_TRUE(fixed && loose) << kind;
        EXPECT_NE(fixed, loose);
        ASSERT_EQ(loose->getNumberOfIncludedContexts(), 1);
        // The inclusion runs one way: a query in the loose context also meets what stands in the
        // fixed one, but not the reverse.
        EXPECT_EQ(loose->getIncludedContext(0), fixed);
        EXPECT_EQ(fixed->getNumberOfIncludedContexts(), 0);
    }
    EXPECT_FALSE(c.GetContext("swimmer", false));
    EXPECT_FALSE(c.GetContext(nullptr, true));
    // The environment objects with their ids and halved sizes.
    const auto frontier = c.GetEnvironmentObject(CollisionSystemImpl::ENV_FRONTIER);
    ASSERT_TRUE(frontier);
    EXPECT_EQ(static_cast<int32_t>(frontier->GetId()), -5);
    bool found = false;
    EXPECT_FLOAT_EQ(frontier->FindVec3Variable(DIMENSION, found).x, 100.0f);
    EXPECT_EQ(static_cast<int32_t>(c.GetEnvironmentObject(CollisionSystemImpl::ENV_LAWN)->GetId()), -7);
}

TEST_F(CollisionFixture, ShapeParametersAndSizeClassChoice)
{
    MakeWorld(1, 9, 200);
    CollisionSystemImpl& c = collision();
    // The choice is the largest class not above the request, held within the range: 159.9 falls to
    // 140, 10 rises to 20 and 500 stops at 160.
    const struct
    {
        float requested;
        float chosen;
    } cases[] = {{35.0f, 20.0f}, {10.0f, 20.0f}, {40.0f, 40.0f}, {159.9f, 140.0f}, {500.0f, 160.0f}};
    for (const auto& k : cases)
    {
        // A copy, because SelectAgentShape overwrites its argument with the chosen class size.
        float size = k.requested;
        // Turns the class size back into its index: 140 / 20 - 1 = 6.
        EXPECT_EQ(c.SelectAgentShape(size), c.GetSizeClassShape(static_cast<int32_t>(k.chosen / 20.0f) - 1));
        EXPECT_FLOAT_EQ(size, k.chosen) << k.requested;
    }
    // Two classes too small for an octagon: the classes exist without shapes.
    c.SetShapeParameters(2, 1.0f, 2.0f);
    ASSERT_TRUE(c.Init(1, 9, 200));
    ASSERT_EQ(c.GetSizeClassCount(), 2);
    EXPECT_FLOAT_EQ(c.GetSizeClass(1), 2.0f);
    EXPECT_FALSE(c.GetSizeClassShape(0));
    EXPECT_FALSE(c.GetSizeClassShape(1));
    // Unusable classes make Init fail.
    for (const auto& [count, smallest, largest] :
         {std::tuple{1, 20.0f, 160.0f}, std::tuple{8, 0.01f, 160.0f}, std::tuple{8, 20.0f, 20.0f}})
    {
        // The three sets fail for different reasons: a single class, a smallest size of 0.01, and
        // no span between smallest and largest.
        c.SetShapeParameters(count, smallest, largest);
        EXPECT_FALSE(c.Init(1, 9, 200)) << count << " " << smallest << " " << largest;
    }
    // After a failed Init no shape from the earlier successful one may be handed out.
    float size = 30.0f;
    EXPECT_FALSE(c.SelectAgentShape(size));
    // Octagons below size 10 are refused by the library's validity test.
    c.SetShapeParameters(8, 20.0f, 160.0f);
    ASSERT_TRUE(c.Init(1, 9, 200));
    EXPECT_FALSE(c.CreateOctagonShape(9.0f));
    iShape* octagon = c.CreateOctagonShape(100.0f);
    ASSERT_TRUE(octagon);
    int32_t x = 0, y = 0;
    // The last corner mirrors the first across the y axis: (-40, 100) against (40, 100).
    octagon->vertex(7, x, y);
    EXPECT_EQ(x, -40);
    EXPECT_EQ(y, 100);
    // The caller owns a shape made by CreateOctagonShape and must give it back; null is accepted
    // as well.
    c.DestroyShape(octagon);
    c.DestroyShape(nullptr);
}

TEST_F(CollisionFixture, InitTwiceRegistersTheSweepOnceAndReleaseFreesEverything)
{
    MakeWorld(1, 9, 200);
    CollisionSystemImpl& c = collision();
    // MakeWorld has already run Init, so this is the second one.
    ASSERT_TRUE(c.Init(1, 9, 200));
    // N = 81: 2 points a frame; one tick moves the cursor by 2, not by 4.
    const int32_t before = c.GetEnvironmentCursor();
    // The tick goes through the event system and not straight to Update, because only that way
    // would a doubly registered sweep show as a double step.
    EVENTSYSTEM().Update(0.04f);
    EXPECT_EQ(c.GetEnvironmentCursor(), (before + 2) % 81);

    auto zebra = Make("zebra", "animals", 500.0f, 500.0f, 20.0f, 30.0f);
    ASSERT_TRUE(c.AddGameObject(zebra));
    ASSERT_TRUE(zebra->GetAgentHandle());
    c.Release();
    // The objects give their handles up before the library objects go.
    EXPECT_FALSE(zebra->GetAgentHandle());
    EXPECT_FALSE(zebra->GetContextHandle());
    // The count covers the whole library, so nothing else may hold a library object at this point.
    EXPECT_EQ(CollisionSetupLiveLibraryObjects(), 0u);
    EXPECT_FALSE(c.GetPathfindingMesh());
    EXPECT_FALSE(c.GetContext("animal", true));
    // A tick after Release must leave the cursor alone, which shows that the event system no
    // longer drives the sweep.
    const int32_t after = c.GetEnvironmentCursor();
    EVENTSYSTEM().Update(0.04f);
    EXPECT_EQ(c.GetEnvironmentCursor(), after);
}

TEST_F(CollisionFixture, WithoutAMeshEveryQueryAnswersNegatively)
{
    // The world is set up directly here, as MakeWorld would also build a mesh.
    ASSERT_TRUE(WORLD().Initialize(1, 9, 200.0f));
    CollisionSystemImpl& c = collision();
    // Zero tiles is no error: Init succeeds and leaves the system without a mesh.
    ASSERT_TRUE(c.Init(0, 9, 200));
    EXPECT_FALSE(c.GetPathfindingMesh());
    EXPECT_EQ(c.PositionAt(100.0f, 100.0f).cell, -1);
    EXPECT_EQ(c.ClosestUnobstructedPoint(100.0f, 100.0f).cell, -1);
    EXPECT_EQ(c.GetGridPosition(0).cell, -1);
    EXPECT_FALSE(c.GetContext("animal", false));
    auto zebra = Make("zebra", "animals", 500.0f, 500.0f, 20.0f, 30.0f);
    *zebra->FindCellVariable(POSITION) = cPosition{500, 500, 3};
    // Accepted, but no agent is placed.
    EXPECT_TRUE(c.AddGameObject(zebra));
    EXPECT_FALSE(zebra->GetAgentHandle());
    // Cell 3 could be a place on a mesh, unlike -1, so the refusal does not come from an off-mesh
    // target.
    EXPECT_FALSE(c.FindPath(cPosition{600, 600, 3}, zebra, "animal", false));
    EXPECT_FALSE(c.TestCollisionAt(zebra, cPosition{600, 600, 3}, "animal", true));
    cPosition free;
    EXPECT_FALSE(c.FindClosestFreePoint(zebra, free, 100.0f, "animal", true));
    float dx = 0.0f, dy = 0.0f;
    uint32_t hit = 0;
    EXPECT_FALSE(c.MoveObstacle(zebra, 10.0f, 0.0f, dx, dy, hit, "animal", false, false));
    EXPECT_FALSE(c.HasEnvironment(0, CollisionSystemImpl::ENV_FRONTIER));
}

TEST_F(CollisionFixture, LoaderFailuresShowTheirBoxesAndVersionFailuresReachTheErrorLog)
{
    ASSERT_TRUE(WORLD().Initialize(1, 9, 200.0f));
    CollisionSystemImpl& c = collision();
    c.SetLibraryName("pathengin");
    EXPECT_FALSE(c.Init(1, 9, 200));
    ASSERT_EQ(platform::ShownMessageBoxes().size(), 1u);
    // 126 is the Windows error for a module that cannot be found.
    EXPECT_EQ(platform::ShownMessageBoxes()[0],
              "loadpathengine: LoadLibrary() failed: GetLastError() returned 126");
    EXPECT_FALSE(c.GetLibraryRoot());

    c.SetLibraryName("PathEngine.dll");
    // From here Init gets its root from OtherVersion, so each pass can report its own version.
    c.SetRootProvider(&OtherVersion);
    // A lower minor number and another major number are refused, while a higher minor number under
    // major 2 is accepted.
    for (const auto& [major, minor, ok] : {std::tuple{2, 38, false}, std::tuple{3, 39, false},
                                            std::tuple{2, 40, true}})
    {
        g_otherVersion.major = major;
        g_otherVersion.minor = minor;
        // The log keeps growing over the passes, so only the text added by this Init is searched;
        // otherwise the accepted version would find the errors of the two before it.
        const size_t logBefore = collisiontest::LogText("error.log").size();
        EXPECT_EQ(c.Init(1, 9, 200), ok) << major << "." << minor;
        const std::string added = collisiontest::LogText("error.log").substr(logBefore);
        EXPECT_EQ(added.find("pathengine error:Fatal;LoadPathEngine: pathengine version is "
                             "incompatible with headers used for compilation.;") != std::string::npos,
                  !ok);
    }
}

TEST_F(CollisionFixture, ErrorHandlerWritesAssertionsToTheConsoleAndTheRestToTheErrorLog)
{
    iErrorHandler* handler = CollisionSystemImpl::GetErrorHandler();
    // Names and values alternate up to the closing null. The pairs are logged with nothing between
    // them, hence "value=1name=b" below.
    const char* const attributes[] = {"a", "1", "b", "two", nullptr};
    handler->handle("Assertion", "it broke", attributes);
    EXPECT_NE(collisiontest::LogText("console.log").find(
                  "pathengine assertion:Assertion;it broke;name=a;value=1name=b;value=two"),
              std::string::npos);
    // An error may come without attributes, as a null pointer.
    EXPECT_EQ(handler->handle("NonFatal", "damaged", nullptr), 0);
    EXPECT_NE(collisiontest::LogText("error.log").find("pathengine error:NonFatal;damaged;"),
              std::string::npos);
}

TEST_F(CollisionFixture, SweepVisitsAFixedShareOfTheGridPerFrame)
{
    MakeWorld(3, 33, 200);
    CollisionSystemImpl& c = collision();
    const int32_t start = c.GetEnvironmentCursor();
    c.Update(EventData{});
    // 9409 points give a share of 76 a frame, where the 81 points of the small map give 2.
    EXPECT_EQ(c.GetEnvironmentCursor(), (start + 76) % 9409);
    // Round the grid: the cursor wraps to 0 after 9408.
    int32_t frames = 0;
    while (c.GetEnvironmentCursor() + 76 < 9409)
    {
        c.Update(EventData{});
        ++frames;
    }
    // Starting from 0, the loop stops at 123 x 76 = 9348. The next step reaches 9424 and wraps to
    // 15, so the overshoot is carried on and no points are skipped.
    const int32_t last = c.GetEnvironmentCursor();
    c.Update(EventData{});
    EXPECT_EQ(c.GetEnvironmentCursor(), last + 76 - 9409);
    EXPECT_LT(frames, 125);
    // A new map's sweep starts at its beginning, wherever the map before left it.
    ASSERT_NE(c.GetEnvironmentCursor(), 0);
    // The cursor must stand off 0 before this Init, or the check after it would prove nothing.
    ASSERT_TRUE(c.Init(3, 33, 200));
    EXPECT_EQ(c.GetEnvironmentCursor(), 0);
}

TEST_F(CollisionFixture, MemoryEstimateCountsTheTables)
{
    // The lengths add up to 840 entries of 4 bytes, so the total is 528 + 972 + 3360 + 162 = 5022.
    // Shapes, agents and contexts count 4 each whatever the build's pointer size, and the 14
    // contexts are seven kinds in two families.
    MakeWorld(1, 9, 200);
    // 81 stored positions; lengths: 81 positions, 8 sizes, 8 shapes, 5 x 81 floats, 4 x 81
    // agents, 14 contexts; 2 x 81 flags.
    EXPECT_EQ(collision().EstimateMemory(), 528 + 12 * 81 + 4 * (81 + 8 + 8 + 5 * 81 + 4 * 81 + 14) + 162);
}
