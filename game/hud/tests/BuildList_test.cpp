// The build lists: the three stable sorts of every sort kind, and the filters of a category and
// of the research, marketing and food-production lists by the current setting's options.
#include "game/hud/BuildList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// The defaults give an unroofed item with zero keys and build index 0, so a case names only the
// fields its sort compares. The folder is always "decoration"; tests of other lists overwrite it
// afterwards.
BuildItem ListItem(const char16_t* name, int32_t price = 0, float attractiveness = 0.0f,
                   bool roofing = false, uint32_t buildIndex = 0)
{
    BuildItem item;
    item.folder = u"decoration";
    item.name = name;
    item.price = price;
    item.attractiveness = attractiveness;
    item.roofing = roofing;
    item.buildIndex = buildIndex;
    return item;
}

// Joins the names in list order with blanks and marks a roofed item with '^', so one string
// comparison checks both which items are listed and their order. An empty list gives "".
std::string Names(const BuildItemList& list)
{
    std::string names;
    for (const BuildItem& item : list)
    {
        if (!names.empty())
            names += ' ';
        // The narrowing keeps the name intact only for ASCII, which all names here are.
        for (char16_t c : item.name)
            names += static_cast<char>(c);
        if (item.roofing)
            names += '^';
    }
    return names;
}

// The character at position i becomes the flag of setting i: "01" is off at setting 0 and on at
// setting 1.
BuildBits ListBits(const char* text)
{
    BuildBits bits;
    for (const char* c = text; *c; ++c)
        bits.push_back(*c == '1');
    return bits;
}
} // namespace

TEST(BuildList, EachSortKindOrdersByItsKeyThenByBuildIndex)
{
    // The build index outranks every key: tower (index 3) is the cheapest at 50 yet comes last,
    // and clock (index 1) follows the four items of index 0 in each case.
    const BuildItemList items = {
        ListItem(u"pond", 300, 2.0f),           ListItem(u"aviary", 300, 5.0f, true),
        ListItem(u"arch", 300, 5.0f),           ListItem(u"bench", 100, 9.0f),
        ListItem(u"tower", 50, 1.0f, false, 3), ListItem(u"clock", 200, 2.0f, false, 1),
    };
    struct Case
    {
        uint8_t kind;
        const char* order;
    };
    const Case cases[] = {
        // No key: the roofed aviary keeps its place by name.
        {kSortNone, "arch aviary^ bench pond clock tower"},
        // Equal keys: the unroofed items go before the roofed one.
        {kSortPrice, "bench arch pond aviary^ clock tower"},
        {kSortDefaultFee, "arch bench pond aviary^ clock tower"},
        {kSortAttractivenessFalling, "bench arch aviary^ pond clock tower"},
        {kSortAttractivenessRising, "pond arch aviary^ bench clock tower"},
    };
    for (const Case& c : cases)
    {
        // The sort works in place, so each kind gets a fresh copy with the same starting order.
        BuildItemList list = items;
        SortBuildList(list, c.kind);
        EXPECT_EQ(Names(list), c.order) << int(c.kind);
    }
    // Maintenance rising.
    BuildItemList list = items;
    // Entries 0 and 3 are pond and bench. The others keep the default and tie, so arch and aviary
    // come first, followed by pond with 1 and bench with 4.
    list[0].maintenance = 1.0f;
    list[3].maintenance = 4.0f;
    SortBuildList(list, kSortMaintenance);
    EXPECT_EQ(Names(list), "arch aviary^ pond bench clock tower");
}

