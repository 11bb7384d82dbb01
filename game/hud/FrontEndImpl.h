#pragma once
// The in-game front end: the build menus and their build options.
// TODO: only the save game's and the world's calls: the elements "buildoptions" and
// "buildmodeoptions" are written empty and read without values, and the bits of the last
// SetAllBuildOptions are kept. The build menus and the options themselves come with the HUD;
// Init loads the bar's layout "frontend.txt" and builds the objectives overview and the photo
// album it owns, Exit releases them.
// The radar hooks are whole: the pictures "radarmap" and "radarmapfov" are taken from the bar's
// layout when it has them.
// TODO: the build-menu issue replaces this stand-in; its layout builder requires both pictures,
// binds them and runs the one-second UpdateTimed, which takes over UpdateRadarPictures.
#include "game/hud/GUIScreen.h"
#include "game/shell/Singleton.h"

#include "engine/main/NiPointer.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

class GUIBase;
class NiTexture;
class Picture;

class FrontEndImpl : public GUIScreen
{
public:
    FrontEndImpl();
    ~FrontEndImpl() override;

    // The bar's layout, the objectives overview and the photo album; false when the bar's
    // layout does not load.
    bool Init();
    void Exit();
    // Shows the bar / closes the build categories, lists and panels it opened.
    void Show();
    void CloseAll();

    bool SaveBuildOptions(int32_t version);
    bool LoadBuildOptions(int32_t version);
    // Sets the bits on every build option of every objective setting.
    void SetAllBuildOptions(int32_t enabled, int32_t visible, int32_t researchable);
    // The build-menu button of an item of a build folder; null when the menu has none.
    // TODO: the build menus' buttons come with the build menus; until then there is none.
    GUIBase* FindBuildOption(const std::string& name, const std::string& folder) const
    {
        (void)name;
        (void)folder;
        return nullptr;
    }
    // Whether the current stage lets the player build (enabled and visible within an enabled
    // build mode) or research the item.
    // TODO: the per-stage build options come with the build menus; until then every item is
    // available unless SetBuildOptionBlocked (level tools, tests) blocked it, and a blocked
    // item is not researchable.
    bool IsBuildOptionAvailable(const std::string& name, const std::string& folder) const;
    bool IsBuildOptionResearchable(const std::string& name, const std::string& folder) const;
    void SetBuildOptionBlocked(const std::string& name, const std::string& folder, bool blocked);

    // The radar map's textures: the map with its texture-coordinate extent, shown by the
    // "radarmap" picture, and the view outline, shown by "radarmapfov". The front end keeps a
    // reference to each, so that its pictures never show a texture that is gone; a texture
    // handed over before the pictures exist reaches them when Init finds them.
    void SetRadarMapTexture(NiTexture* texture, float uScale, float vScale);
    void SetRadarMapFovTexture(NiTexture* texture);
    // A press (or held press) on the radar picture: moves the camera to the clicked point of
    // the map, unless the camera is in ground mode.
    void RadarMapPressed();
    // Shows both radar pictures while the radar map is enabled and hides them otherwise.
    void UpdateRadarPictures();
    Picture* GetRadarMap() const { return m_RadarMap; }
    Picture* GetRadarMapFov() const { return m_RadarMapFov; }
    NiTexture* GetRadarTexture() const { return m_RadarTexture; }
    NiTexture* GetRadarFovTexture() const { return m_RadarFovTexture; }

    // The build options of each objective setting follow the objectives' stage editing.
    // TODO: counted until the build options exist; nothing has changed while there are none.
    void AppendBuildOptionsSetting() { ++m_BuildOptionsAppended; }
    void InsertBuildOptionsSetting(uint16_t index) { m_BuildOptionsInserted.push_back(index); }
    void EraseBuildOptionsSetting(uint16_t index) { m_BuildOptionsErased.push_back(index); }
    void BackupBuildOptions() { ++m_BuildOptionsBackups; }
    void RestoreBuildOptionsBackup() { ++m_BuildOptionsRestores; }
    void DiscardBuildOptionsBackup() { ++m_BuildOptionsDiscards; }
    bool BuildOptionsChanged() const { return false; }
    int32_t m_BuildOptionsAppended = 0;
    std::vector<uint16_t> m_BuildOptionsInserted;
    std::vector<uint16_t> m_BuildOptionsErased;
    int32_t m_BuildOptionsBackups = 0;
    int32_t m_BuildOptionsRestores = 0;
    int32_t m_BuildOptionsDiscards = 0;
    int32_t m_AllEnabled = 0;
    int32_t m_AllVisible = 0;
    int32_t m_AllResearchable = 0;

private:
    void ShowRadarTexture();
    std::set<std::pair<std::string, std::string>> m_BlockedOptions;
    void ShowRadarFovTexture();

    Picture* m_RadarMap = nullptr;
    Picture* m_RadarMapFov = nullptr;
    NiPointer<NiTexture> m_RadarTexture;
    NiPointer<NiTexture> m_RadarFovTexture;
    float m_RadarScale[2] = {1.0f, 1.0f};
};

TAMBER_DECLARE_SYSTEM(FRONTEND, FrontEndImpl)
