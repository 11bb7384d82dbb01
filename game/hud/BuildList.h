#pragma once
// The items of the build menu: the catalogue of every buildable object (one list per build
// mode) and the lists the build-list panel shows, filtered by the build options of the current
// objective setting and sorted by the player's sort kind.
#include "game/hud/BuildOptions.h"

#include <cstdint>
#include <string>
#include <vector>

struct BuildItem
{
    std::u16string folder; // lower case
    std::u16string name;
    uint32_t buildIndex = 0;
    int32_t price = 0;
    float maintenance = 0.0f;
    float attractiveness = 0.0f;
    int32_t defaultFee = 0;
    bool hasIcon = false;
    bool offersFish = false;
    bool offersForage = false;
    bool offersFruit = false;
    bool offersGrain = false;
    bool offersVegetable = false;
    bool offersFlesh = false;
    bool offersBamboo = false;
    bool offersEucalyptus = false;
    bool offersWater = false;
    bool roofing = false;
    bool operator==(const BuildItem&) const = default;
};

using BuildItemList = std::vector<BuildItem>;

// Sort kinds, the sort buttons' user data.
enum BuildSortKind : uint8_t
{
    kSortNone = 0,
    kSortPrice = 1,
    kSortDefaultFee = 2,
    kSortMaintenance = 3,
    kSortAttractivenessFalling = 4,
    kSortAttractivenessRising = 5,
};

// Three stable sorts, one after the other: by name (unroofed first among equal names), by the
// kind's key (kinds 1 to 5 only, unroofed first where the key does not order the pair), and by
// build index, which decides; items of equal build index keep the order of the first two.
void SortBuildList(BuildItemList& list, uint8_t sortKind);

// The items of one catalogue list that the player may see at the setting: visible and not to
// be researched (every item in the level editor), sorted by the kind.
BuildItemList FilterCategory(const BuildItemList& catalogue, BuildOptions& options,
                             uint16_t setting, bool editor, uint8_t sortKind);
// The animals still to be researched (all in the editor), by name and build index.
BuildItemList FilterResearch(const BuildItemList& animals, BuildOptions& options, uint16_t setting,
                             bool editor);
// The visible marketing campaigns but the one named exactly "default".
BuildItemList FilterMarketing(const BuildItemList& campaigns, BuildOptions& options,
                              uint16_t setting, bool editor);
// The visible food-production items that offer something the shown object can produce:
// `produces` answers for the object's production variable ("PRODFISH" ...); no object (null
// function) lists nothing.
using ProducesFunction = bool (*)(const void* object, const char* variable);
BuildItemList FilterFoodProduction(const BuildItemList& products, BuildOptions& options,
                                   uint16_t setting, bool editor, const void* object,
                                   ProducesFunction produces);
