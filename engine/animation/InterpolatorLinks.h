#pragma once
// The counted links between interpolators: a blend interpolator holds its items, a look-at
// interpolator its translate, roll and scale tracks. Updates, clones and frees follow them, so
// a file whose links lead back to where they start would loop for ever and never be freed.
class NiInterpolator;

namespace InterpolatorLinks
{
// Whether the target is the start or can be reached from it through those links (as far as
// they are read).
bool Reaches(NiInterpolator* pkStart, const NiInterpolator* pkTarget);
} // namespace InterpolatorLinks
