// The objectives' stage messages, speech, tutorial arrow and selection highlight.
#include "game/economy/GameObjectivesImpl.h"

#include "game/audio/CAudioSystemImpl.h"
#include "game/data/Conversions.h"
#include "game/data/IniDocument.h"
#include "game/economy/LevelDescription.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GUIMessageBoxBig.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/menus/MainMenuImpl.h"
#include "game/menus/MissionbriefingImpl.h"
#include "game/panels/GUIPieMenuImpl.h"

#include <initializer_list>

namespace
{
// The objective of a tutorial stage that the big message box's next button completes.
constexpr char16_t kNextButtonPath[] = u"MessageBoxBig>messageboxbig>nextbutton";

// A null layer counts as hidden, so callers can pass a menu's layer without testing it first.
bool IsShown(const Layer* layer)
{
    return layer && layer->IsVisible();
}

// The widget's rectangle in screen fractions: each position and size is relative to its
// parent's extent.
void ScreenRect(const GUIBase& widget, float& x, float& y, float& width, float& height)
{
    // A widget without a parent is measured against the whole screen, which ends the recursion.
    float px = 0.0f, py = 0.0f, pw = 1.0f, ph = 1.0f;
    if (const GUIBase* parent = widget.GetParent())
        ScreenRect(*parent, px, py, pw, ph);
    float lx, ly, lw, lh;
    widget.GetPosition(lx, ly);
    widget.GetSize(lw, lh);
    // With a parent at x 0.5 and width 0.4, a child at 0.25 with width 0.5 lands at 0.5 + 0.25 *
    // 0.4 = 0.6 and is 0.5 * 0.4 = 0.2 wide.
    x = px + lx * pw;
    y = py + ly * ph;
    width = lw * pw;
    height = lh * ph;
}

// A widget of any kind directly inside the layer.
GUIBase* FindWidgetIn(Layer& layer, const std::u16string& name)
{
    // The list order decides when widgets of different kinds share a name: graphic buttons win,
    // child layers come last.
    for (const WidgetList* list : std::initializer_list<const WidgetList*>{
             &layer.GetGraphicButtons(), &layer.GetTextButtons(), &layer.GetPictures(),
             &layer.GetTexts(), &layer.GetScrollBars(), &layer.GetEditBoxes(),
             &layer.GetEditFields(), &layer.GetListBoxes(), &layer.GetPieMenus(),
             &layer.GetLoadSaveDialogs(), &layer.GetChildLayers()})
        if (GUIBase* widget = list->FindBaseByName(name))
            return widget;
    return nullptr;
}

// A speech path split at its last backslash into folder and file name.
void SplitSpeechPath(const std::string& path, std::string& folder, std::string& name)
{
    // "a\b\c" gives folder "a\b" and name "c"; without a backslash the folder is empty and the
    // whole path is the name.
    const size_t slash = path.rfind('\\');
    if (slash == std::string::npos)
    {
        folder.clear();
        name = path;
        return;
    }
    folder = path.substr(0, slash);
    name = path.substr(slash + 1);
}
} // namespace

// Looks the widgets up by name and compares addresses. The stored layer is used only after the GUI
// has confirmed it, so a stale pointer is not followed; the other arrow methods call this before
// touching the widgets.
bool GameObjectivesImpl::ArrowWidgetsAlive()
{
    // The GUI owns the arrow's widgets; a GUI shut down has deleted them.
    if (m_ArrowLayer && GUI().GetLayers().FindByName(u"ArrowLayer") == m_ArrowLayer &&
        m_ArrowLayer->FindPicture(u"Arrow") == m_ArrowPicture)
        return m_ArrowPicture != nullptr;
    m_ArrowLayer = nullptr;
    m_ArrowPicture = nullptr;
    m_ArrowTarget = nullptr;
    return false;
}

void GameObjectivesImpl::LoadArrowHotSpots()
{
    // Cleared before loading, so a missing or keyless file leaves every arrow with the (0, 0) hot
    // spot.
    m_ArrowHotSpots.clear();
    IniDocument file(false, false);
    if (!file.Load("init\\arrowshotspot.ini", false, false) || !file.BeginKeys())
        return;
    std::string name;
    while (file.NextKey(name))
        m_ArrowHotSpots[name] = {NarrowToValue(file.GetValue(0)), NarrowToValue(file.GetValue(1))};
}

std::pair<float, float> GameObjectivesImpl::GetArrowHotSpot(const std::string& arrowName) const
{
    // An arrow the file does not list points with its top left corner.
    const auto it = m_ArrowHotSpots.find(arrowName);
    return it == m_ArrowHotSpots.end() ? std::pair<float, float>(0.0f, 0.0f) : it->second;
}

