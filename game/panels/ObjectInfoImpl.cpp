#include "game/panels/ObjectInfoImpl.h"

TAMBER_DEFINE_SYSTEM(OBJECTINFO, ObjectInfoImpl)
