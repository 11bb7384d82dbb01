#pragma once
// The top bar of the in-game screen: the news line with its open and delete buttons, the money
// and the date, the game-speed buttons, the five list buttons of the listings screen, the park
// value and the three satisfaction bars. The build menu starts, shows, hides and ends it; a
// repeating one-second timer keeps it current (also while hidden), except while the pin board
// is open.
#include "game/hud/GUIScreen.h"
#include "game/shell/Singleton.h"

#include <cstdint>
#include <string>

class GraphicButton;
class Picture;
class Text;
class TextButton;

class FrontMenuTopImpl : public GUIScreen
{
public:
    FrontMenuTopImpl();
    ~FrontMenuTopImpl() override;

    // Loads "frontendtop.txt", looks up its widgets, binds the buttons, starts the timer and
    // listens for the listings screen and the news menu closing; false when the layout or a
    // widget is missing (the widgets after it are then left null and nothing touches them).
    bool Init();
    // Updates the values and shows the bar; nothing before a successful Init.
    void Show();
    // Hides the bar and closes the listings screen; nothing before a successful Init.
    void Hide();
    // Stops the timer, removes the layer and clears every field.
    void Exit();

    // Reads money, date, news, satisfactions, score and game speed anew and shows them; nothing
    // while the pin board is open.
    void Update();
    void UpdateTexts();
    // One value bar: the negative picture under the threshold, the positive one at and above
    // it, both cut to value percent of the full bar; the hint on the frame and both pictures.
    void SetBar(Picture* positive, Picture* negative, Picture* frame, uint8_t value,
                const std::u16string& hint, uint8_t threshold);

    // Button handlers and listeners.
    void NewsOpenPressed();
    void NewsMenuClosed();
    void DeleteNewsPressed();
    void MessagePressed();
    void CreditsPressed();
    void ParkValuePressed();
    void PausePressed();
    void StartPressed();
    void FastPressed();
    void FasterPressed();
    void AnimalListPressed() { ListPressed(0); }
    void FacilityListPressed() { ListPressed(1); }
    void VisitorListPressed() { ListPressed(2); }
    void PlantListPressed() { ListPressed(3); }
    void ResourceListPressed() { ListPressed(4); }
    void ListingsClosed();
    void TimerTick() { Update(); }

    // The money as the bar writes it: "." every three digits, from 100,000,000 on in tenths of
    // a billion with the word for million ("1.2 million" for 1,234,567,890).
    static std::u16string FormatMoney(int64_t money, const std::u16string& million);
    // A fraction as a whole percentage, rounded half up and cut to 8 bits.
    static uint8_t Percent(float fraction);
    // The score as a percentage of the maximum park value; 0 while the maximum is 0.
    static uint8_t ScorePercent(double score, double maximum);
    // "day.month.year" with the month's text and the year's last two digits.
    static std::u16string FormatDate(int32_t day, const std::u16string& month, int32_t year);
    // Plain decimal with a leading "-".
    static std::u16string Number(int64_t value);

    GraphicButton* GetButton(const std::u16string& name) const;
    Picture* GetPicture(const std::u16string& name) const;
    TextButton* GetTextButton(const std::u16string& name) const;
    Text* GetMoneyText() const { return m_MoneyText; }
    Text* GetDateText() const { return m_DateText; }
    uint16_t GetBarFullWidth() const { return m_BarFullWidth; }
    uint32_t GetTimerId() const { return m_TimerId; }

private:
    void Clear();
    void ListPressed(uint8_t kind);
    GraphicButton* ListButton(uint8_t kind) const;
    void ShowWidgets();

    // news open, delete news, money, pause, start, faster, fast, the five lists, park value
    GraphicButton* m_NewsOpen = nullptr;
    GraphicButton* m_DeleteNews = nullptr;
    GraphicButton* m_Credits = nullptr;
    GraphicButton* m_Pause = nullptr;
    GraphicButton* m_Start = nullptr;
    GraphicButton* m_Faster = nullptr;
    GraphicButton* m_Fast = nullptr;
    GraphicButton* m_AnimalList = nullptr;
    GraphicButton* m_PlantList = nullptr;
    GraphicButton* m_VisitorList = nullptr;
    GraphicButton* m_FacilityList = nullptr;
    GraphicButton* m_ResourceList = nullptr;
    GraphicButton* m_ParkValueButton = nullptr;
    // the four backgrounds, the value background, the bars and their frames
    Picture* m_Backgrounds[5] = {};
    Picture* m_ParkNeg = nullptr;
    Picture* m_ParkPos = nullptr;
    Picture* m_AnimalNeg = nullptr;
    Picture* m_AnimalPos = nullptr;
    Picture* m_VisitorNeg = nullptr;
    Picture* m_VisitorPos = nullptr;
    Picture* m_PlantNeg = nullptr;
    Picture* m_PlantPos = nullptr;
    Picture* m_AnimalFrame = nullptr;
    Picture* m_ParkFrame = nullptr;
    Picture* m_PlantFrame = nullptr;
    Picture* m_VisitorFrame = nullptr;
    Text* m_MoneyText = nullptr;
    Text* m_DateText = nullptr;
    TextButton* m_Message = nullptr;
    TextButton* m_AnimalValue = nullptr;
    TextButton* m_ParkValue = nullptr;
    TextButton* m_PlantValue = nullptr;
    TextButton* m_VisitorValue = nullptr;
    float m_BarFullScaleX = 0.0f;
    float m_BarFullScaleY = 0.0f;
    uint16_t m_BarFullWidth = 0;
    uint16_t m_BarFullHeight = 0;
    uint32_t m_TimerId = 0;
};

TAMBER_DECLARE_SYSTEM(FRONTMENUTOP, FrontMenuTopImpl)
