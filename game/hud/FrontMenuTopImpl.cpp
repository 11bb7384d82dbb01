/*
 * Fills and drives the top bar of the game screen from the game's own state. Init looks up the
 * layout's widgets, binds their clicks and starts the timer; from then on Update reads money,
 * date, news, speed and statistics and writes them into the widgets, so the bar keeps no copy of
 * these values. Most handlers pass a click on to another screen or to the main GUI, and several
 * then call Update to show the result without waiting for the next tick. The static helpers turn
 * numbers into text and percentages, and SetBar turns a percentage into a picture's width. Init
 * has to succeed before the widget pointers may be used, and Exit drops them again.
 */
#include "game/hud/FrontMenuTopImpl.h"

#include "game/ai/GlobalDateImpl.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/hud/GUIMainImpl.h"
#include "game/menus/GUIListingsImpl.h"
#include "game/panels/GUIPinBoardImpl.h"
#include "game/panels/GUIStatisticImpl.h"
#include "game/panels/NewsMenuImpl.h"

TAMBER_DEFINE_SYSTEM(FRONTMENUTOP, FrontMenuTopImpl)

namespace
{
// The separator of the money's thousands and of the date.
const std::u16string& Separator()
{
    static const std::u16string separator = u".";
    return separator;
}

// Tints a button by state through the brightness of its vertex colours; alpha stays at 1, so a
// disabled button gets darker, not more transparent. The position in the array is the state
// number.
void ToggleColours(ButtonBase* button)
{
    // Our states: 0 up, 1 down, 2 up and touched, 3 down and touched, 4 disabled.
    const float factors[5] = {1.0f, 1.2f, 1.1f, 1.2f, 0.6f};
    for (int32_t state = 0; state < 5; ++state)
        button->SetStateVertexColor(state, factors[state], factors[state], factors[state], 1.0f);
}

void Refresh(GUIBase* widget)
{
    widget->Update();
}

// A screen without a layer counts as closed, so callers need no null check of their own.
bool LayerOpen(Layer* layer)
{
    return layer && layer->IsVisible();
}
} // namespace

FrontMenuTopImpl::FrontMenuTopImpl() : GUIScreen("frontendtop.txt") {}

FrontMenuTopImpl::~FrontMenuTopImpl() = default;

// Forgets the widgets without deleting them. The timer id is left alone: Exit removes the timer
// and zeroes the id itself before it comes here.
void FrontMenuTopImpl::Clear()
{
    m_NewsOpen = m_DeleteNews = m_Credits = m_Pause = m_Start = m_Faster = m_Fast = nullptr;
    m_AnimalList = m_PlantList = m_VisitorList = m_FacilityList = m_ResourceList = nullptr;
    m_ParkValueButton = nullptr;
    for (Picture*& picture : m_Backgrounds)
        picture = nullptr;
    m_ParkNeg = m_ParkPos = m_AnimalNeg = m_AnimalPos = m_VisitorNeg = m_VisitorPos = nullptr;
    m_PlantNeg = m_PlantPos = nullptr;
    m_AnimalFrame = m_ParkFrame = m_PlantFrame = m_VisitorFrame = nullptr;
    m_MoneyText = m_DateText = nullptr;
    m_Message = m_AnimalValue = m_ParkValue = m_PlantValue = m_VisitorValue = nullptr;
    m_BarFullScaleX = m_BarFullScaleY = 0.0f;
    m_BarFullWidth = m_BarFullHeight = 0;
}

