// Placeholder bodies of the start-up, text, message, arrow and editing operations until their
// own files replace this one.
#include "game/economy/GameObjectivesImpl.h"

// Gives the mission state a usable minimum: start-up builds the kind table and makes sure at least
// one stage exists, measured values turn into decimal text, and stages or objectives can be
// appended to the list. The stage list is the state these operations share; a backup copy of it
// sits beside it. The choice-list queries report zero entries and empty strings, and the remaining
// operations return fixed results or leave the stages as they are.
bool GameObjectivesImpl::Init()
{
    BuildKindTable();
    // Stages that are already present survive, so only an empty list receives the default stage
    // with its briefing button objective.
    if (m_Settings.empty())
        Reset(true);
    return true;
}
std::u16string GameObjectivesImpl::GetObjectiveText(uint16_t, uint16_t) { return {}; }
std::u16string GameObjectivesImpl::GetCurrentValueText(uint16_t setting, uint16_t objective)
{
    // The stage index is tested first, because the second test already reads that stage. Either
    // index past its end gives an empty text.
    if (setting >= m_Settings.size() || objective >= m_Settings[setting].objectives.size())
        return {};
    const std::u16string number =
        [](uint32_t v)
    {
        std::u16string s;
        // The body runs before the test so that 0 still yields "0". Digits come off the low end
        // and go in at the front: 305 inserts 5, then 0, then 3.
        do
        {
            s.insert(s.begin(), static_cast<char16_t>(u'0' + v % 10));
            v /= 10;
        } while (v != 0);
        return s;
    }(m_Settings[setting].objectives[objective].currentvalue);
    return number;
}
void GameObjectivesImpl::BuildProduceFoodChoices() {}

void GameObjectivesImpl::ShowStageMessage() {}
void GameObjectivesImpl::PlayStageSpeech() {}
bool GameObjectivesImpl::HasStageSpeech(uint16_t) { return false; }
void GameObjectivesImpl::UpdateArrow() {}
void GameObjectivesImpl::PositionStickyArrow() {}
void GameObjectivesImpl::SetArrowTarget(const std::u16string&) { m_ArrowTarget = nullptr; }
bool GameObjectivesImpl::TimedFading(const EventData&) { return false; }
void GameObjectivesImpl::OnArrowMoved() {}
void GameObjectivesImpl::OnWidgetDeleted(GUIBase* widget)
{
    // Only the addresses are compared, so the widget is not accessed here. A null widget can match
    // only an unset target, which then stays unset.
    if (widget == m_ArrowTarget)
        m_ArrowTarget = nullptr;
}
void GameObjectivesImpl::UpdateSelectionHighlight() {}
void GameObjectivesImpl::LoadArrowHotSpots() {}

void GameObjectivesImpl::AppendSetting()
{
    // The new stage has the struct's default values. Growing the vector can move the stages, so
    // references taken from GetSetting before this call must not be used afterwards.
    m_Settings.emplace_back();
    SwitchSetting(static_cast<uint16_t>(m_Settings.size() - 1), true);
}
void GameObjectivesImpl::InsertSetting(uint16_t) {}
void GameObjectivesImpl::EraseSetting(uint16_t) {}
void GameObjectivesImpl::CopySetting(uint16_t, uint16_t) {}
void GameObjectivesImpl::AddObjective(uint16_t setting)
{
    // The index must name an existing stage, as it is used without a range test.
    m_Settings[setting].objectives.push_back(NewObjective());
}
void GameObjectivesImpl::EraseObjective(uint16_t, uint16_t) {}
void GameObjectivesImpl::StoreWorldSettings(uint16_t) {}
// A full copy by value that replaces any earlier backup; later edits to the stages do not reach
// it.
void GameObjectivesImpl::BackupSettings() { m_SettingsBackup = m_Settings; }
void GameObjectivesImpl::RestoreSettingsBackup() {}
void GameObjectivesImpl::DiscardSettingsBackup() { m_SettingsBackup.clear(); }
bool GameObjectivesImpl::SettingsChanged() { return false; }

uint32_t GameObjectivesImpl::GetFolderChoiceCount(const std::u16string&) { return 0; }
uint32_t GameObjectivesImpl::GetObjectChoiceCount(const std::u16string&) { return 0; }
uint32_t GameObjectivesImpl::GetParameterChoiceCount(const std::u16string&) { return 0; }
std::u16string GameObjectivesImpl::GetFolderChoice(const std::u16string&, uint16_t) { return {}; }
std::u16string GameObjectivesImpl::GetObjectChoice(const std::u16string&, uint16_t) { return {}; }
std::u16string GameObjectivesImpl::GetTextChoice(const std::u16string&, uint16_t) { return {}; }
std::u16string GameObjectivesImpl::GetParameterChoice(const std::u16string&, uint16_t)
{
    return {};
}
std::u16string GameObjectivesImpl::GetTextOfObjectChoice(const std::u16string&,
                                                         const std::u16string&)
{
    return {};
}
void GameObjectivesImpl::BuildButtonChoices() {}
void GameObjectivesImpl::BuildSelectionChoices() {}
void GameObjectivesImpl::BuildTrainChoices() {}
void GameObjectivesImpl::BuildOpenObjectChoices() {}
void GameObjectivesImpl::BuildPhotoParameterChoices() {}

bool GameObjectivesImpl::InitIngame() { return true; }
void GameObjectivesImpl::ExitIngame() {}
