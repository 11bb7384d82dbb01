/*
 * Runs a full-screen overlay with three modes and ties the right mouse button to what the current
 * mode does. SetMode puts the camera in direct mode, shows the matching frame, closes the build
 * menu and chooses cursor or crosshair; Leave undoes this and opens the menu again. Between the
 * two, OnUpdate keeps the crosshair in step with the object under the screen centre, and
 * OnMouseRPress either narcotizes that object and creates a bullet or takes a photo, then reports
 * the object's name to the objectives. Init has to succeed before the frames and the crosshair can
 * appear, and both handlers test the mode first, so they do nothing outside it.
 */
#include "game/panels/HuntermodeImpl.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/AIInteract.h"
#include "game/behaviour/StateMachine.h"
#include "game/data/Conversions.h"
#include "game/devtools/TestImpl.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/graphics/CursorSystemImpl.h"
#include "game/graphics/DirectCameraControllerImpl.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/graphics/GraphicUtil.h"
#include "game/gui/GUIGraphicSystemImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/hud/FrontEndImpl.h"
#include "game/shell/EventData.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiScreenGeometry.h"
#include "engine/main/NiTexture.h"

TAMBER_DEFINE_SYSTEM(HUNTERMODE, HuntermodeImpl)

namespace
{
// The two names are also the keys for unregistering, so registration and removal must use the same
// string with the same event type.
constexpr char kUpdateHandler[] = "HuntermodeImpl::OnUpdate";
constexpr char kPressHandler[] = "HuntermodeImpl::OnMouseRPress";
constexpr int32_t kArrowCursor = 2;
// What a hit object gets: the anaesthesia interaction (it drops where it stands, as the
// "dead" animation shows) and the AI state that holds it there.
constexpr int32_t kAnaesthesiaInteraction = 200;
constexpr int32_t kAnaesthetisedState = 22;
} // namespace

HuntermodeImpl::HuntermodeImpl() : GUIScreen("huntermode.txt") {}

HuntermodeImpl::~HuntermodeImpl() = default;

// Runs at the start of Init and at the end of Exit. It only forgets the widget pointers, but it
// does give back the crosshair and its textures.
void HuntermodeImpl::Reset()
{
    m_AnesthesiaBack = m_FotoBack = m_ObserverBack = nullptr;
    m_ExitButton = nullptr;
    m_Mode = 0;
    m_AimedObject = 0;
    // Detaching comes before the pointer is cleared, because afterwards nothing here could name
    // the object to the GUI's graphics system.
    if (m_Crosshair && m_CrosshairAttached)
        GUIGRAPHICSYSTEM().DetachScreenObject(m_Crosshair);
    m_CrosshairAttached = false;
    m_Crosshair = nullptr;
    ReleaseCrosshairTextures();
}

bool HuntermodeImpl::Init()
{
    // Built again: the handlers of the first build go first, so that each is there once.
    if (m_Registered)
    {
        EVENTSYSTEM().UnregisterHandler(kUpdateHandler, evtTimer);
        EVENTSYSTEM().UnregisterHandler(kPressHandler, evtKeyRelease);
        m_Registered = false;
    }
    Reset();
    // A missing widget ends Init before any handler is registered, so m_Registered stays false and
    // Exit has none to remove.
    if (!LoadLayout() || !Find(m_AnesthesiaBack, u"anesthesiamodeback") ||
        !Find(m_FotoBack, u"fotomodeback") || !Find(m_ObserverBack, u"observermodeback") ||
        !Find(m_ExitButton, u"exithuntermode"))
        return false;
    m_ExitButton->AddEventHandler(GUIBase::EventLeftClick, [this] { Leave(); });

    EventSystemImpl& events = EVENTSYSTEM();
    events.RegisterHandler(
        kPressHandler, [this](EventData event) { return OnMouseRPress(event); }, evtKeyRelease,
        KEY_MOUSE_RIGHT, 0, 0, 0);
    events.RegisterHandler(
        kUpdateHandler, [this](EventData event) { return OnUpdate(event); }, evtTimer, 0, 0, 1,
        0);
    // Set before the renderer is tested: if Init fails below, Exit or a second Init still removes
    // the handlers.
    m_Registered = true;

    if (!NiRenderer::GetRenderer())
        return false;
    uint16_t width = 0, height = 0;
    GUI().GetScreenSize(width, height);
    // The halves are whole numbers. On a 1024 by 768 screen the centre is 512, 384 and the
    // rectangle spans 462 to 562 across and 334 to 434 down.
    const float cx = width / 2, cy = height / 2;
    m_Crosshair = GRAPHICSYSTEM().CreateScreenRectangle(cx - 50.0f, cx + 50.0f, cy - 50.0f,
                                                        cy + 50.0f);
    return m_Crosshair != nullptr;
}

