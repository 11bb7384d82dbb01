/*
 * Keeps a scene node with a camera as its first child for each camera object, and copies the
 * object's variables into them. Initialize creates the objects from the camera folder, sets their
 * starting pose and registers them through AddCamera. UpdateCamera is the one place where
 * variables become transforms and a frustum; it also caches the master's world pose, which
 * LookAtGroundPoint later aims with. m_Master is only an id, so it can name a camera that is not
 * in the table.
 */
#include "game/graphics/CameraSystemImpl.h"

#include "engine/main/NiCamera.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiTMap.h"
#include "game/ai/AISystemImpl.h"
#include "game/data/Conversions.h"
#include "game/data/LogFiles.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/shell/FormattedLog.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <cmath>
#include <new>
#include <numbers>

TAMBER_DEFINE_SYSTEM(CAMERASYSTEM, CameraSystemImpl)

namespace
{
constexpr char16_t kSourceFile[] = u"CameraSystem";
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kDegrees = kPi / 180.0f;
constexpr uint32_t kBuckets = 13;
// The frustum's height-to-width ratio when no renderer tells the screen's.
constexpr float kDefaultAspect = 0.75f;

// File and line are fields of the shared log, so they must be set before the entry is written.
void Console(std::u16string_view text, uint32_t line)
{
    LogFiles& log = LOGFILES();
    log.m_File = kSourceFile;
    log.m_Line = line;
    log.WriteConsoleEntry(text);
}

// Multiplies Z by Y by X. The order matters: the same three angles in another order give a
// different orientation.
Matrix33 Rotation(float x, float y, float z)
{
    Matrix33 rx, ry, rz;
    rx.MakeXRotation(x);
    ry.MakeYRotation(y);
    rz.MakeZRotation(z);
    return rz.Multiply(ry).Multiply(rx);
}

// A variable the object lacks reads as 0, so callers need no check of their own.
float ReadFloat(const GameObject& object, int32_t id)
{
    bool found = false;
    const float value = object.FindFloatVariable(id, found);
    return found ? value : 0.0f;
}

NiPoint3 ReadVec3(const GameObject& object, int32_t id)
{
    bool found = false;
    const NiPoint3& value = object.FindVec3Variable(id, found);
    return found ? value : NiPoint3::ZERO;
}

// Into [0, 2 pi) by whole turns.
float WrapTurn(float angle)
{
    // Infinity stays infinity however many turns are taken off, so the loops below would never
    // end. Finite examples: -pi / 2 becomes 3 pi / 2, and 5 pi becomes pi.
    if (!std::isfinite(angle))
        return angle;
    while (angle >= kTwoPi)
        angle -= kTwoPi;
    while (angle < 0.0f)
        angle += kTwoPi;
    return angle;
}
} // namespace

// The table's smart pointers keep the nodes alive, and each node in turn keeps its camera.
struct CameraSystemImpl::Table
{
    NiTMap<uint32_t, NiPointer<NiNode>> map{kBuckets};
};

CameraSystemImpl::CameraSystemImpl()
    : m_Table(std::make_unique<Table>()), m_MasterRotation(Matrix33::IDENTITY)
{
    // These limits are static and hold for all NiCamera objects, so they are set before this
    // system creates its first.
    NiCamera::SetMinNearPlaneDist(1.0f);
    NiCamera::SetMaxFarNearRatio(100000.0f);
}

CameraSystemImpl::~CameraSystemImpl()
{
    RemoveAllCameras();
}

// The bare pointer outlives the local reference only because the table holds another; it is good
// until the entry is removed or replaced.
NiNode* CameraSystemImpl::GetCameraNode(uint32_t id) const
{
    NiPointer<NiNode> node;
    return m_Table->map.GetAt(id, node) ? static_cast<NiNode*>(node) : nullptr;
}

uint32_t CameraSystemImpl::GetCameraCount() const
{
    return m_Table->map.GetCount();
}

// A copy, so callers may change the table while they walk the ids. The order is that of the hash
// table, not of the ids or of their adding.
std::vector<uint32_t> CameraSystemImpl::GetCameraIds() const
{
    std::vector<uint32_t> ids;
    NiTMapIterator pos = m_Table->map.GetFirstPos();
    while (pos)
    {
        uint32_t id = 0;
        NiPointer<NiNode> node;
        m_Table->map.GetNext(pos, id, node);
        ids.push_back(id);
    }
    return ids;
}

bool CameraSystemImpl::AddCamera(const std::shared_ptr<GameObject>& object)
{
    if (!object || !object->GetBoolVariable(CAMERA))
        return false;
    NiPointer<NiCamera> camera = new (std::nothrow) NiCamera;
    if (!camera)
        return Console(u"new nicamera failed", __LINE__), false;
    NiPointer<NiNode> node = new (std::nothrow) NiNode;
    if (!node)
        return Console(u"new ninode failed", __LINE__), false;
    // The camera must be child 0: UpdateCamera and GetMasterCamera look for it there. Setting an
    // id that is already present replaces its node.
    node->AttachChild(camera);
    camera->SetRenderer(NiRenderer::GetRenderer());
    m_Table->map.SetAt(object->GetId(), node);
    UpdateCamera(object);
    return true;
}

