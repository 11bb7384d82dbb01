#include "game/construction/TerraformSystemImpl.h"

TAMBER_DEFINE_SYSTEM(TERRAFORMSYSTEM, TerraformSystemImpl)

// TODO: the fixed steps (TerraformSystemImpl::Step) come with the construction tools.
void TerraformSystemImpl::Advance(float time)
{
    m_TargetTime = time;
}
