#pragma once
// The level editor's panel that is not built yet: the environment settings
// (`LEGLOBALGAMESETTINGS()`). It has the calls the editor's shell makes: Init builds an empty
// hidden layer of the panel's name (so that the shell can bind its close events), Show and Hide
// switch it and are counted, GetLayer, and the removal at the end.
// TODO: the environment panel ("environmentsettings.txt") comes with "Level editor IV and
// developer tools".
#include "game/shell/Singleton.h"

#include <string>

class Layer;

class LEPanelStandIn
{
public:
    explicit LEPanelStandIn(std::u16string layerName);
    virtual ~LEPanelStandIn();
    LEPanelStandIn(const LEPanelStandIn&) = delete;
    LEPanelStandIn& operator=(const LEPanelStandIn&) = delete;

    // The empty layer, hidden; false when it cannot be made.
    bool Init();
    void Show();
    void Hide();
    Layer* GetLayer() const { return m_Layer; }
    bool IsShown() const;
    // Takes the layer out of the GUI.
    void RemoveLayer();

    int shows = 0;
    int hides = 0;

private:
    std::u16string m_LayerName;
    Layer* m_Layer = nullptr;
};

class LEGlobalGameSettingsImpl : public LEPanelStandIn
{
public:
    LEGlobalGameSettingsImpl() : LEPanelStandIn(u"environmentsettings") {}
    void Destroy() { RemoveLayer(); }
};

TAMBER_DECLARE_SYSTEM(LEGLOBALGAMESETTINGS, LEGlobalGameSettingsImpl)
