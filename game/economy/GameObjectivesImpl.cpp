#include "game/economy/GameObjectivesImpl.h"

#include "game/world/LoadSaveImpl.h"

TAMBER_DEFINE_SYSTEM(GAMEOBJECTIVES, GameObjectivesImpl)

bool GameObjectivesImpl::Save(int32_t)
{
    if (!XMLDOCUMENT().BeginSection("objectives"))
        return false;
    XMLDOCUMENT().EndSection();
    return true;
}

bool GameObjectivesImpl::Load(int32_t, bool)
{
    if (!XMLDOCUMENT().BeginSection("objectives"))
        return false;
    XMLDOCUMENT().EndSection();
    return true;
}
