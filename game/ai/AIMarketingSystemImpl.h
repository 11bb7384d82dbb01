#pragma once
// The running marketing campaigns. A campaign is a game object made from an item of the object
// folder "marketing" (its name is the item's name) whose variables carry its data, among them
// the monthly cost MAINTENANCE. The campaigns are charged at every new month and travel in the
// save game's section "marketingsystem".
#include "game/shell/Singleton.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GameObject;

class AIMarketingSystemImpl
{
public:
    using CampaignPtr = std::shared_ptr<GameObject>;

    AIMarketingSystemImpl();
    virtual ~AIMarketingSystemImpl();

    bool Initialize() { return true; }

    // Starts the campaign unless one of that name runs.
    void StartMarketing(const std::string& name);
    // Stops the campaign of that name, if one runs.
    void StopMarketing(const std::string& name);
    bool IsRunning(const std::string& name) const;
    // The campaign's object when it runs.
    bool GetCampaign(const std::string& name, CampaignPtr& campaign) const;
    // Books each campaign's MAINTENANCE as a marketing cost with the economy.
    void ChargeMonthly();
    // Stops every campaign.
    void Clear();
    const std::vector<CampaignPtr>& GetCampaigns() const { return m_Campaigns; }

    bool Save();
    bool Load(int32_t version);

private:
    std::vector<CampaignPtr>::const_iterator Find(const std::string& name) const;

    std::vector<CampaignPtr> m_Campaigns;
};

TAMBER_DECLARE_SYSTEM(AIMARKETINGSYSTEM, AIMarketingSystemImpl)
