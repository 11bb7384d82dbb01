/*
 * Runs the marketing campaign list against the economy account and the save document. Campaigns
 * are started by name and kept in start order, and that order reaches the save as numbered entries
 * and comes back on loading. The monthly charge moves money between two economy accounts, so its
 * test compares balances before and after. Saving and loading share one section stack, and the
 * tests check that it is back at the root after success and after failure.
 */
#include "game/ai/tests/AITestSupport.h"

#include "game/ai/AIMarketingSystemImpl.h"
#include "game/data/XmlDocument.h"
#include "game/economy/EcoSimImpl.h"
#include "game/world/GameObject.h"
#include "game/world/LoadSaveImpl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class MarketingTest : public aitest::AISystemsTest
{
protected:
    // Copies the names in list order, so one comparison checks which campaigns run, how many there
    // are and their order.
    std::vector<std::string> Names(const AIMarketingSystemImpl& marketing)
    {
        std::vector<std::string> names;
        for (const auto& campaign : marketing.GetCampaigns())
            names.push_back(campaign->GetName());
        return names;
    }
};
} // namespace

TEST_F(MarketingTest, CampaignsStartOnceAndStop)
{
    AIMarketingSystemImpl marketing;
    marketing.StartMarketing("default");
    marketing.StartMarketing("poster");
    // A second start of a running campaign adds no entry and does not move the first one.
    marketing.StartMarketing("default");
    EXPECT_EQ(Names(marketing), (std::vector<std::string>{"default", "poster"}));
    EXPECT_TRUE(marketing.IsRunning("poster"));
    EXPECT_FALSE(marketing.IsRunning("Poster")); // names compare exactly

    AIMarketingSystemImpl::CampaignPtr campaign;
    ASSERT_TRUE(marketing.GetCampaign("default", campaign));
    EXPECT_EQ(campaign->GetFolderName(), "marketing");
    EXPECT_FALSE(marketing.GetCampaign("free", campaign));

    // "free" was not started, so stopping it must leave both entries alone.
    marketing.StopMarketing("free");
    EXPECT_EQ(marketing.GetCampaigns().size(), 2u);
    marketing.StopMarketing("default");
    EXPECT_EQ(Names(marketing), std::vector<std::string>{"poster"});
    marketing.Clear();
    EXPECT_TRUE(marketing.GetCampaigns().empty());
}

TEST_F(MarketingTest, MonthlyChargeBooksTheMaintenance)
{
    AIMarketingSystemImpl marketing;
    for (const char* name : {"default", "poster", "free"})
        marketing.StartMarketing(name);
    EcoSimImpl& economy = ECOSIM();
    // Balances are read first because the check is on the change: "default" and "poster" together
    // cost 1700, whatever the account held.
    const int64_t money = economy.GetMoneyAccount();
    const int64_t expenses = economy.GetMarketingAccount();
    marketing.ChargeMonthly();
    EXPECT_EQ(economy.GetMoneyAccount(), money - 1700); // "free" has no MAINTENANCE
    EXPECT_EQ(economy.GetMarketingAccount(), expenses + 1700);
}

TEST_F(MarketingTest, SaveAndLoadInStartOrder)
{
    LoadSaveImpl& save = XMLDOCUMENT();
    XmlDocument& document = aitest::NewSaveDocument();
    AIMarketingSystemImpl saved;
    for (const char* name : {"poster", "free", "default"})
        saved.StartMarketing(name);
    EXPECT_TRUE(saved.Save());
    EXPECT_TRUE(save.WriteLong("after", 1)); // the section was left
    EXPECT_FALSE(saved.Save());              // the section exists already
    EXPECT_TRUE(save.WriteLong("after2", 1));
    EXPECT_EQ(save.GetStackDepth(), 0u);

    XmlNode* section = document.FindChild("marketingsystem");
    ASSERT_NE(section, nullptr);
    int32_t count = 0;
    document.ReadValue("nummarketings", count, section);
    EXPECT_EQ(count, 3);
    // Entries are keyed by a zero-based index, so "1" is the second campaign started.
    std::string second;
    document.ReadValue("1", second, section);
    EXPECT_EQ(second, "free");

    AIMarketingSystemImpl loaded;
    // Loading replaces the list: were it to append, "default" would come first in the result.
    loaded.StartMarketing("default");
    save.StartSections(true);
    EXPECT_TRUE(loaded.Load(49));
    EXPECT_EQ(Names(loaded), (std::vector<std::string>{"poster", "free", "default"}));

    // The section with three campaigns is still in the document, so an empty list shows that
    // version 29 skips it and still clears what was loaded before.
    EXPECT_TRUE(loaded.Load(29)); // older saves hold no campaigns
    EXPECT_TRUE(loaded.GetCampaigns().empty());
}

TEST_F(MarketingTest, DamagedSectionsAreRefused)
{
    const struct
    {
        int32_t count;
        std::vector<std::string> names;
        std::vector<std::string> started;
    } cases[] = {
        {-1, {"default"}, {}},
        {3, {"default", "poster"}, {"default", "poster"}}, // more announced than present
    };
    // A count of -1 is refused before the first name is read, so nothing starts. A count of 3 with
    // two names starts entries 0 and 1 and fails at "2"; the two already started stay in the list.
    for (const auto& c : cases)
    {
        XmlDocument& document = aitest::NewSaveDocument();
        XmlNode* section = document.AddChild("marketingsystem");
        document.AddValue("nummarketings", c.count, section);
        for (size_t i = 0; i < c.names.size(); ++i)
            document.AddValue(std::to_string(i), c.names[i], section);
        XMLDOCUMENT().StartSections(true);
        AIMarketingSystemImpl marketing;
        EXPECT_FALSE(marketing.Load(49)) << c.count;
        EXPECT_EQ(Names(marketing), c.started) << c.count;
        int32_t missing = 0;
        // The value lies inside the section, so finding it from here would mean that the failed
        // load left the section open.
        EXPECT_FALSE(XMLDOCUMENT().ReadValue("nummarketings", missing)); // back at the root
        EXPECT_EQ(XMLDOCUMENT().GetStackDepth(), 0u);
    }
}