TEST(BuildList, ACategoryShowsTheVisibleItemsThatNeedNoResearch)
{
    BuildOptions options;
    const BuildItemList catalogue = {ListItem(u"bench", 10), ListItem(u"arch", 20),
                                     ListItem(u"pond", 5), ListItem(u"well", 1)};
    // The lists are enabled, visible and researchable, one flag per setting. At setting 0 arch is
    // hidden, leaving pond (5) before bench (10); at setting 1 pond needs research, leaving bench
    // (10) before arch (20).
    options.Get(u"decoration", u"bench") = {ListBits("11"), ListBits("11"), ListBits("00")};
    options.Get(u"decoration", u"arch") = {ListBits("11"), ListBits("01"), ListBits("00")};
    options.Get(u"decoration", u"pond") = {ListBits("11"), ListBits("11"), ListBits("01")};
    // "well" has no entry: it gets one and is not shown.
    EXPECT_EQ(Names(FilterCategory(catalogue, options, 0, false, kSortPrice)), "pond bench");
    EXPECT_EQ(Names(FilterCategory(catalogue, options, 1, false, kSortPrice)), "bench arch");
    EXPECT_EQ(options.items.at(u"decoration").count(u"well"), 1u);
    // In the level editor every item is listed, whatever its bits.
    EXPECT_EQ(Names(FilterCategory(catalogue, options, 1, true, kSortPrice)),
              "well pond bench arch");
}

TEST(BuildList, TheSpecialListsPickResearchMarketingAndProducibleFood)
{
    BuildOptions options;
    BuildItemList animals = {ListItem(u"zebra"), ListItem(u"lion"), ListItem(u"okapi")};
    for (BuildItem& item : animals)
        item.folder = u"animal";
    // At setting 0 only zebra has its flag set: okapi's "01" starts at setting 1 and lion has no
    // flags. The editor call lists all three, ordered by name.
    options.Get(u"animal", u"zebra").researchable = ListBits("1");
    options.Get(u"animal", u"okapi").researchable = ListBits("01");
    EXPECT_EQ(Names(FilterResearch(animals, options, 0, false)), "zebra");
    EXPECT_EQ(Names(FilterResearch(animals, options, 0, true)), "lion okapi zebra");

    // The two spellings differ only in case, and only the lower-case one is left out although both
    // are visible. The enabled lists stay empty, so this filter does not depend on them.
    BuildItemList campaigns = {ListItem(u"default"), ListItem(u"Default"), ListItem(u"radio"),
                               ListItem(u"poster")};
    for (BuildItem& item : campaigns)
    {
        item.folder = u"marketing";
        options.Get(item.folder, item.name).visible = ListBits("1");
    }
    options.Get(u"marketing", u"poster").visible = ListBits("0");
    EXPECT_EQ(Names(FilterMarketing(campaigns, options, 0, false)), "Default radio");

    BuildItemList food = {ListItem(u"fishfarm"), ListItem(u"well"), ListItem(u"field"),
                          ListItem(u"shed")};
    food[0].offersFish = food[0].offersWater = true;
    food[1].offersWater = true;
    food[2].offersGrain = true;
    for (BuildItem& item : food)
    {
        item.folder = u"foodproduction";
        options.Get(item.folder, item.name).visible = ListBits("1");
    }
    struct Object
    {
        const char* produces[2];
    };
    // The object arrives as an untyped pointer and is cast back here. Unused slots are null and
    // must be skipped before strcmp.
    const ProducesFunction produces = [](const void* object, const char* variable)
    {
        for (const char* name : static_cast<const Object*>(object)->produces)
            if (name && std::strcmp(name, variable) == 0)
                return true;
        return false;
    };
    // "shed" offers nothing; the fish farm needs both of its products.
    const Object fishAndWater{{"PRODFISH", "PRODWATER"}};
    const Object waterOnly{{"PRODWATER", nullptr}};
    EXPECT_EQ(Names(FilterFoodProduction(food, options, 0, false, &fishAndWater, produces)),
              "fishfarm well");
    EXPECT_EQ(Names(FilterFoodProduction(food, options, 0, false, &waterOnly, produces)), "well");
    // Without an object the list is empty. The callback dereferences its pointer, so the filter
    // must not call it with null.
    EXPECT_EQ(Names(FilterFoodProduction(food, options, 0, false, nullptr, produces)), "");
}
