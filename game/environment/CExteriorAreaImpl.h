#pragma once
// The exterior area: the ground around the map, the clouds, the panorama and the sky dome.
// TODO: only the texture pairs and the sky-dome colour that the level environment settings
// save and restore, and a count of the re-initialisations after a new map; the scene objects, their textures and drawing come with the environment
// rendering.
#include "game/shell/Singleton.h"
#include "game/world/VariableTypes.h"

#include <string>

class CExteriorAreaImpl
{
public:
    CExteriorAreaImpl() = default;
    virtual ~CExteriorAreaImpl() = default;

    // An empty name does nothing; an empty folder means "environment" (panorama) or "ground".
    void SetPanoramaTexture(const std::string& name, const std::string& folder);
    void SetGroundTexture(const std::string& name, const std::string& folder);
    void GetPanoramaTexture(std::string& name, std::string& folder) const;
    void GetGroundTexture(std::string& name, std::string& folder) const;
    // The sky-dome colour; alpha is always stored as 1.
    void SetSkydomeColor(float r, float g, float b);
    void SetSkydomeColor(float r, float g, float b, float a);
    const NiColorA& GetSkydomeColor() const { return m_SkydomeColor; }

    // Sets the sky and surroundings up again.
    bool Initialize()
    {
        ++m_Initializations;
        return true;
    }
    int m_Initializations = 0;

private:
    std::string m_GroundTexture = "gras";
    std::string m_GroundFolder = "ground";
    std::string m_PanoramaTexture = "panorama";
    std::string m_PanoramaFolder = "environment";
    NiColorA m_SkydomeColor{0.79f, 0.82f, 0.94f, 1.0f};
};

TAMBER_DECLARE_SYSTEM(EXTERIORAREA, CExteriorAreaImpl)
