#include "game/gui/GUIAdmin.h"

#include "game/gui/ButtonBase.h"
#include "game/gui/GUIBase.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"

#include <algorithm>

WidgetList::~WidgetList()
{
    DeleteAll();
}

bool WidgetList::Contains(const GUIBase* widget) const
{
    return std::find(m_Widgets.begin(), m_Widgets.end(), widget) != m_Widgets.end();
}

GUIBase* WidgetList::FindBaseByName(const std::u16string& name) const
{
    for (GUIBase* widget : m_Widgets)
        if (widget->GetName() == name)
            return widget;
    return nullptr;
}

void WidgetList::InsertFront(GUIBase* widget)
{
    if (widget)
        m_Widgets.insert(m_Widgets.begin(), widget);
}

bool WidgetList::Unlink(GUIBase* widget)
{
    auto it = std::find(m_Widgets.begin(), m_Widgets.end(), widget);
    if (!widget || it == m_Widgets.end())
        return false;
    m_Widgets.erase(it);
    return true;
}

bool WidgetList::Remove(GUIBase* widget)
{
    if (!Unlink(widget))
        return false;
    GUI().DeleteLater(widget);
    return true;
}

void WidgetList::MoveToFront(GUIBase* widget)
{
    if (Unlink(widget))
        m_Widgets.insert(m_Widgets.begin(), widget);
}

void WidgetList::MoveToBack(GUIBase* widget)
{
    if (Unlink(widget))
        m_Widgets.push_back(widget);
}

void WidgetList::DeleteAll()
{
    // A widget's destructor may look at the list (through its parent); it sees it shrink.
    while (!m_Widgets.empty())
    {
        GUIBase* widget = m_Widgets.front();
        m_Widgets.erase(m_Widgets.begin());
        delete widget;
    }
}

void WidgetList::SetVisibleAll(bool visible)
{
    for (GUIBase* widget : std::vector<GUIBase*>(m_Widgets))
        widget->SetVisible(visible);
}

void WidgetList::SendLeave()
{
    for (GUIBase* widget : std::vector<GUIBase*>(m_Widgets))
        if (widget->IsVisible())
            widget->OnMouseLeave();
}

void WidgetList::SendLeftRelease()
{
    for (GUIBase* widget : std::vector<GUIBase*>(m_Widgets))
        if (widget->IsVisible())
            widget->OnLeftReleased();
}

void WidgetList::SendMiddleRelease()
{
    for (GUIBase* widget : std::vector<GUIBase*>(m_Widgets))
        if (widget->IsVisible())
            widget->OnMiddleReleased();
}

void WidgetList::SendRightRelease()
{
    for (GUIBase* widget : std::vector<GUIBase*>(m_Widgets))
        if (widget->IsVisible())
            widget->OnRightReleased();
}

GUIBase* WidgetList::HitTest(int16_t x, int16_t y) const
{
    for (GUIBase* widget : m_Widgets)
    {
        if (!widget->IsVisible() || !widget->IsInside(x, y))
            continue;
        if (auto* layer = dynamic_cast<Layer*>(widget))
            if (GUIBase* hit = layer->HitTestChildren(x, y))
                return hit;
        uint16_t ux = static_cast<uint16_t>(x), uy = static_cast<uint16_t>(y);
        if (!widget->IgnoresMouse() && !widget->IsTransparentAt(ux, uy))
            return widget;
    }
    return nullptr;
}

bool WidgetList::UpdateAll()
{
    bool all = true;
    for (GUIBase* widget : std::vector<GUIBase*>(m_Widgets))
        all = widget->Update() && all;
    return all;
}

void WidgetList::BringAllToFront()
{
    for (GUIBase* widget : std::vector<GUIBase*>(m_Widgets))
        widget->BringToFront();
}

void WidgetList::SendAllToBack()
{
    for (GUIBase* widget : std::vector<GUIBase*>(m_Widgets))
        widget->SendToBack();
}

void WidgetList::UncheckRadioButtons()
{
    for (GUIBase* widget : std::vector<GUIBase*>(m_Widgets))
        if (auto* button = dynamic_cast<ButtonBase*>(widget))
            if (button->GetButtonType() == ButtonBase::TypeRadio && button->IsChecked())
            {
                button->SetChecked(false);
                widget->Update();
            }
}

void WidgetList::UncheckAll()
{
    for (GUIBase* widget : std::vector<GUIBase*>(m_Widgets))
        if (auto* button = dynamic_cast<ButtonBase*>(widget))
            if (button->IsChecked())
            {
                button->SetChecked(false);
                widget->Update();
            }
}
