#pragma once
// A named, process-wide mutex: a lock file in the user's runtime folder ($XDG_RUNTIME_DIR,
// else the temporary folder), held with an exclusive advisory lock for as long as the handle
// lives. A second CreateNamedMutex with the same name, from any process, reports that the
// mutex already existed. The name is turned into a safe file name (letters and digits kept,
// everything else '_'), so it can never point outside that folder.
#include <string>
#include <string_view>

namespace platform
{
struct NamedMutex;
using HANDLE_MUTEX = NamedMutex*;

// A handle, or null when the lock file cannot be made; alreadyExists is set when another
// holder has the name.
HANDLE_MUTEX CreateNamedMutex(std::string_view name, bool& alreadyExists);
// Gives the lock up and closes the handle (null does nothing).
void ReleaseNamedMutex(HANDLE_MUTEX mutex);
// The lock file's path for a name.
std::string NamedMutexPath(std::string_view name);
} // namespace platform
