#pragma once
// The process-wide graphics settings: filled by the configuration reader and the options menu,
// read by the graphic system and its siblings.
#include <cstdint>
#include <string>

struct GraphicSettings
{
    // Feature bits of the two masks.
    static constexpr uint32_t ICONS = 0x01;              // "Icons"
    static constexpr uint32_t GRASS = 0x02;              // "Grass"
    static constexpr uint32_t GRASS_ANIMATION = 0x04;    // "Grassanimation"
    static constexpr uint32_t TREES_AFTER_WATER = 0x08;  // trees drawn after the water
    static constexpr uint32_t BILLBOARD_TEXTURES = 0x10; // "Createbbtextures"
    static constexpr uint32_t NORMAL_MAPPING = 0x20;     // "NormalMapping"
    static constexpr uint32_t BLOOMING = 0x40;           // "Blooming"

    uint32_t supportedFeatures = 0x17;
    uint32_t enabledFeatures = 0x17;
    std::string speedTreeWindUsage = "sw"; // "Speedtreewindusage"
    // The device's shader versions, stored once the card passed the shader test.
    float vertexShaderVersion = 0.0f;
    float pixelShaderVersion = 0.0f;
    uint32_t textureFilter = 1; // "TextureFilter": 0 none, 1 bilinear, 2 trilinear
    float factors[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    uint32_t shadowDetail = 8;        // power of two of the shadow texture size; 0 none
    uint32_t shadowRefreshPeriod = 1; // ticks over which the shadow refresh is spread
    // The sampler filters last handed to the shader constants (0 none, 1 point, 2 linear,
    // 3 anisotropic).
    uint32_t minFilter = 2;
    uint32_t magFilter = 2;
    uint32_t mipFilter = 1;
    uint32_t anisotropy = 1; // "AnisotropicFilter", 1 to 16; then what the device allows
    // The option "NormalMapping": detail textures on models.
    bool normalMapping = false;

    bool IsEnabled(uint32_t bit) const { return (enabledFeatures & bit) != 0; }
    // Turns the bits on (only where supported) or off.
    void SetFeature(uint32_t bits, bool on)
    {
        if (on)
            enabledFeatures |= bits & supportedFeatures;
        else
            enabledFeatures &= ~bits;
    }
};

// The one record of the process.
GraphicSettings& GetGraphicSettings();
