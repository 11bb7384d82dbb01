/*
 * Shows a ring of action buttons around the selected object, with rating bars and a price or money
 * label inside it. Init creates the ring, the bars, the label and a timer once; Update then
 * refills the ring for each selection, taking the actions from the object's folder and leaving out
 * those its parameters do not support. A press reaches OnButton, which tells the action by the
 * button's name and applies it to the object that OBJECTINFO reports. Several actions lead to a
 * rebuild of the ring and are put off to the next timer step, because the rebuild would destroy
 * the button whose handler is still running.
 */
#include "game/panels/GUIPieMenuImpl.h"

#include "game/construction/BuildSystemImpl.h"
#include "game/construction/LinkedObjects.h"
#include "game/data/Conversions.h"
#include "game/devtools/TestImpl.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/focus/CFocusSystemImpl.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/DirectCameraControllerImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/PieMenu.h"
#include "game/gui/Text.h"
#include "game/menus/NameTables.h"
#include "game/panels/ObjectInfoImpl.h"
#include "game/shell/EventData.h"
#include "game/shell/TimerImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"
#include "engine/main/NiCamera.h"

#include <algorithm>
#include <cmath>

TAMBER_DEFINE_SYSTEM(PIEMENU, GUIPieMenuImpl)

namespace
{
constexpr char kButtonFolder[] = "menu/objectinfoselect";
constexpr char kBarFolder[] = "menu/objectinfo";
// As a fraction of a screen 1024 pixels wide this is 91 pixels, the same width whose half Init
// uses to centre the bars.
constexpr float kBarWidth = 0.0888672f;
constexpr float kBarTexScale = 0.710938f;

// The names from which the constructor makes m_ButtonPaths. What an object is offered comes from
// m_ActionsByFolder, so an entry here does not by itself put a button on the ring.
const char* const kActions[] = {"pick",          "sell",           "observe",       "go2home",
                                "increasefield", "decreasefield",  "foodproduction",
                                "researchanimal", "go2staff",      "open",          "close",
                                "equalizeprices", "increaseprice", "decreaseprice", "marketing",
                                "empty"};

// The bar pictures: widget name and texture file.
struct BarPicture
{
    const char16_t* name;
    const char* texture;
};
// The order is that of the bar indexes: Init stores picture i in m_Bars[i] and picks its row by
// comparing i with PosStars and PosScale. Stars must therefore come first, then the scale, then
// the training bars.
constexpr BarPicture kBarPictures[GUIPieMenuImpl::BarCount] = {
    {u"DefStarsPie", "defstarpie"},       {u"NegStarsPie", "negstarspie"},
    {u"PosStarsPie", "posstarspie"},      {u"DefScalePie", "defscalepie"},
    {u"NegScalePie", "negscalepie"},      {u"AverageScalePie", "averagescalepie"},
    {u"PosScalePie", "posscalepie"},      {u"DefTrainedPie", "deftrainedpie"},
    {u"NegTrainedPie", "negtrainedpie"},  {u"PosTrainedPie", "postrainedpie"}};

// These act on the press and again while the button is held; the other actions wait for a full
// click.
bool IsStepAction(const std::string& name)
{
    return name == "increaseprice" || name == "decreaseprice" || name == "increasefield" ||
           name == "decreasefield";
}

// Looked up afresh on each call, since the object may have gone since the last one. Callers have
// to expect null.
std::shared_ptr<GameObject> SelectedObject()
{
    return GAMEOBJECTMANAGER().FindObject(OBJECTINFO().GetObject());
}

std::u16string PieDigits(int64_t value)
{
    return NarrowToWide(std::to_string(value));
}

// The button's five states take the texture with the pie menu's shades.
void DressButton(GraphicButton& button, const std::string& texture)
{
    // The shades darken the texture through the vertex colour, which therefore has to be switched
    // on. State 1 shows the texture at full brightness, state 4 at half.
    static constexpr float kShades[5] = {0.9f, 1.0f, 0.8f, 0.8f, 0.5f};
    button.SetUseVertexColor(true);
    for (int32_t state = 0; state < 5; ++state)
    {
        button.SetStateTexture(state, texture, kButtonFolder);
        button.SetStateVertexColor(state, kShades[state], kShades[state], kShades[state], 1.0f);
        button.SetStateTextureScale(state, 0.968254f, 1.0f);
    }
}
} // namespace

GUIPieMenuImpl::GUIPieMenuImpl()
{
    for (const char* action : kActions)
        m_ButtonPaths.push_back(std::string(PieMenuItemPath) + action);
    // The key is the object's folder, and the buttons are added in the order of each list. An
    // entry "close" stands for opening too: Update renames it according to the object's OPEN
    // parameter.
    m_ActionsByFolder = {
        {"animal", {"sell", "pick", "observe"}},
        {"plant", {"sell"}},
        {"visitor", {"pick", "observe"}},
        {"staff", {"pick", "observe", "go2home"}},
        {"staffhome",
         {"sell", "close", "go2staff", "foodproduction", "researchanimal", "decreasefield",
          "increasefield"}},
        {"animalhome", {"sell", "close"}},
        {"service", {"sell", "close", "equalizeprices", "decreaseprice", "increaseprice"}},
        {"animaldevice", {"sell", "close", "decreasefield", "increasefield"}},
        {"decoration", {"sell", "close"}},
        {"fence", {"sell", "close", "marketing", "decreaseprice", "increaseprice"}},
    };
    Reset();
}

