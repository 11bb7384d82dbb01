#pragma once
// The collision system: every actor and every built object as an agent of the path-finding
// library on a walkable mesh over the whole world square, collision contexts per kind of actor
// ("standard", "animal", "wanimal", "visitor", "wvisitor", "staff", "fencetool"; each a fixed
// context of fixed obstacles and environment agents and a loose context that includes the fixed
// one and also holds the loose objects), the collision, placement and path queries of the AI,
// the actors and the construction tools, and the environment features of the world's grid
// points (frontier, rock, water and way sides, water depth, mud, lawn) swept a slice per frame.
//
// Without a mesh (Init given no tiles, or a library that built none) every query answers
// negatively: false, null or a position with cell -1.
#include "game/shell/Singleton.h"

#include "platform/pathengine/Position.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class GameObject;
class iAgent;
class iCollisionContext;
class iErrorHandler;
class iMesh;
class iOutputStream;
class iPath;
class iPathEngine;
class iShape;
class NiPoint3;
struct EventData;

// Loads the path-finding library by name and returns its root, or null after a message box.
iPathEngine* LoadPathEngine(const char* libraryName, iErrorHandler* handler);
// Brings an angle into [0, 2 pi).
void WrapToPeriod(float* angle);
// The angle brought into [0, 2 pi) by WrapToPeriod.
inline float WrappedToPeriod(float angle)
{
    WrapToPeriod(&angle);
    return angle;
}
// The developer timing test over the bytes of a mesh file ("xml"), with the root given: false,
// with nothing written, when the bytes are refused.
bool RunTimingTestOnMeshBuffer(iPathEngine* root, const char* data, size_t size,
                               int32_t queryCount, iOutputStream* output);

class CollisionSystemImpl
{
public:
    using ObjectPtr = std::shared_ptr<GameObject>;

    // The environment kinds of the grid points.
    enum EnvironmentKind
    {
        ENV_FRONTIER = 1,
        ENV_ROCKSIDE = 2,
        ENV_WATERSIDE = 3,
        ENV_WAYSIDE = 4,
        ENV_WATER = 5,
        ENV_MUD = 6,
        ENV_LAWN = 7
    };
    static constexpr int32_t kContextKindCount = 7;
    static const char* const kContextKinds[kContextKindCount];

    CollisionSystemImpl();
    virtual ~CollisionSystemImpl();
    CollisionSystemImpl(const CollisionSystemImpl&) = delete;
    CollisionSystemImpl& operator=(const CollisionSystemImpl&) = delete;

    // Set-up and teardown ---------------------------------------------------------------------
    // Builds everything for a world of tiles x tiles tiles of cellsPerTileSide cells cellSize
    // apart; starts with Release. False when the library cannot be loaded or fails its checks,
    // or the size classes are unusable.
    bool Init(int32_t tiles, int32_t cellsPerTileSide, int32_t cellSize);
    // The agent size classes: count classes from smallest to largest (read by the next Init).
    void SetShapeParameters(int32_t count, float smallest, float largest);
    // Frees everything Init built; the library stays loaded.
    void Release();
    // The size class for the size (the largest not above it, else the smallest); size becomes
    // the class size. Null with fewer than two classes.
    iShape* SelectAgentShape(float& size) const;
    iShape* CreateOctagonShape(float size);
    void DestroyShape(iShape* shape);
    // The mesh position under grid point index; cell -1 outside the grid or without one.
    cPosition GetGridPosition(int32_t index) const;
    // The mesh position under (x, y); cell -1 off the mesh or without mesh.
    cPosition PositionAt(float x, float y) const;
    // The same for plane coordinates already truncated to whole units.
    cPosition PositionAt(int32_t x, int32_t y) const;

    // Objects as agents and obstacles ---------------------------------------------------------
    bool AddGameObject(const ObjectPtr& object);
    // False when the game-object manager does not know the id.
    bool RemoveGameObject(uint32_t id);
    // Whether the object of that id has an agent of this system.
    bool HasGameObject(uint32_t id) const;
    void RefreshGameObject(const ObjectPtr& object, float heading);
    void FixObject(const ObjectPtr& object);
    void UnfixObject(const ObjectPtr& object);
    void SetAgentPosition(const ObjectPtr& object, const cPosition& position);
    bool PlaceObjectAgent(const ObjectPtr& object, float x, float y, float z);
    // Moves the agent by (dx, dy), sliding once along what it meets; see the source.
    bool MoveObstacle(const ObjectPtr& object, float dx, float dy, float& outDx, float& outDy,
                      uint32_t& hitId, const char* kind, bool useOwn, bool testOnly);
    void UpdateObjectCell(const ObjectPtr& object);
    void LinkObjectContexts(const ObjectPtr& a, const ObjectPtr& b);
    void UnlinkObjectContexts(const ObjectPtr& a, const ObjectPtr& b);
    bool IsInObjectContext(const ObjectPtr& a, const ObjectPtr& b) const;

