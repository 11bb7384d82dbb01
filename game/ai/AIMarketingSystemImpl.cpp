/*
 * Keeps the list of running campaigns, each a game object built from its name in the marketing
 * folder. Starting, stopping and querying go through Find, which makes the name the identity of a
 * campaign. Saving stores just the names in list order, and loading clears the list and starts
 * each name again, so a campaign's variables come from its item and not from the save.
 */
#include "game/ai/AIMarketingSystemImpl.h"

#include "game/ai/AILog.h"
#include "game/economy/EcoSimImpl.h"
#include "game/world/GameObject.h"
#include "game/world/LoadSaveImpl.h"
#include "game/world/ParameterKeys.h"

#include <algorithm>
#include <string>

TAMBER_DEFINE_SYSTEM(AIMARKETINGSYSTEM, AIMarketingSystemImpl)

namespace
{
constexpr char kFolder[] = "marketing";
constexpr char kSection[] = "marketingsystem";
constexpr char kCountKey[] = "nummarketings";
constexpr char16_t kSourceFile[] = u".\\Source\\AIMarketingSystem";
// Saves written before this version hold no campaigns.
constexpr int32_t kFirstVersionWithCampaigns = 30;
} // namespace

AIMarketingSystemImpl::AIMarketingSystemImpl() = default;

AIMarketingSystemImpl::~AIMarketingSystemImpl() = default;

std::vector<AIMarketingSystemImpl::CampaignPtr>::const_iterator
AIMarketingSystemImpl::Find(const std::string& name) const
{
    // Empty entries are passed over, and the folder must match as well as the name.
    return std::find_if(m_Campaigns.begin(), m_Campaigns.end(),
                        [&](const CampaignPtr& c)
                        { return c && c->GetName() == name && c->GetFolderName() == kFolder; });
}

void AIMarketingSystemImpl::StartMarketing(const std::string& name)
{
    if (IsRunning(name))
        return;
    // The IsRunning test above keeps names unique, which StopMarketing relies on when it erases a
    // single entry.
    m_Campaigns.push_back(std::make_shared<GameObject>(name, kFolder, true));
}

void AIMarketingSystemImpl::StopMarketing(const std::string& name)
{
    const auto it = Find(name);
    if (it != m_Campaigns.end())
        m_Campaigns.erase(it);
}

bool AIMarketingSystemImpl::IsRunning(const std::string& name) const
{
    return Find(name) != m_Campaigns.end();
}

bool AIMarketingSystemImpl::GetCampaign(const std::string& name, CampaignPtr& campaign) const
{
    const auto it = Find(name);
    if (it == m_Campaigns.end())
        return false;
    // The caller shares ownership, so the object outlives a later StopMarketing or Clear. On
    // failure the output argument is left untouched.
    campaign = *it;
    return true;
}

void AIMarketingSystemImpl::ChargeMonthly()
{
    // A copy: the economy may clear the campaigns while they are charged.
    const std::vector<CampaignPtr> campaigns = m_Campaigns;
    for (const CampaignPtr& campaign : campaigns)
    {
        bool found = false;
        // A campaign without the variable costs nothing and is not booked at all.
        const int32_t maintenance = campaign->FindLongVariable(MAINTENANCE, found);
        if (found)
            ECOSIM().PayMarketing(static_cast<int64_t>(maintenance));
    }
}

void AIMarketingSystemImpl::Clear()
{
    m_Campaigns.clear();
}

bool AIMarketingSystemImpl::Save()
{
    LoadSaveImpl::ScopedSection section(kSection);
    if (!section.IsOpen())
        return false;
    LoadSaveImpl& save = XMLDOCUMENT();
    if (!save.WriteLong(kCountKey, static_cast<int32_t>(m_Campaigns.size())))
        return false;
    // The keys are the list positions: two campaigns give a count of 2 and the keys "0" and "1".
    for (size_t i = 0; i < m_Campaigns.size(); ++i)
        if (!save.WriteString(std::to_string(i), m_Campaigns[i]->GetName()))
            return false;
    return true;
}

bool AIMarketingSystemImpl::Load(int32_t version)
{
    // Cleared before the version test, so campaigns of the former game do not survive loading an
    // old save.
    Clear();
    if (version < kFirstVersionWithCampaigns)
        return true;
    LoadSaveImpl::ScopedSection section(kSection);
    if (!section.IsOpen())
        return false;
    LoadSaveImpl& save = XMLDOCUMENT();
    int32_t count = 0;
    if (!save.ReadValue(kCountKey, count))
        return false;
    if (count < 0)
    {
        ai::LogConsoleNumber(kSourceFile, 90, u"AIMarketingSystem: invalid campaign count #",
                             count);
        return false;
    }
    // Every campaign is a value of its own, so a count larger than the values present ends at
    // the first missing one.
    for (int32_t i = 0; i < count; ++i)
    {
        std::string name;
        // A failure here leaves the campaigns read so far running.
        if (!save.ReadValue(std::to_string(i), name))
            return false;
        // A name that occurs twice in the save is started once.
        StartMarketing(name);
    }
    return true;
}