GUIPieMenuImpl::~GUIPieMenuImpl() = default;

// Only forgets pointers and flags. It removes no layer and leaves the timer and m_TimerActive
// alone, so a built ring must go through Exit instead.
void GUIPieMenuImpl::Reset()
{
    m_PieLayer = nullptr;
    m_Canvas = nullptr;
    m_Background = nullptr;
    m_PieMenu = nullptr;
    std::fill(std::begin(m_Bars), std::end(m_Bars), nullptr);
    m_PriceBack = nullptr;
    m_PriceText = nullptr;
    m_HoldPosition = false;
    m_ReopenPending = false;
    m_RepeatCount = 0;
    m_FastRepeat = false;
    m_CurrentFolder = "animal";
}

// Null for a folder without a list. Update then leaves the ring empty, and Show keeps the text
// layer hidden.
const std::vector<std::string>* GUIPieMenuImpl::GetActions(const std::string& folder) const
{
    const auto found = m_ActionsByFolder.find(folder);
    return found == m_ActionsByFolder.end() ? nullptr : &found->second;
}

bool GUIPieMenuImpl::Init()
{
    // A second Init builds the ring afresh: the first one's layers and timer go.
    if (m_PieLayer || m_Text.GetLayer() || m_TimerActive)
        Exit();
    Reset();
    GUIImpl& gui = GUI();
    // The early returns from here on leave standing what is already built; the next Init or an
    // Exit removes it.
    m_PieLayer = gui.GetLayers().CreateWidget(u"piemenulayer", nullptr);
    if (!m_PieLayer)
        return false;
    m_PieMenu = m_PieLayer->CreatePieMenu(u"PieMenu");
    if (!m_PieMenu)
        return false;
    m_PieLayer->SetPosition(0.0f, 0.0f);
    m_PieLayer->SetSize(1.0f, 1.0f);

    uint16_t width = 0, height = 0;
    gui.GetScreenSize(width, height);
    // Pixel numbers in this class are meant for a screen of 1024 by 768. At 1280 by 1024 the
    // scales are 1.25 and about 1.333, their mean about 1.292, and the radius of 110 becomes 142.
    m_ScaleX = width / 1024.0f;
    m_ScaleY = height / 768.0f;
    m_ScaleMean = (m_ScaleX + m_ScaleY) / 2.0f;
    m_PieMenu->SetCenter(width / 2, height / 2);
    m_PieMenu->SetRadius(static_cast<uint16_t>(110.0f * m_ScaleMean));
    m_PieMenu->SetIgnoreMouse(true);

    // A row holds the size as a fraction of the screen, the texture scale and a pixel offset from
    // the ring's centre. On a screen 1024 wide half a bar rounds to 46, so the bars start 46
    // pixels left of the centre. The rows lie 15, 35 and 55 pixels below it, times the vertical
    // scale.
    const int16_t halfWidth = static_cast<int16_t>(91.000015f * m_ScaleX / 2.0f + 0.5f);
    m_ScaleRow = {{kBarWidth, 0.0195313f},
                  {kBarTexScale, 0.46875f},
                  {static_cast<int16_t>(-halfWidth), static_cast<int16_t>(15.0f * m_ScaleY)}};
    m_StarsRow = {{kBarWidth, 0.0221354f},
                  {kBarTexScale, 0.625f},
                  {static_cast<int16_t>(-halfWidth), static_cast<int16_t>(35.0f * m_ScaleY)}};
    m_TrainedRow = {{kBarWidth, 0.0221354f},
                    {kBarTexScale, 0.53125f},
                    {static_cast<int16_t>(-halfWidth), static_cast<int16_t>(55.0f * m_ScaleY)}};

    for (size_t i = 0; i < BarCount; ++i)
    {
        Picture* picture = m_PieLayer->CreatePicture(kBarPictures[i].name);
        if (!picture)
            return false;
        const Row& row = i <= PosStars ? m_StarsRow : i <= PosScale ? m_ScaleRow : m_TrainedRow;
        picture->SetTextureFile(kBarPictures[i].texture, kBarFolder);
        // Only a starting place: Update moves the pictures to their rows once the ring's centre is
        // known.
        picture->SetPosition(0.5f, 0.5f);
        picture->SetSize(row.size[0], row.size[1]);
        picture->SetTextureScale(row.texScale[0], row.texScale[1]);
        picture->SetVisible(false);
        m_Bars[i] = picture;
    }
    m_PriceBack = m_PieLayer->CreatePicture(u"PieTextBack");
    if (!m_PriceBack)
        return false;
    m_PriceBack->SetPosition(0.5f, 0.5f);
    m_PriceBack->SetSize(m_StarsRow.size[0], m_StarsRow.size[1]);
    m_PriceBack->SetUseColorBackground(true);
    m_PriceBack->SetBackgroundColor(0.5f, 0.5f, 0.5f, 0.75f);
    m_PriceBack->SetVisible(true);
    m_PriceBack->SetIgnoreMouse(true);

    m_PriceText = m_PieLayer->CreateText(u"PieText");
    if (!m_PriceText)
        return false;
    m_PriceText->SetPosition(0.5f, 0.5f);
    m_PriceText->SetSize(m_StarsRow.size[0], m_StarsRow.size[1]);
    m_PriceText->SetTextAlignment(15);
    m_PriceText->SetTextColor(255, 255, 255, 255);
    m_PriceText->SetSourceText(u"");
    m_PriceText->SetIgnoreMouse(true);
    m_PriceText->SetFont(gui.GetFontHeight(), gui.GetFontHeight(), gui.GetDefaultFont(), ".");

    if (!m_Text.LoadLayout())
        return false;
    Layer* text = m_Text.GetLayer();
    // These two belong to the loaded layout and not to the pie layer, which is why Hide and Exit
    // deal with m_Text separately. The canvas is the area that KeepInsideCanvas holds the ring in.
    m_Canvas = text->FindChildLayer(u"piemenucanvas");
    m_Background = text->FindPicture(u"pieback");
    if (!m_Canvas || !m_Background)
        return false;
    m_Background->SetIgnoreMouse(true);
    text->SetVisible(false);
    text->Update();
    Hide();

    // Ratings change while the ring is open, so they are redrawn once a second. The callback holds
    // this, so the timer must not outlive the object; m_TimerActive tells Exit that there is one
    // to remove.
    m_RatingsTimer = TIMER().AddTimer(
        1.0f, [this](float, float, float) { RatingsTimed(); }, true);
    m_TimerActive = true;
    return true;
}

