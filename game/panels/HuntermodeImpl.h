#pragma once
// The full-screen overlay of the mission stages that take the player out of the building view:
// mode 1 (anaesthesia) shows a crosshair at the screen centre that tells whether an object is
// aimed at, and each release of the right mouse button fires a "bullet"; mode 2 (photo) takes a
// photo of the view at each release; mode 3 (observer) only shows its frame. The build menu and
// the objectives enter and leave the modes; the main GUI calls Init and Exit.
#include "game/hud/GUIScreen.h"
#include "game/shell/Singleton.h"
#include "engine/main/NiPointer.h"

#include <cstdint>
#include <functional>

class GraphicButton;
class NiScreenGeometry;
class NiTexture;
class Picture;
struct EventData;

class HuntermodeImpl : public GUIScreen
{
public:
    HuntermodeImpl();
    ~HuntermodeImpl() override;

    // Loads "huntermode.txt", registers the two handlers and makes the crosshair; false on a
    // missing layer, picture or button (before the handlers) or without a renderer (after).
    bool Init();
    // Takes the handlers and the layer away, then Reset.
    void Exit();
    // Forgets the widgets, the mode and the aimed object and releases the crosshair.
    void Reset();
    // Enters the mode: its frame picture, the build menu closed, the crosshair in mode 1.
    void SetMode(int32_t mode);
    // Back to the building view: mode 0, the build menu open again, the arrow cursor.
    void Leave();
    int32_t GetMode() const { return m_Mode; }

    bool OnUpdate(const EventData& event);
    bool OnMouseRPress(const EventData& event);

    // The overlay counts as present once its layer exists (or a test says so), and as shown
    // while present and in a mode.
    bool IsPresent() const { return GetLayer() != nullptr || m_Present; }
    bool IsShown() const { return IsPresent() && m_Mode != 0; }
    void SetPresent(bool present) { m_Present = present; }
    // How often Leave ran (tests).
    int32_t m_LeaveCount = 0;

    // For the frame and the tests.
    uint32_t GetAimedObject() const { return m_AimedObject; }
    NiScreenGeometry* GetCrosshair() const { return m_Crosshair; }
    NiTexture* GetCrosshairTexture() const { return m_CrosshairTexture; }
    NiTexture* GetCrosshairHit() const { return m_CrosshairHit; }
    NiTexture* GetCrosshairFail() const { return m_CrosshairFail; }
    bool IsCrosshairOnScreen() const { return m_CrosshairAttached; }
    // What lies under the screen centre comes from picking the drawn scene; a test without a
    // drawn scene names the object itself (an empty function picks again).
    void SetAim(std::function<uint32_t()> aim) { m_Aim = std::move(aim); }

private:
    // The object under the screen centre (0: none).
    uint32_t AimedAt() const;
    void SetCrosshairTexture(NiTexture* texture);
    void ReleaseCrosshairTextures();

    Picture* m_AnesthesiaBack = nullptr;
    Picture* m_FotoBack = nullptr;
    Picture* m_ObserverBack = nullptr;
    GraphicButton* m_ExitButton = nullptr;
    int32_t m_Mode = 0;
    NiPointer<NiTexture> m_CrosshairFail;
    NiPointer<NiTexture> m_CrosshairHit;
    NiPointer<NiScreenGeometry> m_Crosshair;
    NiTexture* m_CrosshairTexture = nullptr;
    bool m_CrosshairAttached = false;
    uint32_t m_AimedObject = 0;
    bool m_Present = false;
    bool m_Registered = false;
    // Set while SetMode runs the build menu's close handler, which may ask for a mode again.
    bool m_Entering = false;
    std::function<uint32_t()> m_Aim;
};

TAMBER_DECLARE_SYSTEM(HUNTERMODE, HuntermodeImpl)
