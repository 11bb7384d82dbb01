// The drag-build controllers' manager and base: the controller is chosen by the build object's
// tool name, moves and clicks reach it only while it is active, the shared preview step gives
// the build object its target and route, and a failed commit puts the position back.
#include "game/construction/BuildController.h"
#include "game/construction/BuildControllerManager.h"
#include "game/construction/BuildTools.h"
#include "game/construction/tests/BuildTestSupport.h"
#include "game/construction/tests/DragScript.h"
#include "platform/pathengine/PathEngine.h"

#include <memory>
#include <string>

namespace
{
using buildtest::BuildFixture;
using buildtest::Find;
using buildtest::ObjectPtr;

// Counts its calls; Start and Commit answer as told.
class ScriptedController : public BuildController
{
public:
    bool Start(ObjectPtr) override { return ++starts, startResult; }
    bool Preview(ObjectPtr) override { return ++previews, m_RouteFlag; }
    bool Commit(ObjectPtr) override
    {
        ++commits;
        committedAt = m_Position;
        return commitResult;
    }
    bool Stop() override { return ++stops, true; }

    bool startResult = true;
    bool commitResult = true;
    int starts = 0, previews = 0, commits = 0, stops = 0;
    cPosition committedAt{};
};

class DragControllersTest : public BuildFixture
{
protected:
    void SetUp() override
    {
        BuildFixture::SetUp();
        ASSERT_TRUE(BUILDTOOLS().Initialize());
        m_Manager = std::make_unique<BuildControllerManager>();
        for (int32_t slot = 0; slot < BuildControllerManager::kCount; ++slot)
        {
            auto controller = std::make_unique<ScriptedController>();
            m_Controllers[slot] = controller.get();
            m_Manager->SetController(slot, std::move(controller));
        }
    }
    void TearDown() override
    {
        m_Manager.reset();
        BuildFixture::TearDown();
    }

    // A build object at (x, y) with an agent, the tool name and the collision context.
    static ObjectPtr BuildObject(const char* tool, float x, float y)
    {
        const ObjectPtr object = GAMEOBJECTMANAGER().CreateObject("way", "waytool", true, 0);
        EXPECT_TRUE(object);
        if (tool)
            *object->FindStringVariableByName("buildtool") = tool;
        else
            object->RemoveStringVariable("buildtool");
        EXPECT_TRUE(COLLISIONSYSTEM().PlaceObjectAgent(object, x, y, 0.0f));
        EXPECT_TRUE(COLLISIONSYSTEM().AddGameObject(object));
        return object;
    }