bool FrontMenuTopImpl::Init()
{
    Clear();
    if (!LoadLayout())
        return false;
    // The look-ups stop at the first one that fails, before any handler or timer exists. The name
    // "parkvalue" is used twice, once for a GraphicButton and once for a TextButton; the type of
    // the member tells the two apart.
    if (!Find(m_NewsOpen, u"newsmenuopen") || !Find(m_DeleteNews, u"deletenews") ||
        !Find(m_Credits, u"credits") || !Find(m_Pause, u"gamepause") ||
        !Find(m_Start, u"gamestart") || !Find(m_Faster, u"gameacceleratefaster") ||
        !Find(m_Fast, u"gameacceleratefast") || !Find(m_AnimalList, u"animallist") ||
        !Find(m_PlantList, u"plantlist") || !Find(m_VisitorList, u"visitorlist") ||
        !Find(m_FacilityList, u"facilitylist") || !Find(m_ResourceList, u"resourcelist") ||
        !Find(m_ParkValueButton, u"parkvalue") || !Find(m_Backgrounds[0], u"topback") ||
        !Find(m_Backgrounds[1], u"newsmenuback") || !Find(m_Backgrounds[2], u"creditsback") ||
        !Find(m_Backgrounds[3], u"gamecontrolback") || !Find(m_Backgrounds[4], u"valueback") ||
        !Find(m_ParkNeg, u"parknegscala") || !Find(m_ParkPos, u"parkposscala") ||
        !Find(m_AnimalNeg, u"animalnegscala") || !Find(m_AnimalPos, u"animalposscala") ||
        !Find(m_VisitorNeg, u"visitornegscala") || !Find(m_VisitorPos, u"visitorposscala") ||
        !Find(m_PlantNeg, u"plantnegscala") || !Find(m_PlantPos, u"plantposscala") ||
        !Find(m_AnimalFrame, u"animaldefscala") || !Find(m_ParkFrame, u"parkdefscala") ||
        !Find(m_PlantFrame, u"plantdefscala") || !Find(m_VisitorFrame, u"visitordefscala") ||
        !Find(m_MoneyText, u"creditvalue") || !Find(m_DateText, u"date") ||
        !Find(m_Message, u"message1") || !Find(m_AnimalValue, u"animalvalue") ||
        !Find(m_ParkValue, u"parkvalue") || !Find(m_PlantValue, u"plantvalue") ||
        !Find(m_VisitorValue, u"visitorvalue"))
        return false;

    // The park bar's size in the layout serves as the full size of all four bars. It must be read
    // before the first SetBar call, which overwrites the picture's width and texture scale.
    m_ParkPos->GetPixelSize(m_BarFullWidth, m_BarFullHeight);
    m_ParkPos->GetTextureScale(m_BarFullScaleX, m_BarFullScaleY);

    for (TextButton* value : {m_AnimalValue, m_ParkValue, m_PlantValue, m_VisitorValue})
        value->SetTextAlignment(15);
    m_DateText->SetTextAlignment(15);
    m_MoneyText->SetTextAlignment(14);
    m_Message->SetTextAlignment(13);
    m_Message->SetBackgroundColor(0, 0, 0, 0);
    m_Message->SetSelectColor(0, 255, 0, 255);

    m_NewsOpen->SetButtonType(1);
    m_NewsOpen->AddEventHandler(GUIBase::EventLeftClick, [this] { NewsOpenPressed(); });
    Refresh(m_NewsOpen);

    m_Pause->AddEventHandler(GUIBase::EventLeftClick, [this] { PausePressed(); });
    m_Start->AddEventHandler(GUIBase::EventLeftClick, [this] { StartPressed(); });
    m_Fast->AddEventHandler(GUIBase::EventLeftClick, [this] { FastPressed(); });
    m_Faster->AddEventHandler(GUIBase::EventLeftClick, [this] { FasterPressed(); });
    m_Credits->AddEventHandler(GUIBase::EventLeftClick, [this] { CreditsPressed(); });
    for (GraphicButton* speed : {m_Pause, m_Start, m_Fast, m_Faster})
    {
        speed->SetButtonType(1);
        ToggleColours(speed);
    }
    m_Start->SetChecked(true);

    m_DeleteNews->AddEventHandler(GUIBase::EventLeftClick, [this] { DeleteNewsPressed(); });
    m_AnimalList->AddEventHandler(GUIBase::EventLeftClick, [this] { AnimalListPressed(); });
    m_PlantList->AddEventHandler(GUIBase::EventLeftClick, [this] { PlantListPressed(); });
    m_VisitorList->AddEventHandler(GUIBase::EventLeftClick, [this] { VisitorListPressed(); });
    m_FacilityList->AddEventHandler(GUIBase::EventLeftClick, [this] { FacilityListPressed(); });
    m_ResourceList->AddEventHandler(GUIBase::EventLeftClick, [this] { ResourceListPressed(); });
    m_Message->AddEventHandler(GUIBase::EventLeftClick, [this] { MessagePressed(); });
    m_ParkValueButton->AddEventHandler(GUIBase::EventLeftClick, [this] { ParkValuePressed(); });
    for (GraphicButton* list :
         {m_AnimalList, m_PlantList, m_VisitorList, m_FacilityList, m_ResourceList})
    {
        list->SetButtonType(1);
        ToggleColours(list);
    }
    // These four buttons only display numbers. They are disabled for good, so the colour set for
    // the disabled state, an opaque yellow, is the one that matters.
    for (TextButton* value : {m_AnimalValue, m_ParkValue, m_PlantValue, m_VisitorValue})
    {
        value->SetBackgroundColor(0, 0, 0, 0);
        value->SetDisabledColor(255, 255, 0, 255);
        value->SetDisabled(true);
    }

    Hide();
    // The callback holds this object's address, so the id is kept for Exit to remove the timer.
    m_TimerId = AddTimer(
        1.0f, [this] { TimerTick(); }, true);
    // Both screens need their layers by now: with a null layer the listener is skipped without an
    // error, and the buttons here would stay checked after that screen closes.
    if (Layer* listings = GUILISTINGS().GetLayer())
        listings->AddEventHandler(GUIBase::EventCancel, [this] { ListingsClosed(); });
    if (Layer* news = NEWSMENU().GetLayer())
        news->AddEventHandler(GUIBase::EventCancel, [this] { NewsMenuClosed(); });
    return true;
}

