/*
 * Gives a screen its common life cycle, from loading the layout to releasing everything it took.
 * LoadLayout sets m_Initialised, a failed Find clears it, and the methods that open, close or show
 * the screen return at once without it; that is why they use m_Layer with no null test. Opening
 * and closing both end in SetShown, which also raises a shown layer with its widgets. Timers and
 * event handlers are noted in two lists as they are added, so that Exit can take them back.
 */
#include "game/hud/GUIScreen.h"

#include "game/audio/ScreenMusic.h"
#include "game/data/FileNameIndex.h"
#include "game/devtools/TestImpl.h"
#include "game/gui/EditBox.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/Layer.h"
#include "game/gui/LayoutSource.h"
#include "game/gui/ListBox.h"
#include "game/gui/Picture.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/hud/GUIMainImpl.h"
#include "game/shell/EventData.h"
#include "game/shell/EventSystemImpl.h"
#include "game/shell/TimerImpl.h"

#include <algorithm>
#include <stdexcept>

namespace
{
// Stores the look-up's result; true when it found the widget, else the screen is left
// uninitialised.
template <class T> bool Store(T*& widget, T* found, bool& initialised)
{
    // A miss overwrites the old pointer with null, so no widget of an earlier layout remains. The
    // flag is only ever cleared here: a later hit cannot hide an earlier miss.
    widget = found;
    if (!found)
        initialised = false;
    return found != nullptr;
}
} // namespace

GUIScreen::GUIScreen(std::string layoutFile) : m_LayoutFile(std::move(layoutFile)) {}

// Exit is not called from here; the owner has to call it, or the layer, timers and handlers stay
// registered.
GUIScreen::~GUIScreen() = default;

bool GUIScreen::LoadLayout()
{
    // Exit also drops the timers and handlers, so a screen's Init has to add its own after this
    // call.
    if (m_Layer)
        Exit();
    LoadScreenMusicTable();
    m_Layer = gui::LoadLayout(m_LayoutFile, MenuFileIndex().FindDirectory(m_LayoutFile));
    m_Initialised = m_Layer != nullptr;
    return m_Initialised;
}

bool GUIScreen::LoadLayoutIfPresent()
{
    const FileNameIndex& index = MenuFileIndex();
    // True in this case does not mean that there is a layer: the screen stays as it was, and a
    // Find without a layer would fail.
    if (!index.HoldsFile(m_LayoutFile))
        return true;
    return LoadLayout();
}

void GUIScreen::SetInitialised(bool initialised)
{
    // Keeps the rule that an initialised screen has a layer, on which SetShown and the open and
    // close methods rely.
    m_Initialised = initialised && m_Layer;
}

bool GUIScreen::IsOpen() const
{
    return m_Layer && m_Layer->IsVisible();
}

bool GUIScreen::Find(Picture*& widget, const std::u16string& name)
{
    return Store(widget, m_Layer ? m_Layer->FindPicture(name) : nullptr, m_Initialised);
}

bool GUIScreen::Find(GraphicButton*& widget, const std::u16string& name)
{
    return Store(widget, m_Layer ? m_Layer->FindGraphicButton(name) : nullptr, m_Initialised);
}

bool GUIScreen::Find(TextButton*& widget, const std::u16string& name)
{
    return Store(widget, m_Layer ? m_Layer->FindTextButton(name) : nullptr, m_Initialised);
}

bool GUIScreen::Find(Text*& widget, const std::u16string& name)
{
    return Store(widget, m_Layer ? m_Layer->FindText(name) : nullptr, m_Initialised);
}

bool GUIScreen::Find(ScrollBar*& widget, const std::u16string& name)
{
    return Store(widget, m_Layer ? m_Layer->FindScrollBar(name) : nullptr, m_Initialised);
}

bool GUIScreen::Find(EditBox*& widget, const std::u16string& name)
{
    return Store(widget, m_Layer ? m_Layer->FindEditBox(name) : nullptr, m_Initialised);
}

bool GUIScreen::Find(ListBox*& widget, const std::u16string& name)
{
    return Store(widget, m_Layer ? m_Layer->FindListBox(name) : nullptr, m_Initialised);
}

bool GUIScreen::Find(Layer*& widget, const std::u16string& name)
{
    return Store(widget, m_Layer ? m_Layer->FindChildLayer(name) : nullptr, m_Initialised);
}

void GUIScreen::OpenModal()
{
    if (!m_Initialised)
        return;
    TEST().Deselect(EventData());
    // Comes before the pause and before SetShown: a screen that closes through CloseModal resumes
    // the game, and this screen may itself be among those hidden.
    GUIMAIN().HideAllScreens(true);
    GUIMAIN().PauseGame();
    PlayScreenMusic(m_Layer->GetName());
    SetShown(true);
}

void GUIScreen::CloseModal()
{
    if (!m_Initialised)
        return;
    FadeOutMusicForNextTrack();
    // The layer is hidden before event 15 fires, so a handler finds the screen closed but the game
    // not yet resumed. Whether the screen was open is not asked: on a hidden one the event still
    // fires and a pause still ends.
    SetShown(false);
    m_Layer->FireEvent(15);
    GUIMAIN().ResumeGame();
}