void CameraSystemImpl::UpdateCamera(const std::shared_ptr<GameObject>& object)
{
    if (!object)
        return;
    NiNode* node = GetCameraNode(object->GetId());
    NiCamera* camera = node ? NiDynamicCast(NiCamera, node->GetChildAt(0)) : nullptr;
    if (!camera)
        return;
    const GameObject& o = *object;
    const NiPoint3 r = ReadVec3(o, ROTATION);
    const NiPoint3 t = ReadVec3(o, TRANSLATION);
    const NiPoint3 offset = ReadVec3(o, OFFSET);
    const NiPoint3 h = ReadVec3(o, HEADING);
    float zoom = ReadFloat(o, ZOOM);
    // Also catches NaN. The floor of 0.1 limits the frustum's half width below to 10.
    if (!(zoom > 0.0f))
        zoom = 0.1f;

    // The camera gets heading and offset relative to the node, and the node gets rotation and
    // translation below. Turning the node therefore swings the camera around the object's
    // translation.
    camera->SetRotate(Rotation(h.x - kPi / 2.0f, h.y, h.z));
    camera->SetTranslate(offset);

    // Zoom 2 gives a half width of 0.5, and on a 1920 x 1080 screen the aspect is 0.5625, so the
    // half height is 0.28125. An ASPECT variable takes precedence over the screen.
    const float w = 1.0f / zoom;
    float aspect = kDefaultAspect;
    bool hasAspect = false;
    const float objectAspect = o.FindFloatVariable(ASPECT, hasAspect);
    if (hasAspect)
        aspect = objectAspect;
    else if (NiRenderer* renderer = NiRenderer::GetRenderer())
    {
        const uint32_t width = renderer->GetBufferWidth();
        if (width != 0)
            aspect = static_cast<float>(renderer->GetBufferHeight()) / static_cast<float>(width);
    }
    camera->AssignFrustum(ViewFrustum(-w, w, aspect * w, -aspect * w, ReadFloat(o, NEARPLANE),
                                      ReadFloat(o, FARPLANE), false));
    camera->SetLODAdjust(ReadFloat(o, LODSCALE));

    node->SetRotate(Rotation(r.x, r.y, r.z));
    node->SetTranslate(t);
    // World transforms are worked out here, so the master's pose must be read after this call.
    node->UpdateAndPropagate(0.0f, false);

    if (object->GetId() == m_Master)
    {
        m_MasterRotation = camera->GetWorldRotate();
        m_MasterTranslation = camera->GetWorldTranslate();
    }
}

void CameraSystemImpl::UpdateAllCameras()
{
    for (uint32_t id : GetCameraIds())
    {
        std::shared_ptr<GameObject> object;
        // Cameras whose object can no longer be found are passed over and keep their last pose.
        if (GAMEOBJECTMANAGER().GetObjectById(id, object))
            UpdateCamera(object);
    }
}

bool CameraSystemImpl::RemoveCamera(uint32_t id)
{
    // Leaves m_Master alone; if the master itself is removed, GetMasterCamera answers null until
    // another is chosen.
    return m_Table->map.RemoveAt(id);
}

void CameraSystemImpl::RemoveAllCameras()
{
    m_Table->map.RemoveAll();
}

NiCamera* CameraSystemImpl::GetMasterCamera() const
{
    NiNode* node = GetCameraNode(m_Master);
    return node ? NiDynamicCast(NiCamera, node->GetChildAt(0)) : nullptr;
}

void CameraSystemImpl::SelectNextMaster()
{
    const std::vector<uint32_t> ids = GetCameraIds();
    if (ids.empty())
        return;
    for (size_t i = 0; i < ids.size(); ++i)
    {
        if (ids[i] == m_Master)
        {
            // Wraps round at the end: with ids 4, 7 and 9 in table order, 9 is followed by 4. A
            // master that is not in the table leads to the first id.
            m_Master = ids[(i + 1) % ids.size()];
            return;
        }
    }
    m_Master = ids.front();
}

// The first camera in table order with this name wins; without a match the master stays as it was.
bool CameraSystemImpl::SetMasterByName(const std::string& name)
{
    for (uint32_t id : GetCameraIds())
    {
        std::shared_ptr<GameObject> object;
        if (!GAMEOBJECTMANAGER().GetObjectById(id, object) || !object || object->GetName() != name)
            continue;
        m_Master = id;
        LogFiles& log = LOGFILES();
        log.m_File = kSourceFile;
        log.m_Line = __LINE__;
        shell::WriteConsoleFormatted(false, u"set new master camera to #", NarrowToWide(name));
        return true;
    }
    return false;
}

