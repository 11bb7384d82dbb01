#include "engine/collision/tests/CollisionTestSupport.h"

#include "engine/collision/CollisionLibrary.h"
#include "engine/main/NiMainLibrary.h"

namespace colltest
{
void EnsureCollisionLibrary()
{
    NiMainInitialize();
    CollisionLibraryInit();
}
} // namespace colltest
