/*
 * Builds the item lists for the build, research, marketing and food production choices. Each
 * filter copies the matching items out of a catalogue, leaving the catalogue untouched, and then
 * sorts the copy. The order comes from several stable sorts in a row, in which the last one ranks
 * highest and the earlier ones only decide its ties. In editor mode the option bits do not
 * restrict the lists.
 */
#include "game/hud/BuildList.h"

#include <algorithm>

namespace
{
template <class Key> void StableSortBy(BuildItemList& list, Key key, bool falling)
{
    // Equal keys put unroofed items first, in falling order too. Items that also agree in roofing
    // keep the order of the previous sort.
    std::stable_sort(list.begin(), list.end(),
                     [&](const BuildItem& a, const BuildItem& b)
                     {
                         const auto ka = key(a);
                         const auto kb = key(b);
                         if (falling ? kb < ka : ka < kb)
                             return true;
                         // Where the key does not put a first, an unroofed a still goes before a
                         // roofed b; ties of that kind must not make the order inconsistent, so
                         // it only counts between equal keys.
                         return !(falling ? ka < kb : kb < ka) && !a.roofing && b.roofing;
                     });
}

void SortByNameAndIndex(BuildItemList& list)
{
    StableSortBy(
        list, [](const BuildItem& item) -> const std::u16string& { return item.name; }, false);
    std::stable_sort(list.begin(), list.end(),
                     [](const BuildItem& a, const BuildItem& b)
                     { return a.buildIndex < b.buildIndex; });
}
} // namespace

void SortBuildList(BuildItemList& list, uint8_t sortKind)
{
    // Names are sorted first so that they remain the tie-breaker under whichever key follows.
    StableSortBy(
        list, [](const BuildItem& item) -> const std::u16string& { return item.name; }, false);
    switch (sortKind)
    {
    case kSortPrice:
        StableSortBy(
            list, [](const BuildItem& item) { return item.price; }, false);
        break;
    case kSortDefaultFee:
        StableSortBy(
            list, [](const BuildItem& item) { return item.defaultFee; }, false);
        break;
    case kSortMaintenance:
        StableSortBy(
            list, [](const BuildItem& item) { return item.maintenance; }, false);
        break;
    case kSortAttractivenessFalling:
        StableSortBy(
            list, [](const BuildItem& item) { return item.attractiveness; }, true);
        break;
    case kSortAttractivenessRising:
        StableSortBy(
            list, [](const BuildItem& item) { return item.attractiveness; }, false);
        break;
    // An unknown sort kind keeps the order by name.
    default:
        break;
    }
    // Runs last and therefore outranks the chosen key. With index/price pairs 2/10, 1/50 and 1/20,
    // sorting by price ends in 1/20, 1/50, 2/10.
    std::stable_sort(list.begin(), list.end(),
                     [](const BuildItem& a, const BuildItem& b)
                     { return a.buildIndex < b.buildIndex; });
}

BuildItemList FilterCategory(const BuildItemList& catalogue, BuildOptions& options,
                             uint16_t setting, bool editor, uint8_t sortKind)
{
    BuildItemList list;
    for (const BuildItem& item : catalogue)
    {
        const BuildItemOptions& bits = options.Get(item.folder, item.name);
        // Outside the editor an item needs its visible bit for this setting and must not be marked
        // researchable for it; such items are left to FilterResearch.
        if (!editor &&
            (!ReadBuildBit(bits.visible, setting) || ReadBuildBit(bits.researchable, setting)))
            continue;
        list.push_back(item);
    }
    SortBuildList(list, sortKind);
    return list;
}

BuildItemList FilterResearch(const BuildItemList& animals, BuildOptions& options, uint16_t setting,
                             bool editor)
{
    BuildItemList list;
    for (const BuildItem& item : animals)
        if (editor || ReadBuildBit(options.Get(item.folder, item.name).researchable, setting))
            list.push_back(item);
    SortByNameAndIndex(list);
    return list;
}

BuildItemList FilterMarketing(const BuildItemList& campaigns, BuildOptions& options,
                              uint16_t setting, bool editor)
{
    BuildItemList list;
    for (const BuildItem& item : campaigns)
    {
        if (!editor && !ReadBuildBit(options.Get(item.folder, item.name).visible, setting))
            continue;
        // Left out in the editor as well, as this check does not depend on the mode.
        if (item.name == u"default")
            continue;
        list.push_back(item);
    }
    SortByNameAndIndex(list);
    return list;
}

// A product is listed only if it offers at least one food and the object produces every food it
// offers. One offering fish and water needs both PRODFISH and PRODWATER. The editor skips only the
// visibility check, so a null object gives an empty list there too.
BuildItemList FilterFoodProduction(const BuildItemList& products, BuildOptions& options,
                                   uint16_t setting, bool editor, const void* object,
                                   ProducesFunction produces)
{
    BuildItemList list;
    for (const BuildItem& item : products)
    {
        if (!editor && !ReadBuildBit(options.Get(item.folder, item.name).visible, setting))
            continue;
        const std::pair<bool, const char*> offers[] = {
            {item.offersFish, "PRODFISH"},           {item.offersForage, "PRODFORAGE"},
            {item.offersFruit, "PRODFRUIT"},         {item.offersGrain, "PRODGRAIN"},
            {item.offersVegetable, "PRODVEGETABLE"}, {item.offersFlesh, "PRODFLESH"},
            {item.offersBamboo, "PRODBAMBOO"},       {item.offersEucalyptus, "PRODEUCALYPTUS"},
            {item.offersWater, "PRODWATER"},
        };
        // Starting all at true would let a product without any offer through, which is why any is
        // tracked separately.
        bool any = false;
        bool all = true;
        for (const auto& [offered, variable] : offers)
            if (offered)
            {
                any = true;
                // After the first food that is not produced, the short circuit spares the
                // remaining calls. A null produces function counts as not produced.
                all = all && object && produces && produces(object, variable);
            }
        if (!any || !object || !all)
            continue;
        list.push_back(item);
    }
    SortByNameAndIndex(list);
    return list;
}
