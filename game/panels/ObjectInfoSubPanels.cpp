#include "game/panels/ObjectInfoSubPanels.h"

#include "game/panels/ObjectInfoImpl.h"

TAMBER_DEFINE_SYSTEM(OBJECTINFOBUILD, ObjectInfoBuildImpl)
TAMBER_DEFINE_SYSTEM(OBJECTINFOSELECT, ObjectInfoSelectImpl)

ObjectInfoBuildImpl::ObjectInfoBuildImpl() = default;
ObjectInfoBuildImpl::~ObjectInfoBuildImpl() = default;
ObjectInfoSelectImpl::ObjectInfoSelectImpl() = default;
ObjectInfoSelectImpl::~ObjectInfoSelectImpl() = default;

void ObjectInfoSelectImpl::FormatValues(const std::shared_ptr<GameObject>& subject, bool cell)
{
    // TODO: the rows of placed objects and map cells come with the selection panel.
    if (subject && !cell)
        OBJECTINFO().ShowShortcomings();
}

void ObjectInfoSelectImpl::UpdateTabBack()
{
    OBJECTINFO().SetTabBackShown(false);
}
