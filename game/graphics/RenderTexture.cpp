/*
 * Draws a single game object into an offscreen texture, through a camera that frames it by its
 * extents. Create makes the camera and the target, SetObject or SetObjectById supplies a game
 * object with the graphic built from it, and Render updates the graphic, places the camera and
 * draws. Render returns false while one of these is missing, so it may be called before an object
 * is chosen. Object and graphic are replaced together, the graphic being destroyed through the
 * graphic system before the object is let go. The two free functions at the top also serve the
 * sprite repository.
 */
#include "game/graphics/RenderTexture.h"

#include "game/ai/AISystemImpl.h"
#include "game/data/LogFiles.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/GraphicFrameSiblings.h"
#include "game/graphics/GraphicObject.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/graphics/GraphicUtil.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include "engine/main/Matrix33.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiRenderedTexture.h"
#include "engine/main/NiRenderer.h"
#include "platform/win32/CodePage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr float kPi = std::numbers::pi_v<float>;
constexpr uint32_t kClearColourAndDepth = NiRenderer::CLEAR_BACKBUFFER | NiRenderer::CLEAR_ZBUFFER;
// Used both for clearing a fresh target and for every drawn frame, so a target that has no picture
// yet shows the same background.
const NiColor kBackground(0.2f, 0.2f, 0.2f);
// Animation codes of a preview: swimming for water navigators, walking for the others.
constexpr int32_t kSwimCode = 134;
constexpr int32_t kWalkCode = 114;
// Degrees per second of game time on the turntable.
constexpr float kTurnSpeed = 36.0f;

float SecondsPerTick()
{
    return AISYSTEM().GetSecondsPerTick();
}
} // namespace

// Only the near and far planes are changed here. The side planes keep the camera's defaults until
// a PlaceCamera sets them to fit an object.
NiPointer<NiCamera> CreatePictureCamera(NiRenderer* renderer, float nearPlane, float farPlane)
{
    NiPointer<NiCamera> camera = new NiCamera;
    camera->SetRenderer(renderer);
    ViewFrustum frustum = camera->GetViewFrustum();
    frustum.m_fNear = nearPlane;
    frustum.m_fFar = farPlane;
    camera->AssignFrustum(frustum);
    return camera;
}

std::shared_ptr<GameObject> CreatePictureObject(const std::string& name, const std::string& folder,
                                                const char16_t* logFile)
{
    if (!DATA().HasItem(name, folder))
    {
        LogFiles& log = LOGFILES();
        log.m_File = logFile;
        log.m_Line = __LINE__;
        log.LogDebugArgs(false, u"# in # not found", platform::Cp1252ToUtf16(name),
                         platform::Cp1252ToUtf16(folder));
        return nullptr;
    }
    auto object = std::make_shared<GameObject>(name, folder, true);
    object->SetId(GameObjectManager::NewId());
    // An object without GRAPHIC is dropped here without a log line, unlike the missing item above.
    if (!object->GetBoolVariable(GRAPHIC))
        return nullptr;
    return object;
}

RenderTexture::RenderTexture() = default;

RenderTexture::~RenderTexture()
{
    Release();
}

NiCamera* RenderTexture::GetCamera() const
{
    return m_Camera;
}

NiRenderedTexture* RenderTexture::GetTarget() const
{
    return m_Target;
}

GraphicObject* RenderTexture::GetGraphicObject() const
{
    return m_Graphic;
}

// Goes further than Release in one respect: it also rewinds the turn angle and switches the
// turntable off, both of which Release leaves as they are.
void RenderTexture::Clear()
{
    m_Camera = nullptr;
    m_Target = nullptr;
    m_Object.reset();
    m_Graphic = nullptr;
    m_TurnAngle = 0.0f;
    m_HasGraphicObject = false;
    m_Created = false;
    m_Turntable = false;
}

bool RenderTexture::Create(uint32_t width, uint32_t height)
{
    NiRenderer* renderer = NiRenderer::GetRenderer();
    if (!renderer)
        return false;
    // The camera has to exist before CreateTarget, which clears the new target through it. The
    // result says only that there was a renderer; whether a target could be made is checked again
    // by Render.
    m_Camera = CreatePictureCamera(renderer, kNear, kFar);
    CreateTarget(width, height);
    m_Created = true;
    return true;
}

void RenderTexture::CreateTarget(uint32_t width, uint32_t height)
{
    NiRenderer* renderer = NiRenderer::GetRenderer();
    if (!renderer)
        return;
    // Dropping the old target first gives up this reference before the new texture is allocated,
    // so the two need not exist side by side.
    m_Target = nullptr;
    m_Target = NiRenderedTexture::Create(width, height, renderer);
    if (!m_Target || !renderer->SetRenderTarget(m_Target))
        return;
    renderer->SetBackgroundColor(kBackground);
    if (m_Camera)
        m_Camera->ClearViewport(kClearColourAndDepth);
    // The target is deselected again so that later drawing does not land in it.
    renderer->SetRenderTarget(nullptr);
}

