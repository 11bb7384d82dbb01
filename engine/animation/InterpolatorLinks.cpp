/*
 * Walks the links from one interpolator depth first, with its own stack instead of recursion, and
 * stops as soon as the target turns up.
 */
#include "engine/animation/InterpolatorLinks.h"

#include "engine/animation/NiBlendInterpolator.h"
#include "engine/animation/NiLookAtInterpolator.h"

#include <unordered_set>
#include <vector>

namespace InterpolatorLinks
{
bool Reaches(NiInterpolator* pkStart, const NiInterpolator* pkTarget)
{
    std::vector<NiInterpolator*> kPending;
    std::unordered_set<const NiInterpolator*> kSeen;
    auto kPush = [&](NiInterpolator* pk)
    {
        // Null links are dropped, and an item is stacked once at most, so links that form a loop
        // still end the walk.
        if (pk && kSeen.insert(pk).second)
            kPending.push_back(pk);
    };
    kPush(pkStart);
    while (!kPending.empty())
    {
        NiInterpolator* pkNext = kPending.back();
        kPending.pop_back();
        // The test comes when an item is taken off, so a start equal to the target counts as
        // reached.
        if (pkNext == pkTarget)
            return true;
        if (NiBlendInterpolator* pkBlend = NiDynamicCast(NiBlendInterpolator, pkNext))
        {
            for (uint8_t i = 0; i < pkBlend->GetArraySize(); ++i)
                kPush(pkBlend->GetInterpolator(i));
        }
        else if (NiLookAtInterpolator* pkLookAt = NiDynamicCast(NiLookAtInterpolator, pkNext))
        {
            kPush(pkLookAt->GetTranslateInterpolator());
            kPush(pkLookAt->GetRollInterpolator());
            kPush(pkLookAt->GetScaleInterpolator());
        }
    }
    return false;
}
} // namespace InterpolatorLinks