// Also cleans up after an Init that failed halfway, since the timer and the pie layer are tested
// first. Reset has to come last because it forgets the layer to be removed.
void GUIPieMenuImpl::Exit()
{
    if (m_TimerActive)
        TIMER().RemoveTimer(m_RatingsTimer);
    m_TimerActive = false;
    if (m_PieLayer)
        GUI().RemoveLayer(m_PieLayer);
    m_Text.Exit();
    Reset();
}

bool GUIPieMenuImpl::IsOpen() const
{
    return m_PieLayer && m_PieLayer->IsVisible();
}

// The background lies on the text layer and the ring on the pie layer, so both have to be hidden
// and updated.
void GUIPieMenuImpl::Hide()
{
    if (Layer* text = m_Text.GetLayer())
    {
        text->SetVisible(false);
        text->Update();
    }
    if (m_PieLayer)
    {
        m_PieLayer->SetVisible(false);
        m_PieLayer->Update();
    }
}

void GUIPieMenuImpl::Show()
{
    if (!m_PieLayer)
        return;
    // Must come before Update, which hides the ring again when there is no usable selection. In
    // the other order the layer would be shown regardless.
    m_PieLayer->SetVisible(true);
    Update(true);
    Layer* text = m_Text.GetLayer();
    // An empty ring gets no background. After a Hide inside Update the count is 0 too, so the text
    // layer stays hidden as well.
    if (text && m_PieMenu)
        text->SetVisible(m_PieMenu->GetItemCount() > 0);
    if (text)
        text->Update();
    m_PieLayer->Update();
    // Init sets m_Background after the bars and the label have been made, so once this test is
    // passed those pointers need no check of their own.
    if (!m_PieMenu || !m_Background)
        return;
    // Each call puts its widget above the previous ones, so the order runs from back to front:
    // background, ring, label background, label, bars.
    m_Background->BringToFront();
    m_PieMenu->BringToFront();
    m_PriceBack->BringToFront();
    m_PriceText->BringToFront();
    for (Picture* bar : m_Bars)
        bar->BringToFront();
}

bool GUIPieMenuImpl::PiemenuAllowed() const
{
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    // Without objective settings the ring is allowed, and GetSetting is not asked for an entry of
    // an empty list.
    if (objectives.GetSettingCount() == 0)
        return true;
    return objectives.GetSetting(objectives.GetSettingNr()).piemenu;
}

// The offsets count from the ring's centre in pixels, so this has to run after the centre is
// final. Null widgets are skipped.
void GUIPieMenuImpl::PlaceRow(const Row& row, std::initializer_list<GUIBase*> widgets) const
{
    uint16_t cx = 0, cy = 0;
    m_PieMenu->GetCenter(cx, cy);
    for (GUIBase* widget : widgets)
        if (widget)
            widget->SetPixelPosition(static_cast<int16_t>(cx + row.offset[0]),
                                     static_cast<int16_t>(cy + row.offset[1]));
}