    // Contexts and queries ----------------------------------------------------------------------
    iCollisionContext* GetContext(const char* kind, bool loose) const;
    iCollisionContext* GetObjectContext(const ObjectPtr& object, const char* kind, bool useOwn);
    // The query bounds: while the half size is not 0 every query is confined to the square of
    // that half size around the centre (cell -1: around the querying agent). The half size is
    // kept truncated to an integer.
    // Inline: the controllers set and clear the parameters around every object's update.
    void SetUpdateParameters(float halfSize, const cPosition& centre)
    {
        // Truncated toward 0; a half size beyond the integer range (or not a number) sets none.
        m_QueryHalfSize = halfSize > -2147483648.0f && halfSize < 2147483648.0f
                              ? static_cast<int32_t>(halfSize)
                              : 0;
        m_QueryCentre = centre;
    }
    void SetUpdateParameters(float halfSize, int32_t x, int32_t y, int32_t cell)
    {
        SetUpdateParameters(halfSize, cPosition{x, y, cell});
    }
    int32_t GetSearchRadius() const { return m_QueryHalfSize; }
    const cPosition& GetSearchCentre() const { return m_QueryCentre; }
    void ApplyQueryBounds(iCollisionContext* context, const cPosition& agentPosition) const;
    // The path-search budget: call-backs between the library's abort questions and the number
    // of questions before a search stops (0: every search fails at once; -1: unbounded).
    void SetCallBackParameters(int32_t frequency, int32_t limit);
    int32_t GetCallLimit() const;
    // Changes only the number of questions before a search stops (the path-search effort).
    void SetCallLimit(int32_t limit);
    // Set by every path search and placement test; the AI clears it.
    bool m_PathQueryFlag = false;

    bool TestCollisionAtCurrentPosition(const ObjectPtr& object, const char* kind, bool loose);
    bool TestCollisionAt(const ObjectPtr& object, const cPosition& position, const char* kind,
                         bool loose);
    bool TestAgainstObstacleOf(const ObjectPtr& a, const ObjectPtr& b, const char* kind,
                               bool loose);
    bool TestAgainstShape(const ObjectPtr& object, iShape* shape, const cPosition& position,
                          const char* kind, bool loose);
    bool IsInFront(const ObjectPtr& a, const ObjectPtr& b) const;

    // Paths belong to the caller.
    iPath* FindPath(const cPosition& target, const ObjectPtr& object, const char* kind,
                    bool useOwn);
    iPath* FindPathAway(const ObjectPtr& object, const cPosition& awayFrom, float distance,
                        const char* kind, bool useOwn);
    bool FindClosestFreePoint(const ObjectPtr& object, cPosition& position, float distance,
                              const char* kind, bool loose);
    cPosition ClosestUnobstructedPoint(float x, float y) const;
    void SetObjectPathTo(const ObjectPtr& object, bool useHeading, const char* kind, bool useOwn,
                         int32_t sectionLength, float turnRatio1, float turnRatio2);
    bool TestPathFree(const ObjectPtr& object, float distance, uint32_t& hitId, const char* kind,
                      bool useOwn);
    float GetPathHeading(const ObjectPtr& object) const;
    static cPosition GetPathEnd(const iPath* path, bool& found);
    static float GetPathLength(const iPath* path);
    cPosition PointAlongHeading(const cPosition& position, float heading, float distance) const;
    bool TestGraphicObjectPlacement(const iPath* path, std::vector<NiPoint3>& points,
                                    float largestAngle, float step, float longStep) const;

