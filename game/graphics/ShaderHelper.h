#pragma once
// The start-up of the shader libraries: runs the text-shader parser over the "shader" folder
// (the text shaders are compiled into binary shader files there) and registers the binary and
// the effect shader libraries on that folder with the shader factory. The application makes
// one at start-up; failures are shown through the engine's message box with the caption
// "ERROR" and the game goes on. What the shader libraries report later (a program that does not
// compile, a shader that is not found) goes to the console log, one line per report, so that a
// pass that runs without its program does not go unnoticed.
#include <cstdint>

class NiRenderer;
class ShaderLibraryBase;

class ShaderHelper
{
public:
    ShaderHelper() = default;
    ~ShaderHelper() = default;

    // Adds the program folder, runs the parsers, registers the libraries; false when a step
    // failed (its message has been shown).
    bool Initialize(const char* programDirectory);

    // The factory's library-creation hook: the binary library for a name containing
    // "NSBShaderLib", the effect library for one containing "NiD3DXEffectShaderLib", otherwise
    // nothing (false, *library null).
    static bool CreateLibraryCallback(const char* libraryName, NiRenderer* renderer,
                                      uint32_t folderCount, const char* const* folders,
                                      bool recurse, ShaderLibraryBase** library);
    // The factory's parser hook: for a name containing "NSFParserLib" the number of text
    // shaders parsed in the folder; 0 otherwise.
    static int32_t RunParserCallback(const char* libraryName, NiRenderer* renderer,
                                     const char* folder, bool recurse);
    // The factory's error hook: the report as one console log line, "Shader: " and the text
    // with its line breaks as blanks; answers 0.
    static int32_t ErrorCallback(const char* message, uint32_t code, uint32_t recoverable);

private:
    // False when the hooks cannot be installed (no shader factory).
    bool RunShaderParsers();
    bool RegisterShaderLibraries();
};
