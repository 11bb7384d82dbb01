#include "game/economy/MessageSystemImpl.h"

#include "game/world/LoadSaveImpl.h"

TAMBER_DEFINE_SYSTEM(MESSAGESYSTEM, MessageSystemImpl)

bool MessageSystemImpl::Save(int32_t)
{
    if (!XMLDOCUMENT().BeginSection("messagesystem"))
        return false;
    XMLDOCUMENT().EndSection();
    return true;
}

bool MessageSystemImpl::Load(int32_t)
{
    if (!XMLDOCUMENT().BeginSection("messagesystem"))
        return false;
    XMLDOCUMENT().EndSection();
    return true;
}