// Rebuilds the ring from nothing, which destroys its present buttons; do not call it from a
// button's own handler. With placeAtObject the ring moves to the object on the screen, without it
// the ring stays where it is.
void GUIPieMenuImpl::Update(bool placeAtObject)
{
    if (!m_PieMenu)
        return;
    m_PieMenu->Clear();
    if (PiemenuAllowed())
    {
        const std::shared_ptr<GameObject> object = SelectedObject();
        // With nothing to act on, or with the object's cell locked, the ring disappears instead of
        // standing there empty.
        if (!object || BUILDSYSTEM().IsObjectCellLocked(object))
        {
            Hide();
            return;
        }
        m_CurrentFolder = object->GetFolder();
        // m_HoldPosition is set while JumpToLinked changes the selection, so the ring then stays
        // in place for the new object.
        if (placeAtObject && !m_HoldPosition)
        {
            uint16_t width = 0, height = 0;
            GUI().GetScreenSize(width, height);
            bool found = false;
            const NiPoint3& at = object->FindVec3Variable(TRANSLATION, found);
            NiCamera* camera = CAMERASYSTEM().GetMasterCamera();
            float u = 0.0f, v = 0.0f;
            int32_t x = 0, y = 0;
            if (found && camera && camera->WorldToScreen(at, u, v))
            {
                // The projection counts v from the bottom and the GUI counts pixels from the top.
                // On a screen 768 high, v = 0.25 gives 768 - 192 = 576.
                x = static_cast<int32_t>(width * u + 0.5f);
                y = height - static_cast<int32_t>(height * v + 0.5f);
            }
            else
            {
                // An object without a position, or one that cannot be projected, gets the ring at
                // the mouse.
                int16_t mx = 0, my = 0;
                GUI().GetMousePosition(mx, my);
                x = mx;
                y = my;
            }
            // A negative pixel would wrap in the unsigned cast, -5 becoming 65531.
            // KeepInsideCanvas brings a ring near or past the edge back later.
            m_PieMenu->SetCenter(static_cast<uint16_t>(std::clamp(x, 0, 0xFFFF)),
                                 static_cast<uint16_t>(std::clamp(y, 0, 0xFFFF)));
        }
        LanguageImpl& language = LANGUAGE();
        // The hints in the loop below are read from this folder, so code added to the loop must
        // not leave another one selected.
        language.SelectFolder(u"PieMenu");
        if (const std::vector<std::string>* actions = GetActions(m_CurrentFolder))
        {
            const EcoSimImpl& eco = ECOSIM();
            size_t n = 0;
            // A copy, because "close" may be renamed to "open" without changing the table. In the
            // loop, continue leaves an action off the ring, while enabled = false keeps its button
            // but disables it.
            for (std::string action : *actions)
            {
                bool enabled = true;
                bool found = false;
                if (action == "close" || action == "open")
                {
                    if (!object->HasBoolVariable(OPEN))
                        continue;
                    action = object->GetBoolVariable(OPEN) ? "close" : "open";
                    // The tests add up: after the first one, each can only take the permission
                    // away. An object with food production, a maximum fee and maintenance costs
                    // has to pass levels 3, 2 and 4.
                    if (object->GetBoolVariable(FOODPRODUCTION))
                        enabled = eco.IsAboveFlopLevel(3);
                    if (object->HasLongVariable(MAXFEE))
                        enabled = enabled && eco.IsAboveFlopLevel(2);
                    const int32_t maintenance = object->FindLongVariable(MAINTENANCE, found);
                    if (found && maintenance != 0)
                        enabled = enabled && eco.IsAboveFlopLevel(4);
                }
                else if (action == "researchanimal" || action == "researchplant")
                {
                    if (!object->HasFloatVariable(GENE))
                        continue;
                }
                else if (action == "marketing")
                {
                    if (!object->GetBoolVariable(MARKETING))
                        continue;
                }
                else if (action == "foodproduction")
                {
                    if (!object->GetBoolVariable(FOODPRODUCTION))
                        continue;
                }
                else if (action == "increaseprice" || action == "decreaseprice")
                {
                    if (!object->HasLongVariable(FEE))
                        continue;
                }
                else if ((action == "increasefield" || action == "decreasefield" ||
                          action == "go2staff") &&
                         !object->HasFloatVariable(MAXINFLUENCERADIUS))
                    continue;
                else if (action == "equalizeprices" && !object->HasLongVariable(FEE))
                    continue;
                else if (action == "observe")
                    enabled = !DIRECTCAMERACONTROLLER().IsGravityMode();

                // Adding can fail; n counts only the buttons that are really there, as the angles
                // below are computed from it.
                GraphicButton* button = m_PieMenu->AddItem(NarrowToWide(action));
                if (!button)
                    continue;
                DressButton(*button, action);
                button->SetPixelSize(static_cast<uint16_t>(64.0f * m_ScaleX),
                                     static_cast<uint16_t>(64.0f * m_ScaleY));
                if (IsStepAction(action))
                {
                    // The press makes the first step at once, and the repeat event makes the
                    // further ones while the button is held.
                    button->AddEventHandlerWithSender(GUIBase::EventLeftRepeat,
                                                      [this](GUIBase* s) { OnButton(s); });
                    button->AddEventHandlerWithSender(GUIBase::EventLeftPressed,
                                                      [this](GUIBase* s) { OnButton(s); });
                }
                else
                    button->AddEventHandlerWithSender(GUIBase::EventLeftClick,
                                                      [this](GUIBase* s) { OnButton(s); });
                // The click that ends a hold resets the repeat count, so the next hold begins with
                // single steps again.
                button->AddEventHandler(GUIBase::EventLeftClick, [this] { OnButtonReleased(); });
                button->SetHintText(language.GetHint(NarrowToWide(action)));
                button->SetDisabled(!enabled);
                ++n;
            }
            // Fills the ring up to five places: an object with two actions gets three empty
            // buttons, which have no handlers.
            for (size_t empty = n; empty < 5; ++empty)
            {
                GraphicButton* button = m_PieMenu->AddItem(u"empty");
                if (!button)
                    continue;
                DressButton(*button, "empty");
                button->SetPixelSize(64, 64);
                ++n;
            }
            // The arc is centred on 130 and takes 37 for each button. Five buttons give h = 92.5
            // and the angles 223 and 38; the longest list, seven, gives 260 and 1. An eighth
            // button would make the lower angle negative, which the unsigned cast cannot hold.
            const float h = 18.5f * static_cast<float>(n);
            m_PieMenu->SetAngles(static_cast<uint16_t>(130.0f + h + 0.5f),
                                 static_cast<uint16_t>(130.0f - h + 0.5f));
            // The order matters: the ring is laid out, then pushed inside the canvas, and only
            // then are the bars and the label placed around its final centre.
            m_PieMenu->Update();
            KeepInsideCanvas();
            m_PieMenu->BringToFront();
            PlaceRow(m_ScaleRow, {m_Bars[DefScale], m_Bars[NegScale], m_Bars[AverageScale],
                                  m_Bars[PosScale]});
            PlaceRow(m_StarsRow, {m_Bars[DefStars], m_Bars[NegStars], m_Bars[PosStars],
                                  m_PriceBack, m_PriceText});
            PlaceRow(m_TrainedRow,
                     {m_Bars[DefTrained], m_Bars[NegTrained], m_Bars[PosTrained]});
        }
    }
    // These run for an empty ring too, so that the label and the bars do not keep showing the
    // previous object.
    CenterBackground();
    UpdatePriceText();
    UpdateRatings();
}