// Updates each widget of the bar. The list names its element type because the pointers are of
// different classes. None is checked for null, so this may only run after a successful Init.
void FrontMenuTopImpl::ShowWidgets()
{
    for (GUIBase* widget : std::initializer_list<GUIBase*>{
             m_NewsOpen, m_DeleteNews, m_Credits, m_Pause, m_Start, m_Faster, m_Fast,
             m_AnimalList, m_PlantList, m_VisitorList, m_FacilityList, m_ResourceList,
             m_ParkValueButton, m_Backgrounds[0], m_Backgrounds[1], m_Backgrounds[2],
             m_Backgrounds[3], m_Backgrounds[4], m_ParkNeg, m_ParkPos, m_AnimalNeg, m_AnimalPos,
             m_VisitorNeg, m_VisitorPos, m_PlantNeg, m_PlantPos, m_AnimalFrame, m_ParkFrame,
             m_PlantFrame, m_VisitorFrame, m_MoneyText, m_DateText, m_Message, m_AnimalValue,
             m_ParkValue, m_PlantValue, m_VisitorValue})
        widget->Update();
}

void FrontMenuTopImpl::Show()
{
    if (!IsInitialised())
        return;
    // The values are refreshed before the bar becomes visible, so it does not appear with old
    // ones. While the pin board is open Update returns early, and the bar then shows the values of
    // its last refresh.
    Update();
    SetShown(true);
    ShowWidgets();
}

void FrontMenuTopImpl::Hide()
{
    if (!IsInitialised())
        return;
    SetShown(false);
    GUILISTINGS().Hide();
}

void FrontMenuTopImpl::Exit()
{
    // The timer goes first so that no tick can reach widgets that are being removed, and the
    // pointers are cleared last. An id of 0 means no timer, which lets a second call skip the
    // removal.
    if (m_TimerId)
        RemoveTimer(m_TimerId);
    m_TimerId = 0;
    GUIScreen::Exit();
    Clear();
}

// ---- handlers --------------------------------------------------------------------------------

void FrontMenuTopImpl::NewsOpenPressed()
{
    if (!IsInitialised())
        return;
    // The checked state decides the direction: checked opens the news menu, unchecked closes it.
    if (m_NewsOpen->IsChecked())
        NEWSMENU().Show();
    else
        NEWSMENU().Hide();
}

// Keeps the button in step when the news menu closes by another way than this button. It only
// changes the button and does not call Hide, so it cannot set off another close.
void FrontMenuTopImpl::NewsMenuClosed()
{
    if (!IsInitialised())
        return;
    m_NewsOpen->SetChecked(false);
    m_NewsOpen->Update();
}

void FrontMenuTopImpl::DeleteNewsPressed()
{
    NEWSMENU().DeleteLatestMessage();
    // Brings the next message, or the empty line, into the bar at once instead of at the next
    // tick.
    Update();
}

void FrontMenuTopImpl::MessagePressed()
{
    const uint32_t object = NEWSMENU().GetLatestMessageObject();
    // 0 stands for a message without an object to jump to; the click then does nothing.
    if (object != 0)
        NewsMenuImpl::JumpToObject(object);
}

// Works as a switch: a click closes the statistics if they are open, else opens them. The other
// screens are hidden before Show, so that the statistics are not caught by the same call.
void FrontMenuTopImpl::CreditsPressed()
{
    GUIStatisticImpl& statistics = GUISTATISTIC();
    if (LayerOpen(statistics.GetLayer()))
    {
        statistics.Hide();
        return;
    }
    GUIMAIN().HideAllScreens(true);
    statistics.Show(false);
}

