#include "game/hud/FrontEndImpl.h"

#include "game/graphics/CRadarMapImpl.h"
#include "game/graphics/DirectCameraControllerImpl.h"
#include "game/gui/Picture.h"
#include "game/panels/GUIObjectivesImpl.h"
#include "game/panels/GUIPhotoalbumImpl.h"
#include "game/world/LoadSaveImpl.h"

#include "engine/main/NiTexture.h"

TAMBER_DEFINE_SYSTEM(FRONTEND, FrontEndImpl)

FrontEndImpl::FrontEndImpl() : GUIScreen("frontend.txt") {}

FrontEndImpl::~FrontEndImpl() = default;

bool FrontEndImpl::Init()
{
    const bool bar = LoadLayout();
    m_RadarMap = nullptr;
    m_RadarMapFov = nullptr;
    if (bar)
    {
        if (Find(m_RadarMap, u"radarmap"))
        {
            m_RadarMap->AddEventHandler(GUIBase::EventLeftPressed, [this] { RadarMapPressed(); });
            m_RadarMap->AddEventHandler(GUIBase::EventLeftRepeat, [this] { RadarMapPressed(); });
            ShowRadarTexture();
        }
        if (Find(m_RadarMapFov, u"radarmapfov"))
        {
            m_RadarMapFov->SetIgnoreMouse(true);
            ShowRadarFovTexture();
        }
        if (m_RadarMap || m_RadarMapFov)
            AddTimer(
                1.0f, [this] { UpdateRadarPictures(); }, true);
    }
    GUIOBJECTIVES().Init();
    GUIPHOTOALBUM().Init();
    return bar;
}

void FrontEndImpl::Exit()
{
    GUIPHOTOALBUM().Exit();
    GUIOBJECTIVES().Exit();
    // The pictures go with the layer.
    m_RadarMap = nullptr;
    m_RadarMapFov = nullptr;
    GUIScreen::Exit();
}

void FrontEndImpl::SetRadarMapTexture(NiTexture* texture, float uScale, float vScale)
{
    m_RadarTexture = texture;
    m_RadarScale[0] = uScale;
    m_RadarScale[1] = vScale;
    ShowRadarTexture();
}

void FrontEndImpl::SetRadarMapFovTexture(NiTexture* texture)
{
    m_RadarFovTexture = texture;
    ShowRadarFovTexture();
}

void FrontEndImpl::ShowRadarTexture()
{
    if (!GetLayer() || !m_RadarMap)
        return;
    m_RadarMap->SetLinkedWidget(m_RadarTexture);
    m_RadarMap->SetTextureScale(m_RadarScale[0], m_RadarScale[1]);
    m_RadarMap->Update();
}

void FrontEndImpl::ShowRadarFovTexture()
{
    if (!m_RadarMapFov)
        return;
    m_RadarMapFov->SetLinkedWidget(m_RadarFovTexture);
    m_RadarMapFov->Update();
}

void FrontEndImpl::RadarMapPressed()
{
    if (!m_RadarMap || DIRECTCAMERACONTROLLER().IsGravityMode())
        return;
    int16_t x = 0, y = 0;
    GUIBase::GetLastClickPosition(x, y);
    float u = 0.0f, v = 0.0f;
    if (m_RadarMap->GetTextureCoordinates(x, y, u, v))
        RADARMAP().JumpToRadarPoint(u, v);
}

void FrontEndImpl::UpdateRadarPictures()
{
    const bool shown = RADARMAP().IsEnabled();
    for (Picture* picture : {m_RadarMap, m_RadarMapFov})
        if (picture)
        {
            picture->SetVisible(shown);
            picture->Update();
        }
}

void FrontEndImpl::Show()
{
    SetShown(true);
}

void FrontEndImpl::CloseAll()
{
    // TODO: the build categories, the chosen item and the build lists close here once they
    // exist.
}

namespace
{
bool EmptySection(const char* name)
{
    if (!XMLDOCUMENT().BeginSection(name))
        return false;
    XMLDOCUMENT().EndSection();
    return true;
}
} // namespace

bool FrontEndImpl::SaveBuildOptions(int32_t)
{
    const bool options = EmptySection("buildoptions");
    const bool modes = EmptySection("buildmodeoptions");
    return options && modes;
}

bool FrontEndImpl::LoadBuildOptions(int32_t)
{
    const bool options = EmptySection("buildoptions");
    const bool modes = EmptySection("buildmodeoptions");
    return options && modes;
}

void FrontEndImpl::SetAllBuildOptions(int32_t enabled, int32_t visible, int32_t researchable)
{
    m_AllEnabled = enabled;
    m_AllVisible = visible;
    m_AllResearchable = researchable;
}

bool FrontEndImpl::IsBuildOptionAvailable(const std::string& name, const std::string& folder) const
{
    return m_BlockedOptions.count({name, folder}) == 0;
}

bool FrontEndImpl::IsBuildOptionResearchable(const std::string& name,
                                             const std::string& folder) const
{
    return m_BlockedOptions.count({name, folder}) == 0;
}

void FrontEndImpl::SetBuildOptionBlocked(const std::string& name, const std::string& folder,
                                         bool blocked)
{
    if (blocked)
        m_BlockedOptions.insert({name, folder});
    else
        m_BlockedOptions.erase({name, folder});
}
