/*
 * Holds the widgets of one parent in stacking order, the last element of m_Widgets being the
 * front, and passes events, updates and hit tests on to them. Two indexes go with the list:
 * m_ByName finds widgets by name, and m_ListedName remembers the name each was listed under.
 * Insertions and removals must change the list and both indexes together, which is why the moves
 * are built from Unlink followed by a new insertion. The list owns its widgets: DeleteAll deletes
 * them at once, while Remove hands one to the GUI for deletion.
 */
#include "game/gui/GUIAdmin.h"

#include "game/gui/ButtonBase.h"
#include "game/gui/GUIBase.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"

#include <algorithm>
#include <iterator>

WidgetList::~WidgetList()
{
    DeleteAll();
}

// Returns a copy, so a loop over it keeps valid iterators when a widget's handler reorders or
// changes the list.
std::vector<GUIBase*> WidgetList::FrontToBack() const
{
    return std::vector<GUIBase*>(m_Widgets.rbegin(), m_Widgets.rend());
}

// The name is stored as it is now, because a later rename does not reach this list and Unindex
// must still find the old key.
void WidgetList::Index(GUIBase* widget)
{
    const std::u16string& name = widget->GetName();
    m_ByName.emplace(name, widget);
    m_ListedName.emplace(widget, name);
}

void WidgetList::Unindex(GUIBase* widget)
{
    const auto listed = m_ListedName.find(widget);
    if (listed == m_ListedName.end())
        return;
    auto [first, last] = m_ByName.equal_range(listed->second);
    // Several widgets can share a name, so the entry is picked by pointer.
    for (auto it = first; it != last; ++it)
        if (it->second == widget)
        {
            m_ByName.erase(it);
            break;
        }
    m_ListedName.erase(listed);
}

void WidgetList::Reindex() const
{
    m_ByName.clear();
    m_ListedName.clear();
    for (GUIBase* widget : m_Widgets)
    {
        m_ByName.emplace(widget->GetName(), widget);
        m_ListedName.emplace(widget, widget->GetName());
    }
}

// Compares the pointer only and does not look into the widget.
bool WidgetList::Contains(const GUIBase* widget) const
{
    return widget && m_ListedName.count(widget) != 0;
}

GUIBase* WidgetList::FindBaseByName(const std::u16string& name) const
{
    GUIBase* found = nullptr;
    size_t matches = 0;
    bool renamed = false;
    auto [first, last] = m_ByName.equal_range(name);
    for (auto it = first; it != last; ++it)
    {
        // An entry whose widget now has another name shows that the index is out of date.
        if (it->second->GetName() != name)
            renamed = true;
        else if (++matches == 1)
            found = it->second;
    }
    if (matches == 1 && !renamed)
        return found;
    // Several of that name (the one nearest the front counts), none, or a widget renamed since
    // it was listed: the list itself answers, and a rename found puts the index right.
    GUIBase* front = nullptr;
    for (auto it = m_Widgets.rbegin(); it != m_Widgets.rend(); ++it)
        if ((*it)->GetName() == name)
        {
            front = *it;
            break;
        }
    // A widget listed as "a" and renamed "b" is noticed either way: a search for "a" meets the
    // stale entry, and one for "b" finds no entry but a match in the list. Plain duplicates need
    // no rebuild.
    if (renamed || (front && matches == 0))
        Reindex();
    return front;
}

void WidgetList::InsertFront(GUIBase* widget)
{
    if (!widget)
        return;
    m_Widgets.push_back(widget);
    Index(widget);
}

bool WidgetList::Unlink(GUIBase* widget)
{
    if (!Contains(widget))
        return false;
    const auto it = std::find(m_Widgets.rbegin(), m_Widgets.rend(), widget);
    if (it == m_Widgets.rend())
        return false;
    // The base of a reverse iterator points one past its element, so the next one's base is the
    // element itself. With A, B, C and a match on C, it.base() is the end and std::next(it).base()
    // is C.
    m_Widgets.erase(std::next(it).base());
    Unindex(widget);
    return true;
}

