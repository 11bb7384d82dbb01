#include "game/panels/ObjectInfoImpl.h"

TAMBER_DEFINE_SYSTEM(OBJECTINFO, ObjectInfoImpl)

ObjectInfoImpl::ObjectInfoImpl() : GUIScreen("objectinfo.txt") {}

ObjectInfoImpl::~ObjectInfoImpl() = default;
