#include "game/hud/FrontEndImpl.h"

#include "game/world/LoadSaveImpl.h"

TAMBER_DEFINE_SYSTEM(FRONTEND, FrontEndImpl)

namespace
{
bool EmptySection(const char* name)
{
    if (!XMLDOCUMENT().BeginSection(name))
        return false;
    XMLDOCUMENT().EndSection();
    return true;
}
} // namespace

bool FrontEndImpl::SaveBuildOptions(int32_t)
{
    const bool options = EmptySection("buildoptions");
    const bool modes = EmptySection("buildmodeoptions");
    return options && modes;
}

bool FrontEndImpl::LoadBuildOptions(int32_t)
{
    const bool options = EmptySection("buildoptions");
    const bool modes = EmptySection("buildmodeoptions");
    return options && modes;
}

void FrontEndImpl::SetAllBuildOptions(int32_t enabled, int32_t visible, int32_t researchable)
{
    m_AllEnabled = enabled;
    m_AllVisible = visible;
    m_AllResearchable = researchable;
}