// Unlike CreditsPressed this neither closes open statistics nor hides other screens; it calls Show
// on each click, with the other argument.
void FrontMenuTopImpl::ParkValuePressed()
{
    GUISTATISTIC().Show(true);
}

// The speed handlers do not set the button states themselves. Update reads the speed back from the
// main GUI, so the buttons follow the speed really in force, also when something else changed it.
void FrontMenuTopImpl::PausePressed()
{
    GUIMAIN().PauseGame();
    Update();
}

void FrontMenuTopImpl::StartPressed()
{
    GUIMAIN().SetGameSpeed(1);
    Update();
}

void FrontMenuTopImpl::FastPressed()
{
    GUIMAIN().SetGameSpeed(2);
    Update();
}

void FrontMenuTopImpl::FasterPressed()
{
    GUIMAIN().SetGameSpeed(4);
    Update();
}

// The order in this array fixes the kind numbers: 0 animals, 1 facilities, 2 visitors, 3 plants, 4
// resources. It must match the numbers the header's handlers pass and those SetListKind takes, and
// it differs from the order of the members.
GraphicButton* FrontMenuTopImpl::ListButton(uint8_t kind) const
{
    GraphicButton* const buttons[5] = {m_AnimalList, m_FacilityList, m_VisitorList, m_PlantList,
                                       m_ResourceList};
    return kind < 5 ? buttons[kind] : nullptr;
}

// Makes the five list buttons exclude each other. With kind 2, a checked visitor button unchecks
// 0, 1, 3 and 4 and shows the visitor list. The kind must be below 5, as ListButton's null result
// is not tested here.
void FrontMenuTopImpl::ListPressed(uint8_t kind)
{
    if (!IsInitialised())
        return;
    GraphicButton* own = ListButton(kind);
    GUIListingsImpl& listings = GUILISTINGS();
    // An unchecked button means the list on show was clicked again, which closes the listings.
    if (!own->IsChecked())
    {
        listings.Hide();
        return;
    }
    for (uint8_t other = 0; other < 5; ++other)
        if (other != kind)
        {
            ListButton(other)->SetChecked(false);
            ListButton(other)->Update();
        }
    // The kind is set before Show, so that the screen opens with the right list.
    listings.SetListKind(kind);
    // An open listings screen only changes its list: opening it again would close it first
    // and, through its close notification, uncheck the button just pressed.
    if (!listings.IsOpen())
        listings.Show();
}

// The notification does not tell which list was open, so all the buttons that may be checked are
// cleared.
void FrontMenuTopImpl::ListingsClosed()
{
    if (!IsInitialised())
        return;
    for (GraphicButton* button : {m_AnimalList, m_PlantList, m_VisitorList, m_FacilityList,
                                  m_ResourceList, m_ParkValueButton})
    {
        button->SetChecked(false);
        button->Update();
    }
}

// ---- the values ------------------------------------------------------------------------------

