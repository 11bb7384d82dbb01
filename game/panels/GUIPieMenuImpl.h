#pragma once
// The ring of object actions around the selected object: one round button per action its
// folder offers (filled up to five with "empty" buttons), the satisfaction, attractiveness and
// training bars under the ring's centre, a label with the fee or the money, and a white line
// from the ring's centre to the object. The selection panel calls Init, Exit, Show and Hide;
// the application's frame calls ShowIfObserving and DrawConnectingLine; the objectives point
// their arrows at the buttons through GetButtonPaths and FindButton.
#include "game/hud/GUIScreen.h"
#include "game/shell/Singleton.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class GUIBase;
class GraphicButton;
class Layer;
class NiCamera;
class PieMenu;
class Picture;
class Text;

class GUIPieMenuImpl
{
public:
    // One bar under the ring: which pictures to lay out and how wide.
    struct RatingBar
    {
        Picture* positive = nullptr;
        Picture* average = nullptr;
        Picture* negative = nullptr;
        Picture* background = nullptr;
        std::u16string label;
        float fullWidth = 0.0f;
        float fullTexScale = 0.0f;
        float rangeValue = 1.0f;
        float rangeDivisor = 1.0f;
        uint8_t value = 0;
        float minPercent = 0.0f;
        bool show = false;
        uint8_t low = 50;
        uint8_t high = 50;
    };

    GUIPieMenuImpl();
    virtual ~GUIPieMenuImpl();
    GUIPieMenuImpl(const GUIPieMenuImpl&) = delete;
    GUIPieMenuImpl& operator=(const GUIPieMenuImpl&) = delete;

    // Builds the ring's layer, the bars, the label and the layout "piemenu.txt"; false at the
    // first widget that cannot be made or found.
    bool Init();
    // Removes the ratings timer and both layers, then Reset.
    void Exit();
    void Reset();
    // Opens the ring on the selected object.
    void Show();
    void Hide();
    // Rebuilds the ring for the selected object; placeAtObject moves it onto the object.
    void Update(bool placeAtObject);
    // Once per frame: shows the ring again after "observe".
    void ShowIfObserving();
    // The camera follows nothing any more.
    void StopObserving();
    // The line from the ring's centre to the selected object, while the ring shows buttons.
    void DrawConnectingLine(NiCamera* camera);

    const std::vector<std::string>& GetButtonPaths() const { return m_ButtonPaths; }
    const std::vector<std::string>& GetButtonNames() const { return m_ButtonPaths; }
    // The ring's button whose path ("piemenulayer>PieMenu>" + name) equals path; null if none.
    GraphicButton* FindButton(const std::string& path) const;
    // The actions offered for a folder; null for a folder without actions.
    const std::vector<std::string>* GetActions(const std::string& folder) const;

    // The button handlers: the action named like the sender, and the end of a held press.
    void OnButton(GUIBase* sender);
    void OnButtonReleased();
    void RefreshTimed();
    void RatingsTimed();

    void UpdateRatings();
    void ShowRatingBar(const RatingBar& bar);
    void UpdatePriceText();
    void KeepInsideCanvas();
    void CenterBackground();

    // State and widgets, for the frame and the tests.
    Layer* GetPieLayer() const { return m_PieLayer; }
    Layer* GetTextLayer() const { return m_Text.GetLayer(); }
    Layer* GetCanvas() const { return m_Canvas; }
    PieMenu* GetPieMenu() const { return m_PieMenu; }
    Picture* GetBarPicture(size_t index) const { return m_Bars[index]; }
    Picture* GetPriceBack() const { return m_PriceBack; }
    Text* GetPriceText() const { return m_PriceText; }
    const std::string& GetCurrentFolder() const { return m_CurrentFolder; }
    bool IsHoldPosition() const { return m_HoldPosition; }
    bool IsReopenPending() const { return m_ReopenPending; }
    int32_t GetRepeatCount() const { return m_RepeatCount; }
    bool IsFastRepeat() const { return m_FastRepeat; }
    bool IsOpen() const;

    // The bar pictures' indexes in GetBarPicture.
    enum Bar : size_t
    {
        DefStars,
        NegStars,
        PosStars,
        DefScale,
        NegScale,
        AverageScale,
        PosScale,
        DefTrained,
        NegTrained,
        PosTrained,
        BarCount
    };

private:
    struct Row
    {
        float size[2] = {0.0f, 0.0f};
        float texScale[2] = {0.0f, 0.0f};
        int16_t offset[2] = {0, 0};
    };

    bool PiemenuAllowed() const;
    void PlaceRow(const Row& row, std::initializer_list<GUIBase*> widgets) const;
    void StepField(const std::string& name, uint32_t id);
    void StepPrice(const std::string& name, uint32_t id);
    void JumpToLinked(uint32_t id, int32_t flag);

    std::vector<std::string> m_ButtonPaths;
    std::unordered_map<std::string, std::vector<std::string>> m_ActionsByFolder;
    Layer* m_PieLayer = nullptr;
    GUIScreen m_Text{"piemenu.txt"};
    Layer* m_Canvas = nullptr;
    Picture* m_Background = nullptr;
    PieMenu* m_PieMenu = nullptr;
    Picture* m_Bars[BarCount] = {};
    Picture* m_PriceBack = nullptr;
    Text* m_PriceText = nullptr;
    std::string m_CurrentFolder = "animal";
    bool m_HoldPosition = false;
    bool m_ReopenPending = false;
    float m_ScaleX = 1.0f, m_ScaleY = 1.0f, m_ScaleMean = 1.0f;
    Row m_ScaleRow, m_StarsRow, m_TrainedRow;
    int32_t m_RepeatCount = 0;
    bool m_FastRepeat = false;
    uint32_t m_RatingsTimer = 0;
    bool m_TimerActive = false;
};

TAMBER_DECLARE_SYSTEM(PIEMENU, GUIPieMenuImpl)
// The name the objectives and the selection panel use.
inline GUIPieMenuImpl& GUIPIEMENU()
{
    return PIEMENU();
}
