#pragma once
// The graphics settings read while the application object is constructed: resolution list,
// screen size, full screen, antialiasing, filtering, shadow detail, quality, debug mode,
// record and replay names, and the hardware description (shader versions, anisotropy).
#include "game/graphics/GraphicSettings.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ResolutionEntry
{
    std::vector<uint32_t> multisampleValues; // empty as read; filled by the hardware report
    int32_t width = 0;
    int32_t height = 0;
};

struct ApplicationConfig
{
    std::vector<ResolutionEntry> resolutions;
    std::string quality;
    std::string record;
    std::string replay;
    uint32_t refreshRate = 0;
    uint32_t bitsPerPixel = 32;
    uint32_t maxAnisotropy = 1;
    float vertexShaderVersion = 0.0f; // major + 0.1 x minor
    float pixelShaderVersion = 0.0f;
    int32_t width = 800;
    int32_t height = 600;
    uint32_t multisample = 0;
    bool fullscreen = false;
    bool debug = false;
    bool manEnabled = false;
    bool stencil = false;
    bool taskSwitchLocked = true;
};

// The further values that the game's graphics systems read: the graphic system's settings.
using GraphicsSettings = GraphicSettings;

ApplicationConfig& GetApplicationConfig();
GraphicsSettings& GetGraphicsSettings();

// The user's options by name.
class OptionSource
{
public:
    virtual ~OptionSource() = default;
    // The option's text; empty when there is no such option.
    virtual std::string GetTextOption(std::string_view name) = 0;
    // The option's text read as a number (not 0 is true); false when there is no such option.
    virtual bool GetFlagOption(std::string_view name);
};

// The option table with the user's stored values: by default the singleton GUIOPTIONS(),
// which reading the first option creates.
class GUIOptionsImpl;
class GUIOptionsSource : public OptionSource
{
public:
    explicit GUIOptionsSource(GUIOptionsImpl* options = nullptr) : m_Options(options) {}
    std::string GetTextOption(std::string_view name) override;

private:
    GUIOptionsImpl* m_Options;
};

// The integer list "resolutions" of the configuration item "resolution" in the folder
// "config" (init\config\resolution.ini).
class ResolutionSource
{
public:
    virtual ~ResolutionSource() = default;
    // False when the item does not load; otherwise the list (possibly empty).
    virtual bool Load(std::vector<int32_t>& values) = 0;
};

// Reads the item through ConfigObject, so DATA() must be initialised.
class ResolutionConfigSource : public ResolutionSource
{
public:
    bool Load(std::vector<int32_t>& values) override;
};

// The value parsers (also used by the options screen).
uint32_t ParseAntialiasing(std::string_view text);
std::string AntialiasingName(uint32_t number);
uint32_t ParseTextureFilter(std::string_view text);
uint32_t MultisampleValueOf(uint32_t antialiasing);

bool ReadResolutionList(ResolutionSource& source);
// With the default sources (options file, resolution item, the renderer's description).
bool ReadGraphicsSettings();
class HardwareInfoSource;
bool ReadGraphicsSettings(OptionSource& options, ResolutionSource& resolutions,
                          HardwareInfoSource& hardware);
