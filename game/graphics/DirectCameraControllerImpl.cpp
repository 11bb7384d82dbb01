/*
 * Turns timer, wheel, mouse and key events into changes of the master camera object's variables.
 * The tick is the main path: an active drag shifts the camera, held keys and screen edges choose
 * velocities, then Update moves the body, runs the zoom, may swap ground and free mode and has the
 * camera rebuilt. The wheel moves nothing itself; it changes m_ZoomVelocity or the move
 * velocities, which later ticks spend. Drags and turns keep their state in the camera object
 * between events, so a start must precede its continuation, while the settings and zoom velocity
 * live in the controller.
 */
#include "game/graphics/DirectCameraControllerImpl.h"

#include "engine/main/Matrix33.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiRenderer.h"
#include "game/ai/AISystemImpl.h"
#include "game/ai/AnimTables.h"
#include "game/ai/GroundMotion.h"
#include "game/ai/MoveBlending.h"
#include "game/ai/NavigationController.h"
#include "game/ai/NavigationServices.h"
#include "game/ai/NavigationVariables.h"
#include "game/ai/Steering.h"
#include "game/construction/BuildSystemImpl.h"
#include "game/data/ConfigObject.h"
#include "game/environment/GroundSurfaceImpl.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/CursorSystemImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/shell/Application.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

TAMBER_DEFINE_SYSTEM(DIRECTCAMERACONTROLLER, DirectCameraControllerImpl)