    // Environment features -------------------------------------------------------------------
    // The per-frame sweep; never consumes the event.
    bool Update(const EventData& event);
    void RefreshEnvironment();
    // The world's cell-change notice: kinds 1 and 4 re-evaluate the side kinds of the cells.
    void RefreshChangedCells(int32_t kind, const std::set<int32_t>& cells);
    void OnCellsChanged(int32_t kind, const std::set<int32_t>& cells)
    {
        RefreshChangedCells(kind, cells);
    }
    bool HasEnvironment(int32_t index, int32_t kind) const;
    // Whether the cell has any environment kind from first to last (HasEnvironment of each).
    bool HasEnvironmentIn(int32_t index, int32_t first, int32_t last) const;
    ObjectPtr GetCellObjects(int32_t index, int32_t kind);
    bool IsWayCell(int32_t index) const;
    float GetEnvironmentAngle(int32_t index, int32_t kind) const;
    float GetStoredWaterDepth(int32_t index) const;
    int32_t GetEnvironmentCursor() const { return m_EnvCursor; }

    // Interaction spots and placement searches --------------------------------------------------
    bool FindFreePosition(cPosition& position, float& heading, const ObjectPtr& actor,
                          const ObjectPtr& target, int32_t side, int32_t n, float m);
    bool FindPlaceForObject(cPosition& position, float& heading, float& length,
                            const ObjectPtr& actor, const ObjectPtr& target, const char* kind,
                            int32_t flag, float least, float greatest);
    bool FindPlaceAtSide(cPosition& position, float& heading, float& length,
                         const ObjectPtr& actor, const ObjectPtr& target, const char* kind,
                         float least, float greatest, int32_t side);
    bool FindReachableSide(float& length, const ObjectPtr& actor, const ObjectPtr& target,
                           const char* kind, float least, float greatest);
    bool FindReachableDoor(float& length, const ObjectPtr& actor, const ObjectPtr& target,
                           const char* kind, float least, float greatest);
    bool TestPathTo(float& length, const ObjectPtr& object, const cPosition& target,
                    const char* kind, bool loose, float least, float greatest);
    bool IsWaterDepthInRange(float x, float y, float z, float least, float greatest) const;
    // Whether the depth lies strictly between least and greatest (a bound below 0 is none).
    static bool IsDepthInRange(float depth, float least, float greatest)
    {
        return !(least >= 0.0f && depth <= least) && !(greatest >= 0.0f && depth >= greatest);
    }
    bool IsFreeWayPoint(const ObjectPtr& object, int32_t index, const char* kind, bool loose,
                        float least, float greatest);
    bool FindNextWayPoint(const ObjectPtr& object, float heading, int32_t& index,
                          const char* kind, bool loose, float least, float greatest);
    // The neighbour of the object's CELL in the heading (eight sectors of pi/4 centred on the
    // axes and diagonals) in cell, or -1; whether it may be entered: on the grid, not locked,
    // the agent free there in the kind's loose context, the water depth within the limits. A
    // diagonal step needs both side neighbours enterable too.
    bool TestStepInDirection(const ObjectPtr& object, float heading, int32_t& cell,
                             const char* kind, float least, float greatest);
    // The place at side `side` of the target (2: behind it) for mounting or following it:
    // the interaction spot that passes the spot test, and the heading there.
    bool FindRidingPlace(cPosition& position, float& heading, const ObjectPtr& actor,
                         const ObjectPtr& target, const char* kind, int32_t flag, float least,
                         float greatest, int32_t side);

    // Developer tools ---------------------------------------------------------------------------
    void RunTimingTest();
    // The timing test over a mesh file's bytes; false (nothing written) when they are refused.
    bool RunTimingTestOnBuffer(const char* data, size_t size, int32_t queryCount,
                               iOutputStream* output);
    void TestMesh();
    void ExportGroundMesh();
    int32_t EstimateMemory() const;
    // Where the timing test and the mesh export read and write ("" = the working folder).
    void SetDeveloperFolder(const std::string& folder) { m_DeveloperFolder = folder; }

    // The path-finding position below a point (x and y truncated toward zero, asked from high
    // above); a position with cell -1 without a mesh.
    cPosition GetMeshPositionBelow(float x, float y) const;

    // State -----------------------------------------------------------------------------------
    iMesh* GetPathfindingMesh() const { return m_Mesh; }
    iPathEngine* GetLibraryRoot() const { return m_Root; }
    int32_t GetPointsPerSide() const { return m_PointsPerSide; }
    int32_t GetPointCount() const { return m_PointCount; }
    int32_t GetCellSize() const { return m_CellSize; }
    int32_t GetSizeClassCount() const { return static_cast<int32_t>(m_Sizes.size()); }
    float GetSizeClass(int32_t index) const;
    iShape* GetSizeClassShape(int32_t index) const;
    ObjectPtr GetEnvironmentObject(int32_t kind) const;

