#include "game/editor/LeveleditorImpl.h"

#include "game/world/LoadSaveImpl.h"

TAMBER_DEFINE_SYSTEM(LEVELEDITOR, LeveleditorImpl)

bool LeveleditorImpl::Save(int32_t)
{
    if (!XMLDOCUMENT().BeginSection("leveleditor"))
        return false;
    XMLDOCUMENT().EndSection();
    return true;
}

bool LeveleditorImpl::Load(int32_t)
{
    if (!XMLDOCUMENT().BeginSection("leveleditor"))
        return false;
    XMLDOCUMENT().EndSection();
    return true;
}
