/*
 * Keeps one empty named layer that can be shown, hidden and removed. Init creates it hidden and
 * RemoveLayer ends it; in between, the layer pointer tells whether there is anything to switch.
 */
#include "game/editor/LEPanelStandIns.h"

#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"

TAMBER_DEFINE_SYSTEM(LEGLOBALGAMESETTINGS, LEGlobalGameSettingsImpl)

LEPanelStandIn::LEPanelStandIn(std::u16string layerName) : m_LayerName(std::move(layerName)) {}

LEPanelStandIn::~LEPanelStandIn() = default;

bool LEPanelStandIn::Init()
{
    m_Layer = GUI().GetLayers().CreateWidget(m_LayerName, nullptr);
    if (!m_Layer)
        return false;
    m_Layer->SetVisible(false);
    m_Layer->Update();
    return true;
}

void LEPanelStandIn::Show()
{
    // Counted before the layer is checked, so a call without a layer counts too; Hide does the
    // same.
    ++shows;
    if (!m_Layer)
        return;
    m_Layer->SetVisible(true);
    m_Layer->Update();
}

void LEPanelStandIn::Hide()
{
    ++hides;
    if (!m_Layer)
        return;
    m_Layer->SetVisible(false);
    m_Layer->Update();
}

bool LEPanelStandIn::IsShown() const
{
    return m_Layer && m_Layer->IsVisible();
}

void LEPanelStandIn::RemoveLayer()
{
    if (m_Layer)
        GUI().RemoveLayer(m_Layer);
    m_Layer = nullptr;
}
