/*
 * Turns a face name into a font file path, a face index and a family name. Find keeps each answer
 * in a map and calls Locate on a miss; Locate runs Match for the name asked for and, if that
 * answer will not do, again for the fallback family. An empty path is passed back as the sign that
 * nothing was found.
 */
#include "platform/gdi/FontLocator.h"

#include "platform/win32/DebugOutput.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <map>
#include <strings.h>

namespace platform
{
namespace
{
constexpr const char* kFallbackFamily = "DejaVu Sans";

struct NoCase
{
    bool operator()(const std::string& a, const std::string& b) const
    {
        return ::strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

FontLocator::Location Match(const std::string& family)
{
    FontLocator::Location location;
    // fontconfig's tables live until the process ends; only lookups made before use them.
    static const bool initialised = []
    {
        // The outcome stays in the static, so after a failed start later calls return an empty
        // location without a retry.
        if (!FcInit())
            return false;
        std::atexit(FcFini);
        return true;
    }();
    if (!initialised)
        return location;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return location;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // FcFontMatch expects both substitutions to have run on the pattern: the configuration's rules
    // first, then defaults for what is still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result))
    {
        FcChar8* file = nullptr;
        FcChar8* matched = nullptr;
        int index = 0;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        {
            // The strings belong to match, so they are copied before FcPatternDestroy frees it.
            location.path = reinterpret_cast<const char*>(file);
            if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
                location.index = index;
            if (FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch)
                location.family = reinterpret_cast<const char*>(matched);
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return location;
}

FontLocator::Location Locate(const std::string& face)
{
    FontLocator::Location found = Match(face);
    // fontconfig gives its nearest font for an unknown name, so a path alone does not prove that
    // the face is installed.
    if (!found.path.empty() && ::strcasecmp(found.family.c_str(), face.c_str()) == 0)
        return found;
    const bool metricCompatible = found.family.rfind("Liberation", 0) == 0;
    if (!metricCompatible)
    {
        // This can be yet another family when DejaVu Sans is missing too. Without a path it is
        // dropped, so a usable first answer survives.
        FontLocator::Location fallback = Match(kFallbackFamily);
        if (!fallback.path.empty())
            found = fallback;
    }
    if (found.path.empty())
        OutputDebugString("gdi: no font for \"" + face + "\"\n");
    else
        OutputDebugString("gdi: font \"" + face + "\" is not installed, using \"" + found.family +
                          "\"\n");
    return found;
}
} // namespace

FontLocator::Location FontLocator::Find(const std::string& faceNameUtf8)
{
    static std::map<std::string, Location, NoCase> known;
    const auto it = known.find(faceNameUtf8);
    if (it != known.end())
        return it->second;
    // Empty answers are stored as well, so a font installed later is not noticed for that name.
    return known.emplace(faceNameUtf8, Locate(faceNameUtf8)).first->second;
}
} // namespace platform
