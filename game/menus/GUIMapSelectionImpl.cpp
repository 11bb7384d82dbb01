#include "game/menus/GUIMapSelectionImpl.h"

#include "game/gui/Layer.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/menus/MainMenuImpl.h"

#include <algorithm>

TAMBER_DEFINE_SYSTEM(GUIMAPSELECTION, GUIMapSelectionImpl)

GUIMapSelectionImpl::GUIMapSelectionImpl() : GUIScreen("mapselection.txt") {}

GUIMapSelectionImpl::~GUIMapSelectionImpl() = default;

bool GUIMapSelectionImpl::Init()
{
    return LoadLayoutIfPresent();
}

void GUIMapSelectionImpl::Show()
{
    OpenWithMusic();
}

void GUIMapSelectionImpl::Hide()
{
    if (!IsOpen())
        return;
    CloseWithMusic();
    MAINMENU().ShowWidgets();
}

bool GUIMapSelectionImpl::FindDescriptionWidgets(Layer* layer)
{
    m_DescriptionScroll = layer ? layer->FindScrollBar(u"descriptionscroll") : nullptr;
    m_DescriptionText = layer ? layer->FindText(u"mapdescription") : nullptr;
    if (m_DescriptionScroll && m_DescriptionText)
        return true;
    m_DescriptionScroll = nullptr;
    m_DescriptionText = nullptr;
    return false;
}

void GUIMapSelectionImpl::SetMapDescriptions(std::vector<std::u16string> descriptions)
{
    m_MapDescriptions = std::move(descriptions);
}

void GUIMapSelectionImpl::ShowMapDescription(int32_t index)
{
    if (!m_DescriptionText || !m_DescriptionScroll || index < 0 ||
        static_cast<size_t>(index) >= m_MapDescriptions.size())
        return;
    m_DescriptionText->SetSourceText(m_MapDescriptions[static_cast<size_t>(index)]);
    m_DescriptionText->Update();
    const int32_t last = std::max(m_DescriptionText->GetLineCount() - 1, 0);
    m_DescriptionScroll->SetThumbRange(0, last);
    m_DescriptionScroll->SetThumbPos(std::min(last, m_DescriptionScroll->GetThumbPos()));
    m_DescriptionScroll->Update();
}

void GUIMapSelectionImpl::DescriptionScrollChanged()
{
    if (!m_DescriptionText || !m_DescriptionScroll)
        return;
    m_DescriptionText->SetFirstLine(m_DescriptionScroll->GetThumbPos());
    m_DescriptionText->Update();
}

void StripFileExtension(std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
}