void HuntermodeImpl::Exit()
{
    if (m_Registered)
    {
        EventSystemImpl& events = EVENTSYSTEM();
        events.UnregisterHandler(kUpdateHandler, evtTimer);
        events.UnregisterHandler(kPressHandler, evtKeyRelease);
        m_Registered = false;
    }
    GUIScreen::Exit();
    Reset();
}

void HuntermodeImpl::ReleaseCrosshairTextures()
{
    // Each texture is released only if it was fetched, so a second call in a row releases nothing.
    // m_CrosshairTexture is a plain pointer to one of the two and must be cleared with them.
    GraphicDataImpl& data = GRAPHICDATA();
    if (m_CrosshairFail)
        data.ReleaseResource("crosshairfail", "cursor");
    if (m_CrosshairHit)
        data.ReleaseResource("crosshairhit", "cursor");
    m_CrosshairFail = nullptr;
    m_CrosshairHit = nullptr;
    m_CrosshairTexture = nullptr;
}

void HuntermodeImpl::SetCrosshairTexture(NiTexture* texture)
{
    // The choice is remembered even without a crosshair.
    m_CrosshairTexture = texture;
    if (!m_Crosshair)
        return;
    SetBaseTexture(m_Crosshair, texture, false, 0);
    m_Crosshair->UpdateProperties();
    m_Crosshair->Update(0.0f);
    // The GUI's screen root draws its objects only within its bound: take the crosshair in.
    if (NiNode* root = m_Crosshair->GetParent())
        root->UpdateWorldBound();
}

void HuntermodeImpl::SetMode(int32_t mode)
{
    // The camera mode and m_Mode change even when no layer is loaded; only the visible part below
    // depends on the widgets.
    DIRECTCAMERACONTROLLER().SetDirectMode(true);
    m_Mode = mode;
    Layer* layer = GetLayer();
    if (!layer || !m_AnesthesiaBack)
        return;
    m_AnesthesiaBack->SetVisible(mode == 1);
    m_FotoBack->SetVisible(mode == 2);
    m_ObserverBack->SetVisible(mode == 3);
    layer->SetVisible(true);
    layer->Update();
    m_AnesthesiaBack->BringToFront();
    m_FotoBack->BringToFront();
    m_ObserverBack->BringToFront();
    m_ExitButton->BringToFront();
    // The build menu's close handler enters the mode its stage asks for; a stage that asks for
    // both would have the two call each other without end: the nested call is not repeated.
    if (!m_Entering)
    {
        m_Entering = true;
        FRONTEND().ExitPressed();
        m_Entering = false;
    }
    CursorSystemImpl& cursor = CURSORSYSTEM();
    // Tests m_Mode and not the parameter, since a nested call during ExitPressed may have changed
    // it. If SetMode(1) leads to a nested SetMode(2), the outer call also ends with the cursor of
    // mode 2.
    if (m_Mode == 1)
    {
        GraphicDataImpl& data = GRAPHICDATA();
        // The textures are fetched once and kept until Leave or Reset, so entering mode 1 again
        // does not request them a second time.
        if (!m_CrosshairFail)
            m_CrosshairFail = data.GetTexture("crosshairfail", "cursor");
        if (!m_CrosshairHit)
            m_CrosshairHit = data.GetTexture("crosshairhit", "cursor");
        if (m_Crosshair && !m_CrosshairAttached)
            m_CrosshairAttached = GUIGRAPHICSYSTEM().AttachScreenObject(m_Crosshair);
        // Starts with the miss picture; OnUpdate changes it as soon as the aimed object differs
        // from the stored one.
        SetCrosshairTexture(m_CrosshairFail);
        cursor.SetCursor(0, 0);
    }
    else if (m_Mode == 2)
        cursor.SetCursor(0, 0);
    else
        cursor.SetCursor(kArrowCursor, 1);
}

