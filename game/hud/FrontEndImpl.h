#pragma once
// The in-game front end: the build menus and their build options.
// TODO: only the save game's and the world's calls: the elements "buildoptions" and
// "buildmodeoptions" are written empty and read without values, and the bits of the last
// SetAllBuildOptions are kept. The build menus and the options themselves come with the HUD;
// Init loads the bar's layout "frontend.txt" and builds the objectives overview and the photo
// album it owns, Exit releases them.
#include "game/hud/GUIScreen.h"
#include "game/shell/Singleton.h"

#include <cstdint>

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

    int32_t m_AllEnabled = 0;
    int32_t m_AllVisible = 0;
    int32_t m_AllResearchable = 0;
};

TAMBER_DECLARE_SYSTEM(FRONTEND, FrontEndImpl)
