#pragma once
// The check that the collision system runs on the path-finding library before it trusts it:
// the version attributes and a small mesh on which every operation the game uses gives its
// known answer. Each failing check goes to the error handler as "NonFatal".
#include <cstdint>

class iErrorHandler;
class iPathEngine;

// Whether the version attribute named exists and holds the value (decimal text).
bool CheckVersionAttribute(iPathEngine* root, iErrorHandler* handler, const char* attributeName,
                           int32_t value);

// Sets the error handler on the root and runs the checks; every object made is destroyed again.
bool RunLibrarySelfTest(iPathEngine* root, iErrorHandler* handler);