void HuntermodeImpl::Leave()
{
    ++m_LeaveCount;
    DIRECTCAMERACONTROLLER().SetDirectMode(false);
    m_Mode = 0;
    // Without a layer the widget work is skipped, but the camera, the build menu and the cursor
    // are still restored.
    if (Layer* layer = GetLayer())
    {
        layer->SetVisible(false);
        layer->Update();
        if (m_Crosshair && m_CrosshairAttached)
            GUIGRAPHICSYSTEM().DetachScreenObject(m_Crosshair);
        m_CrosshairAttached = false;
        ReleaseCrosshairTextures();
        m_AimedObject = 0;
    }
    FRONTEND().OpenPressed();
    CURSORSYSTEM().SetCursor(kArrowCursor, 1);
}

uint32_t HuntermodeImpl::AimedAt() const
{
    // An aim function replaces picking entirely, for the crosshair as well as for the shot.
    if (m_Aim)
        return m_Aim();
    uint16_t width = 0, height = 0;
    GUI().GetScreenSize(width, height);
    return GRAPHICSYSTEM().PickObject(width / 2, height / 2);
}

bool HuntermodeImpl::OnUpdate(const EventData&)
{
    if (m_Mode != 1 || !m_Crosshair)
        return false;
    const uint32_t aimed = AimedAt();
    // The texture is set only when the aimed object changes, which spares a geometry update on
    // each timer event. Going from one object straight to another sets the hit picture again.
    if (aimed != m_AimedObject)
    {
        m_AimedObject = aimed;
        SetCrosshairTexture(aimed != 0 ? m_CrosshairHit : m_CrosshairFail);
    }
    return false;
}

bool HuntermodeImpl::OnMouseRPress(const EventData& event)
{
    if (m_Mode != 1 && m_Mode != 2)
        return false;
    GameObjectManager& objects = GAMEOBJECTMANAGER();
    // Picks anew at the moment of the release and does not rely on m_AimedObject, which is only as
    // recent as the last OnUpdate.
    const std::shared_ptr<GameObject> hit = objects.FindObject(AimedAt());
    std::u16string name;
    if (m_Mode == 1)
    {
        if (hit)
        {
            AIInteract(hit, kAnaesthesiaInteraction, nullptr, 0);
            ChangeAIState(*hit, kAnaesthetisedState);
            name = NarrowToWide(hit->GetName());
        }
        // The bullet is created whether or not something was hit; only the interaction, the state
        // change and the notification need a hit.
        if (const std::shared_ptr<GameObject> bullet =
                objects.CreateObject("bullet", "special", true, 0))
        {
            GRAPHICSYSTEM().AddObject(bullet);
            AISYSTEM().AttachControllers(bullet);
        }
        if (!name.empty())
            GAMEOBJECTIVES().NotifyNarcotize(name);
        return false;
    }
    // Stays 0 when nothing is hit or the object has no ANIMATION variable; otherwise it tells the
    // objectives what the object was doing in the photo.
    int32_t code = 0;
    if (hit)
    {
        bool found = false;
        const auto animation = hit->FindAnimCodeVariable(ANIMATION, found);
        code = found ? static_cast<int32_t>(animation) : 0;
        name = NarrowToWide(hit->GetName());
    }
    // The event is const, so a copy carries the changed value to the screenshot call. The photo is
    // taken even with no object in view, but then no objective is notified.
    EventData photo = event;
    photo.value = 1;
    TEST().TakeScreenShot(photo);
    if (!name.empty())
        GAMEOBJECTIVES().NotifyPhoto(name, code);
    return false;
}
