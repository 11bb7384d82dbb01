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

    // The options' switches of the exterior area's elements; kept until the area reads them.
public:
    void SetClouds(bool on) { m_Clouds = on; }
    bool HasClouds() const { return m_Clouds; }
    void SetPanorama(bool on) { m_Panorama = on; }
    bool HasPanorama() const { return m_Panorama; }
    void SetSkydome(bool on) { m_Skydome = on; }
    bool HasSkydome() const { return m_Skydome; }
    void SetGroundEnabled(bool on) { m_GroundEnabled = on; }
    bool IsGroundEnabled() const { return m_GroundEnabled; }

private:
    bool m_Clouds = true;
    bool m_Panorama = true;
    bool m_Skydome = true;
    bool m_GroundEnabled = true;
};

TAMBER_DECLARE_SYSTEM(EXTERIORAREA, CExteriorAreaImpl)
