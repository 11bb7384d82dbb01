#pragma once
// An output stream of the path-finding library that collects the bytes written to it in a
// narrow string (the save game stores an object's path this way).
#include "platform/pathengine/PathEngine.h"

#include <cstdint>
#include <string>

class PathEngineStringOutputStream : public iOutputStream
{
public:
    void put(const char* data, uint32_t dataSize) override { m_Data.append(data, dataSize); }
    const std::string& GetString() const { return m_Data; }

private:
    std::string m_Data;
};
