// levelbuild: writes a level file from its readable source (see LevelSource.h).
//   levelbuild [--compressed] <source file> <data folder> <level file.krv>
#include "tools/levelbuild/LevelBuilder.h"

#include "engine/main/NiMainLibrary.h"
#include "engine/system/EngineLibraryRegistry.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

// Exits with 2 for wrong arguments, 1 when reading, parsing or building fails, and 0 on success.
// The source is parsed before the engine starts, so a syntax error needs no shutdown.
int main(int argc, char** argv)
{
    bool plain = true;
    // Position of the source file in argv; with --compressed in front it is 2, and three arguments
    // must follow from there.
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--compressed") == 0)
    {
        plain = false;
        first = 2;
    }
    if (argc - first != 3)
    {
        std::fprintf(stderr,
                     "usage: levelbuild [--compressed] <source file> <data folder> <level.krv>\n");
        return 2;
    }
    const char* sourceFile = argv[first];
    std::ifstream in(sourceFile, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "levelbuild: cannot read %s\n", sourceFile);
        return 1;
    }
    // The extra parentheses keep this line from being read as a function declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    levelbuild::LevelSource source;
    std::string error;
    if (!levelbuild::ParseSource(text, source, error))
    {
        std::fprintf(stderr, "levelbuild: %s: %s\n", sourceFile, error.c_str());
        return 1;
    }
    RegisterNiMainLibrary();
    InitializeEngineLibraries();
    levelbuild::PrepareGameSystems();
    const bool built = levelbuild::Build(source, argv[first + 1], argv[first + 2], plain, error);
    if (!built)
        std::fprintf(stderr, "levelbuild: %s\n", error.c_str());
    else
        std::printf("levelbuild: %zu objects written to %s\n", source.objects.size(),
                    argv[first + 2]);
    // Runs after a failed build too, which is why the result is kept instead of returned at once.
    ShutdownEngineLibraries();
    return built ? 0 : 1;
}