// The widget leaves the list at once, so a second call returns false and does not queue it for
// deletion again.
bool WidgetList::Remove(GUIBase* widget)
{
    if (!Unlink(widget))
        return false;
    GUI().DeleteLater(widget);
    return true;
}

// A widget that is not in the list is ignored, not added. Listing it anew also brings its indexed
// name up to date.
void WidgetList::MoveToFront(GUIBase* widget)
{
    if (Unlink(widget))
        InsertFront(widget);
}

void WidgetList::MoveToBack(GUIBase* widget)
{
    if (!Unlink(widget))
        return;
    m_Widgets.insert(m_Widgets.begin(), widget);
    Index(widget);
}

void WidgetList::DeleteAll()
{
    // A widget's destructor may look at the list (through its parent); it sees it shrink.
    while (!m_Widgets.empty())
    {
        GUIBase* widget = m_Widgets.back();
        m_Widgets.pop_back();
        // Comes before the delete, so that a lookup made during the destructor cannot return the
        // widget being destroyed.
        Unindex(widget);
        delete widget;
    }
}

void WidgetList::SetVisibleAll(bool visible)
{
    for (GUIBase* widget : FrontToBack())
        widget->SetVisible(visible);
}

// Visibility is tested right before each call, so a widget hidden by an earlier handler is
// skipped. The three release methods work the same way.
void WidgetList::SendLeave()
{
    for (GUIBase* widget : FrontToBack())
        if (widget->IsVisible())
            widget->OnMouseLeave();
}

void WidgetList::SendLeftRelease()
{
    for (GUIBase* widget : FrontToBack())
        if (widget->IsVisible())
            widget->OnLeftReleased();
}

void WidgetList::SendMiddleRelease()
{
    for (GUIBase* widget : FrontToBack())
        if (widget->IsVisible())
            widget->OnMiddleReleased();
}

void WidgetList::SendRightRelease()
{
    for (GUIBase* widget : FrontToBack())
        if (widget->IsVisible())
            widget->OnRightReleased();
}

// Asks a layer's children before the layer itself, so a layer that is transparent or ignores the
// mouse can still yield a child. A hidden layer, or one not under the point, hides its children
// from the search.
GUIBase* WidgetList::HitTest(int16_t x, int16_t y) const
{
    for (auto it = m_Widgets.rbegin(); it != m_Widgets.rend(); ++it)
    {
        GUIBase* widget = *it;
        if (!widget->IsVisible() || !widget->IsInside(x, y))
            continue;
        if (auto* layer = dynamic_cast<Layer*>(widget))
            if (GUIBase* hit = layer->HitTestChildren(x, y))
                return hit;
        // IsTransparentAt takes references and may change them, so each widget gets fresh copies.
        uint16_t ux = static_cast<uint16_t>(x), uy = static_cast<uint16_t>(y);
        if (!widget->IgnoresMouse() && !widget->IsTransparentAt(ux, uy))
            return widget;
    }
    return nullptr;
}

bool WidgetList::UpdateAll()
{
    bool all = true;
    // Update stands first in the expression so that a failure does not keep the remaining widgets
    // from being updated.
    for (GUIBase* widget : FrontToBack())
        all = widget->Update() && all;
    return all;
}

void WidgetList::BringAllToFront()
{
    for (GUIBase* widget : FrontToBack())
        widget->BringToFront();
}

void WidgetList::SendAllToBack()
{
    for (GUIBase* widget : FrontToBack())
        widget->SendToBack();
}

// Reaches only the widgets of this list, not those inside nested layers. Buttons already unchecked
// are left alone, which spares them an update.
void WidgetList::UncheckRadioButtons()
{
    for (GUIBase* widget : FrontToBack())
        if (auto* button = dynamic_cast<ButtonBase*>(widget))
            if (button->GetButtonType() == ButtonBase::TypeRadio && button->IsChecked())
            {
                button->SetChecked(false);
                widget->Update();
            }
}

// Unlike UncheckRadioButtons, this clears checked buttons of every type.
void WidgetList::UncheckAll()
{
    for (GUIBase* widget : FrontToBack())
        if (auto* button = dynamic_cast<ButtonBase*>(widget))
            if (button->IsChecked())
            {
                button->SetChecked(false);
                widget->Update();
            }
}
