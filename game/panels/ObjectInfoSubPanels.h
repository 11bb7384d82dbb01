#pragma once
// The two panels that share the object-information panel's area.
//
// The build-object panel (layout "objectinfobuild.txt") stands under the picture while the
// object-information panel describes a build-menu entry or the entry chosen for one of the
// three object actions (research, marketing, food production): the ground and terraform tools'
// size buttons, the rotation of the object being placed (polled every tick while a button is
// held), the sex of an animal, the help button, and start, pause and cancel of an action.
//
// The selection panel (layout "objectinfoselect.txt") stands there while a placed object or a
// map cell is described: a row of radio tabs per kind of object (the checked tab decides what
// the value rows show, or whether the shortcoming list takes their place), the sex and the open
// state, the help button, the object's editable name and, in the level editor, the amount
// buttons of "special" objects. Its FormatValues fills the object-information panel's rows.
//
// Both read what is shown from OBJECTINFO(). Each has Exit, called when a game is left: it
// unregisters the panel's handlers, removes its layer and resets its members, so that the next
// game's Init builds exactly one of each again.
#include "game/hud/GUIScreen.h"
#include "game/shell/Singleton.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct EventData;
class EditBox;
class GameObject;
class GraphicButton;
class Picture;

class ObjectInfoBuildImpl : public GUIScreen
{
public:
    static constexpr float kRotationStep = 0.05f;
    static constexpr const char* kRotationHandler = "ObjectInfoBuildImpl::RotationTimed";

    ObjectInfoBuildImpl();
    ~ObjectInfoBuildImpl() override;

    // Loads the layout, finds the ten buttons (false at the first one missing), binds the
    // handlers, makes the sex buttons toggles with "female" checked, registers the rotation
    // tick handler and hides the panel. A panel built before is taken down first.
    bool Init();
    // Unregisters the tick handler, removes the layer and resets the members.
    void Exit();
    void Reset();

    // Makes the layer visible (and redisplays it unless keepLayer), then the buttons.
    void Show(bool keepLayer = false);
    void Hide();
    bool IsShown() const;
    // Visibility and disabled state of the ten buttons for what the object-information panel
    // shows.
    void UpdateButtons();
    bool IsFemaleChecked() const;

    // A food producer was opened or closed. Its production is cancelled only when the panel
    // shows that producer in food-production mode; when it shows it otherwise the buttons
    // follow its new state. Anything else the panel shows is left alone.
    void ProducerOpenChanged(uint32_t producer);

    void StartPressed();
    void PausePressed();
    void CancelPressed();
    void MalePressed();
    void FemalePressed();
    void IncreasePressed();
    void DecreasePressed();
    void LexiconPressed();
    // Every tick: turns the object being placed while a rotation button is held; false.
    bool RotationTimed(const EventData& event);

    // The step that turns the object being placed (the build system's relative rotation);
    // replaceable for the tests.
    void SetRotator(std::function<void(float)> rotator) { m_Rotator = std::move(rotator); }

    // Widgets, for the tests; null before Init.
    GraphicButton* GetDecrease() const { return m_Decrease; }
    GraphicButton* GetIncrease() const { return m_Increase; }
    GraphicButton* GetFemale() const { return m_Female; }
    GraphicButton* GetMale() const { return m_Male; }
    GraphicButton* GetRotateLeft() const { return m_RotateLeft; }
    GraphicButton* GetRotateRight() const { return m_RotateRight; }
    GraphicButton* GetLexicon() const { return m_Lexicon; }
    GraphicButton* GetCancel() const { return m_Cancel; }
    GraphicButton* GetPause() const { return m_Pause; }
    GraphicButton* GetStart() const { return m_Start; }

private:
    // Redraws the front end's build-option bar and the buttons after an action changed.
    void AfterAction();

    GraphicButton* m_Decrease = nullptr;
    GraphicButton* m_Increase = nullptr;
    GraphicButton* m_Female = nullptr;
    GraphicButton* m_Male = nullptr;
    GraphicButton* m_RotateLeft = nullptr;
    GraphicButton* m_RotateRight = nullptr;
    GraphicButton* m_Lexicon = nullptr;
    GraphicButton* m_Cancel = nullptr;
    GraphicButton* m_Pause = nullptr;
    GraphicButton* m_Start = nullptr;
    std::function<void(float)> m_Rotator;
};

class ObjectInfoSelectImpl : public GUIScreen
{
public:
    ObjectInfoSelectImpl();
    ~ObjectInfoSelectImpl() override;

    // Loads the layout, finds the 25 widgets (false at the first one missing), makes the 17
    // tabs radio buttons, binds the handlers, hides the panel, builds the pie menu and binds
    // the help screen's closed event; the pie menu's result. A panel built before is taken
    // down first.
    bool Init();
    // Takes down the pie menu, removes the layer and resets the members.
    void Exit();
    void Reset();

