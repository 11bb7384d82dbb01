#pragma once
// Set-up shared by the environment tests: a scratch working folder (with "Logging/") as the
// working directory, headless message boxes, the world's fixture store with stand-in images
// for its ground surfaces, a world built in code, and a renderer on the recording device.
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiNode.h"
#include "platform/d3d9/RecordingDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <vector>
#include <string>

namespace envtest
{
const std::string& WorkFolder();
// A file below the work folder with the given bytes (folders made as needed).
void WriteFile(const std::string& path, const std::string& bytes);
// The text of a log file of "Logging/" ("" when missing), and emptying all of them.
std::string LogText(const std::string& file);
void ClearLogs();

// The world's fixture store (items "world", "groundsurfacemanager", ...) with the ground
// surfaces' images in the cast folder.
void UseWorldStore();
// A flat world of tiles x tiles tiles of cellsPerTileSide cells of 100 units; false when it
// cannot be made.
bool MakeWorld(int32_t tiles, int32_t cellsPerTileSide);
// Stored heights from a function of column and row (world units), normals recomputed.
void ShapeGround(const std::function<float(int32_t column, int32_t row)>& height);

// The world's fixture store copied into the work folder with more files of its init folder
// (path below "init" -> text; a path "datatypes.ini" is appended to the fixture's).
void UseStoreWith(const std::map<std::string, std::string>& files);
// A scene file below the work folder with the root as its one top object; the graphic data
// scans the cast folder again.
bool SaveCastModel(const std::string& path, NiNode* root);
// Empty stand-in images below the work folder's cast folder; the graphic data scans again.
void WriteCastImages(std::initializer_list<const char*> paths);

// Global shader constants registered for as long as it lives (as the shaders would register
// them); their values read back as floats or as one int.
class ScopedConstants
{
public:
    explicit ScopedConstants(std::initializer_list<const char*> names);
    ~ScopedConstants();
    ScopedConstants(const ScopedConstants&) = delete;
    ScopedConstants& operator=(const ScopedConstants&) = delete;

    static std::vector<float> Floats(const char* name);
    static int32_t Int(const char* name);

private:
    std::vector<const char*> m_Names;
};

// A renderer on the recording device for as long as it lives.
class RecordingRenderer
{
public:
    RecordingRenderer();
    ~RecordingRenderer();
    RecordingRenderer(const RecordingRenderer&) = delete;
    RecordingRenderer& operator=(const RecordingRenderer&) = delete;

    platform::RecordingDriver driver;
    NiDX9RendererPtr renderer;
};
} // namespace envtest
