/*
 * Presents the briefing as a modal screen over a freshly loaded level. Show tests its conditions,
 * fills the text, opens the modal, fits the scroll bar to the line count and starts the voice;
 * Hide stops the voice, closes the modal and restores the HUD. The thumb position is the index of
 * the first text line shown, so one scroll step is one line.
 */
#include "game/menus/MissionbriefingImpl.h"

#include "game/audio/CAudioSystemImpl.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/economy/LevelDescription.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/hud/GUIMainImpl.h"

#include <algorithm>

TAMBER_DEFINE_SYSTEM(MISSIONBRIEFING, MissionbriefingImpl)

namespace
{
constexpr uint8_t kBriefingCentred = 15;
// The single exclusive voice at the global volume.
constexpr int32_t kBriefingExclusiveVoice = 2;
} // namespace

MissionbriefingImpl::MissionbriefingImpl() : GUIScreen("missionbriefing.txt") {}

MissionbriefingImpl::~MissionbriefingImpl() = default;

// "sound\intro.ogg" gives "sound"; a bare "intro.ogg" gives an empty folder, while FileNamePart
// returns it whole.
std::string MissionbriefingImpl::FolderPart(const std::string& path)
{
    const size_t backslash = path.rfind('\\');
    return backslash == std::string::npos ? std::string() : path.substr(0, backslash);
}

std::string MissionbriefingImpl::FileNamePart(const std::string& path)
{
    const size_t backslash = path.rfind('\\');
    return backslash == std::string::npos ? path : path.substr(backslash + 1);
}

bool MissionbriefingImpl::Init()
{
    m_Background = nullptr;
    m_Play = nullptr;
    m_Scroll = nullptr;
    m_PlayText = m_Description = nullptr;
    if (!LoadLayout() || !Find(m_Background, u"missionbriefingback") ||
        !Find(m_PlayText, u"playtext") || !Find(m_Play, u"play") || !Find(m_Scroll, u"scroll") ||
        !Find(m_Description, u"missiondiscription"))
        return false;
    m_Play->AddEventHandler(GUIBase::EventLeftClick, [this] { Hide(); });
    m_Scroll->AddEventHandler(GUIBase::EventMoved, [this] { DescriptionScrolled(); });
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"global");
    m_PlayText->SetSourceText(language.GetText(u"play"));
    m_PlayText->SetTextAlignment(kBriefingCentred);
    m_PlayText->SetTextColor(0, 0, 0, 255);
    GetLayer()->SetIgnoreMouse(false);
    m_Scroll->SetPageStep(1);
    m_Scroll->SetThumbStep(1);
    m_Scroll->SetArrowStep(1);
    Hide();
    return true;
}

void MissionbriefingImpl::Show()
{
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    // The count is tested before setting 0 is fetched. A current stage other than 0 means the
    // level is already under way, as in a saved game, and needs no briefing.
    if (objectives.GetSettingCount() == 0 || objectives.GetSettingNr() != 0)
        return;
    const ObjectiveSetting& first = objectives.GetSetting(0);
    if (!first.message || first.tutorial || LEVELEDITOR().IsActive() || !IsInitialised())
        return;
    LevelDescriptionImpl& level = LEVELDESCRIPTION();
    m_Description->SetSourceText(level.GetDescription() + u"\n\n" + level.GetSettingMessage(0));
    m_Description->Update();
    OpenModal();
    // The last line is the highest first line: 12 lines give the range 0 to 11, and an empty text
    // is held at 0 instead of -1.
    const int32_t last = std::max(m_Description->GetLineCount() - 1, 0);
    m_Scroll->SetThumbRange(0, last);
    m_Scroll->SetThumbPos(0);
    // Called directly, so the text returns to its top without depending on a moved event from the
    // bar.
    DescriptionScrolled();
    m_Scroll->Update();
    GUIMAIN().HideHUD();
    const std::string& audio = level.DescriptionSound();
    if (!audio.empty())
        AUDIOSYSTEM().PlaySoundFile(FileNamePart(audio), FolderPart(audio), kBriefingExclusiveVoice,
                                    1.0f);
}

void MissionbriefingImpl::Hide()
{
    if (!IsInitialised())
        return;
    // Stands before the IsOpen test, so the voice is silenced even when the briefing is not open.
    AUDIOSYSTEM().StopExclusiveSound();
    if (!IsOpen())
        return;
    CloseModal();
    GUIMAIN().ShowHUD();
}

void MissionbriefingImpl::DescriptionScrolled()
{
    if (!IsInitialised())
        return;
    m_Description->SetFirstLine(m_Scroll->GetThumbPos());
    m_Description->Update();
}
