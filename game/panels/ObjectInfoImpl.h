#pragma once
// The object-information panel: describes one thing of the zoo, a placed object, a build-menu
// entry, a map cell or the subject of the research, marketing or food-production action. It
// shows the thing's caption, its picture or a live preview (a 256 x 256 render texture), four
// value rows with star ratings, training bars or percentage bars, the object's shortcoming list
// and, for food production, the buttons that raise or lower the production. The build-object
// and the selection panels (ObjectInfoSubPanels.h) share its area; it opens and hides them.
//
// The panel refreshes once a second while it is open. Showing something while the front end is
// hidden only stores it. After a failed Init every operation that would touch a widget does
// nothing.
#include "game/hud/GUIScreen.h"
#include "game/menus/MenuGrids.h"
#include "game/shell/Singleton.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class GUIBase;
class GameObject;
class GraphicButton;
class Picture;
class RenderTexture;
class ScrollBar;
class Text;

class ObjectInfoImpl : public GUIScreen
{
public:
    static constexpr size_t kRows = 4;
    static constexpr uint32_t kPreviewSize = 256;

    ObjectInfoImpl();
    ~ObjectInfoImpl() override;
    ObjectInfoImpl(const ObjectInfoImpl&) = delete;
    ObjectInfoImpl& operator=(const ObjectInfoImpl&) = delete;

    // Loads "objectinfo.txt", looks up its widgets and tables (false at the first one missing
    // or empty), measures the full bar and star sizes, binds the handlers, initialises the two
    // sub-panels, closes, starts the refresh timer and creates the preview texture (pictures
    // only when it cannot be made).
    bool Init();
    // Stops the timer, releases the preview, removes the layer and resets.
    void Destroy();
    void Reset();

    // A build-menu entry (name and folder, build option), a placed object (id) or an action's
    // entry (name and folder, no build option, the acting object's id). Clears the actions.
    void ShowObject(const std::string& name, const std::string& folder, bool buildOption,
                    uint32_t id);
    // The map cell under the world position.
    void ShowCell(float x, float y);
    // Hides the panel, both sub-panels and the help, and forgets the shown thing.
    void Close();
    // Redraws; timed is false when the shown thing changed.
    void Refresh(bool timed);
    void RefreshTimed();

    void StartResearchMode();
    void StartMarketingMode();
    void StartFoodProductionMode(bool keep);
    bool IsResearchMode() const { return m_ResearchMode; }
    bool IsMarketingMode() const { return m_MarketingMode; }
    bool IsFoodProductionMode() const { return m_FoodProductionMode; }
    bool IsActionMode() const { return m_ResearchMode || m_MarketingMode || m_FoodProductionMode; }

    uint32_t GetObject() const { return m_Object; }
    const std::string& GetName() const { return m_Name; }
    const std::string& GetFolder() const { return m_Folder; }
    bool IsBuildOption() const { return m_BuildOption; }
    bool IsCellMode() const { return m_CellMode; }
    bool IsTabBackShown() const { return m_TabBackShown; }
    bool IsPreviewShown() const { return m_PreviewShown; }
    void SetTabBackShown(bool shown) { m_TabBackShown = shown; }
    void SetPreviewShown(bool shown) { m_PreviewShown = shown; }
    // The options' switch of the live preview.
    void SetObjectRenderTexture(bool on) { m_ObjectRenderTexture = on; }
    bool HasObjectRenderTexture() const { return m_ObjectRenderTexture; }
    // The length of the fence being dragged, in hundreds of length units; refreshes (timed).
    void SetFenceLength(float length);
    float GetFenceLength() const { return m_FenceLength; }

    // Renders the preview when there is one and its picture is visible; every frame.
    void RenderPreview();

    // A star rating (or a training bar) in the row: the background as long as value / maximum,
    // the positive part (percent at or above the threshold) or the negative part as long as
    // that times percent / 100.
    void ShowRating(uint8_t row, bool trained, const std::u16string& label, float value,
                    float maximum, uint8_t percent, bool visible, uint8_t threshold);
    // A percentage bar in the row: low bar at or below low, middle bar between, high bar at or
    // above high; at least 3 % long.
    void ShowScale(uint8_t row, uint8_t value, uint8_t low, uint8_t high);
    // The shown object's messages from the scroll position on, one a line.
    void ShowShortcomings();
    // The value rows for the shown thing.
    void UpdateValues();

    void ExitPressed();
    void IncreasePressed(GUIBase* sender);
    void DecreasePressed(GUIBase* sender);

