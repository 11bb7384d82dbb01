// libFuzzer target: a layout file of any content stands in for the top bar's, the news menu's,
// the objectives overview's and the statistics screen's layouts; each screen is built from it
// (or refuses it) and, built or not, shown, updated, driven through its handlers and ended.
#include "game/economy/MessageSystemImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/TextButton.h"
#include "game/gui/tests/LayoutFuzzSupport.h"
#include "game/hud/FrontMenuTopImpl.h"
#include "game/panels/GUIObjectivesImpl.h"
#include "game/panels/GUIStatisticImpl.h"
#include "game/panels/NewsMenuImpl.h"
#include "game/shell/EventData.h"

#include <initializer_list>

namespace
{
constexpr std::initializer_list<const char*> kLayouts = {"frontendtop.txt", "newsmenu.txt",
                                                         "objectives.txt", "statistics.txt"};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    layoutfuzz::SetUpScratchMenu(kLayouts);
    // A few messages and months for the lists, the table and the graph.
    for (int i = 0; i < 15; ++i)
        MESSAGESYSTEM().AddMessage(u"injured", uint32_t(i), false, u"Gnu");
    STATISTIC().SetMonthData(std::vector<StatisticMonthRecord>(9));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    layoutfuzz::WriteLayouts(kLayouts, data, size);

    NewsMenuImpl news;
    news.Init();
    news.Show();
    news.UpdateList();
    for (GUIBase* row : news.GetRowTexts())
        news.RowPressed(row);
    if (!news.GetRowDeleteButtons().empty())
        news.DeleteRowPressed(news.GetRowDeleteButtons()[0]);
    EventData key;
    key.type = evtChar;
    key.value = 'n';
    news.NextPressed(key);
    key.value = 'b';
    news.BackPressed(key);
    news.Hide();
    news.Exit();

    FrontMenuTopImpl top;
    top.Init();
    top.Show();
    top.Update();
    top.NewsOpenPressed();
    top.NewsMenuClosed();
    top.FastPressed();
    top.AnimalListPressed();
    top.ListingsClosed();
    top.Hide();
    top.Exit();

    GUIObjectivesImpl objectives;
    objectives.Init();
    objectives.Open();
    objectives.UpdateObjectives();
    objectives.Hide();
    objectives.Release();

    GUIStatisticImpl statistics;
    statistics.Init();
    statistics.Show(false);
    statistics.ViewGraphPressed();
    statistics.CharactersPressed();
    statistics.ZoomOutPressed();
    statistics.ParkRankingPressed();
    statistics.TimerTick();
    statistics.Hide();
    statistics.Exit();

    layoutfuzz::ClearScreens();
    return 0;
}