    // Test hooks: the library name Init loads, and a replacement for the library's entry point
    // (null: the loaded one).
    void SetLibraryName(const std::string& name) { m_LibraryName = name; }
    using RootProvider = iPathEngine* (*)(iErrorHandler*);
    void SetRootProvider(RootProvider provider) { m_RootProvider = provider; }
    static iErrorHandler* GetErrorHandler();

    // Counts for the world's notice test.
    int32_t m_CellNotices = 0;

private:
    struct PathQueryCallBack;
    struct ContextEntry
    {
        std::string key;
        iCollisionContext* context = nullptr;
    };

    bool BuildShapes();
    void BuildGridPositions();
    void BuildContexts();
    void CreateEnvironmentObjects();
    void EvaluatePoint(int32_t index);
    void EvaluateSideKind(int32_t index, int32_t kind);
    void EvaluateWaterDepth(int32_t index);
    void EvaluateFlagKind(int32_t index, int32_t kind);
    // Keeps the point's bit of the kind in m_EnvKinds in step with the kind's own record.
    void MarkEnvironment(int32_t index, int32_t kind, bool present);
    bool SidePresent(int32_t index, int32_t kind, float& angle) const;
    void AnnounceEnvironment(const ObjectPtr& object, int32_t index);
    void DetachObjectHandles();

    iShape* CreateObstacleShape(const GameObject& object);
    void AddAgentToContexts(const GameObject& object, iAgent* agent, bool loose);
    void RemoveAgentFromContexts(const GameObject& object, iAgent* agent, bool loose);
    void MoveAgentToFixedContexts(const GameObject& object, iAgent* agent);
    void MoveAgentToLooseContexts(const GameObject& object, iAgent* agent);
    void CreateActorContext(const ObjectPtr& object);
    void ReleaseObjectContext(const ObjectPtr& object);
    // FindFreePosition's spot before the mesh look-up: its plane coordinates as the look-up
    // takes them, and the heading its side looks along. False when actor or target is missing.
    bool FreeSpotPoint(int32_t& x, int32_t& y, float& sideHeading, const ObjectPtr& actor,
                       const ObjectPtr& target, int32_t side, int32_t n, float m) const;
    // FindFreePosition's spot of the side (n across, no inset) when the actor can stand and
    // reach it there: the spot, its heading and the path's length.
    bool ReachSpot(cPosition& spot, float& heading, float& length, const ObjectPtr& actor,
                   const ObjectPtr& target, int32_t side, int32_t n, const char* kind,
                   float least, float greatest);
    bool RunCallBackQuery() const { return GetCallLimit() >= 1; }

    int32_t m_PointsPerSide = 0;
    int32_t m_PointCount = 0;
    int32_t m_CellSize = 200;
    std::vector<std::unique_ptr<cPosition>> m_GridPositions;
    std::array<std::vector<iAgent*>, 4> m_EnvAgents;
    std::array<std::vector<float>, 4> m_EnvAngles;
    std::vector<float> m_WaterDepths;
    std::vector<bool> m_Mud;
    std::vector<bool> m_Lawn;
    // Per point, bit kind - 1 set while the point has that environment kind: the kinds' own
    // records above (agents, depths, flags) lie in separate arrays, each a cache miss of its
    // own, and the environment tests ask for several kinds of a point at once.
    std::vector<uint8_t> m_EnvKinds;
    std::array<ObjectPtr, 7> m_EnvObjects;
    iPathEngine* m_Root = nullptr;
    iMesh* m_Mesh = nullptr;
    std::vector<ContextEntry> m_FixedContexts;
    std::vector<ContextEntry> m_LooseContexts;
    int32_t m_ClassCount = 2;
    float m_Smallest = 1.0f;
    float m_Largest = 2.0f;
    float m_Step = 0.0f;
    std::vector<float> m_Sizes;
    std::vector<iShape*> m_Shapes;
    std::array<iShape*, 4> m_SquareShapes{};
    int32_t m_QueryHalfSize = 0;
    cPosition m_QueryCentre;
    std::unique_ptr<PathQueryCallBack> m_CallBack;
    int32_t m_EnvCursor = 0;
    bool m_HandlerRegistered = false;

    std::string m_LibraryName = "pathengine";
    RootProvider m_RootProvider = nullptr;
    std::string m_DeveloperFolder;
};

TAMBER_DECLARE_SYSTEM(COLLISIONSYSTEM, CollisionSystemImpl)