void GUIPieMenuImpl::KeepInsideCanvas()
{
    if (!m_PieMenu || !m_Canvas)
        return;
    float cx = 0.0f, cy = 0.0f;
    m_PieMenu->GetRelativeCenter(cx, cy);
    const float r = m_PieMenu->GetRelativeRadius();
    float x0 = 0.0f, y0 = 0.0f, w = 0.0f, h = 0.0f;
    m_Canvas->GetPosition(x0, y0);
    m_Canvas->GetSize(w, h);
    float left = cx - r, top = cy - r;
    bool moved = false;
    if (left + 2.0f * r > x0 + w)
        left = x0 + w - 2.0f * r, moved = true;
    if (top + 2.0f * r > y0 + h)
        top = y0 + h - 2.0f * r, moved = true;
    if (top < y0)
        top = y0, moved = true;
    if (left < x0)
        left = x0, moved = true;
    if (moved)
    {
        m_PieMenu->SetRelativeCenter(left + r, top + r);
        m_PieMenu->Update();
    }
}

void GUIPieMenuImpl::CenterBackground()
{
    if (!m_Background || !m_PieMenu)
        return;
    uint16_t cx = 0, cy = 0, w = 0, h = 0;
    m_PieMenu->GetCenter(cx, cy);
    m_Background->GetPixelSize(w, h);
    // A widget's position is its upper left corner, so half its size is taken off: a centre of 512
    // and a width of 256 give 384.
    m_Background->SetPixelPosition(static_cast<int16_t>(cx - w / 2),
                                   static_cast<int16_t>(cy - h / 2));
}

// Brings the ring back after an "observe" and clears the request, so further calls do nothing
// until the next one.
void GUIPieMenuImpl::ShowIfObserving()
{
    if (!m_ReopenPending)
        return;
    Show();
    m_ReopenPending = false;
}

// Following object 0 means following none. The request to reopen is dropped with it, so the ring
// does not come back by itself.
void GUIPieMenuImpl::StopObserving()
{
    DIRECTCAMERACONTROLLER().SetFollowedObject(0);
    m_ReopenPending = false;
}

// Joins the ring's centre to the selected object with a white line; a hidden or empty ring draws
// none.
void GUIPieMenuImpl::DrawConnectingLine(NiCamera* camera)
{
    if (!m_PieLayer || !m_PieMenu || !m_PieLayer->IsVisible() || m_PieMenu->GetItemCount() == 0)
        return;
    uint16_t x = 0, y = 0;
    m_PieMenu->GetCenter(x, y);
    GRAPHICSYSTEM().DrawDebugLine(camera, x, y, OBJECTINFO().GetObject(), 255, 255, 255);
}

// The path is PieMenuItemPath followed by the action, the form kept in m_ButtonPaths. Only buttons
// now on the ring are found, and the pointer is good until the next Update. The empty buttons
// share one name, so the first of them is returned.
GraphicButton* GUIPieMenuImpl::FindButton(const std::string& path) const
{
    if (!m_PieMenu)
        return nullptr;
    for (size_t i = 0; i < m_PieMenu->GetItemCount(); ++i)
    {
        auto* button = dynamic_cast<GraphicButton*>(m_PieMenu->GetItem(i));
        if (button && PieMenuItemPath + WideToNarrow(button->GetName()) == path)
            return button;
    }
    return nullptr;
}

