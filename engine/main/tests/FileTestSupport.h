#pragma once
// Scene-graph file helpers shared by the engine's test executables: memory round trips of
// objects, loads of hand-made file images, and the viewer lines of an object.
#include "engine/main/NiObject.h"

#include <cstdint>
#include <string>
#include <vector>

namespace filetest
{
// Saves the objects (top level, in order) to memory and loads them back; empty when the save
// or the load failed. The file's bytes go to pkBytes when given.
std::vector<NiObjectPtr> RoundTrip(const std::vector<NiObject*>& kObjects,
                                   std::vector<uint8_t>* pkBytes = nullptr);
// Loads a file image; empty on failure, with the stream's message in pkError when given.
std::vector<NiObjectPtr> LoadBytes(const std::vector<uint8_t>& kBytes,
                                   std::string* pkError = nullptr);
// The viewer lines of an object (the heap texts freed).
std::vector<std::string> ViewerLines(NiObject* pkObject);
} // namespace filetest
