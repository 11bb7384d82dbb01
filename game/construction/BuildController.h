#pragma once
// The common base of the drag-build controllers (fences, bridges, catwalks, ways and the jeep
// rail): the player clicks a start point and drags; every mouse move previews the structure
// along a route found by path finding from the controller's position to the cursor, and the
// next click builds it. The base holds the position where the next stretch starts, runs the
// shared preview step (pick point, target position, route) and turns moves and clicks into the
// controller's Preview and Commit.
//
// Every operation that takes the build object receives its own shared pointer.
#include "platform/pathengine/Position.h"

#include <cstdint>
#include <memory>

class GameObject;

class BuildController
{
public:
    using ObjectPtr = std::shared_ptr<GameObject>;

    BuildController() = default;
    virtual ~BuildController() = default;
    BuildController(const BuildController&) = delete;
    BuildController& operator=(const BuildController&) = delete;

    // Drawing begins at the position; false (the base) when the controller cannot start.
    virtual bool Start(ObjectPtr buildObject);
    // Rebuilds the preview after the shared preview step gave the build object its route.
    virtual bool Preview(ObjectPtr buildObject) = 0;
    // Builds what the preview shows; false (the base) builds nothing.
    virtual bool Commit(ObjectPtr buildObject);
    // Takes the preview away when drawing ends.
    virtual bool Stop() = 0;
    // Moves the position to where the next stretch starts: the base takes the last point of
    // the build object's route (nothing without a route).
    virtual void TrackTarget(ObjectPtr buildObject);

    // False when already active; otherwise the position becomes the build object's POSITION,
    // Start decides whether drawing is under way, and the answer is true.
    bool Begin(ObjectPtr buildObject);
    // Stops an active controller (Stop's answer); false when it was not active.
    bool Deactivate();
    // A click: false when not active. With a valid target the position moves on and Commit
    // runs; a failed Commit puts the position back. True.
    bool Click(ObjectPtr buildObject);
    // A mouse move: false when not active; otherwise the preview step runs and the focus
    // marker shows "mfree" or "mlocked". True.
    bool Hover(ObjectPtr buildObject);
    // The shared preview step: the route from the position to the ground pick point, then
    // Preview. False without a pick point or with a target off the mesh.
    bool PreviewStep(ObjectPtr buildObject);

    const cPosition& GetPosition() const { return m_Position; }
    void SetPosition(const cPosition& position) { m_Position = position; }
    float GetPickX() const { return m_PickX; }
    float GetPickY() const { return m_PickY; }
    bool IsActive() const { return m_Active; }
    bool HasRoute() const { return m_RouteFlag; }
    bool IsTargetValid() const { return m_TargetValid; }
    void SetTargetValid(bool valid) { m_TargetValid = valid; }
    // 1: the build object's COLLISIONTYPE names the context of tests and routes; 0: none.
    int32_t GetCollisionTypeSource() const { return m_CollisionTypeSource; }
    void SetCollisionTypeSource(int32_t source) { m_CollisionTypeSource = source; }

protected:
    cPosition m_Position{};
    float m_PickX = 0.0f;
    float m_PickY = 0.0f;
    bool m_Active = false;
    bool m_RouteFlag = false;
    bool m_TargetValid = false;
    int32_t m_CollisionTypeSource = 1;
};