    void Show(bool timed = false);
    void Hide();
    bool IsShown() const;
    // The tabs checked for the object the object-information panel is about to show.
    void SelectDefaultTab();
    // Whether the tab background (true) or the shortcoming list (false) takes the lower area.
    void UpdateTabBack();
    // The widgets for the subject, then its value rows.
    void ShowValues(const std::shared_ptr<GameObject>& subject);
    void UpdateWidgets();
    // Fills the object-information panel's value rows (and "capture2") for a placed object or
    // a map cell's information object.
    void FormatValues(const std::shared_ptr<GameObject>& subject);
    // The offered needs of a service in rows 0 to 3.
    void ShowOfferedNeeds(const std::shared_ptr<GameObject>& subject);

    void SetAnimalTabsVisible(bool visible);
    void SetPlantTabsVisible(bool visible);
    void SetVisitorTabsVisible(bool visible);
    void SetStaffTabsVisible(bool visible);
    void SetCostWidgetsVisible(bool visible);
    void SetAmountButtonsVisible(bool visible);

    void TabPressed();
    void LexiconPressed();
    void IncreasePressed();
    void DecreasePressed();
    void NameChanged();
    void HelpClosed();

    // Whether the pie menu this panel built is standing (built by Init, gone after Exit).
    bool HasPieMenu() const { return m_PieMenu; }

    // Widgets, for the tests; null before Init.
    GraphicButton* GetTab(const std::u16string& name) const;
    Picture* GetAnimalMale() const { return m_AnimalMale; }
    Picture* GetAnimalFemale() const { return m_AnimalFemale; }
    Picture* GetObjectLocked() const { return m_ObjectLocked; }
    Picture* GetObjectUnlocked() const { return m_ObjectUnlocked; }
    GraphicButton* GetLexicon() const { return m_Lexicon; }
    GraphicButton* GetIncrease() const { return m_Increase; }
    GraphicButton* GetDecrease() const { return m_Decrease; }
    EditBox* GetNameBox() const { return m_Name; }

private:
    bool Checked(const GraphicButton* tab) const;
    // The shown placed object, null when the panel shows none or it no longer exists.
    std::shared_ptr<GameObject> ShownObject() const;
    // Every widget in the order of the layout table.
    template <class F>
    void ForEachWidget(F&& f);

    void MapCellRule(GameObject& subject);
    void ShortcomingRule(const std::shared_ptr<GameObject>& subject);
    void AnimalRule(const std::shared_ptr<GameObject>& subject);
    void PlantRule(const std::shared_ptr<GameObject>& subject);
    void VisitorRule(const GameObject& subject);
    void SpecialRule(const GameObject& subject);
    void StaffRule(const GameObject& subject);
    void BuildingRule(const std::shared_ptr<GameObject>& subject);
    void FenceRule(const std::shared_ptr<GameObject>& subject);
    void ServiceRule(const std::shared_ptr<GameObject>& subject);
    void DecorationRule(const std::shared_ptr<GameObject>& subject);
    void SaleValueCaption(const std::shared_ptr<GameObject>& subject);
    void CostTable(const GameObject& subject);
    // The first offered need of the object in row 2: plain, or decayed by its DECAY.
    void OfferInRow2(const GameObject& object);
    void DecayedOfferInRow2(const GameObject& object, float decay);

    // The pie menu of object actions that this panel's Init builds.
    bool InitPieMenu();
    void ShowPieMenu();
    void HidePieMenu();
    void ExitPieMenu();

    GraphicButton* m_AnimalEnvironment = nullptr;
    Picture* m_AnimalFemale = nullptr;
    GraphicButton* m_AnimalFood = nullptr;
    GraphicButton* m_AnimalLack = nullptr;
    Picture* m_AnimalMale = nullptr;
    GraphicButton* m_AnimalMotion = nullptr;
    GraphicButton* m_AnimalSocial = nullptr;
    GraphicButton* m_Lexicon = nullptr;
    GraphicButton* m_ObjectCosts = nullptr;
    Picture* m_ObjectLocked = nullptr;
    Picture* m_ObjectUnlocked = nullptr;
    GraphicButton* m_PlantEnvironment = nullptr;
    GraphicButton* m_PlantFood = nullptr;
    GraphicButton* m_PlantLack = nullptr;
    GraphicButton* m_StaffActivity = nullptr;
    GraphicButton* m_StaffLack = nullptr;
    GraphicButton* m_VisitorButtonName = nullptr;
    GraphicButton* m_VisitorInfo = nullptr;
    GraphicButton* m_VisitorLack = nullptr;
    GraphicButton* m_VisitorNeeds = nullptr;
    GraphicButton* m_VisitorActionNeeds = nullptr;
    GraphicButton* m_Decrease = nullptr;
    GraphicButton* m_Increase = nullptr;
    EditBox* m_Name = nullptr;
    GraphicButton* m_GeneralInfo = nullptr;
    bool m_PieMenu = false;
};

TAMBER_DECLARE_SYSTEM(OBJECTINFOBUILD, ObjectInfoBuildImpl)
TAMBER_DECLARE_SYSTEM(OBJECTINFOSELECT, ObjectInfoSelectImpl)
