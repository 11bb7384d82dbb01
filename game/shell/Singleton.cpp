#include "game/shell/Singleton.h"
// The accessors live beside their systems; this unit keeps the shell's folder a library source.
