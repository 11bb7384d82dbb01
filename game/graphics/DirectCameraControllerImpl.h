#pragma once
// The direct camera controller: turns the player's mouse and keyboard into motion of the master
// camera. It never touches the engine camera: it writes the master camera object's variables,
// moves the object's body through the navigation's velocity-and-blend moves and has the camera
// rebuilt through CameraSystemImpl::UpdateCamera.
//
// Two modes, chosen by the camera object's GRAVITYMODE: in ground mode the camera body is a
// pivot on the path-finding mesh (an agent of the collision system) that the eye looks at from
// between MINDISTANCE and MAXDISTANCE, the wheel zooms (and pitches) and the keys walk and turn
// the pivot; in free mode the eye flies at MAXDISTANCE and STARTPITCH, the wheel climbs and
// descends and the keys fly. Zooming out past MAXDISTANCE leaves ground mode, descending to the
// floor enters it again.
//
// Without a master camera object every operation does nothing and every query answers false.
// Main thread only.
#include "game/shell/Singleton.h"

#include <cstdint>
#include <memory>

class GameObject;
class NiPoint3;
struct EventData;

class DirectCameraControllerImpl
{
public:
    // The fixed multiplier of the altitude scaling of flight in free mode.
    static constexpr float kFlightSpeedFactor = 100.0f;
    // Distance the view keeps from the map's edges, world units.
    static constexpr float kWorldMargin = 20.0f;

    DirectCameraControllerImpl() = default;
    // Terminate.
    virtual ~DirectCameraControllerImpl();
    DirectCameraControllerImpl(const DirectCameraControllerImpl&) = delete;
    DirectCameraControllerImpl& operator=(const DirectCameraControllerImpl&) = delete;

    // Reads the "directcameracontroller" item of the folder "." (a missing key keeps the
    // current value and is written back into the item) and registers EventHandler for the tick,
    // the wheel, the relative mouse axes and the drag and rotation keys. Always true.
    bool Initialize();
    // Removes every handler of the controller's name from the kinds it registered for.
    void Terminate();

    // The handler of every binding; never consumes the event.
    bool EventHandler(const EventData& event);

    // While disabled the handler and the update do nothing (the main menu disables it).
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool IsEnabled() const { return m_Enabled; }

    // Zooming: ground mode changes the zoom velocity, free mode climbs (out) or descends (in,
    // only above the floor). Nothing under ZOOMLOCK.
    void ZoomIn(float amount);
    void ZoomOut(float amount);
    void ZoomInFull();
    void ZoomOutFull();
    // False under ZOOMLOCK, in ground mode at the minimum distance (in) and in free mode at
    // MAXHEIGHT (out).
    bool CanZoomIn() const;
    bool CanZoomOut() const;

    void SetZoomLock(bool on);
    bool IsZoomLocked() const;
    // First-person look: mouse movement turns and pitches the camera.
    void SetDirectMode(bool on);
    bool IsDirectMode() const;
    // Entering ground mode puts the camera on the closest free mesh point, into the collision
    // system and the AI schedule; leaving takes it out of both. The mode it has does nothing.
    void SetGravityMode(bool on);
    bool IsGravityMode() const;
    // The object the camera follows (0: none), kept as the master camera object's INTERACTORID
    // (so that it goes into a save with the camera); the pie menu's observe and jump actions
    // set it. Without a master camera nothing is kept.
    void SetFollowedObject(uint32_t id);
    uint32_t GetFollowedObject() const;

    // Turning the view from outside (the HUD's turn buttons): BeginRotation takes the centre
    // as the rotation keys do (ground mode: the pivot, free mode: the ground point in the middle
    // of the view), Rotate turns the camera about it by the angle in radians (a positive angle
    // raises the heading), EndRotation ends the turn. Rotate outside a begun turn does nothing.
    void BeginRotation();
    void Rotate(float angle);
    void EndRotation();

    // Moves the camera to look at the point (ground mode: the pivot goes there), then keeps
    // the view on the map.
    void JumpTo(const NiPoint3& point);
    void JumpToObject(const std::shared_ptr<GameObject>& object);
    // The object the camera observes (INTERACTORID); 0 for none.
    void SetObservedObject(uint32_t id);
    uint32_t GetObservedObject() const;

    // Starts a navigation move with the velocities and blend time when any of them differs
    // from the object's current ones.
    void SetMoveVelocity(const std::shared_ptr<GameObject>& object, const NiPoint3& translation,
                         const NiPoint3& rotation, float blendTime);
    // Keeps the view inside the map, 20 units from its edges; whether the camera moved.
    bool ClampToWorld();

    // Settings of the "directcameracontroller" item.
    float GetScreenMargin() const { return m_ScreenMargin; }
    float GetTurnSpeed() const { return m_TurnSpeed; }
    float GetFlySpeed() const { return m_FlySpeed; }
    float GetZoomSpeed() const { return m_ZoomSpeed; }
    float GetPitchSpeed() const { return m_PitchSpeed; }
    float GetMaxCameraHeight() const { return m_MaxCameraHeight; }
    // World units added to OFFSET.x on every ground-mode update until a limit is reached.
    float GetZoomVelocity() const { return m_ZoomVelocity; }
    void SetZoomVelocity(float velocity) { m_ZoomVelocity = velocity; }

private:
    using ObjectPtr = std::shared_ptr<GameObject>;

    // The master camera object; null when there is none.
    ObjectPtr GetMaster() const;
    // A flag of the master camera object (set: nothing without a master; read: false).
    void SetMasterFlag(int32_t key, bool on) const;
    bool GetMasterFlag(int32_t key) const;
    void TickStep(const ObjectPtr& camera);
    void DragUpdate(const ObjectPtr& camera);
    void KeyMove(const ObjectPtr& camera);
    void Update(const ObjectPtr& camera);
    void Zoom(const ObjectPtr& camera, float amount, bool in);
    void StartRotation(const ObjectPtr& camera);
    void ContinueRotation(const ObjectPtr& camera, int32_t key);
    // Turns the camera about ROTATECENTER by the angle; nothing outside a turn.
    void TurnBy(const ObjectPtr& camera, float angle);
    void EndRotation(const ObjectPtr& camera);
    void StartDrag(const ObjectPtr& camera);
    void MouseLook(const ObjectPtr& camera, const EventData& event);
    // The floor under the camera: the ground with DIVEMODE, the swim height without.
    float Floor(const ObjectPtr& camera) const;
    void StopMove(const ObjectPtr& camera);

    bool m_Enabled = true;
    bool m_Registered = false;
    float m_ScreenMargin = 0.0f;
    float m_TurnSpeed = 0.0f;
    float m_FlySpeed = 0.0f;
    float m_ZoomSpeed = 0.0f;
    float m_PitchSpeed = 0.0f;
    float m_MaxCameraHeight = 0.0f;
    float m_ZoomVelocity = 0.0f;

    // The options' scroll speed. TODO: the edge and key scrolling still move at the fly speed
    // of directcameracontroller.ini; the value is kept until they take it.
public:
    void SetScrollSpeed(float speed) { m_ScrollSpeed = speed; }
    float GetScrollSpeed() const { return m_ScrollSpeed; }

private:
    float m_ScrollSpeed = 1.0f;
};

TAMBER_DECLARE_SYSTEM(DIRECTCAMERACONTROLLER, DirectCameraControllerImpl)