// ---- actions ------------------------------------------------------------------------------------

void GUIPieMenuImpl::OnButtonReleased()
{
    m_RepeatCount = 0;
    m_FastRepeat = false;
}

void GUIPieMenuImpl::RefreshTimed()
{
    // Tested when the timer runs, because the ring may have been hidden since the click that asked
    // for the refresh.
    if (m_PieLayer && m_PieLayer->IsVisibleInHierarchy())
        Update(false);
}

void GUIPieMenuImpl::RatingsTimed()
{
    // Redraws only the bars. A full Update every second would destroy a button the player is just
    // holding down.
    if (m_PieLayer && m_PieLayer->IsVisibleInHierarchy())
        UpdateRatings();
}

// The flag, BUILDING or STAFF, says which kind of linked object is wanted. Without one the
// selection and the camera stay as they are.
void GUIPieMenuImpl::JumpToLinked(uint32_t id, int32_t flag)
{
    const uint32_t linked = LinkedObjects::FindFirstById(id, flag, 0);
    if (linked == 0)
        return;
    // Held only around the selection, which shows the ring for the new object; left on, it would
    // keep later selections from moving the ring.
    m_HoldPosition = true;
    TEST().SelectObject(linked, false);
    m_HoldPosition = false;
    DIRECTCAMERACONTROLLER().SetFollowedObject(linked);
}

void GUIPieMenuImpl::StepField(const std::string& name, uint32_t id)
{
    const std::shared_ptr<GameObject> object = GAMEOBJECTMANAGER().FindObject(id);
    float* radius = object ? object->FindFloatVariable(INFLUENCERADIUS) : nullptr;
    float* maximum = object ? object->FindFloatVariable(MAXINFLUENCERADIUS) : nullptr;
    if (!radius || !maximum)
        return;
    // A step is one cell. With cells of 10 and a maximum of 100, a radius of 95 grows to 100 and
    // stops there, and a radius of 55 shrinks to 50, the lower limit of five cells.
    const float step = WORLD().GetCellSize();
    if (name == "increasefield")
        *radius = std::min(*radius + step, *maximum);
    else
        *radius = std::max(*radius - step, 5.0f * step);
    // The radius was written straight into the object's parameter, so the focus system has to be
    // told before it shows the new area.
    FOCUSSYSTEM().NotifyInfluenceChanged(object);
    FOCUSSYSTEM().ShowInfluenceArea(object);
}

void GUIPieMenuImpl::StepPrice(const std::string& name, uint32_t id)
{
    const std::shared_ptr<GameObject> object = GAMEOBJECTMANAGER().FindObject(id);
    int32_t* fee = object ? object->FindLongVariable(FEE) : nullptr;
    int32_t* maximum = object ? object->FindLongVariable(MAXFEE) : nullptr;
    if (!fee || !maximum)
        return;
    // The fee is stepped in 64 bits, so that a value near the 32-bit limit cannot overflow before
    // it is cut. With a step of 2 and a maximum of 100, a fee of 99 ends at 100; going down, 1
    // ends at 0.
    const int64_t step = m_FastRepeat ? 2 : 1;
    if (name == "increaseprice")
        *fee = static_cast<int32_t>(std::min<int64_t>(int64_t{*fee} + step, *maximum));
    else
        *fee = static_cast<int32_t>(std::max<int64_t>(int64_t{*fee} - step, 0));
    UpdatePriceText();
}

