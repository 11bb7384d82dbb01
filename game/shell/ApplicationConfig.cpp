/*
 * Turns the option texts, the resolution list and the hardware description into the values the
 * renderer and the GUI work with. The central ReadGraphicsSettings takes its three inputs as
 * source objects, and the overload without arguments supplies the game's own. Small parsers map
 * each text to a number and fall back to a fixed value for unknown text. Results go into one
 * shared ApplicationConfig and the shared graphics settings, and a false return tells the caller
 * to stop the start-up.
 */
#include "game/shell/ApplicationConfig.h"

#include "game/data/ConfigObject.h"
#include "game/data/LogFiles.h"
#include "game/audio/CAudioSystemImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/LanguageImpl.h"
#include "game/menus/GUIOptionsImpl.h"
#include "game/shell/DefinitionFiles.h"
#include "game/shell/HardwareReport.h"

#include "platform/win32/Paths.h"

#include <algorithm>
#include <sstream>

namespace
{
ApplicationConfig g_config;

// Changes the letters A to Z alone and leaves other bytes as they are, so the result does not
// depend on the locale.
std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A decimal number read through a stream; 0 when the text does not begin with one.
int32_t ReadNumber(std::string_view text)
{
    // Reading stops at the first character that is no digit: "8x" gives 8. Text such as "abc", or
    // a number too large for int32_t, fails and gives 0.
    std::istringstream in{std::string(text)};
    int32_t value = 0;
    if (!(in >> value))
        return 0;
    return value;
}

void LogError(std::u16string_view message)
{
    // The log object is shared, so file and line are set right before each message; otherwise it
    // would carry those of an earlier caller.
    LogFiles& log = LOGFILES();
    log.m_File = u".\\Application\\Source\\ApplicationConfig";
    log.m_Line = 0;
    log.LogError(false, message);
}
} // namespace

ApplicationConfig& GetApplicationConfig() { return g_config; }
GraphicsSettings& GetGraphicsSettings() { return GetGraphicSettings(); }

// Any number other than 0 counts as on. Words do not: "true" reads as 0 and so means off.
bool OptionSource::GetFlagOption(std::string_view name)
{
    return ReadNumber(GetTextOption(name)) != 0;
}

// Without an options object of its own, the source asks the global GUIOPTIONS().
std::string GUIOptionsSource::GetTextOption(std::string_view name)
{
    return (m_Options ? *m_Options : GUIOPTIONS()).GetOptionValue(name);
}

bool ResolutionConfigSource::Load(std::vector<int32_t>& values)
{
    // Emptied before the file is opened, so a failed load leaves no old values with the caller.
    values.clear();
    ConfigObject item;
    if (!item.Open("resolution", "config"))
        return false;
    item.GetIntegerList("resolutions", values);
    return true;
}

uint32_t ParseAntialiasing(std::string_view text)
{
    if (text == "none")
        return 0;
    if (text == "simple")
        return 1;
    // Compares the full text, case included: "8x" gives 8, while "1x", "17x" and "8X" match
    // nothing and end as 0.
    for (uint32_t n = 2; n <= 16; ++n)
        if (text == std::to_string(n) + "x")
            return n;
    return 0;
}

// The inverse of ParseAntialiasing for 0 to 16: 4 becomes "4x" and is read back as 4. Larger
// numbers become "none".
std::string AntialiasingName(uint32_t number)
{
    if (number == 1)
        return "simple";
    if (number >= 2 && number <= 16)
        return std::to_string(number) + "x";
    return "none";
}

// Ignores case. Empty or unknown text gives 1, the middle value, and not 0, which has to be asked
// for with "none".
uint32_t ParseTextureFilter(std::string_view text)
{
    const std::string lower = Lower(text);
    if (lower == "trilinear")
        return 2;
    if (lower == "none")
        return 0;
    return 1;
}

uint32_t MultisampleValueOf(uint32_t antialiasing)
{
    if (antialiasing == 1)
        return 0x80000000u; // the non-maskable kind
    // Sample counts pass through unchanged, so "4x" is parsed as 4 and stays 4; anything above 16
    // turns multisampling off.
    return antialiasing <= 16 ? antialiasing : 0;
}

bool ReadResolutionList(ResolutionSource& source)
{
    std::vector<int32_t> values;
    if (!source.Load(values))
    {
        LogError(u"Resolution.ini nicht gefunden.");
        return false;
    }
    // Checked before anything is stored, so a bad list adds no entries. The even count also keeps
    // values[i + 1] inside the list below.
    if (values.size() < 2 || values.size() % 2 != 0)
    {
        LogError(u"Error in resolution.ini. The number of resolution arguments must not be odd "
                 u"or < 2");
        return false;
    }
    // Two numbers make one entry: 800, 600, 1024, 768 gives 800 by 600 and 1024 by 768.
    for (size_t i = 0; i < values.size(); i += 2)
    {
        ResolutionEntry entry;
        entry.width = values[i];
        entry.height = values[i + 1];
        g_config.resolutions.push_back(entry);
    }
    return true;
}