    std::unique_ptr<BuildControllerManager> m_Manager;
    ScriptedController* m_Controllers[BuildControllerManager::kCount] = {};
};

TEST_F(DragControllersTest, TheToolNameSelectsTheController)
{
    EXPECT_EQ(m_Manager->GetSelected(), BuildControllerManager::kNone);
    EXPECT_FALSE(m_Manager->Begin());
    EXPECT_FALSE(m_Manager->Hover());
    EXPECT_FALSE(m_Manager->Click());
    const std::pair<const char*, int32_t> cases[] = {
        {"fencetool", BuildControllerManager::kFence},
        {"bridgetool", BuildControllerManager::kBridge},
        {"catwalktool", BuildControllerManager::kCatwalk},
        {"waytool", BuildControllerManager::kWay},
        {"railtool", BuildControllerManager::kRail},
    };
    for (const auto& [tool, slot] : cases)
    {
        const ObjectPtr object = BuildObject(tool, 500.0f, 500.0f);
        m_Manager->Select(object);
        EXPECT_EQ(m_Manager->GetSelected(), slot) << tool;
        EXPECT_EQ(m_Manager->GetBuildObject(), object) << tool;
    }
    // Another tool name, or none, changes nothing.
    const ObjectPtr kept = m_Manager->GetBuildObject();
    m_Manager->Select(BuildObject("groundtool", 500.0f, 500.0f));
    m_Manager->Select(BuildObject(nullptr, 500.0f, 500.0f));
    EXPECT_EQ(m_Manager->GetSelected(), BuildControllerManager::kRail);
    EXPECT_EQ(m_Manager->GetBuildObject(), kept);

    // The build tools' own manager holds the path controller.
    EXPECT_TRUE(BUILDTOOLS().GetControllers()->GetController(BuildControllerManager::kWay));
}

TEST_F(DragControllersTest, BeginHoverClickAndEndReachTheSelectedController)
{
    const ObjectPtr object = BuildObject("waytool", 500.0f, 500.0f);
    ScriptedController& way = *m_Controllers[BuildControllerManager::kWay];
    m_Manager->Select(object);
    // A click before drawing begins is consumed and does nothing.
    EXPECT_TRUE(m_Manager->Click());
    EXPECT_EQ(way.commits, 0);
    ASSERT_TRUE(m_Manager->Begin());
    EXPECT_TRUE(way.IsActive());
    EXPECT_EQ(way.GetPosition(), COLLISIONSYSTEM().PositionAt(500.0f, 500.0f));
    // Begin on an active controller does not start it again.
    EXPECT_FALSE(m_Manager->Begin());
    EXPECT_EQ(way.starts, 1);

    // A move: the target, the heading towards it and the route.
    dragtest::PointAt(1500.0f, 500.0f);
    EXPECT_TRUE(m_Manager->Hover());
    EXPECT_EQ(way.previews, 1);
    EXPECT_TRUE(way.IsTargetValid());
    EXPECT_TRUE(way.HasRoute());
    EXPECT_EQ(FOCUSSYSTEM().GetFocusTexture(), "mfree");
    bool found = false;
    EXPECT_EQ(object->FindCellVariable(TARGETPOS, found),
              COLLISIONSYSTEM().PositionAt(1500.0f, 500.0f));
    EXPECT_NEAR(buildtest::Vec3(object, ROTATION).z, 0.0f, 1e-3f); // facing +x
    EXPECT_EQ(way.GetPickX(), 1500.0f);

    // A click moves the position to the route's end and commits there.
    EXPECT_TRUE(m_Manager->Click());
    EXPECT_EQ(way.commits, 1);
    EXPECT_EQ(way.committedAt, COLLISIONSYSTEM().PositionAt(1500.0f, 500.0f));
    EXPECT_EQ(way.GetPosition(), way.committedAt);
    EXPECT_FALSE(way.HasRoute());

    // A failed commit puts the position back.
    way.commitResult = false;
    dragtest::PointAt(1500.0f, 1500.0f);
    EXPECT_TRUE(m_Manager->Hover());
    EXPECT_TRUE(m_Manager->Click());
    EXPECT_EQ(way.commits, 2);
    EXPECT_EQ(way.committedAt, COLLISIONSYSTEM().PositionAt(1500.0f, 1500.0f));
    EXPECT_EQ(way.GetPosition(), COLLISIONSYSTEM().PositionAt(1500.0f, 500.0f));

    // End stops it and lets the build object go.
    m_Manager->End();
    EXPECT_EQ(way.stops, 1);
    EXPECT_FALSE(way.IsActive());
    EXPECT_EQ(m_Manager->GetSelected(), BuildControllerManager::kNone);
    EXPECT_FALSE(m_Manager->GetBuildObject());
    EXPECT_FALSE(m_Manager->Hover());
}

TEST_F(DragControllersTest, AMoveWithoutATargetShowsLockedAndAClickIsIgnored)
{
    const ObjectPtr object = BuildObject("fencetool", 500.0f, 500.0f);
    ScriptedController& fence = *m_Controllers[BuildControllerManager::kFence];
    m_Manager->Select(object);
    ASSERT_TRUE(m_Manager->Begin());

    // No pick point.
    GRAPHICSYSTEM().m_MouseGroundPoint = {};
    EXPECT_TRUE(m_Manager->Hover());
    EXPECT_EQ(fence.previews, 0);
    EXPECT_EQ(FOCUSSYSTEM().GetFocusTexture(), "mlocked");

    // A pick point off the mesh.
    GRAPHICSYSTEM().m_MouseGroundPoint = {true, -5000.0f, 500.0f, 0.0f};
    EXPECT_TRUE(m_Manager->Hover());
    EXPECT_FALSE(fence.IsTargetValid());
    EXPECT_EQ(FOCUSSYSTEM().GetFocusTexture(), "mlocked");
    const cPosition position = fence.GetPosition();
    EXPECT_TRUE(m_Manager->Click());
    EXPECT_EQ(fence.commits, 0);
    EXPECT_EQ(fence.GetPosition(), position);

    // A target inside an obstacle keeps the route of the last move.
    dragtest::PointAt(1500.0f, 500.0f);
    EXPECT_TRUE(m_Manager->Hover());
    const iPath* route = object->GetPath();
    ASSERT_TRUE(route);
    Place("stable", "buildings", 2500.0f, 2500.0f);
    dragtest::PointAt(2500.0f, 2500.0f);
    EXPECT_TRUE(m_Manager->Hover());
    EXPECT_EQ(object->GetPath(), route);
    EXPECT_TRUE(fence.HasRoute());
    EXPECT_EQ(FOCUSSYSTEM().GetFocusTexture(), "mfree");
}
} // namespace