    // Widgets, for the sub-panels and the tests; null before Init.
    Text* GetLabel(size_t row) const { return row < kRows ? m_Labels[row] : nullptr; }
    Text* GetValueA(size_t row) const { return row < kRows ? m_ValuesA[row] : nullptr; }
    Text* GetValueB(size_t row) const { return row < kRows ? m_ValuesB[row] : nullptr; }
    Text* GetCaption() const { return m_Caption; }
    Text* GetCaption2() const { return m_Caption2; }
    Text* GetShortcomingText() const { return m_ScrollText; }
    ScrollBar* GetScroll() const { return m_Scroll; }
    Picture* GetObjectPicture() const { return m_ObjectPicture; }
    Picture* GetPreviewBack() const { return m_PreviewBack; }
    Picture* GetTabBack() const { return m_TabBack; }
    GraphicButton* GetExitButton() const { return m_Exit; }
    // The cell of a table for value row j: "scaleback", "negscale", "averagescale",
    // "posscale", "starsback", "negstars", "posstars", "negtrained", "postrained",
    // "deftrained"; null for another name or outside the table.
    Picture* GetTablePicture(const std::u16string& table, size_t row) const;
    GraphicButton* GetIncrease(size_t row) const { return GridCell(m_Increase, 0, row); }
    GraphicButton* GetDecrease(size_t row) const { return GridCell(m_Decrease, 0, row); }
    GraphicButton* GetPopup(size_t row) const { return GridCell(m_Popup, 0, row); }
    RenderTexture* GetPreview() const { return m_Preview.get(); }
    uint16_t GetFullScaleWidth() const { return m_FullScaleWidth; }
    float GetFullStarsWidth() const { return m_FullStarsWidth; }

private:
    void UpdatePicture();
    void UpdateLayout();
    void UpdateCaptions();
    // The subject whose variables the rows read (see UpdateValues).
    std::shared_ptr<GameObject> FindSubject() const;
    void ResearchValues(const std::shared_ptr<GameObject>& subject);
    void MarketingValues(const std::shared_ptr<GameObject>& subject);
    void FoodProductionValues(const std::shared_ptr<GameObject>& subject);
    void BuildOptionValues(const std::shared_ptr<GameObject>& subject);
    // Walks the offered needs of the codes first..last into rows row..lastRow.
    void OfferedNeeds(const GameObject& subject, int32_t first, int32_t last, size_t row,
                      size_t lastRow, bool floatAmounts, bool performAsTraining);
    void ChangeProduction(bool increase);
    void SetLabel(size_t row, const std::u16string& text);
    void SetValueA(size_t row, const std::u16string& text);
    void SetValueB(size_t row, const std::u16string& text);
    // Every cell of the ten picture tables and of the three button tables.
    template <class F>
    void ForEachTableCell(F&& f);
    const WidgetGrid<Picture>* PictureTable(const std::u16string& name) const;

    std::string m_Name;
    std::string m_Folder;
    uint32_t m_Object = 0;
    bool m_BuildOption = true;
    bool m_TabBackShown = true;
    bool m_CellMode = false;
    bool m_PreviewShown = true;
    bool m_ResearchMode = false;
    bool m_MarketingMode = false;
    bool m_FoodProductionMode = false;
    bool m_ObjectRenderTexture = true;
    float m_CellX = 0.0f;
    float m_CellY = 0.0f;
    float m_FenceLength = 0.0f;
    uint16_t m_FullScaleWidth = 0;
    float m_FullScaleTextureWidth = 0.0f;
    float m_FullStarsWidth = 1.0f;
    float m_FullStarsTextureWidth = 0.0f;
    float m_FullTrainedWidth = 1.0f;
    float m_FullTrainedTextureWidth = 0.0f;
    std::unique_ptr<RenderTexture> m_Preview;
    uint32_t m_Timer = 0;

    GraphicButton* m_Exit = nullptr;
    Picture* m_Back = nullptr;
    Picture* m_TabBack = nullptr;
    ScrollBar* m_Scroll = nullptr;
    std::array<Text*, kRows> m_Labels{};
    std::array<Text*, kRows> m_ValuesA{};
    std::array<Text*, kRows> m_ValuesB{};
    Text* m_Caption = nullptr;
    Text* m_Caption2 = nullptr;
    Text* m_ScrollText = nullptr;
    Picture* m_PreviewBack = nullptr;
    Picture* m_ObjectPicture = nullptr;
    WidgetGrid<Picture> m_ScaleBack, m_NegScale, m_AverageScale, m_PosScale, m_StarsBack,
        m_NegStars, m_PosStars, m_NegTrained, m_PosTrained, m_DefTrained;
    WidgetGrid<GraphicButton> m_Increase, m_Decrease, m_Popup;
};

TAMBER_DECLARE_SYSTEM(OBJECTINFO, ObjectInfoImpl)
