#pragma once
// Finds the font file of a face name with fontconfig: the face itself, else the substitute
// fontconfig names when it is metric-compatible (the Liberation faces), else DejaVu Sans. Each
// face that is substituted is reported once on the debugger output.
#include <string>

namespace platform
{
class FontLocator
{
public:
    struct Location
    {
        std::string path;   // empty: nothing found
        int index = 0;      // face index within the file
        std::string family; // the family found
    };

    // Face names compare without case, as font names do; the answer for a name is kept.
    static Location Find(const std::string& faceNameUtf8);
};
} // namespace platform
