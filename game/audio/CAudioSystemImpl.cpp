#include "game/audio/CAudioSystemImpl.h"

#include "game/world/GameObject.h"
#include "game/world/LoadSaveImpl.h"

TAMBER_DEFINE_SYSTEM(AUDIOSYSTEM, CAudioSystemImpl)

namespace
{
constexpr char kSection[] = "audiosys";
}

void CAudioSystemImpl::LoadObjectSounds(const std::shared_ptr<GameObject>& object)
{
    if (object)
        m_ObjectSounds.insert(object->GetId());
}

void CAudioSystemImpl::RemoveObjectSounds(uint32_t id)
{
    m_ObjectSounds.erase(id);
}

void CAudioSystemImpl::ResetAll()
{
    ++m_ResetCount;
    m_ObjectSounds.clear();
}

bool CAudioSystemImpl::Save(int32_t)
{
    if (!XMLDOCUMENT().BeginSection(kSection))
        return false;
    XMLDOCUMENT().EndSection();
    return true;
}

bool CAudioSystemImpl::Load(int32_t)
{
    if (!XMLDOCUMENT().BeginSection(kSection))
        return false;
    XMLDOCUMENT().EndSection();
    return true;
}
