#pragma once
// The two panels that share the object-information panel's area: the build-object panel (a
// build-menu entry or the subject of an object action) and the selection panel (a placed
// object or a map cell). The object-information panel opens, refreshes and hides them.
//
// TODO: only the calls the object-information panel makes. The build-object panel's widgets
// (its layout "objectinfobuild.txt", the sex and rotation buttons, the help text, the turning
// preview) and the selection panel's tabs, buttons and value formatter for placed objects and
// map cells are not built yet: until then Init answers true without a layout, no tab takes
// the shortcoming list's place and a placed object's rows show only that list.
#include "game/shell/Singleton.h"

#include <cstdint>
#include <memory>

class GameObject;

class ObjectInfoBuildImpl
{
public:
    ObjectInfoBuildImpl();
    virtual ~ObjectInfoBuildImpl();
    bool Init() { return true; }
    void Show() { m_Shown = true; }
    void Hide() { m_Shown = false; }
    void RefreshWidgets() {}
    bool IsShown() const { return m_Shown; }

private:
    bool m_Shown = false;
};

class ObjectInfoSelectImpl
{
public:
    ObjectInfoSelectImpl();
    virtual ~ObjectInfoSelectImpl();
    bool Init() { return true; }
    // Prepares the tabs for the object about to be shown.
    void PrepareTabs(uint32_t) {}
    void Show(uint32_t id)
    {
        m_Shown = true;
        m_Object = id;
    }
    void Hide() { m_Shown = false; }
    // Recomputes whether the tab background replaces the shortcoming list: without tabs the
    // list keeps the area.
    void UpdateTabBack();
    // Fills the panel's value rows for a placed object or a map cell's information object.
    void FormatValues(const std::shared_ptr<GameObject>& subject, bool cell);
    bool IsShown() const { return m_Shown; }
    uint32_t GetObject() const { return m_Object; }

private:
    bool m_Shown = false;
    uint32_t m_Object = 0;
};

TAMBER_DECLARE_SYSTEM(OBJECTINFOBUILD, ObjectInfoBuildImpl)
TAMBER_DECLARE_SYSTEM(OBJECTINFOSELECT, ObjectInfoSelectImpl)
