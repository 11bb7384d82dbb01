#include "game/menus/GUICreditsImpl.h"

#include "game/audio/ScreenMusic.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"

#include <algorithm>

TAMBER_DEFINE_SYSTEM(GUICREDITS, GUICreditsImpl)

GUICreditsImpl::GUICreditsImpl()
{
    LoadScreenMusicTable();
}

GUICreditsImpl::~GUICreditsImpl() = default;

bool GUICreditsImpl::FindWidgets(Layer* layer)
{
    m_Layer = layer;
    if (layer)
    {
        m_CreditsBack = layer->FindPicture(u"creditsback");
        m_Back = layer->FindGraphicButton(u"back");
        m_Exit = layer->FindGraphicButton(u"exit");
        m_CreditsScroll = layer->FindScrollBar(u"creditsscroll");
        m_BackText = layer->FindText(u"backtext");
        m_ExitText = layer->FindText(u"exit");
        m_Credits = layer->FindText(u"credits");
    }
    if (layer && m_CreditsBack && m_Back && m_Exit && m_CreditsScroll && m_BackText && m_ExitText &&
        m_Credits)
        return true;
    m_Layer = nullptr;
    m_CreditsBack = nullptr;
    m_Back = m_Exit = nullptr;
    m_CreditsScroll = nullptr;
    m_BackText = m_ExitText = m_Credits = nullptr;
    return false;
}

void GUICreditsImpl::Show()
{
    if (!m_Layer)
        return;
    PlayScreenMusic(m_Layer->GetName());
    m_Layer->SetVisible(true);
    m_Layer->Update();
    const int32_t last = std::max(m_Credits->GetLineCount() - 1, 0);
    m_CreditsScroll->SetThumbRange(0, last);
    m_CreditsScroll->SetThumbPos(std::min(m_CreditsScroll->GetThumbPos(), last));
    m_CreditsScroll->Update();
    for (GUIBase* widget : std::initializer_list<GUIBase*>{
             m_CreditsBack, m_Back, m_Exit, m_BackText, m_ExitText, m_CreditsScroll, m_Credits})
        widget->Update();
}

void GUICreditsImpl::Hide()
{
    FadeOutMusicForNextTrack();
    if (!m_Layer)
        return;
    m_Layer->SetVisible(false);
    m_Layer->Update();
    m_Layer->FireEvent(GUIBase::EventCancel);
}

void GUICreditsImpl::ScrollChanged()
{
    if (!m_Credits || !m_CreditsScroll)
        return;
    m_Credits->SetFirstLine(m_CreditsScroll->GetThumbPos());
    m_Credits->Update();
}
