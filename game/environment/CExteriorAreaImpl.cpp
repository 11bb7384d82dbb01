#include "game/environment/CExteriorAreaImpl.h"

TAMBER_DEFINE_SYSTEM(EXTERIORAREA, CExteriorAreaImpl)

// TODO: the textures are not loaded onto the panorama and the exterior ground yet, and the
// ground's surface is not given to the outer cells; only the pair is remembered.
void CExteriorAreaImpl::SetPanoramaTexture(const std::string& name, const std::string& folder)
{
    if (name.empty())
        return;
    m_PanoramaTexture = name;
    m_PanoramaFolder = folder.empty() ? "environment" : folder;
}

void CExteriorAreaImpl::SetGroundTexture(const std::string& name, const std::string& folder)
{
    if (name.empty())
        return;
    m_GroundTexture = name;
    m_GroundFolder = folder.empty() ? "ground" : folder;
}

void CExteriorAreaImpl::GetPanoramaTexture(std::string& name, std::string& folder) const
{
    name = m_PanoramaTexture;
    folder = m_PanoramaFolder;
}

void CExteriorAreaImpl::GetGroundTexture(std::string& name, std::string& folder) const
{
    name = m_GroundTexture;
    folder = m_GroundFolder;
}

void CExteriorAreaImpl::SetSkydomeColor(float r, float g, float b)
{
    m_SkydomeColor = NiColorA{r, g, b, 1.0f};
}

void CExteriorAreaImpl::SetSkydomeColor(float r, float g, float b, float)
{
    m_SkydomeColor = NiColorA{r, g, b, 1.0f};
}
