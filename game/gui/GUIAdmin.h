#pragma once
// A registry of widgets of one type: an ordered list that owns its widgets. The first widget
// (index 0) is the front: it is hit-tested first, and creation and bringing to the front put a
// widget there. The walks run over a copy of the list, so a widget may move itself in the list while
// a walk runs (bringing every widget to the front thus reverses the order). Membership tests and
// look-ups of a name that one listed widget has go through an index of the names the widgets
// had when they were listed; other look-ups (no such name, several widgets of it) walk the
// list, and a rename they come across has the index rebuilt.
#include <cstdint>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

class GUIBase;

class WidgetList
{
public:
    WidgetList() = default;
    // Deletes every widget.
    ~WidgetList();
    WidgetList(const WidgetList&) = delete;
    WidgetList& operator=(const WidgetList&) = delete;

    size_t GetCount() const { return m_Widgets.size(); }
    GUIBase* GetBase(size_t index) const { return m_Widgets[m_Widgets.size() - 1 - index]; }
    bool Contains(const GUIBase* widget) const;
    // The first widget whose "name" equals the text exactly; null when none does.
    GUIBase* FindBaseByName(const std::u16string& name) const;

    void InsertFront(GUIBase* widget);
    // Unlinks a listed widget and hands it to the GUI's deferred deletion; false when it is not
    // listed.
    bool Remove(GUIBase* widget);
    // Unlinks a listed widget without deleting it.
    bool Unlink(GUIBase* widget);
    void MoveToFront(GUIBase* widget);
    void MoveToBack(GUIBase* widget);
    void DeleteAll();

    void SetVisibleAll(bool visible);
    // Pointer leave and releases, to every widget whose own "visible" is set.
    void SendLeave();
    void SendLeftRelease();
    void SendMiddleRelease();
    void SendRightRelease();
    // The widget under the screen point: visible, containing it (edges included); a layer asks
    // its children first; the widget itself unless it ignores the mouse or is transparent there.
    GUIBase* HitTest(int16_t x, int16_t y) const;
    // Every widget's update in list order; true when all were.
    bool UpdateAll();
    void BringAllToFront();
    void SendAllToBack();
    // Button registries: checked radio buttons (or all checked buttons) are unchecked and
    // updated.
    void UncheckRadioButtons();
    void UncheckAll();

protected:
    // Back to front: the front widget is the last element, so that the front is the cheap end.
    std::vector<GUIBase*> m_Widgets;

private:
    // A copy in list order (front first), for walks during which widgets may move.
    std::vector<GUIBase*> FrontToBack() const;
    void Index(GUIBase* widget);
    void Unindex(GUIBase* widget);
    void Reindex() const;

    // Each listed widget under its name as listed, and that name per widget.
    mutable std::unordered_multimap<std::u16string, GUIBase*> m_ByName;
    mutable std::unordered_map<const GUIBase*, std::u16string> m_ListedName;
};

template <class T> class GUIAdmin : public WidgetList
{
public:
    // A new widget at the front; null when it cannot be allocated.
    T* CreateWidget(const std::u16string& name, GUIBase* parent)
    {
        T* widget = new (std::nothrow) T(name, parent);
        if (widget)
            InsertFront(widget);
        return widget;
    }
    T* FindByName(const std::u16string& name) const
    {
        return dynamic_cast<T*>(FindBaseByName(name));
    }
    T* GetAt(size_t index) const { return dynamic_cast<T*>(GetBase(index)); }
};