// Handles the press, the repeat and the click of all buttons that have an action. An action
// without a branch here is still reported to the objectives but does nothing else.
void GUIPieMenuImpl::OnButton(GUIBase* sender)
{
    if (!sender)
        return;
    GAMEOBJECTIVES().NotifyButtonPressed(sender);
    const std::string name = WideToNarrow(sender->GetName());
    // Each call of a hold counts, the press included: the first nine price steps are 1, and from
    // the tenth on they are 2.
    ++m_RepeatCount;
    m_FastRepeat = m_RepeatCount >= 10;
    const uint32_t id = OBJECTINFO().GetObject();
    const std::shared_ptr<GameObject> object = GAMEOBJECTMANAGER().FindObject(id);

    if (name == "sell")
    {
        // The deletion works on the selection, so the object may be deselected only afterwards.
        BUILDSYSTEM().DeleteSelection();
        TEST().Deselect(EventData{});
    }
    else if (name == "observe")
    {
        if (!object)
            return;
        BUILDSYSTEM().EndBuild();
        DIRECTCAMERACONTROLLER().SetFollowedObject(id);
        // Lets ShowIfObserving bring the ring back later; StopObserving withdraws it.
        m_ReopenPending = true;
    }
    else if (name == "go2home" || name == "go2staff")
    {
        // The selection rebuilds the ring, and with it the button whose handler runs now: the
        // jump waits for the next timer step.
        const int32_t flag = name == "go2home" ? BUILDING : STAFF;
        TIMER().AddTimer(
            0.0f, [this, id, flag](float, float, float) { JumpToLinked(id, flag); }, false);
    }
    else if (name == "close" || name == "open")
    {
        if (!object || !object->HasBoolVariable(OPEN))
            return;
        object->SetOpen(!object->GetBoolVariable(OPEN), false);
        // The button has to change between "open" and "close", which takes a rebuild, so this
        // waits for the next timer step like the jumps above. RefreshTimed leaves the ring where
        // it is.
        TIMER().AddTimer(
            0.0f, [this](float, float, float) { RefreshTimed(); }, false);
    }
    else if (name == "increasefield" || name == "decreasefield")
        StepField(name, id);
    else if (name == "increaseprice" || name == "decreaseprice")
        StepPrice(name, id);
    else if (name == "researchplant" || name == "researchanimal" || name == "marketing" ||
             name == "foodproduction")
    {
        // The panel's action mode shows the ring again (a rebuild): as for the jumps, the mode
        // starts at the next timer step, once this button's handler has returned.
        TIMER().AddTimer(
            0.0f,
            [name](float, float, float) {
                // The callback carries its own copy of name, because OnButton has returned by the
                // time this runs.
                ObjectInfoImpl& info = OBJECTINFO();
                if (name == "marketing")
                    info.StartMarketingMode();
                else if (name == "foodproduction")
                    info.StartFoodProductionMode(false);
                else
                    info.StartResearchMode();
            },
            false);
    }
    else if (name == "equalizeprices")
    {
        bool found = false;
        const int32_t fee = object ? object->FindLongVariable(FEE, found) : 0;
        if (!found)
            return;
        // Objects count as the same kind when name and folder both match; those without a fee are
        // passed over.
        for (const auto& [otherId, other] : GAMEOBJECTMANAGER().GetObjectList())
            if (other && other != object && other->GetName() == object->GetName() &&
                other->GetFolder() == object->GetFolder())
                if (int32_t* otherFee = other->FindLongVariable(FEE))
                    *otherFee = fee;
    }
    else if (name == "pick")
    {
        // The camera stops following before the object is picked up and starts to move with the
        // mouse.
        if (object)
            DIRECTCAMERACONTROLLER().SetFollowedObject(0);
        BUILDSYSTEM().PickUpObject(id);
    }
    else if (name == "moveinfluencearea")
        BUILDSYSTEM().SetBuildMode(2);
}

// ---- rating bars and price label ------------------------------------------------------------------

void GUIPieMenuImpl::ShowRatingBar(const RatingBar& bar)
{
    static std::u16string hint;
    // ratio is the length of the whole scale as a part of a full bar, and fraction the length of
    // the filled part. A range of 3 over 6 with a value of 50 gives 0.5 and 0.25. minPercent keeps
    // a stub visible at low values: 4 means at least 0.04. The divisor must not be 0.
    const float ratio = bar.rangeValue / bar.rangeDivisor;
    const float fraction = std::max(ratio * bar.value / 100.0f, bar.minPercent * 0.01f);
    if (bar.show)
    {
        LanguageImpl& language = LANGUAGE();
        language.SelectFolder(u"Global");
        hint = bar.label + u" " + PieDigits(bar.value) + language.GetText(u"Percent");
    }
    if (Picture* back = bar.background)
    {
        back->SetVisible(bar.show);
        if (bar.show)
        {
            float w = 0.0f, h = 0.0f, su = 0.0f, sv = 0.0f;
            back->GetSize(w, h);
            back->GetTextureScale(su, sv);
            // Size and texture scale shrink by the same factor, so a shorter bar shows a part of
            // its picture instead of squeezing it.
            back->SetSize(bar.fullWidth * ratio, h);
            back->SetTextureScale(bar.fullTexScale * ratio, sv);
            back->SetHintText(hint);
        }
    }
    const auto value = [&](Picture* picture, bool visible) {
        if (!picture)
            return;
        picture->SetVisible(visible);
        if (!visible)
            return;
        float w = 0.0f, h = 0.0f, su = 0.0f, sv = 0.0f;
        picture->GetSize(w, h);
        picture->GetTextureScale(su, sv);
        picture->SetSize(bar.fullWidth * fraction, h);
        picture->SetTextureScale(bar.fullTexScale * fraction, sv);
        picture->SetHintText(hint);
    };
    // With low 49 and high 100, a value of 100 shows the positive bar, 50 to 99 the average one
    // and 49 or less the negative one. With both limits at 0, values above 0 are positive.
    value(bar.positive, bar.show && bar.value >= bar.high);
    value(bar.average, bar.show && bar.low < bar.value && bar.value < bar.high);
    value(bar.negative, bar.show && bar.value <= bar.low);
    // The background is raised first, so the coloured bar lies on top of it.
    for (Picture* picture : {bar.background, bar.positive, bar.average, bar.negative})
        if (picture)
        {
            picture->Update();
            picture->BringToFront();
        }
}

