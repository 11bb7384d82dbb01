#pragma once
// The "xml" form of a mesh: vertices, triangles with their edge connections, and the stored
// agents with their shapes. Internal.
#include "platform/pathengine/Mesh.h"

#include <string>
#include <vector>

namespace platform::pathengine
{
struct StoredAgentRecord
{
    std::string name;
    int32_t x = 0, y = 0;
    std::vector<int32_t> shape; // x, y pairs
};

// Reads the text; on failure returns false with the reason in error.
bool ReadMeshXml(const char* data, size_t size, MeshContent* content,
                 std::vector<StoredAgentRecord>* agents, std::string* error);
} // namespace platform::pathengine
