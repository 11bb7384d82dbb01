// castbuild: writes the cast tree's scene files and models from a readable source.
//   castbuild <source file> <cast folder>
#include "tools/castbuild/CastBuilder.h"

#include "engine/animation/NiAnimationLibrary.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/system/EngineLibraryRegistry.h"

#include <cstdio>
#include <fstream>
#include <iterator>

// Parses the whole source before the engine libraries start, so a bad line ends the run with
// nothing written. Exit code 2 means a wrong command line; 1 means an unreadable source, a bad
// line or a failed write, with the reason on stderr.
int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: castbuild <source file> <cast folder>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "castbuild: cannot read %s\n", argv[1]);
        return 1;
    }
    // The extra parentheses around the first iterator keep this line from being read as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<castbuild::Item> items;
    std::string error;
    if (!castbuild::ParseSource(text, items, error))
    {
        std::fprintf(stderr, "castbuild: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    RegisterNiMainLibrary();
    RegisterNiAnimationLibrary();
    InitializeEngineLibraries();
    // The result is held, not acted on at once, so the libraries are shut down after a failure
    // too.
    const bool built = castbuild::Build(items, argv[2], error);
    ShutdownEngineLibraries();
    if (!built)
    {
        std::fprintf(stderr, "castbuild: %s\n", error.c_str());
        return 1;
    }
    std::printf("castbuild: %zu files described, written below %s\n", items.size(), argv[2]);
    return 0;
}
