#pragma once
// The help screen: the keeping requirements of an animal (food and water per day, movement,
// habitat, ground hardness, temperature, swimming depth, age, herd and breeding) or the site
// requirements of a plant or another object, in 22 numbered lines of a label and a value. It
// shows a placed object (by id) or a template object built from an object-definition entry;
// the object-information panels and the lexicon open it.
#include "game/hud/GUIScreen.h"
#include "game/menus/MenuGrids.h"
#include "game/shell/Singleton.h"

#include <cstdint>
#include <memory>
#include <string>

class GameObject;
class GraphicButton;
class Picture;
class ScrollBar;
class Text;

// Need-code classes.
bool IsMovementNeed(int32_t code);
bool IsBodyCareNeed(int32_t code);
bool IsFoodNeed(int32_t code);

class GUIHelpImpl : public GUIScreen
{
public:
    static constexpr size_t kLines = 22;

    GUIHelpImpl();
    ~GUIHelpImpl() override;

    // Loads "help.txt" and looks up its widgets and tables; false at the first one missing
    // and when row 0 of "arguement" or "valuea" has fewer than 22 columns. Ends hidden.
    bool Init();
    // Removes the layer and resets.
    void Shutdown();
    // Forgets the widgets and tables and clears the shown flag; the shown object stays.
    void Reset();

    // The placed object with the id (the lines stay empty when there is none).
    void ShowObjectHelp(uint32_t id);
    // A template object built from the entry; opens only for an animal or a plant.
    void ShowTemplateHelp(const std::string& name, const std::string& folder);
    // Closes the screen (event 15 on its layer) and clears the shown flag.
    void Hide();

    bool IsShowing() const { return m_Showing; }
    const std::shared_ptr<GameObject>& GetShownObject() const { return m_Object; }
    Text* GetLabel(size_t line) const { return GridCell(m_Labels, 0, line); }
    Text* GetValue(size_t line) const { return GridCell(m_Values, 0, line); }
    Picture* GetBack() const { return m_Back; }
    Picture* GetAnimalBack() const { return m_AnimalBack; }
    Text* GetCaption() const { return m_Caption; }

private:
    void Open();
    void ComposeText();
    void CloseLayer();

    Picture* m_Back = nullptr;
    Picture* m_AnimalBack = nullptr;
    Picture* m_Hidden[6] = {};
    GraphicButton* m_Exit = nullptr;
    ScrollBar* m_Scroll = nullptr;
    Text* m_Caption = nullptr;
    WidgetGrid<Text> m_Labels;
    WidgetGrid<Text> m_Values;
    WidgetGrid<Text> m_ValuesB;
    std::shared_ptr<GameObject> m_Object;
    bool m_Showing = false;
};

TAMBER_DECLARE_SYSTEM(GUIHELP, GUIHelpImpl)
