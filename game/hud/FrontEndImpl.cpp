#include "game/hud/FrontEndImpl.h"

#include "game/panels/GUIObjectivesImpl.h"
#include "game/panels/GUIPhotoalbumImpl.h"
#include "game/world/LoadSaveImpl.h"

TAMBER_DEFINE_SYSTEM(FRONTEND, FrontEndImpl)

FrontEndImpl::FrontEndImpl() : GUIScreen("frontend.txt") {}

FrontEndImpl::~FrontEndImpl() = default;

bool FrontEndImpl::Init()
{
    const bool bar = LoadLayout();
    GUIOBJECTIVES().Init();
    GUIPHOTOALBUM().Init();
    return bar;
}

void FrontEndImpl::Exit()
{
    GUIPHOTOALBUM().Exit();
    GUIOBJECTIVES().Exit();
    GUIScreen::Exit();
}

void FrontEndImpl::Show()
{
    SetShown(true);
}

void FrontEndImpl::CloseAll()
{
    // TODO: the build categories, the chosen item and the build lists close here once they
    // exist.
}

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