void GUIPieMenuImpl::UpdateRatings()
{
    if (!m_PieLayer)
        return;
    const auto bar = [](Picture* positive, Picture* average, Picture* negative,
                        Picture* background) {
        RatingBar request;
        request.positive = positive;
        request.average = average;
        request.negative = negative;
        request.background = background;
        return request;
    };
    // The requests are first drawn as they are, which hides the three bars. An object that lacks a
    // rating therefore does not keep the bar of the previous one, and the early returns below
    // leave none standing.
    RatingBar satisfaction =
        bar(m_Bars[PosScale], m_Bars[AverageScale], m_Bars[NegScale], m_Bars[DefScale]);
    RatingBar stars = bar(m_Bars[PosStars], nullptr, m_Bars[NegStars], m_Bars[DefStars]);
    RatingBar trained = bar(m_Bars[PosTrained], nullptr, m_Bars[NegTrained], m_Bars[DefTrained]);
    for (RatingBar* request : {&satisfaction, &stars, &trained})
        ShowRatingBar(*request);
    if (!PiemenuAllowed())
        return;
    const std::shared_ptr<GameObject> object = SelectedObject();
    if (!object)
        return;
    // For an animal the satisfaction bar turns negative at 49 percent, for other objects only at
    // 0.
    const uint8_t low = object->GetBoolVariable(ANIMAL) ? 49 : 0;
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"Global");
    for (RatingBar* request : {&satisfaction, &stars, &trained})
    {
        request->show = true;
        request->fullWidth = kBarWidth;
        request->fullTexScale = kBarTexScale;
    }
    bool hasSatisfaction = false;
    const float satisfactionValue = object->FindFloatVariable(SATISFACTION, hasSatisfaction);
    if (hasSatisfaction)
    {
        satisfaction.label = language.GetText(u"Satisfaction");
        // The percentage is cut off, not rounded: 0.999 gives 99 and still shows the average bar,
        // because the positive one needs 100.
        satisfaction.value = static_cast<uint8_t>(satisfactionValue * 100.0f);
        satisfaction.minPercent = 4.0f;
        satisfaction.low = low;
        satisfaction.high = 100;
        ShowRatingBar(satisfaction);
    }
    bool found = false;
    const float attractiveness = object->FindFloatVariable(ATTRACTIVENESS, found);
    // A maximum of 0 has no scale to draw on: that bar stays hidden.
    if (found && attractiveness != 0.0f)
    {
        uint16_t cx = 0, cy = 0;
        m_PieMenu->GetCenter(cx, cy);
        // Without a satisfaction bar the stars move up into its row, so no gap is left.
        const Row& row = hasSatisfaction ? m_StarsRow : m_ScaleRow;
        for (Picture* picture : {m_Bars[DefStars], m_Bars[NegStars], m_Bars[PosStars]})
            picture->SetPixelPosition(static_cast<int16_t>(cx + row.offset[0]),
                                      static_cast<int16_t>(cy + row.offset[1]));
        // Satisfaction lowers the attractiveness that is reached. An attractiveness of 4 with a
        // satisfaction of 0.5 gives 2, shown as 50 percent of a scale that is 4/6 of the full
        // width.
        const float x =
            hasSatisfaction ? attractiveness * satisfactionValue : attractiveness;
        stars.label = language.GetText(u"Attractiveness");
        stars.rangeValue = attractiveness;
        stars.rangeDivisor = 6.0f;
        stars.value = static_cast<uint8_t>(x * 100.0f / attractiveness);
        ShowRatingBar(stars);
    }
    bool hasLevel = false, hasMaximum = false;
    const float level = object->FindFloatVariable(TRAINLEVEL, hasLevel);
    const float maximum = object->FindFloatVariable(MAXTRAINLEVEL, hasMaximum);
    // A maximum of 0 would divide by zero below. Level 2 of 3 gives a scale of half the full width
    // and a value of 66, which fills 0.33 of it.
    if (hasLevel && hasMaximum && maximum != 0.0f)
    {
        trained.label = language.GetText(u"Trainlevel");
        trained.rangeValue = maximum;
        trained.rangeDivisor = 6.0f;
        trained.value = static_cast<uint8_t>(level * 100.0f / maximum);
        trained.low = 0;
        trained.high = 0;
        ShowRatingBar(trained);
    }
}

void GUIPieMenuImpl::UpdatePriceText()
{
    if (!m_PriceText || !m_PriceBack)
        return;
    // Cleared first, so that an object with neither a fee nor money does not show the last
    // object's amount.
    m_PriceText->SetSourceText(u"");
    m_PriceBack->SetVisible(false);
    if (PiemenuAllowed())
    {
        const std::shared_ptr<GameObject> object = SelectedObject();
        if (!object)
            return;
        LanguageImpl& language = LANGUAGE();
        bool found = false;
        // A fee has precedence: money is looked up only for an object without one.
        const int32_t fee = object->FindLongVariable(FEE, found);
        if (found)
        {
            language.SelectFolder(u"Global");
            m_PriceText->SetSourceText(language.GetText(u"Productprice") + u": " + PieDigits(fee));
            m_PriceBack->SetVisible(true);
        }
        else
        {
            const int64_t money = object->FindInt64Variable(MONEY, found);
            if (found)
            {
                language.SelectFolder(u"Global");
                m_PriceText->SetSourceText(language.GetText(u"Money") + u": " + PieDigits(money));
                m_PriceBack->SetVisible(true);
            }
        }
    }
    m_PriceBack->Update();
    m_PriceText->Update();
    // The text is raised after its background, which would cover it otherwise.
    m_PriceBack->BringToFront();
    m_PriceText->BringToFront();
}
