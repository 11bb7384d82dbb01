// The labels the simulation puts into the message system have English texts in data/text: the
// listings and the object panel show an object's first shortcoming from the "Shortcoming"
// folder (a need's name, or a keeper's empty stock), the news line and the news menu a news
// message from the "message" folder. A missing label would show as its bare name.
#include "game/ai/NeedCodes.h"
#include "game/ai/NeedTables.h"
#include "game/behaviour/StaffTrades.h"
#include "game/gui/LanguageImpl.h"
#include "platform/win32/CodePage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class SimulationTexts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NeedCodes::SetUpTables();
        ASSERT_TRUE(LANGUAGE().Load("en", std::string(TAMBER_SOURCE_DIR) + "/data/text"));
    }
    void TearDown() override { LANGUAGE().Clear(); }

    // The labels of the list the folder has no text for.
    static std::vector<std::string> Missing(const char16_t* folder,
                                            const std::vector<std::u16string>& labels)
    {
        LanguageImpl& language = LANGUAGE();
        std::vector<std::string> missing;
        if (!language.SelectFolder(folder))
            return {"(no folder)"};
        for (const std::u16string& label : labels)
            if (!language.HasText(label))
                missing.push_back(platform::Utf16ToCp1252(label));
        return missing;
    }
};

std::vector<std::u16string> ShortageLabels()
{
    std::vector<std::u16string> labels;
    for (const stafftrades::FeederGood& good : stafftrades::kFeederGoods)
        labels.emplace_back(good.shortageLabel);
    return labels;
}
} // namespace

TEST_F(SimulationTexts, EveryNeedThePanelsListAndEveryEmptyStockHasAShortcomingText)
{
    std::vector<std::u16string> labels = ShortageLabels();
    size_t needs = 0;
    for (int32_t code = 0; code < NeedCodes::kCount; ++code)
        if (NeedTables::IsListedInPanels(code) && !NeedCodes::GetName(code).empty())
        {
            labels.push_back(platform::Cp1252ToUtf16(NeedCodes::GetName(code)));
            ++needs;
        }
    ASSERT_GT(needs, 40u); // the tables were set up
    EXPECT_EQ(Missing(u"Shortcoming", labels), std::vector<std::string>{});
}

TEST_F(SimulationTexts, EveryEmptyStockHasANewsText)
{
    EXPECT_EQ(Missing(u"message", ShortageLabels()), std::vector<std::string>{});
}
