/*
 * Moves environment colours and texture names between the save document and the systems that own
 * them, so nothing is cached here. Save and Load mirror each other: both use the same section
 * names and keys, and colours outside the light section travel as one packed integer through
 * PackColor and UnpackColor. The light's channels are stored as separate floats instead. Load
 * applies values as it reads them and uses the save version to decide which groups to look for. A
 * key or section changed on one side must be changed on the other.
 */
#include "game/ai/AIGraphicSystemDataImpl.h"

#include "game/environment/CExteriorAreaImpl.h"
#include "game/environment/EnvironmentWaterViewerSSImpl.h"
#include "game/environment/GroundViewerImpl.h"
#include "game/graphics/LightSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/LoadSaveImpl.h"
#include "game/world/ParameterKeys.h"

#include <array>
#include <string>

TAMBER_DEFINE_SYSTEM(AIGRAPHICSYSTEMDATA, AIGraphicSystemDataImpl)

namespace
{
constexpr char kExtAreaSection[] = "extarea";
constexpr char kLightSection[] = "lightsystem";
// Saves after version 32 hold the light colours, saves after version 42 the water colours.
constexpr int32_t kLightsAfterVersion = 32;
constexpr int32_t kWaterColorsAfterVersion = 42;

// The order is shared by Save and Load, which index their six-element arrays with it: 0 to 2 are
// ambient red, green and blue, 3 to 5 diffuse.
constexpr const char* kLightKeys[6] = {"ambient_red", "ambient_green", "ambient_blue",
                                       "diffuse_red", "diffuse_green", "diffuse_blue"};

uint32_t ChannelByte(float channel)
{
    const float scaled = channel * 255.0f;
    if (!(scaled > 0.0f)) // also NaN
        return 0;
    // Catches infinity too, since converting a float outside the integer's range is undefined.
    // Values in between are truncated: 0.5 gives 127.5 and so 127.
    if (scaled >= 255.0f)
        return 255;
    return static_cast<uint32_t>(scaled);
}
} // namespace

int32_t AIGraphicSystemDataImpl::PackColor(const NiColorA& color)
{
    // The shifts are done unsigned because a channel of 128 or more moved into the top byte does
    // not fit a signed 32-bit integer. Red 1, green 0.5, blue 0 and alpha 1 give 0xFFFF7F00, which
    // is saved as -33024.
    const uint32_t packed = ChannelByte(color.a) << 24 | ChannelByte(color.r) << 16 |
                            ChannelByte(color.g) << 8 | ChannelByte(color.b);
    return static_cast<int32_t>(packed);
}

NiColorA AIGraphicSystemDataImpl::UnpackColor(int32_t packed)
{
    const uint32_t bits = static_cast<uint32_t>(packed);
    return NiColorA{static_cast<float>((bits >> 16) & 0xFF) / 255.0f,
                    static_cast<float>((bits >> 8) & 0xFF) / 255.0f,
                    static_cast<float>(bits & 0xFF) / 255.0f, 0.0f};
}

bool AIGraphicSystemDataImpl::Save()
{
    LoadSaveImpl& save = XMLDOCUMENT();
    CExteriorAreaImpl& exterior = EXTERIORAREA();
    {
        LoadSaveImpl::ScopedSection section(kExtAreaSection);
        if (section.IsOpen())
        {
            // The getters fill in the folder as well, but only the name is saved.
            std::string name, folder;
            exterior.GetPanoramaTexture(name, folder);
            save.WriteString("pantex", name);
            exterior.GetGroundTexture(name, folder);
            save.WriteString("grtex", name);
            save.WriteLong("sccol", PackColor(exterior.GetSkydomeColor()));
        }
    }
    // Without a master light there are no light colours to save.
    if (const std::shared_ptr<GameObject> light = LIGHTSYSTEM().GetMasterLight())
    {
        LoadSaveImpl::ScopedSection section(kLightSection);
        if (section.IsOpen())
        {
            bool found = false;
            const NiColor ambient = light->FindColorVariable(AMBIENT, found);
            const NiColor diffuse = light->FindColorVariable(DIFFUSE, found);
            const std::array<float, 6> values = {ambient.r, ambient.g, ambient.b,
                                                 diffuse.r, diffuse.g, diffuse.b};
            // All six values are written together because Load gives up when one of them is
            // missing from an open light section.
            for (size_t i = 0; i < values.size(); ++i)
                save.WriteFloat(kLightKeys[i], values[i]);
        }
    }
    // Both scoped sections have ended here, so the two water keys lie outside them, and Load reads
    // them at the same level.
    save.WriteLong("watercol", PackColor(WATERVIEWER().GetWaterColor()));
    save.WriteLong("watergroundcol", PackColor(GROUNDVIEWER().GetWaterGroundColor()));
    return true;
}

bool AIGraphicSystemDataImpl::Load(int32_t version)
{
    LoadSaveImpl& save = XMLDOCUMENT();
    {
        LoadSaveImpl::ScopedSection section(kExtAreaSection);
        if (section.IsOpen())
        {
            CExteriorAreaImpl& exterior = EXTERIORAREA();
            std::string text;
            // Each value stands alone: a missing key leaves the exterior area's present setting in
            // place and does not fail the load.
            if (save.ReadValue("pantex", text))
                exterior.SetPanoramaTexture(text, "");
            if (save.ReadValue("grtex", text))
                exterior.SetGroundTexture(text, "");
            int32_t packed = 0;
            if (save.ReadValue("sccol", packed))
            {
                const NiColorA sky = UnpackColor(packed);
                exterior.SetSkydomeColor(sky.r, sky.g, sky.b, sky.a);
            }
        }
    }
    if (version > kLightsAfterVersion)
    {
        LoadSaveImpl::ScopedSection section(kLightSection);
        if (section.IsOpen())
        {
            std::array<float, 6> values{};
            // All six are read before the light is touched, so an incomplete section leaves its
            // colours unchanged. The exterior settings above have already been applied by then.
            for (size_t i = 0; i < values.size(); ++i)
                if (!save.ReadFloat(kLightKeys[i], values[i]))
                    return false;
            if (const std::shared_ptr<GameObject> light = LIGHTSYSTEM().GetMasterLight())
            {
                // Writes straight into the light's own variable. A light without that variable is
                // skipped.
                if (NiColor* ambient = light->FindColorVariable(AMBIENT))
                    *ambient = NiColor{values[0], values[1], values[2]};
                if (NiColor* diffuse = light->FindColorVariable(DIFFUSE))
                    *diffuse = NiColor{values[3], values[4], values[5]};
            }
        }
    }
    if (version > kWaterColorsAfterVersion)
    {
        int32_t packed = 0;
        if (save.ReadValue("watercol", packed))
        {
            const NiColorA water = UnpackColor(packed);
            WATERVIEWER().SetWaterColor(water.r, water.g, water.b);
        }
        if (save.ReadValue("watergroundcol", packed))
        {
            const NiColorA ground = UnpackColor(packed);
            GROUNDVIEWER().SetWaterGroundColor(ground.r, ground.g, ground.b);
        }
    }
    return true;
}