// The cases are tried in order and the first match ends the call: level editor, covering menu,
// tutorial stage, ordinary message. A stage that matches none of them hides the big box.
void GameObjectivesImpl::ShowStageMessage()
{
    if (LEVELEDITOR().IsActive())
        return;
    GUIImpl& gui = GUI();
    GUIMessageBoxBig* big = gui.GetMessageBoxBig();
    if (IsShown(MAINMENU().GetLayer()) || IsShown(MISSIONBRIEFING().GetLayer()))
    {
        // Counting the message as shown keeps the ordinary box from appearing once the menu
        // closes, for as long as the flag stays set. Tutorial stages ignore the flag.
        m_MessageShown = true;
        if (big)
            big->Hide();
        return;
    }
    if (m_SettingNr >= m_Settings.size())
        return;
    const ObjectiveSetting& setting = m_Settings[m_SettingNr];
    if (setting.tutorial)
    {
        gui.ShowMessageBox(GetObjectiveMessageCaption(true),
                           LEVELDESCRIPTION().GetSettingMessage(m_SettingNr), 0, true, 0);
        if (!big)
            return;
        // Each open objective overwrites the button state, so the last one decides: an open
        // next-button objective followed by an open one of another kind leaves the button
        // disabled. With no open objective the state is not touched here.
        for (const Objective& objective : setting.objectives)
            if (objective.objectiveenabled && objective.objectivevisible && !objective.reached)
                big->SetNextButtonEnabled(objective.objectiv == u"Button" &&
                                          objective.object == kNextButtonPath);
        big->SetSpeechReplayEnabled(HasStageSpeech(m_SettingNr));
        return;
    }
    // Stage 0 never shows an ordinary message, and the flag limits a later stage to one showing
    // until it is cleared.
    if (setting.message && !m_MessageShown && m_SettingNr != 0)
    {
        gui.ShowMessageBox(GetObjectiveMessageCaption(false),
                           LEVELDESCRIPTION().GetSettingMessage(m_SettingNr), 1, false, 1);
        m_MessageShown = true;
        return;
    }
    if (big)
        big->Hide();
}

bool GameObjectivesImpl::HasStageSpeech(uint16_t index)
{
    if (index >= m_Settings.size())
        return false;
    const std::string& path = LEVELDESCRIPTION().GetSettingMessageSound(index);
    if (path.empty())
        return false;
    std::string folder, name;
    SplitSpeechPath(path, folder, name);
    // A known sound file is not enough: the caption for the stage's message type must also be
    // non-empty.
    return AUDIOSYSTEM().IsSoundFileKnown(name, folder) &&
           !GetObjectiveMessageCaption(m_Settings[index].tutorial).empty();
}

void GameObjectivesImpl::PlayStageSpeech()
{
    if (m_SettingNr >= m_Settings.size() || !HasStageSpeech(m_SettingNr))
        return;
    std::string folder, name;
    SplitSpeechPath(LEVELDESCRIPTION().GetSettingMessageSound(m_SettingNr), folder, name);
    AUDIOSYSTEM().PlaySoundFile(name, folder, 2, 1.0f);
}

void GameObjectivesImpl::UpdateArrow()
{
    if (m_SettingNr >= m_Settings.size() || !ArrowWidgetsAlive())
        return;
    const ObjectiveSetting& setting = m_Settings[m_SettingNr];
    const bool editing = LEVELEDITOR().IsActive();
    // A finished level hides the arrow except in the editor, where it must stay visible to be
    // placed.
    m_ArrowVisible = (!m_LevelFinished || editing) && setting.arrow && !setting.arrowname.empty() &&
                     !IsShown(MAINMENU().GetLayer());
    // A sticky arrow has no position of its own, so it needs a target whose whole parent chain is
    // visible.
    if (setting.arrowsticky && (!m_ArrowTarget || !m_ArrowTarget->IsVisibleInHierarchy()))
        m_ArrowVisible = false;
    m_ArrowLayer->SetVisible(m_ArrowVisible);
    m_ArrowLayer->Update();
    if (!m_ArrowVisible)
        return;

    Picture& picture = *m_ArrowPicture;
    picture.SetTextureFile(setting.arrowname, "Menu/Special");
    if (!setting.arrowsticky)
        picture.SetPosition(setting.arrowposx, setting.arrowposy);
    picture.SetSize(0.0f, 0.0f);
    picture.SetIgnoreMouse(!editing);
    picture.Update();
    // The arrow keeps its pixel size relative to a 1024 x 768 screen.
    uint16_t width, height;
    // Read only after the update with the new texture. A 128 x 96 texture becomes 0.125 x 0.125 of
    // the screen.
    picture.GetTextureSize(width, height);
    picture.SetSize(width / 1024.0f, height / 768.0f);
    // A sticky arrow cannot be dragged, since its position is derived from the target.
    picture.SetMoveable(editing && !setting.arrowsticky);
    picture.Update();
    // Comes after the layer has been made visible, because it returns at once for a hidden layer.
    PositionStickyArrow();
}

