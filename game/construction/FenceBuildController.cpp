#include "game/construction/FenceBuildController.h"

namespace
{
int32_t g_snapCount = 0;
}

void FenceBuildController::SnapToGround(const std::shared_ptr<GameObject>& fence, const NiPoint3&,
                                        const NiPoint3&, int32_t, int32_t)
{
    if (fence)
        ++g_snapCount;
}

int32_t FenceBuildController::GetSnapCount()
{
    return g_snapCount;
}