bool CameraSystemImpl::Initialize()
{
    RemoveAllCameras();
    ObjectDefinitionStore& data = DATA();
    const uint32_t count = data.CountObjectFiles("camera");
    const float side = WORLD().GetWorldSize();
    for (uint32_t i = 0; i < count; ++i)
    {
        const std::string name = data.GetObjectFileName(i, "camera");
        const std::shared_ptr<GameObject> object =
            GAMEOBJECTMANAGER().CreateObject(name, "camera", true, 0);
        if (!object)
            continue;
        if (!object->GetBoolVariable(CAMERA))
        {
            LogFiles& log = LOGFILES();
            log.m_File = kSourceFile;
            log.m_Line = __LINE__;
            log.WriteConsoleEntry(shell::FormatLogMessage(
                u"game object (#,#) is no valid camera object",
                {NarrowToWide(object->GetName()), NarrowToWide(object->GetFolder())}));
            continue;
        }
        // Variables the object file does not define are left out, not created.
        NiPoint3* translation = object->FindVec3Variable(TRANSLATION);
        // The start is the middle of the world at height 1000, whatever the object file says.
        if (translation)
            *translation = NiPoint3(side / 2.0f, side / 2.0f, 1000.0f);
        if (NiPoint3* rotation = object->FindVec3Variable(ROTATION))
        {
            // The start direction is in degrees: -90 becomes -pi / 2 and is then wrapped to 3 pi /
            // 2.
            rotation->z = ReadFloat(*object, STARTDIRECTION) * kDegrees;
            rotation->x = WrapTurn(rotation->x);
            rotation->y = WrapTurn(rotation->y);
            rotation->z = WrapTurn(rotation->z);
        }
        NiPoint3* heading = object->FindVec3Variable(HEADING);
        if (heading)
            heading->y = ReadFloat(*object, STARTPITCH) * kDegrees;
        // Comes after the heading because it uses the pitch just set. With MAXDISTANCE 1500,
        // MINDISTANCE 500 and a pitch of -45 degrees, x is -1500 and z is VIEWHEIGHT + 1000 *
        // tan(45 degrees), that is 1000 above VIEWHEIGHT.
        if (NiPoint3* offset = object->FindVec3Variable(OFFSET))
        {
            const float maxDistance = ReadFloat(*object, MAXDISTANCE);
            const float pitch = heading ? heading->y : 0.0f;
            offset->x = -maxDistance;
            offset->z = ReadFloat(*object, VIEWHEIGHT) +
                        (maxDistance - ReadFloat(*object, MINDISTANCE)) * std::tan(-pitch);
        }
        if (cPosition* position = object->FindPositionVariable(POSITION))
        {
            const NiPoint3 t = translation ? *translation : NiPoint3::ZERO;
            *position = COLLISIONSYSTEM().GetMeshPositionBelow(std::trunc(t.x), std::trunc(t.y));
        }
        AddCamera(object);
        COLLISIONSYSTEM().AddGameObject(object);
        AISYSTEM().AttachControllers(object);
        if (name == "master")
            m_Master = object->GetId();
        // AddCamera has already updated once, but before m_Master was set; this second call is
        // what caches the pose of a new master.
        UpdateCamera(object);
    }
    return true;
}

// Slides the object sideways until the master's line of sight meets (a, b) at height c; its own
// height stays unchanged. The eye is worked out from the object's yaw and offset, while the
// direction comes from the cached master rotation.
bool CameraSystemImpl::LookAtGroundPoint(const std::shared_ptr<GameObject>& object, float a,
                                         float b, float c)
{
    NiPoint3* translation = object ? object->FindVec3Variable(TRANSLATION) : nullptr;
    if (!translation)
        return false;
    const NiPoint3 o = ReadVec3(*object, OFFSET);
    const NiPoint3 r = ReadVec3(*object, ROTATION);
    Matrix33 yaw;
    yaw.MakeZRotation(r.z);
    const NiPoint3 eye = *translation + yaw.MultiplyVector(o);
    const NiPoint3 d = m_MasterRotation.MultiplyVector(NiPoint3(1.0f, 0.0f, 0.0f));
    // A level or rising view never comes down to the point, and a nearly level one would give a
    // huge k.
    if (d.z >= -0.01f)
        return false;
    // With the eye at (0, 0, 1000), d = (0.6, 0, -0.8) and c = 0, k is 1250 and the view meets the
    // plane at x = 750. For a = 1000 the object moves by 250, and the meeting point moves with it.
    const float k = (c - eye.z) / d.z;
    translation->x += a - (eye.x + k * d.x);
    translation->y += b - (eye.y + k * d.y);
    UpdateCamera(object);
    return true;
}