std::u16string FrontMenuTopImpl::Number(int64_t value)
{
    std::u16string text;
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also works for the smallest int64_t, whose positive
    // counterpart does not fit the signed type.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // The digits come out last one first and are put in front: 205 grows as "5", "05", "205". The
    // loop runs at least once, so 0 gives "0" and not an empty text.
    do
    {
        text.insert(text.begin(), static_cast<char16_t>(u'0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude);
    if (negative)
        text.insert(text.begin(), u'-');
    return text;
}

std::u16string FrontMenuTopImpl::FormatMoney(int64_t money, const std::u16string& million)
{
    constexpr int64_t kHundredMillion = 100000000;
    if (money >= kHundredMillion || money <= -kHundredMillion)
    {
        // The division cuts towards zero, so nothing is rounded up: -2,590,000,000 gives -25, and
        // the separator before the last digit makes it "-2.5".
        std::u16string text = Number(money / kHundredMillion);
        text.insert(text.size() - 1, Separator());
        return text + u" " + million;
    }
    std::u16string text = Number(money);
    // Keeps the minus out of the digit count, so that no separator can land directly behind it.
    const size_t sign = money < 0 ? 1 : 0;
    // Both positions count from the end, so the first insertion does not disturb the second:
    // "1234567" becomes "1.234567", then "1.234.567".
    if ((money >= 1000000 || money <= -1000000) && text.size() > sign + 6)
        text.insert(text.size() - 6, Separator());
    if ((money >= 1000 || money <= -1000) && text.size() > sign + 3)
        text.insert(text.size() - 3, Separator());
    return text;
}

uint8_t FrontMenuTopImpl::Percent(float fraction)
{
    // Adding 0.5 before the cut does the rounding: 0.746 gives 75.1 and so 75. The negated
    // comparison below also sends a NaN to 0.
    const float scaled = fraction * 100.0f + 0.5f;
    // Out-of-range values (never produced by the statistics) are held inside the integer's
    // range before the cut to 8 bits.
    if (!(scaled > 0.0f))
        return 0;
    // As a float this limit is 2 to the power of 31, so whatever passes it fits an int32_t. The
    // conversion of a larger value would be undefined.
    if (scaled >= 2147483647.0f)
        return 255;
    // Results up to 255 survive unchanged; above that only the low 8 bits remain, so a fraction of
    // 3.0 gives 300 and returns 44.
    return static_cast<uint8_t>(static_cast<int32_t>(scaled));
}

uint8_t FrontMenuTopImpl::ScorePercent(double score, double maximum)
{
    // Covers a negative or NaN maximum as well as 0, before the division. With a score of 350 and
    // a maximum of 1400 the sum below is 25.5, which returns 25.
    if (!(maximum > 0.0))
        return 0;
    const double scaled = score * 100.0 / maximum + 0.5;
    if (!(scaled > 0.0))
        return 0;
    if (scaled >= 2147483647.0)
        return 255;
    return static_cast<uint8_t>(static_cast<int32_t>(scaled));
}

std::u16string FrontMenuTopImpl::FormatDate(int32_t day, const std::u16string& month, int32_t year)
{
    // Cutting the text instead of the number keeps a leading zero: 2007 gives "07". A year of one
    // or two digits stays as it is.
    std::u16string yearText = Number(year);
    if (yearText.size() > 2)
        yearText = yearText.substr(yearText.size() - 2);
    return Number(day) + Separator() + month + Separator() + yearText;
}

void FrontMenuTopImpl::SetBar(Picture* positive, Picture* negative, Picture* frame,
                              uint8_t value, const std::u16string& hint, uint8_t threshold)
{
    // Exactly one of the two pictures is visible. With a threshold of 0 it is the positive one for
    // every value, since the value is unsigned.
    negative->SetVisible(value < threshold);
    positive->SetVisible(value >= threshold);
    for (Picture* bar : {negative, positive})
    {
        uint16_t width = 0, height = 0;
        bar->GetPixelSize(width, height);
        // Computed from the full width, not the current one, which is the result of the previous
        // call. With a full width of 200 a value of 45 gives 90 pixels; the height is kept.
        bar->SetPixelSize(static_cast<uint16_t>(uint32_t(value) * m_BarFullWidth / 100), height);
        float scaleX = 0.0f, scaleY = 0.0f;
        bar->GetTextureScale(scaleX, scaleY);
        // The texture shrinks by the same share as the picture, so the bar is cut off at the end
        // instead of being squeezed.
        bar->SetTextureScale(value * m_BarFullScaleX / 100.0f, scaleY);
    }
    for (Picture* picture : {frame, negative, positive})
    {
        picture->SetHintText(hint);
        picture->Update();
    }
}

void FrontMenuTopImpl::Update()
{
    if (!IsInitialised())
        return;
    if (LayerOpen(GUIPINBOARD().GetLayer()))
        return;
    UpdateTexts();

    GUIMainImpl& main = GUIMAIN();
    m_Faster->SetChecked(main.GetGameSpeed() == 4);
    m_Fast->SetChecked(main.GetGameSpeed() == 2);
    m_Start->SetChecked(main.GetGameSpeed() == 0);
    m_Pause->SetChecked(main.GetGameSpeed() == 1);
    // The two conditions are opposites, so exactly one of these two buttons is visible at a time.
    m_Start->SetVisible(main.GetGameSpeed() != 1);
    m_Pause->SetVisible(main.GetGameSpeed() == 1);
    for (GraphicButton* speed : {m_Faster, m_Fast, m_Start, m_Pause})
        speed->Update();

    LanguageImpl& language = LANGUAGE();
    // The folder is a setting of the shared language object, so it is selected again before the
    // look-ups below.
    language.SelectFolder(u"Global");
    StatisticImpl& statistic = STATISTIC();
    // One row for each satisfaction, so that the three share the loop below. The label is the key
    // of the hint's text in the selected folder.
    const struct
    {
        float value;
        const char16_t* label;
        TextButton* text;
        Picture *positive, *negative, *frame;
    } satisfactions[3] = {
        {statistic.GetAnimalSatisfaction(), u"animalsatisfaction", m_AnimalValue, m_AnimalPos,
         m_AnimalNeg, m_AnimalFrame},
        {statistic.GetVisitorSatisfaction(), u"visitorsatisfaction", m_VisitorValue,
         m_VisitorPos, m_VisitorNeg, m_VisitorFrame},
        {statistic.GetPlantSatisfaction(), u"plantsatisfaction", m_PlantValue, m_PlantPos,
         m_PlantNeg, m_PlantFrame},
    };
    for (const auto& s : satisfactions)
    {
        const uint8_t percent = Percent(s.value);
        const std::u16string hint = language.GetText(s.label) + u" " + Number(percent) +
                                    language.GetText(u"Percent");
        s.text->SetHintText(hint);
        s.text->Update();
        // At a threshold of 100 the negative picture shows up to 99 percent, and the positive one
        // only from a rounded 100 on.
        SetBar(s.positive, s.negative, s.frame, percent, hint, 100);
    }
    const double score = statistic.GetScore();
    const uint8_t percent = ScorePercent(score, statistic.GetMaxParkValue());
    const std::u16string hint = language.GetText(u"score") + u" " +
                                Number(static_cast<int64_t>(score + 0.5)) + u" " +
                                language.GetText(u"points");
    m_ParkValue->SetHintText(hint);
    m_ParkValue->Update();
    // The bar shows the score's share of the maximum while the hint gives the points themselves.
    // Threshold 0 keeps the positive picture for any share.
    SetBar(m_ParkPos, m_ParkNeg, m_ParkFrame, percent, hint, 0);
}

// Writes the texts only; the bars, hints and speed buttons are left to Update, which calls this
// first. It does not test for the pin board itself.
void FrontMenuTopImpl::UpdateTexts()
{
    if (!IsInitialised())
        return;
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"Global");
    const int64_t money = ECOSIM().GetMoneyAccount();
    m_MoneyText->SetSourceText(FormatMoney(money, language.GetText(u"Million")));
    // An account of exactly 0 still counts as positive and stays yellow; debts are red.
    if (money >= 0)
        m_MoneyText->SetTextColor(255, 255, 0, 255);
    else
        m_MoneyText->SetTextColor(255, 0, 0, 255);

    GlobalDateImpl& date = GLOBALDATE();
    // The month's number is part of the text key, so a month of 4 looks up "Month4".
    const std::u16string month = language.GetText(u"Month" + Number(date.GetMonth()));
    m_DateText->SetSourceText(FormatDate(date.GetDay(), month, date.GetYear()));

    const std::u16string news = NEWSMENU().GetLatestMessageText();
    m_Message->SetSourceText(news);

    StatisticImpl& statistic = STATISTIC();
    // Rounded in the same way as in Update's hint, so the number and its hint agree: 1234.6 shows
    // as 1235.
    m_ParkValue->SetSourceText(Number(static_cast<int64_t>(statistic.GetScore() + 0.5)));
    m_PlantValue->SetSourceText(Number(Percent(statistic.GetPlantSatisfaction())));
    m_VisitorValue->SetSourceText(Number(Percent(statistic.GetVisitorSatisfaction())));
    m_AnimalValue->SetSourceText(Number(Percent(statistic.GetAnimalSatisfaction())));
    for (GUIBase* widget : std::initializer_list<GUIBase*>{
             m_AnimalValue, m_MoneyText, m_DateText, m_Message, m_ParkValue, m_PlantValue,
             m_VisitorValue})
        widget->Update();
    // Without a message there is nothing to delete, so the button goes away with the text.
    m_DeleteNews->SetVisible(!news.empty());
    m_DeleteNews->Update();
}

// ---- look-ups for the tests and the play commands ----------------------------------------------

GraphicButton* FrontMenuTopImpl::GetButton(const std::u16string& name) const
{
    // Without a layer the look-ups give null instead of failing.
    return GetLayer() ? GetLayer()->FindGraphicButton(name) : nullptr;
}

Picture* FrontMenuTopImpl::GetPicture(const std::u16string& name) const
{
    return GetLayer() ? GetLayer()->FindPicture(name) : nullptr;
}

TextButton* FrontMenuTopImpl::GetTextButton(const std::u16string& name) const
{
    return GetLayer() ? GetLayer()->FindTextButton(name) : nullptr;
}