bool RenderTexture::SetObject(const std::string& name, const std::string& folder,
                              int32_t morphState)
{
    // The old preview goes first, so every failure below leaves the render texture without an
    // object instead of showing the previous one.
    ReleaseObject();
    // The preview goes with this render texture.
    m_Object = CreatePictureObject(name, folder, u"RenderTexture.cpp");
    if (!m_Object)
        return false;
    GameObject& o = *m_Object;
    // The preview gets no path-finding agent: it stands nowhere in the world, and its handle
    // stays empty so that nothing ever releases a handle it does not hold.
    if (AnimCode* animation = o.FindAnimCodeVariable(ANIMATION))
        *animation = AnimCode(o.GetBoolVariable(WATERNAVIGATOR) ? kSwimCode : kWalkCode);
    if (o.GetBoolVariable(ANIMAL))
    {
        if (MorphState* morph = o.FindMorphStateVariable(MORPHSTATE))
            *morph = MorphState(morphState);
    }
    // The turntable drives the clock itself: PLAY is switched off, TIME starts at 0, and Render
    // then adds the seconds of one tick on each call. An object without PLAY keeps its TIME here
    // and in Render alike.
    if (m_Turntable)
    {
        if (bool* play = o.FindBoolVariable(PLAY))
        {
            *play = false;
            if (float* time = o.FindFloatVariable(TIME))
                *time = 0.0f;
        }
    }
    o.ReadDistanceSettings();

    m_Graphic = GRAPHICSYSTEM().CreateGraphicObject(m_Object);
    if (!m_Graphic)
    {
        // Without a graphic the object is dropped too, so after SetObject either both are held or
        // neither.
        m_Object.reset();
        return false;
    }
    m_HasGraphicObject = true;
    return true;
}

bool RenderTexture::SetObjectById(uint32_t id)
{
    // The flag is part of the test because an object whose graphic could not be made stays in
    // m_Object. Asking for the same id again then makes another attempt instead of reporting
    // success.
    if (m_Object && m_Object->GetId() == id && m_HasGraphicObject)
        return true;
    ReleaseObject();
    // Id 0 stands for no object: the preview has just been emptied and stays so.
    if (id == 0)
        return false;
    m_Object = GAMEOBJECTMANAGER().FindObject(id);
    if (!m_Object)
        return false;
    m_Graphic = GRAPHICSYSTEM().CreateGraphicObject(m_Object);
    m_HasGraphicObject = m_Graphic != nullptr;
    return m_HasGraphicObject;
}

// The graphic was created from the object, so it is destroyed first and the shared reference to
// the object is given up last. Calling this with nothing held does no harm.
void RenderTexture::ReleaseObject()
{
    if (m_Graphic)
    {
        GRAPHICSYSTEM().DestroyGraphicObject(m_Graphic);
        m_Graphic = nullptr;
    }
    m_HasGraphicObject = false;
    m_Object.reset();
}

void RenderTexture::Release()
{
    // The camera is reference counted and might still be held elsewhere, so it is cut off from the
    // scene and the renderer before this reference goes.
    if (m_Camera)
    {
        m_Camera->SetScene(nullptr);
        m_Camera->SetRenderer(nullptr);
    }
    m_Camera = nullptr;
    m_Target = nullptr;
    m_Created = false;
    ReleaseObject();
}

