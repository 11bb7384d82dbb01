#pragma once
// Set-up shared by the graphics tests: a work folder of its own (with "Logging/") as the
// working directory, the core and animation libraries registered, and helpers that write cast
// trees, scene files and models through the engine's own writers.
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiNode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

class NiTriShape;

namespace graphicstest
{
const std::string& WorkFolder();

// An engine message box that shows nothing and answers 0, for fixtures whose devices or shaders
// may report.
int SilentBox(const char* text, const char* caption, uint32_t value);

// A file below the work folder with the given bytes (folders made as needed).
void WriteFile(const std::string& path, const std::string& bytes);
void RemoveTree(const std::string& path);
// Makes "shader" in the work folder a fresh copy of the shipped data/shader.
void CopyShippedShaders();

// A one-triangle shape with a material and a texturing property whose base texture is named.
NiPointer<NiTriShape> TexturedShape(const char* baseTexture);
// Saves the objects as the top-level objects of a scene file.
bool SaveScene(const std::string& path, std::initializer_list<NiObject*> objects);
// A model: "<folder>/<name>.nif" whose root node is named after the model and holds one
// textured shape, and "<folder>/<name>.kfm" naming it.
bool SaveModel(const std::string& folder, const std::string& name);

// The text of a log file ("console.log", ...), and emptying all of them.
std::string LogText(const std::string& file);
void ClearLogs();

// Creation arguments of a renderer on the recording device: a pure device in a stand-in
// window, one discarded back buffer; callers add size, flags and presentation.
NiDX9Renderer::CreationArguments RecordingRendererArguments();

// The default properties made, the device library initialised and a renderer of width x height
// created on the installed device with immediate presentation (null on failure, see
// NiDX9Renderer::GetLastErrorString).
NiDX9RendererPtr CreateImmediateRenderer(uint32_t width, uint32_t height);

// Ends a test's device: the shader factory's callbacks, shaders and libraries removed, the
// renderer dropped, the device library shut down and the default properties released.
void ShutDownRenderer(NiDX9RendererPtr& renderer);

// Writes a PNG file of width x height pixels, rows top first: 3 bytes R, G, B per pixel, or
// (bgra) 4 bytes B, G, R, A. False when it could not be written.
bool WritePng(const std::string& path, uint32_t width, uint32_t height, const void* pixels,
              bool bgra = false);

// A 1 x 1 (or w x h) 24-bit uncompressed TGA image.
std::string TgaImage(uint32_t width, uint32_t height);
} // namespace graphicstest