// The sources are locals and live just for this call, so the other overload must not keep
// references to them.
bool ReadGraphicsSettings()
{
    GUIOptionsSource options;
    ResolutionConfigSource resolutions;
    HardwareInfoSource hardware; // the renderer library's description
    return ReadGraphicsSettings(options, resolutions, hardware);
}

bool ReadGraphicsSettings(OptionSource& options, ResolutionSource& resolutions,
                          HardwareInfoSource& hardware)
{
    ApplicationConfig& c = g_config;
    GraphicsSettings& g = GetGraphicSettings();
    if (!ReadResolutionList(resolutions))
        return false;
    for (const std::string& folder : shell::GetDefinitionValues().audioFolders)
        CAudioSystemImpl::AudioFolders().push_back(folder);

    c.fullscreen = options.GetFlagOption("Fullscreen");
    c.debug = options.GetFlagOption("Debug");
    c.taskSwitchLocked = options.GetFlagOption("taskswitchlocked");
    // Leaves the task switch lock on solely in fullscreen without debug; debug also overrides a
    // stored fullscreen option.
    if (c.debug)
    {
        c.fullscreen = false;
        c.taskSwitchLocked = false;
    }
    else if (!c.fullscreen)
        c.taskSwitchLocked = false;
    c.quality = Lower(options.GetTextOption("Quality"));
    c.record = options.GetTextOption("Record");
    c.replay = options.GetTextOption("Replay");
    c.manEnabled = options.GetFlagOption("Manenabled");
    const std::string resolution = options.GetTextOption("ScreenResolution");
    // "1024x768" splits at position 4 into 1024 and 768. Without an "x" the width and height keep
    // their present values.
    if (const size_t x = resolution.find('x'); x != std::string::npos)
    {
        c.width = ReadNumber(std::string_view(resolution).substr(0, x));
        c.height = ReadNumber(std::string_view(resolution).substr(x + 1));
    }
    c.multisample = MultisampleValueOf(ParseAntialiasing(options.GetTextOption("Antialiasing")));
    g.speedTreeWindUsage = options.GetTextOption("Speedtreewindusage");
    g.textureFilter = ParseTextureFilter(options.GetTextOption("TextureFilter"));
    // Removes the first "x", so that "x4" and "4x" both read as 4; with the letter in front,
    // ReadNumber would give 0.
    std::string anisotropic = options.GetTextOption("AnisotropicFilter");
    if (const size_t x = anisotropic.find('x'); x != std::string::npos)
        anisotropic.erase(x, 1);
    const int32_t anisotropy = ReadNumber(anisotropic);
    const std::string shadow = options.GetTextOption("ShadowDetail");
    // These names are compared with case: "High" gives 7, but "high" falls through to 0.
    g.shadowDetail = shadow == "Ultra High" ? 8 : shadow == "High" ? 7 : shadow == "Low" ? 6 : 0;
    g.SetFeature(GraphicSettings::BILLBOARD_TEXTURES, options.GetFlagOption("Createbbtextures"));
    g.normalMapping = options.GetFlagOption("NormalMapping");

    // Clamped while still signed, so a negative number becomes 1 and not a huge unsigned one; 32
    // becomes 16.
    g.anisotropy = static_cast<uint32_t>(std::clamp(anisotropy, 1, 16));
    if (anisotropy < 2)
        g.anisotropy = 1;
    if (g.textureFilter > 2)
        g.textureFilter = 2;

    // Must stay ahead of the version test, since nothing else in this function sets the shader
    // versions in the config.
    WriteHardwareReport(c, hardware);

    // Both versions have to reach 1.1: vertex 2.0 with pixel 1.0 is refused. The versions are
    // copied to the graphics settings only on success.
    if (c.vertexShaderVersion >= 1.1f && c.pixelShaderVersion >= 1.1f)
    {
        g.vertexShaderVersion = c.vertexShaderVersion;
        g.pixelShaderVersion = c.pixelShaderVersion;
        GUI().SetDebugMode(c.debug);
        return true;
    }
    // The options read above stay stored after a refusal; fullscreen alone is taken back before
    // the message is shown.
    c.fullscreen = false;
    // The texts of the "Error" folder; a label the tables lack stands for itself.
    LANGUAGE().SelectFolder(u"Error");
    const LogFiles& log = LOGFILES();
    GUI().ShowMessageBox(log.Translate(u"InitError"), log.Translate(u"ShaderRequirements"), 1,
                         false, 1);
    return false;
}