void GUIScreen::SetShown(bool shown)
{
    if (!m_Initialised)
        return;
    m_Layer->SetVisible(shown);
    m_Layer->ResetInputState();
    m_Layer->Update();
    // A screen that opens goes on top of the others: it draws over them and takes the mouse.
    if (shown)
        RaiseLayer(m_Layer);
}

namespace
{
// Shows and raises the widgets of a registry, the larger before the smaller, so that a panel
// never covers the faces and frames laid over it (the registry's own order changes with every
// raise). The update puts a widget the screen's own code never names (a face or a frame of the
// layout alone) on the screen.
void RaiseLargerFirst(WidgetList& widgets)
{
    // The widgets are copied out first, because BringToFront reorders the registry that the loop
    // walks.
    std::vector<std::pair<uint32_t, GUIBase*>> byArea;
    for (size_t i = 0; i < widgets.GetCount(); ++i)
    {
        GUIBase* widget = widgets.GetBase(i);
        uint16_t width = 0, height = 0;
        widget->GetPixelSize(width, height);
        // Without the cast two 16-bit sizes would multiply as int and could overflow; 65535 times
        // 65535 still fits in 32 unsigned bits.
        byArea.emplace_back(uint32_t(width) * height, widget);
    }
    // A 200 by 100 panel (20000) is raised before a 50 by 20 button (1000), which ends up in
    // front. Widgets of equal area keep their registry order.
    std::stable_sort(byArea.begin(), byArea.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [area, widget] : byArea)
    {
        widget->Update();
        widget->BringToFront();
    }
}
} // namespace

void GUIScreen::RaiseLayer(Layer* layer)
{
    // SetShown therefore makes the layer visible before it calls this. A visible layer below a
    // hidden parent is skipped as well.
    if (!layer || !layer->IsVisibleInHierarchy())
        return;
    // The layer goes first, since whatever is raised later lies further in front.
    layer->BringToFront();
    // Then the widgets in drawing order: the layer's own walk raises boxes and lists before the
    // pictures, and a panel would cover them.
    for (WidgetList* widgets : std::initializer_list<WidgetList*>{
             &layer->GetPictures(), &layer->GetGraphicButtons(), &layer->GetTextButtons(),
             &layer->GetScrollBars(), &layer->GetEditBoxes(), &layer->GetEditFields(),
             &layer->GetListBoxes(), &layer->GetTexts()})
        RaiseLargerFirst(*widgets);
}

void GUIScreen::OpenWithMusic()
{
    if (!m_Initialised)
        return;
    PlayScreenMusic(m_Layer->GetName());
    SetShown(true);
}

void GUIScreen::CloseWithMusic()
{
    if (!m_Initialised)
        return;
    FadeOutMusicForNextTrack();
    SetShown(false);
}

uint32_t GUIScreen::AddTimer(float interval, const std::function<void()>& callback, bool repeat)
{
    const uint32_t id = TIMER().AddTimer(
        interval, [callback](float, float, float) { callback(); }, repeat);
    // A one-shot timer's id stays in the list after it has fired, and counts in GetTimerCount,
    // until RemoveTimer or Exit.
    m_Timers.push_back(id);
    return id;
}

void GUIScreen::RemoveTimer(uint32_t id)
{
    const auto it = std::find(m_Timers.begin(), m_Timers.end(), id);
    // Ids this screen did not add are ignored, so it cannot remove another screen's timer.
    if (it == m_Timers.end())
        return;
    m_Timers.erase(it);
    TIMER().RemoveTimer(id);
}

bool GUIScreen::RegisterHandler(const std::string& name,
                                const std::function<bool(const EventData&)>& callback, int32_t kind,
                                int32_t key, int32_t modifier)
{
    // Noted only on success; otherwise Exit would try to remove a handler that this screen never
    // got.
    if (!EVENTSYSTEM().RegisterHandler(
            name, [callback](EventData event) { return callback(event); }, kind, key, modifier))
        return false;
    m_Handlers.emplace_back(name, kind);
    return true;
}

bool GUIScreen::UnregisterHandler(const std::string& name, int32_t kind)
{
    const auto it = std::find(m_Handlers.begin(), m_Handlers.end(), std::make_pair(name, kind));
    if (it == m_Handlers.end())
        return false;
    // The note goes whatever the event system answers, so Exit does not try the same handler
    // again.
    m_Handlers.erase(it);
    return EVENTSYSTEM().UnregisterHandler(name, kind);
}

void GUIScreen::Exit()
{
    // The lists are walked directly and cleared afterwards; RemoveTimer and UnregisterHandler
    // would erase from them during the loop. A second Exit finds them empty and the layer null,
    // and does nothing. The widget pointers filled by Find are not reset here.
    for (uint32_t id : m_Timers)
        TIMER().RemoveTimer(id);
    m_Timers.clear();
    for (const auto& [name, kind] : m_Handlers)
        EVENTSYSTEM().UnregisterHandler(name, kind);
    m_Handlers.clear();
    if (m_Layer)
        GUI().RemoveLayer(m_Layer);
    m_Layer = nullptr;
    m_Initialised = false;
}

std::u16string GUIScreen::Decimal(size_t value)
{
    std::u16string text;
    // The loop runs at least once, so 0 gives "0" and not an empty text. Digits come lowest first
    // and go in at the front: 12 gives "2", then "12".
    do
    {
        text.insert(text.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value);
    return text;
}