namespace
{
using namespace navvar;

// Registration and removal must use this same name, since Terminate finds the handlers by name and
// kind.
constexpr char kHandlerName[] = "DirectCameraControllerImpl::EventHandler";
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDegrees = kPi / 180.0f;
// Wheel amount that ZoomInFull and ZoomOutFull pass in a single call; ZOOMLOCK and the distance
// limits still apply to it.
constexpr float kZoomFull = 10000.0f;
// Below this the view is taken as level: nothing divides by its vertical part.
constexpr float kLevelView = -0.01f;

// Animation codes whose movement vectors steer the camera.
constexpr int32_t kStand = 110;
constexpr int32_t kTurnLeft = 111;
constexpr int32_t kTurnRight = 112;
constexpr int32_t kWalk = 114;
constexpr int32_t kWalkBack = 116;
constexpr int32_t kSideWalkLeft = 127;
constexpr int32_t kSideWalkRight = 128;
constexpr int32_t kFly = 152;
constexpr int32_t kFlyUp = 154;
constexpr int32_t kFlyDown = 155;
constexpr int32_t kSideFlyLeft = 156;
constexpr int32_t kSideFlyRight = 157;
constexpr int32_t kFlyBack = 158;
constexpr int32_t kDead = 200;

// Virtual-key codes of the steering keys.
constexpr int32_t kKeyPageUp = 0x21;
constexpr int32_t kKeyPageDown = 0x22;
constexpr int32_t kKeyLeft = 0x25;
constexpr int32_t kKeyUp = 0x26;
constexpr int32_t kKeyRight = 0x27;
constexpr int32_t kKeyDown = 0x28;

// The kinds the handler is registered for, in the order Terminate removes them.
constexpr int32_t kKinds[] = {evtTimer,    evtMouseWheel, evtMouseAxisX, evtMouseAxisY,
                              evtKeyPress, evtKeyRepeat,  evtKeyRelease};

// Must name the same keys that Initialize registers beside the left button; a key missing here
// would reach EventHandler and be ignored.
bool IsRotationKey(int32_t key)
{
    return key == KEY_MOUSE_MIDDLE || key == kKeyPageUp || key == kKeyPageDown;
}

// Exact comparison is enough: KeyMove starts its sums at zero, and they stay untouched when no key
// or edge adds to them.
bool IsZero(const NiPoint3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Brings a heading into 0 up to, but not including, a full turn: -90 degrees becomes 270, and 450
// becomes 90. A non-finite angle becomes 0, so it can't stay in the camera's rotation.
float WrapTurn(float angle)
{
    if (!std::isfinite(angle))
        return 0.0f;
    angle = std::fmod(angle, 2.0f * kPi);
    if (angle < 0.0f)
        angle += 2.0f * kPi;
    // Adding a full turn to a tiny negative angle can round to exactly 2 pi, which is outside the
    // range and means 0.
    return angle < 2.0f * kPi ? angle : 0.0f;
}

bool KeyDown(int32_t key)
{
    return GUI().IsGameKeyDown(key);
}

bool EitherKeyDown(int32_t a, int32_t b)
{
    return KeyDown(a) || KeyDown(b);
}

// The blend time of the variable, 0 when the object lacks it.
float BlendTime(const GameObject& o, int32_t id)
{
    return GetFloat(o, id, 0.0f);
}

// The pitch of the eye between the minimum distance (level) and the maximum (STARTPITCH).
float PitchForDistance(const GameObject& o, float offsetX)
{
    const float minDistance = GetFloat(o, MINDISTANCE);
    const float span = GetFloat(o, MAXDISTANCE) - minDistance;
    // Equal or reversed distances would divide by zero or flip the sign; the negated test also
    // catches NaN. The full STARTPITCH is used then.
    if (!(span > 0.0f))
        return GetFloat(o, STARTPITCH) * kDegrees;
    // The offset is negative behind the pivot, so -offsetX is the distance. With MINDISTANCE 200,
    // MAXDISTANCE 1200 and STARTPITCH -60, an offset of -700 gives -60 * 500 / 1000 = -30 degrees,
    // returned in radians.
    return GetFloat(o, STARTPITCH) * kDegrees * (-offsetX - minDistance) / span;
}
} // namespace

DirectCameraControllerImpl::~DirectCameraControllerImpl()
{
    // The event system may be gone already at process exit; then nothing is left to remove.
    try
    {
        Terminate();
    }
    catch (const std::logic_error&)
    {
    }
}

// Each member is passed as its own default, so a second call keeps the current settings for keys
// the item lacks.
bool DirectCameraControllerImpl::Initialize()
{
    ConfigObject config;
    config.Open("directcameracontroller", ".");
    bool ok = false;
    m_ScreenMargin = config.GetValue<float>("screenmargin", ok, m_ScreenMargin);
    m_TurnSpeed = config.GetValue<float>("turnspeed", ok, m_TurnSpeed);
    m_FlySpeed = config.GetValue<float>("flyspeed", ok, m_FlySpeed);
    m_ZoomSpeed = config.GetValue<float>("zoomspeed", ok, m_ZoomSpeed);
    m_PitchSpeed = config.GetValue<float>("pitchspeed", ok, m_PitchSpeed);
    m_MaxCameraHeight = config.GetValue<float>("maxcameraheight", ok, m_MaxCameraHeight);

    // A repeated call drops the earlier registrations first, otherwise each event would be handled
    // twice.
    if (m_Registered)
        Terminate();
    EventSystemImpl& events = EVENTSYSTEM();
    // The handler captures this, so it must be unregistered before the controller is destroyed;
    // the destructor sees to that.
    const EventCallback handler = [this](EventData event) { return EventHandler(event); };
    events.RegisterHandler(kHandlerName, handler, evtTimer, 0, 0, 1, 0);
    events.RegisterHandler(kHandlerName, handler, evtMouseWheel);
    events.RegisterHandler(kHandlerName, handler, evtMouseAxisX);
    events.RegisterHandler(kHandlerName, handler, evtMouseAxisY);
    // The left button needs no repeat event: after the press DragUpdate follows the pointer on
    // each tick until the release.
    events.RegisterHandler(kHandlerName, handler, evtKeyPress, KEY_MOUSE_LEFT);
    for (int32_t key : {int32_t(KEY_MOUSE_MIDDLE), kKeyPageUp, kKeyPageDown})
    {
        events.RegisterHandler(kHandlerName, handler, evtKeyPress, key);
        events.RegisterHandler(kHandlerName, handler, evtKeyRepeat, key);
    }
    for (int32_t key :
         {int32_t(KEY_MOUSE_LEFT), int32_t(KEY_MOUSE_MIDDLE), kKeyPageUp, kKeyPageDown})
        events.RegisterHandler(kHandlerName, handler, evtKeyRelease, key);
    m_Registered = true;
    return true;
}

void DirectCameraControllerImpl::Terminate()
{
    if (!m_Registered)
        return;
    // Cleared before the event system is fetched, so if that throws, a later call returns at once
    // instead of trying again.
    m_Registered = false;
    EventSystemImpl& events = EVENTSYSTEM();
    for (int32_t kind : kKinds)
        events.UnregisterHandler(kHandlerName, kind);
}

// Looks the camera up by id on each call, so nothing here holds on to a master that was replaced
// or removed. An id without an object gives null, just like id 0.
DirectCameraControllerImpl::ObjectPtr DirectCameraControllerImpl::GetMaster() const
{
    const uint32_t id = CAMERASYSTEM().GetMaster();
    ObjectPtr camera;
    if (id == 0 || !GAMEOBJECTMANAGER().GetObjectPtr(id, camera))
        return nullptr;
    return camera;
}

bool DirectCameraControllerImpl::EventHandler(const EventData& event)
{
    if (!m_Enabled)
        return false;
    const ObjectPtr camera = GetMaster();
    if (!camera)
        return false;
    GameObject& o = *camera;
    // Written on each event rather than once, so an object that has just become the master, or one
    // whose variables were changed elsewhere, has these modes and height limits before any step
    // below reads them.
    SetBool(o, SLIDEMODE, true);
    SetBool(o, AVOIDMODE, true);
    SetBool(o, DIVEMODE, true);
    SetFloat(o, MINHEIGHT, WORLD().m_MinHeight);
    SetFloat(o, MAXHEIGHT, m_MaxCameraHeight);

    switch (event.type)
    {
    case evtTimer:
        TickStep(camera);
        break;
    case evtMouseWheel:
        // The sign picks the direction and the size is passed on as a positive amount: -120
        // becomes ZoomOut(120). Zero does nothing.
        if (event.value < 0)
            ZoomOut(-static_cast<float>(event.value));
        else if (event.value > 0)
            ZoomIn(static_cast<float>(event.value));
        break;
    case evtMouseAxisX:
    case evtMouseAxisY:
        MouseLook(camera, event);
        break;
    case evtKeyPress:
        if (event.key == KEY_MOUSE_LEFT)
            StartDrag(camera);
        else if (IsRotationKey(event.key))
            StartRotation(camera);
        break;
    case evtKeyRepeat:
        if (IsRotationKey(event.key))
            ContinueRotation(camera, event.key);
        break;
    case evtKeyRelease:
        // Ending a drag only clears the flag; the camera stays where the last DragUpdate put it.
        if (event.key == KEY_MOUSE_LEFT)
            SetBool(o, MOVEMODE, false);
        else if (IsRotationKey(event.key))
            EndRotation(camera);
        break;
    default:
        break;
    }
    return false;
}

// ---- tick step and update -------------------------------------------------------------------

void DirectCameraControllerImpl::TickStep(const ObjectPtr& camera)
{
    DragUpdate(camera);
    // Until the current move has lasted a tick the keys are not read, so velocities set since,
    // such as a wheel climb, reach Update before KeyMove can replace them.
    if (GetFloat(*camera, MOVETIME) >= AISYSTEM().GetSecondsPerTick())
        KeyMove(camera);
    Update(camera);
}

// Keeps the grabbed ground point under the pointer: the pointer's ray is cut with the horizontal
// plane through MOVESTART and the camera is shifted by the gap between that point and the grabbed
// one.
void DirectCameraControllerImpl::DragUpdate(const ObjectPtr& camera)
{
    GameObject& o = *camera;
    NiCamera* engineCamera = CAMERASYSTEM().GetMasterCamera();
    if (!GetBool(o, MOVEMODE) || !engineCamera)
        return;
    const EventSystemImpl& events = EVENTSYSTEM();
    const int32_t x = events.GetLastMouseX(), y = events.GetLastMouseY();
    NiPoint3 origin, direction;
    if (x < 0 || y < 0 ||
        !engineCamera->WindowPointToRay(uint32_t(x), uint32_t(y), origin, direction))
        return;
    // A ray that does not point down meets the grabbed height nowhere (or far behind the eye).
    if (!(direction.z < kLevelView))
        return;
    const NiPoint3 start = GetVec3(o, MOVESTART);
    // Ray length to the grabbed height: from an eye at 1000 with direction.z -0.5 and a grabbed
    // height of 0, k is 2000.
    const float k = (start.z - origin.z) / direction.z;
    NiPoint3* translation = o.FindVec3Variable(TRANSLATION);
    if (!translation)
        return;
    // If the ray now meets the plane at x 130 and the grabbed point is at 100, the camera moves by
    // -30. The height is left alone.
    translation->x += start.x - (origin.x + k * direction.x);
    translation->y += start.y - (origin.y + k * direction.y);
    // The rebuild comes first because ClampToWorld takes the view direction from the camera
    // system.
    CAMERASYSTEM().UpdateCamera(camera);
    ClampToWorld();
}

// EventHandler sets DIVEMODE before it runs a tick, so within TickStep this is the ground height;
// the swim height can matter only to calls from outside the handler.
float DirectCameraControllerImpl::Floor(const ObjectPtr& camera) const
{
    const float ground = GetGroundHeightUnder(camera);
    return GetBool(*camera, DIVEMODE) ? ground : GetSwimHeight(camera, ground);
}

// Sums the movement vectors of the animation codes for each held key and touched screen edge, then
// hands the sum over as the new target velocity. Key and edge add up: W with the pointer at the
// top edge walks at double speed. With no input the sum is zero and the camera comes to a stop.
void DirectCameraControllerImpl::KeyMove(const ObjectPtr& camera)
{
    const GameObject& o = *camera;
    const EventSystemImpl& events = EVENTSYSTEM();
    const float x = static_cast<float>(events.GetLastMouseX());
    const float y = static_cast<float>(events.GetLastMouseY());
    float w = 0.0f, h = 0.0f;
    if (NiRenderer* renderer = NiRenderer::GetRenderer())
    {
        w = static_cast<float>(renderer->GetBufferWidth());
        h = static_cast<float>(renderer->GetBufferHeight());
    }
    // Without a screen there are no margins to push against.
    const bool margins = shell::WindowActive() && w > 0.0f && h > 0.0f;
    const float margin = m_ScreenMargin;
    NiPoint3 t(0.0f, 0.0f, 0.0f), r(0.0f, 0.0f, 0.0f);
    auto add = [&](int32_t code) { AddAnimationMove(camera, code, t, r); };
    const bool shift = KeyDown(KEY_SHIFT);
    float blend = 0.0f;

    if (GetBool(o, GRAVITYMODE))
    {
        // An observing camera can't walk away from its object, yet the turn keys and side edges
        // below still work.
        if (GetObjectId(o, INTERACTORID) == 0)
        {
            if (EitherKeyDown(kKeyUp, 'W'))
                add(kWalk);
            if (EitherKeyDown(kKeyDown, 'S'))
                add(kWalkBack);
            if (KeyDown('Q'))
                add(kSideWalkLeft);
            if (KeyDown('E'))
                add(kSideWalkRight);
            if (margins)
            {
                // With a margin of 5 and a height of 1080, the edges react at y up to 5 and from
                // 1075 on.
                if (y <= margin)
                    add(kWalk);
                else if (y >= h - margin)
                    add(kWalkBack);
            }
        }
        if (EitherKeyDown(kKeyLeft, 'A'))
            add(kTurnLeft);
        if (EitherKeyDown(kKeyRight, 'D'))
            add(kTurnRight);
        if (margins)
        {
            if (x <= margin)
                add(kTurnLeft);
            else if (x >= w - margin)
                add(kTurnRight);
        }
        // Doubled after the edges were added, so Shift speeds up edge scrolling as well in ground
        // mode.
        if (shift)
        {
            t = t * 2.0f;
            r = r * 2.0f;
        }
        // Without input the blend time stays 0, so a pivot stops without a blend.
        if (!IsZero(t) || !IsZero(r))
            blend = BlendTime(o, TIMESTAND2);
    }
    else
    {
        if (EitherKeyDown(kKeyUp, 'W'))
            add(kFly);
        if (EitherKeyDown(kKeyDown, 'S'))
            add(kFlyBack);
        if (EitherKeyDown(kKeyLeft, 'A'))
            add(kSideFlyLeft);
        if (EitherKeyDown(kKeyRight, 'D'))
            add(kSideFlyRight);
        // Doubled before the edges are added, so in free mode Shift speeds up the keys but not
        // edge scrolling.
        if (shift)
        {
            t = t * 2.0f;
            r = r * 2.0f;
        }
        if (margins)
        {
            if (y <= margin)
                add(kFly);
            else if (y >= h - margin)
                add(kFlyBack);
            if (x <= margin)
                add(kSideFlyLeft);
            else if (x >= w - margin)
                add(kSideFlyRight);
        }
        if (!IsZero(t))
        {
            // Flight gets faster with height, so the ground passes at a usable pace from high up:
            // 1000 units above the floor the factor is (1 + 1) * 100 = 200. At or below the floor
            // the velocity stays unscaled.
            const float above = GetVec3(o, TRANSLATION).z - Floor(camera);
            if (above > 0.0f)
                t = t * ((1.0f + 0.001f * above) * kFlightSpeedFactor);
        }
        // Free flight eases out over TIME2STAND when the input ends, unlike the pivot in ground
        // mode.
        blend = !IsZero(t) || !IsZero(r) ? BlendTime(o, TIMESTAND2) : BlendTime(o, TIME2STAND);
    }

    // A jump keeps the velocities it began with; keys take effect again once another animation
    // type is set.
    if (AnimTables::GetAnimType(GetAnim(o, ANIMATION)) != ANIMTYPE_JUMP)
        SetMoveVelocity(camera, t, r, blend);
}

void DirectCameraControllerImpl::StopMove(const ObjectPtr& camera)
{
    SetMoveVelocity(camera, NiPoint3(0.0f, 0.0f, 0.0f), NiPoint3(0.0f, 0.0f, 0.0f), 0.0f);
}

// Runs once a tick, after the drag and the keys. It moves the body first, then settles zoom and
// mode from the new place, then derives the eye height, and rebuilds the camera last so that the
// rebuild sees the final variables.
void DirectCameraControllerImpl::Update(const ObjectPtr& camera)
{
    GameObject& o = *camera;

    // One navigation step at the blended velocities: the heading turns by the rotation, the
    // body moves by the translation within the collision system and the height limits.
    AdvanceMoveTime(camera);
    NiPoint3 t, r;
    GetBlendedMove(camera, t, r);
    float newDirection = -1.0f;
    uint32_t blocker = 0;
    MoveByStep(camera, t.x, t.y, t.z, newDirection, blocker, false);
    if (r.z != 0.0f)
        SetHeading(camera, GetHeading(camera) + r.z);
    if (GetBool(o, GRAVITYMODE))
    {
        // The pivot stands on the ground.
        if (NiPoint3* translation = o.FindVec3Variable(TRANSLATION))
            translation->z = GetGroundHeightUnder(camera);
    }
    // Follows the move and the ground snap, so the limits apply to the place the body has really
    // reached.
    ClampToWorld();
    if (GetAnim(o, TARGETANIM) == kDead)
        SetAnim(o, TARGETANIM, AnimCode(kStand));

    NiPoint3* offset = o.FindVec3Variable(OFFSET);
    NiPoint3* heading = o.FindVec3Variable(HEADING);
    // Observing stops the zoom in ground mode and, in free mode, pulls the view to the object on
    // each tick.
    const bool observing = GetObjectId(o, INTERACTORID) != 0;
    const float minDistance = GetFloat(o, MINDISTANCE);
    const float maxDistance = GetFloat(o, MAXDISTANCE);
    const float startPitch = GetFloat(o, STARTPITCH) * kDegrees;

    if (GetBool(o, GRAVITYMODE))
    {
        // Positive velocity brings the eye closer, as OFFSET.x rises towards -MINDISTANCE. The
        // velocity is kept from tick to tick until a limit clears it or the wheel changes it.
        const float z = m_ZoomVelocity;
        if (!observing && offset && heading && z != 0.0f)
        {
            offset->x += z;
            if (z > 0.0f && offset->x >= -minDistance)
            {
                // Stops exactly at the limit with a level view: with MINDISTANCE 200, an offset of
                // -210 and a velocity of 15 would give -195 and is set to -200. From here
                // MouseLook may pitch the view.
                offset->x = -minDistance;
                heading->y = 0.0f;
                m_ZoomVelocity = 0.0f;
            }
            else if (z < 0.0f && offset->x <= -maxDistance)
            {
                offset->x = -maxDistance;
                heading->y = startPitch;
                m_ZoomVelocity = 0.0f;
                // Order matters: the walking velocity is cleared first, the mode is switched next,
                // and only then does ZoomOut take its free-mode branch and turn the rest of the
                // zoom into a climb. Called earlier, it would merely add to m_ZoomVelocity again.
                StopMove(camera);
                SetGravityMode(false);
                ZoomOut(-z);
            }
            else
                heading->y = PitchForDistance(o, offset->x);
        }
    }
    else
    {
        ObjectPtr observed;
        if (observing)
        {
            // An id whose object no longer exists leaves the view where it is.
            if (GAMEOBJECTMANAGER().GetObjectPtr(uint32_t(GetObjectId(o, INTERACTORID)), observed))
                JumpToObject(observed);
        }
        else if (GetVec3(o, TRANSLATION).z <= Floor(camera) && GetVec3(o, MOVETRANSLATION).z < 0.0f)
        {
            // Read before StopMove replaces the velocity. A descent of -30 becomes ZoomIn(30),
            // which in the ground mode just entered starts a zoom towards the pivot.
            const float descent = GetVec3(o, MOVETRANSLATION).z;
            StopMove(camera);
            SetGravityMode(true);
            ZoomIn(-descent);
        }
        // The mode is read again because the landing above may have changed it; the ground-mode
        // zoom then starts from the offset it already has.
        if (!GetBool(o, GRAVITYMODE) && offset && heading)
        {
            offset->x = -maxDistance;
            heading->y = startPitch;
        }
    }

    // Raises the eye along the pitch: at MINDISTANCE it is at VIEWHEIGHT, and with 500 units more
    // and a pitch of -30 degrees it is 500 * tan(30), about 289 units, higher. A negative pitch
    // thus looks down from above.
    if (offset && heading)
        offset->z = GetFloat(o, VIEWHEIGHT) + (-offset->x - minDistance) * std::tan(-heading->y);
    CAMERASYSTEM().UpdateCamera(camera);
    GRAPHICSYSTEM().SetGroundView(GetBool(o, GRAVITYMODE));
}

// ---- zoom -------------------------------------------------------------------------------

void DirectCameraControllerImpl::Zoom(const ObjectPtr& camera, float amount, bool in)
{
    const GameObject& o = *camera;
    if (GetBool(o, ZOOMLOCK))
        return;
    if (GetBool(o, GRAVITYMODE))
    {
        // Wheel steps add up and opposite ones cancel: two steps of 120 inwards at a zoom speed of
        // 0.1 give 24 units per update, and one step outwards halves that.
        m_ZoomVelocity += (in ? amount : -amount) * m_ZoomSpeed;
        return;
    }
    // At the floor there is no room to descend; the negated test also refuses a height that is
    // NaN.
    if (in && !(GetVec3(o, TRANSLATION).z > Floor(camera)))
        return;
    NiPoint3 t = GetVec3(o, MOVETRANSLATION), r = GetVec3(o, MOVEROTATION);
    NiPoint3 mt, mr;
    GetAnimationMove(camera, in ? kFlyDown : kFlyUp, mt, mr);
    // Added to the velocities already set, so a climb or descent doesn't cancel the sideways
    // flight and repeated wheel steps build up speed.
    t = t + mt * (amount * m_FlySpeed);
    r = r + mr * (amount * m_FlySpeed);
    SetMoveVelocity(camera, t, r, BlendTime(o, TIMESTAND2));
}

void DirectCameraControllerImpl::ZoomIn(float amount)
{
    if (const ObjectPtr camera = GetMaster())
        Zoom(camera, amount, true);
}

void DirectCameraControllerImpl::ZoomOut(float amount)
{
    if (const ObjectPtr camera = GetMaster())
        Zoom(camera, amount, false);
}

void DirectCameraControllerImpl::ZoomInFull()
{
    // On the ground the large velocity normally overshoots, and Update cuts it to the distance
    // limit.
    ZoomIn(kZoomFull);
}

void DirectCameraControllerImpl::ZoomOutFull()
{
    ZoomOut(kZoomFull);
}

bool DirectCameraControllerImpl::CanZoomIn() const
{
    const ObjectPtr camera = GetMaster();
    if (!camera)
        return false;
    const GameObject& o = *camera;
    if (GetBool(o, ZOOMLOCK))
        return false;
    // Free mode answers true whatever the height; whether a descent is possible there is tested in
    // Zoom itself.
    return !(GetBool(o, GRAVITYMODE) && GetVec3(o, OFFSET).x >= -GetFloat(o, MINDISTANCE));
}

bool DirectCameraControllerImpl::CanZoomOut() const
{
    const ObjectPtr camera = GetMaster();
    if (!camera)
        return false;
    const GameObject& o = *camera;
    if (GetBool(o, ZOOMLOCK))
        return false;
    return !(!GetBool(o, GRAVITYMODE) && GetVec3(o, TRANSLATION).z >= GetFloat(o, MAXHEIGHT));
}

// ---- switches -----------------------------------------------------------------------------

void DirectCameraControllerImpl::SetMasterFlag(int32_t key, bool on) const
{
    if (const ObjectPtr camera = GetMaster())
        SetBool(*camera, key, on);
}

bool DirectCameraControllerImpl::GetMasterFlag(int32_t key) const
{
    const ObjectPtr camera = GetMaster();
    return camera && GetBool(*camera, key);
}

void DirectCameraControllerImpl::SetZoomLock(bool on)
{
    SetMasterFlag(ZOOMLOCK, on);
}

bool DirectCameraControllerImpl::IsZoomLocked() const
{
    return GetMasterFlag(ZOOMLOCK);
}

void DirectCameraControllerImpl::SetDirectMode(bool on)
{
    SetMasterFlag(DIRECTMODE, on);
}

bool DirectCameraControllerImpl::IsDirectMode() const
{
    return GetMasterFlag(DIRECTMODE);
}

void DirectCameraControllerImpl::SetFollowedObject(uint32_t id)
{
    const ObjectPtr camera = GetMaster();
    if (!camera)
        return;
    // Adds the variable when the camera object lacks it, whereas SetObservedObject writes only to
    // an existing one. Both use INTERACTORID, so a followed object is also the observed one for
    // Update and KeyMove.
    if (uint32_t* followed = camera->FindULongVariable(INTERACTORID))
        *followed = id;
    else
        camera->AddULongVariable("interactorid", id);
}

uint32_t DirectCameraControllerImpl::GetFollowedObject() const
{
    const ObjectPtr camera = GetMaster();
    bool found = false;
    return camera ? camera->FindULongVariable(INTERACTORID, found) : 0;
}

void DirectCameraControllerImpl::SetGravityMode(bool on)
{
    const ObjectPtr camera = GetMaster();
    if (!camera)
        return;
    GameObject& o = *camera;
    // Keeps entering and leaving paired, so the camera isn't added to the collision system twice
    // or removed when it isn't in it.
    if (GetBool(o, GRAVITYMODE) == on)
        return;
    if (on)
    {
        // The mesh position is set before the camera is handed to the collision system and the AI,
        // so that it joins them as an agent standing on an unobstructed point.
        const NiPoint3 t = GetVec3(o, TRANSLATION);
        SetPos(o, POSITION, COLLISIONSYSTEM().ClosestUnobstructedPoint(t.x, t.y));
        SetBool(o, GRAVITYMODE, true);
        COLLISIONSYSTEM().AddGameObject(camera);
        AISYSTEM().AttachControllers(camera);
    }
    else
    {
        COLLISIONSYSTEM().RemoveGameObject(o.GetId());
        AISYSTEM().DetachObject(o.GetId());
        SetBool(o, GRAVITYMODE, false);
    }
}

bool DirectCameraControllerImpl::IsGravityMode() const
{
    return GetMasterFlag(GRAVITYMODE);
}

void DirectCameraControllerImpl::SetObservedObject(uint32_t id)
{
    if (const ObjectPtr camera = GetMaster())
        if (uint32_t* interactor = camera->FindULongVariable(INTERACTORID))
            *interactor = id;
}

uint32_t DirectCameraControllerImpl::GetObservedObject() const
{
    const ObjectPtr camera = GetMaster();
    return camera ? uint32_t(GetObjectId(*camera, INTERACTORID)) : 0;
}

void DirectCameraControllerImpl::SetMoveVelocity(const ObjectPtr& object,
                                                 const NiPoint3& translation,
                                                 const NiPoint3& rotation, float blendTime)
{
    if (!object)
        return;
    const GameObject& o = *object;
    // KeyMove calls this on each tick while a key is held; without the test an unchanged velocity
    // would start its blend anew each time. The blend time counts as a change too.
    if (GetVec3(o, MOVETRANSLATION) == translation && GetVec3(o, MOVEROTATION) == rotation &&
        GetFloat(o, BLENDTIME) == blendTime)
        return;
    StartMoveBlend(object, translation, rotation, blendTime, ANIMINTERP_LINEAR);
}

// ---- placing the view -----------------------------------------------------------------------

bool DirectCameraControllerImpl::ClampToWorld()
{
    const ObjectPtr camera = GetMaster();
    if (!camera)
        return false;
    GameObject& o = *camera;
    NiPoint3* translation = o.FindVec3Variable(TRANSLATION);
    if (!translation)
        return false;
    const float side = WORLD().GetWorldSize();
    // A world 5000 units wide leaves 20 to 4980 on both axes.
    const float low = kWorldMargin, high = side - kWorldMargin;
    auto clamp = [low, high](float v) { return std::max(low, std::min(v, high)); };

    if (GetBool(o, GRAVITYMODE))
    {
        const float x = clamp(translation->x), y = clamp(translation->y);
        if (x == translation->x && y == translation->y)
            return false;
        translation->x = x;
        translation->y = y;
        // POSITION has to follow TRANSLATION, or the agent on the mesh would stay outside the
        // limit.
        SetPos(o, POSITION, COLLISIONSYSTEM().GetMeshPositionBelow(x, y));
        CAMERASYSTEM().UpdateCamera(camera);
        return true;
    }

    Matrix33 yaw;
    yaw.MakeZRotation(GetVec3(o, ROTATION).z);
    // The eye is the object's place plus OFFSET turned by the heading; TRANSLATION alone is not
    // where the view starts.
    const NiPoint3 eye = *translation + yaw.MultiplyVector(GetVec3(o, OFFSET));
    const NiPoint3 d =
        CAMERASYSTEM().GetMasterRotation().MultiplyVector(NiPoint3(1.0f, 0.0f, 0.0f));
    // A level or rising view doesn't meet the ground plane in a usable place, and dividing by d.z
    // would give huge or reversed distances.
    if (d.z >= kLevelView)
        return false;
    const float g = WORLD().m_DefaultWorldHeight;
    // Follows the view axis down to the default world height. From an eye at x 4000 and height
    // 1000 with d.x 0.6, d.z -0.5 and ground at 0, k is 2000 and px is 5200; in a world of 5000
    // the view is brought back to 4980.
    const float k = (g - eye.z) / d.z;
    const float px = eye.x + k * d.x, py = eye.y + k * d.y;
    const float x = clamp(px), y = clamp(py);
    if (x == px && y == py)
        return false;
    return CAMERASYSTEM().LookAtGroundPoint(camera, x, y, g);
}

void DirectCameraControllerImpl::JumpTo(const NiPoint3& point)
{
    const ObjectPtr camera = GetMaster();
    if (!camera)
        return;
    GameObject& o = *camera;
    if (GetBool(o, GRAVITYMODE))
    {
        // TRANSLATION and POSITION are set together so that the visible pivot and its place on the
        // mesh agree before the rebuild.
        SetVec3(o, TRANSLATION, point);
        SetPos(o, POSITION, COLLISIONSYSTEM().GetMeshPositionBelow(point.x, point.y));
        CAMERASYSTEM().UpdateCamera(camera);
    }
    else
        CAMERASYSTEM().LookAtGroundPoint(camera, point.x, point.y, point.z + 90.0f);
    ClampToWorld();
}

void DirectCameraControllerImpl::JumpToObject(const ObjectPtr& object)
{
    if (object)
        JumpTo(GetVec3(*object, TRANSLATION));
}

// ---- gestures -------------------------------------------------------------------------------

void DirectCameraControllerImpl::StartRotation(const ObjectPtr& camera)
{
    GameObject& o = *camera;
    CURSORSYSTEM().SetCursor(CursorSystemImpl::CURSOR_ROTATE, 0);
    NiPoint3 centre;
    if (GetBool(o, GRAVITYMODE))
        centre = GetVec3(o, TRANSLATION);
    else
    {
        const CameraSystemImpl& cameras = CAMERASYSTEM();
        const NiPoint3 direction =
            cameras.GetMasterRotation().MultiplyVector(NiPoint3(1.0f, 0.0f, 0.0f));
        bool hit = false;
        GROUNDSURFACE().Intersect(centre, cameras.GetMasterTranslation(), direction, hit);
        // Looking past the ground gives no centre to turn about, so the turn isn't begun.
        if (!hit)
            return;
    }
    SetVec3(o, ROTATECENTER, centre);
    // The pointer and heading at the start are kept because ContinueRotation measures from them,
    // not from the previous event.
    SetLong(o, ROTATEPOSX, EVENTSYSTEM().GetLastMouseX());
    SetFloat(o, ROTATESTART, GetVec3(o, ROTATION).z);
    SetBool(o, ROTATEMODE, true);
}

void DirectCameraControllerImpl::ContinueRotation(const ObjectPtr& camera, int32_t key)
{
    GameObject& o = *camera;
    if (!GetBool(o, ROTATEMODE))
        return;
    const float current = GetVec3(o, ROTATION).z;
    float angle = 0.0f;
    // The page keys turn to a fixed heading, 90 degrees one way or the other, by asking for the
    // difference. From heading 0, PageDown turns by 90 degrees and its next repeat asks for 0,
    // which TurnBy skips.
    if (key == kKeyPageDown)
        angle = kPi / 2.0f - current;
    else if (key == kKeyPageUp)
        angle = -kPi / 2.0f - current;
    else
    {
        // Wide arithmetic: a loaded ROTATEPOSX may hold any value.
        const int64_t moved = int64_t(EVENTSYSTEM().GetLastMouseX()) - GetLong(o, ROTATEPOSX);
        // The target comes from the whole pointer movement and the current heading is subtracted,
        // so repeats don't pile up: start 1.0, 100 pixels at 0.01 aim at 2.0, and a camera already
        // at 1.5 turns by 0.5.
        angle = GetFloat(o, ROTATESTART) + static_cast<float>(moved) * m_TurnSpeed - current;
    }
    TurnBy(camera, angle);
}

// Turns place and heading by the same angle, so the centre keeps its spot in the view. Half a turn
// about x 100 takes a camera from x 50 to x 150. A zero or non-finite angle changes nothing.
void DirectCameraControllerImpl::TurnBy(const ObjectPtr& camera, float angle)
{
    GameObject& o = *camera;
    if (!GetBool(o, ROTATEMODE) || angle == 0.0f || !std::isfinite(angle))
        return;
    const float current = GetVec3(o, ROTATION).z;
    NiPoint3* translation = o.FindVec3Variable(TRANSLATION);
    NiPoint3* rotation = o.FindVec3Variable(ROTATION);
    // Checked before either is written, so the camera is never moved without being turned as well.
    if (!translation || !rotation)
        return;
    const NiPoint3 centre = GetVec3(o, ROTATECENTER);
    Matrix33 turn;
    turn.MakeZRotation(angle);
    *translation = centre + turn.MultiplyVector(*translation - centre);
    rotation->z = WrapTurn(current + angle);
    CAMERASYSTEM().UpdateCamera(camera);
}

void DirectCameraControllerImpl::EndRotation(const ObjectPtr& camera)
{
    SetBool(*camera, ROTATEMODE, false);
    CURSORSYSTEM().SetCursor(CursorSystemImpl::CURSOR_ARROW, 0);
}

void DirectCameraControllerImpl::BeginRotation()
{
    if (const ObjectPtr camera = GetMaster())
        StartRotation(camera);
}

void DirectCameraControllerImpl::Rotate(float angle)
{
    if (const ObjectPtr camera = GetMaster())
        TurnBy(camera, angle);
}

void DirectCameraControllerImpl::EndRotation()
{
    if (const ObjectPtr camera = GetMaster())
        EndRotation(camera);
}

void DirectCameraControllerImpl::StartDrag(const ObjectPtr& camera)
{
    GameObject& o = *camera;
    // Dragging belongs to free mode, and while a build tool is chosen the left button is left to
    // the tool.
    if (GetBool(o, GRAVITYMODE) || !BUILDSYSTEM().GetToolName().empty())
        return;
    const GraphicSystemImpl::GroundPoint& point = GRAPHICSYSTEM().m_MouseGroundPoint;
    if (!point.valid)
        return;
    // Stores the world point rather than the pointer position; DragUpdate brings this point back
    // under the pointer on each tick.
    SetVec3(o, MOVESTART, NiPoint3(point.x, point.y, point.z));
    SetBool(o, MOVEMODE, true);
}

void DirectCameraControllerImpl::MouseLook(const ObjectPtr& camera, const EventData& event)
{
    GameObject& o = *camera;
    // CanZoomIn is false at the minimum distance, where Update no longer sets the pitch from the
    // zoom, and also under ZOOMLOCK, so a locked zoom allows looking at any distance.
    if (!GetBool(o, GRAVITYMODE) || CanZoomIn())
        return;
    const float delta = static_cast<float>(event.value);
    if (event.type == evtMouseAxisX)
    {
        if (!GetBool(o, DIRECTMODE))
            return;
        // Only the variable changes here; the next Update rebuilds the camera with it. The pitch
        // below works the same way.
        if (NiPoint3* rotation = o.FindVec3Variable(ROTATION))
            rotation->z = WrapTurn(rotation->z + delta * m_TurnSpeed);
        return;
    }
    // Outside direct mode, holding the middle button allows pitching, while the sideways movement
    // is left to the rotation gesture.
    if (!GetBool(o, DIRECTMODE) && !EVENTSYSTEM().IsKeyDown(KEY_MOUSE_MIDDLE))
        return;
    NiPoint3* heading = o.FindVec3Variable(HEADING);
    if (!heading)
        return;
    heading->y -= delta * m_PitchSpeed;
    // Only the limit the movement heads for is applied, assuming a positive pitch speed. At -0.45
    // with MINPITCH -0.5, a delta of 10 at 0.01 would give -0.55 and stops at -0.5.
    if (delta < 0.0f)
        heading->y = std::min(heading->y, GetFloat(o, MAXPITCH));
    else if (delta > 0.0f)
        heading->y = std::max(heading->y, GetFloat(o, MINPITCH));
}