// Expects m_Graphic, m_Object and m_Camera to be set, which Render checks beforehand. The camera
// stands on a horizontal offset turned by the heading, looks back along it, and gets a frustum
// that fits the largest half extent.
bool RenderTexture::PlaceCamera()
{
    const GraphicObject& graphic = *m_Graphic;
    const NiPoint3& half = graphic.GetDimension();
    const NiPoint3& p = graphic.GetPosition();
    const float rz = graphic.GetRotation().z;

    const float size = std::max({half.x, half.y, half.z});
    // The distance grows with height and width. For half extents (10, 5, 20), l is 2 * 20 + 10 =
    // 50, the offset (50, 12.5, 0) and the distance about 51.5.
    const float l = 2.0f * half.z + half.x;
    const NiPoint3 offset(l, l / 4.0f, 0.0f);

    // The offset is subtracted from the position further down, so the half turn puts the camera on
    // the side the object's own x axis points to, slightly off to one side.
    float heading = kPi + rz;
    NiCamera* master = CAMERASYSTEM().GetMasterCamera();
    if (m_Object->GetBoolVariable(PLANT) && master)
    {
        const NiPoint3& view = master->GetWorldDirection();
        heading = HeadingAngleFromDirection(view.y, view.x);
    }
    else if (m_Turntable)
    {
        // The angle advances once per call, in degrees. At 36 degrees per second a turn takes 10
        // seconds, so a single subtraction keeps the angle below 360 for any tick shorter than
        // that.
        m_TurnAngle += SecondsPerTick() * kTurnSpeed;
        if (m_TurnAngle >= 360.0f)
            m_TurnAngle -= 360.0f;
        heading = m_TurnAngle * kPi / 180.0f + kPi + rz;
    }

    const float c = std::cos(heading), s = std::sin(heading);
    const NiPoint3 turned(offset.x * c - offset.y * s, offset.x * s + offset.y * c, offset.z);
    const float distance =
        std::sqrt(turned.x * turned.x + turned.y * turned.y + turned.z * turned.z);
    // An object without extent gives the camera no distance to frame it from.
    if (!(distance > 0.0f) || !std::isfinite(distance))
        return false;

    // offset.z is 0, so turned.z is 0 as well and the two fractions of half.z add up to one whole.
    // With half.z 20 the camera is 20 above the object's position and looks horizontally.
    m_Camera->SetTranslate(
        NiPoint3(p.x - turned.x, p.y - turned.y, p.z + 0.75f * half.z - turned.z + 0.25f * half.z));
    const NiPoint3 direction(turned.x / distance, turned.y / distance, turned.z / distance);
    const NiPoint3 up(0.0f, 0.0f, 1.0f);
    Matrix33 rotation;
    // The columns are view direction, up and right. The direction is horizontal and of unit
    // length, so it is perpendicular to up and the matrix is a pure rotation.
    rotation.SetCol(0, direction);
    rotation.SetCol(1, up);
    rotation.SetCol(2, direction.Cross(up));
    m_Camera->SetRotate(rotation);
    m_Camera->Update(0.0f, true);

    // The frustum sides are measured at unit distance, so at the object the view reaches 1.5 times
    // the largest half extent each way. With size 20 and distance 51.5, q is about 0.58 and the
    // view covers 30 units to each side.
    const float q = size / distance * 1.5f;
    ViewFrustum frustum = m_Camera->GetViewFrustum();
    frustum.m_fLeft = -q;
    frustum.m_fRight = q;
    frustum.m_fTop = q;
    frustum.m_fBottom = -q;
    m_Camera->AssignFrustum(frustum);
    return true;
}

bool RenderTexture::Render()
{
    if (!m_Created || !m_Camera || !m_Graphic || !m_Graphic->GetRoot() || !m_Object)
        return false;
    NiRenderer* renderer = m_Camera->GetRenderer();
    // Selecting the target is the last condition, so the earlier failures leave the renderer's
    // target untouched.
    if (!renderer || !m_Target || !renderer->SetRenderTarget(m_Target))
        return false;

    GameObject& o = *m_Object;
    if (m_Turntable && o.HasBoolVariable(PLAY))
    {
        if (float* time = o.FindFloatVariable(TIME))
            *time += SecondsPerTick();
    }

    GraphicSystemImpl& graphics = GRAPHICSYSTEM();
    NiCamera* master = CAMERASYSTEM().GetMasterCamera();
    // The constants are set first without an object and then with the values of this one, all of
    // them read from the graphic before it is updated.
    graphics.SetFrameShaderConstants(master, nullptr);
    GraphicObject& graphic = *m_Graphic;
    ShaderConstantObject constants;
    constants.kind = graphic.GetKind();
    constants.x = graphic.GetPosition().x;
    constants.y = graphic.GetPosition().y;
    constants.z = graphic.GetPosition().z;
    constants.halfHeight = graphic.GetDimension().z;
    constants.textureWeight = graphic.m_TextureWeight;
    constants.cameraDistance = graphic.m_CameraDistance;
    constants.cullDistance = graphic.GetCullDistance();
    graphics.SetFrameShaderConstants(master, &constants);

    // The update comes before PlaceCamera, which reads position, rotation and extents from the
    // same graphic.
    graphics.UpdateObject(m_Graphic, o, m_Camera);
    if (!PlaceCamera())
    {
        // Nothing has been cleared yet at this point, so the texture keeps its previous picture.
        renderer->SetRenderTarget(nullptr);
        return false;
    }

    renderer->SetBackgroundColor(kBackground);
    m_Camera->ClearViewport(kClearColourAndDepth);
    // Trees are not drawn by the camera's Render. Their geometry is culled and drawn inside a
    // frame opened here, so the renderer has to be given the camera data by hand first.
    if (graphic.GetKind() == GRAPHICDATA_SPT)
    {
        const NiCamera& camera = *m_Camera;
        renderer->SetCameraData(camera.GetWorldLocation(), camera.GetWorldDirection(),
                                camera.GetWorldUpVector(), camera.GetWorldRightVector(),
                                camera.GetViewFrustum(), camera.GetViewPort(), false);
        graphics.GetFrameSiblings().SetPlantCamera(m_Camera);
        if (renderer->BeginFrame())
        {
            graphic.CullAllTreeGeometry(*m_Camera, false);
            renderer->EndFrame();
        }
    }
    else
    {
        m_Camera->SetScene(graphic.GetRoot());
        m_Camera->Render();
    }
    m_Camera->FinishFrame();
    // The camera must not keep the object's root as its scene, as ReleaseObject may destroy the
    // graphic before the next call.
    m_Camera->SetScene(nullptr);
    renderer->SetRenderTarget(nullptr);
    return true;
}
