#pragma once
// The level editor's panels that are not built yet: the level settings (`LESETTINGS()`), the
// camera paths (`LECAMERA()`), the environment settings (`LEGLOBALGAMESETTINGS()`) and the
// objectives editor (`LEOBJECTIVES()`). Each has the calls the editor's shell makes: Init builds
// an empty hidden layer of the panel's name (so that the shell can bind its close events), Show
// and Hide switch it and are counted, GetLayer, and the removal at the end.
// TODO: the level settings, camera path and objectives panels (their layouts "SettingsLayer.txt",
// "CameraLayer.txt" and "objectivesettings.txt", the objective stages they edit) come with
// "Level editor III"; the environment panel ("environmentsettings.txt") with "Level editor IV
// and developer tools".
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

class LESettingsImpl : public LEPanelStandIn
{
public:
    LESettingsImpl() : LEPanelStandIn(u"SettingsLayer") {}
    void Shutdown() { RemoveLayer(); }
};

class LECameraImpl : public LEPanelStandIn
{
public:
    LECameraImpl() : LEPanelStandIn(u"CameraLayer") {}
    void Shutdown() { RemoveLayer(); }
};

class LEGlobalGameSettingsImpl : public LEPanelStandIn
{
public:
    LEGlobalGameSettingsImpl() : LEPanelStandIn(u"environmentsettings") {}
    void Destroy() { RemoveLayer(); }
};

class LEObjectivesImpl : public LEPanelStandIn
{
public:
    LEObjectivesImpl() : LEPanelStandIn(u"objectivesettings") {}
    void Release() { RemoveLayer(); }
};

TAMBER_DECLARE_SYSTEM(LESETTINGS, LESettingsImpl)
TAMBER_DECLARE_SYSTEM(LECAMERA, LECameraImpl)
TAMBER_DECLARE_SYSTEM(LEGLOBALGAMESETTINGS, LEGlobalGameSettingsImpl)
TAMBER_DECLARE_SYSTEM(LEOBJECTIVES, LEObjectivesImpl)