void GameObjectivesImpl::PositionStickyArrow()
{
    if (!ArrowWidgetsAlive() || !m_ArrowLayer->IsVisible())
        return;
    if (m_ArrowTarget && m_SettingNr < m_Settings.size() && m_Settings[m_SettingNr].arrowsticky)
    {
        float x, y, width, height;
        ScreenRect(*m_ArrowTarget, x, y, width, height);
        const auto [hx, hy] = GetArrowHotSpot(m_Settings[m_SettingNr].arrowname);
        // Puts the hot spot on the target's centre: target x 0.4, width 0.2 and hot spot 0.05 give
        // 0.45, so the tip lies at 0.5.
        m_ArrowPicture->SetPosition(x - hx + 0.5f * width, y - hy + 0.5f * height);
        // Once this hides the layer, later calls return early until UpdateArrow shows it again.
        m_ArrowLayer->SetVisible(m_ArrowTarget->IsVisibleInHierarchy());
        m_ArrowLayer->Update();
    }
    m_ArrowPicture->Update();
}

void GameObjectivesImpl::SetArrowTarget(const std::u16string& path)
{
    if (ArrowWidgetsAlive())
    {
        // The layer stays hidden until UpdateArrow runs, so the arrow is not seen pointing at the
        // old target.
        m_ArrowLayer->SetVisible(false);
        m_ArrowLayer->Update();
    }
    m_ArrowTarget = nullptr;
    if (m_SettingNr >= m_Settings.size() || !m_Settings[m_SettingNr].tutorial || path.empty())
        return;

    // "layer>widget" or "layer>sub-layer>widget".
    const size_t first = path.find(u'>');
    // Without a '>' the whole path is the layer name, and only the pie menu lookup below can
    // supply a target.
    const std::u16string layerName = path.substr(0, first);
    Layer* layer = GUI().GetLayers().FindByName(layerName);
    if (!layer)
        return;
    GUIBase* target = nullptr;
    if (first != std::u16string::npos)
    {
        const std::u16string rest = path.substr(first + 1);
        const size_t second = rest.find(u'>');
        Layer* owner = layer;
        std::u16string widgetName = rest;
        if (second != std::u16string::npos)
        {
            // "A>B>C" searches child layer B of A for widget C, while "A>C" searches A itself. A
            // missing child layer leaves the target null.
            owner = layer->FindChildLayer(rest.substr(0, second));
            widgetName = rest.substr(second + 1);
        }
        if (owner)
            target = FindWidgetIn(*owner, widgetName);
    }
    // The fallback receives the full path, and is reached only if the first part named an existing
    // layer.
    if (!target)
        target = GUIPIEMENU().FindButton(WideToNarrow(path));
    m_ArrowTarget = target;
}

bool GameObjectivesImpl::TimedFading(const EventData&)
{
    if (m_ArrowVisible && ArrowWidgetsAlive())
    {
        // Blinking toggles the picture and not the layer, so m_ArrowVisible still tells whether
        // the arrow is wanted.
        m_ArrowPicture->SetVisible(!m_ArrowPicture->IsVisible());
        m_ArrowPicture->Update();
    }
    return false;
}

void GameObjectivesImpl::OnArrowMoved()
{
    if (!LEVELEDITOR().IsActive() || !ArrowWidgetsAlive() || m_SettingNr >= m_Settings.size())
        return;
    ObjectiveSetting& setting = m_Settings[m_SettingNr];
    // Writes the dragged position into the stage itself, where UpdateArrow reads it back for
    // arrows that are not sticky.
    m_ArrowPicture->GetPosition(setting.arrowposx, setting.arrowposy);
}

// Must run before the deletion, because it walks up from the target through its parents and these
// have to exist still.
void GameObjectivesImpl::OnWidgetDeleted(GUIBase* widget)
{
    if (!widget)
        return;
    // The target goes with the widget and with any layer that holds it.
    for (const GUIBase* inside = m_ArrowTarget; inside; inside = inside->GetParent())
        if (inside == widget)
        {
            m_ArrowTarget = nullptr;
            return;
        }
}

void GameObjectivesImpl::UpdateSelectionHighlight()
{
    if (LEVELEDITOR().IsActive())
        return;
    std::string name;
    // The last open Selection objective wins. The test uses forcereached, so an objective that is
    // merely reached keeps its highlight; without a match an empty name is passed on.
    if (m_SettingNr < m_Settings.size())
        for (const Objective& objective : m_Settings[m_SettingNr].objectives)
            if (objective.objectiveenabled && objective.objectivevisible &&
                !objective.forcereached && objective.objectiv == u"Selection")
                name = WideToNarrow(objective.object);
    GRAPHICSYSTEM().SetHighlightObject(name);
}
