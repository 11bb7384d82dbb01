#pragma once
// The container widget: every layout becomes a root layer, and a layer keeps its child widgets
// in one registry per widget type. It draws an optional plain-coloured background (which takes
// the pointer where it covers; the layer itself ignores the mouse) and an optional caption bar
// with a title and an exit button. Hit tests ask the registries front to back, children of
// child layers first.
#include "game/gui/GUIAdmin.h"
#include "game/gui/GUIBase.h"

#include <memory>
#include <vector>

class EditBox;
class EditField;
class GraphicButton;
class ListBox;
class LoadSaveDialog;
class PieMenu;
class Picture;
class ScrollBar;
class Text;
class TextButton;

class Layer : public virtual GUIBase
{
public:
    Layer(const std::u16string& name, GUIBase* parent);
    // Deletes the background, then every child, registry by registry (texts first, child
    // layers last).
    ~Layer() override;

    void BringToFront() override;
    void SendToBack() override;
    bool IsTransparentAt(uint16_t& x, uint16_t& y) override;
    bool GetTextureCoordinates(int16_t x, int16_t y, float& u, float& v) override;
    // The layer's own handling, then the same for every visible child.
    void OnMouseLeave() override;
    void OnLeftReleased() override;
    void OnMiddleReleased() override;
    void OnRightReleased() override;
    bool Update() override;

    // Creation in the registry of the type (null when the widget cannot be made).
    Layer* CreateChildLayer(const std::u16string& name);
    Picture* CreatePicture(const std::u16string& name);
    GraphicButton* CreateGraphicButton(const std::u16string& name);
    TextButton* CreateTextButton(const std::u16string& name);
    Text* CreateText(const std::u16string& name);
    ScrollBar* CreateScrollBar(const std::u16string& name);
    EditBox* CreateEditBox(const std::u16string& name);
    EditField* CreateEditField(const std::u16string& name);
    ListBox* CreateListBox(const std::u16string& name);
    PieMenu* CreatePieMenu(const std::u16string& name);
    LoadSaveDialog* CreateLoadSaveDialog(const std::u16string& name);
    // Look-ups by exact name in the registry of the type.
    Layer* FindChildLayer(const std::u16string& name) const;
    Picture* FindPicture(const std::u16string& name) const;
    GraphicButton* FindGraphicButton(const std::u16string& name) const;
    TextButton* FindTextButton(const std::u16string& name) const;
    Text* FindText(const std::u16string& name) const;
    ScrollBar* FindScrollBar(const std::u16string& name) const;
    EditBox* FindEditBox(const std::u16string& name) const;
    EditField* FindEditField(const std::u16string& name) const;
    ListBox* FindListBox(const std::u16string& name) const;
    PieMenu* FindPieMenu(const std::u16string& name) const;
    LoadSaveDialog* FindLoadSaveDialog(const std::u16string& name) const;

    GUIAdmin<Layer>& GetChildLayers() { return m_Layers; }
    GUIAdmin<GraphicButton>& GetGraphicButtons() { return m_GraphicButtons; }
    GUIAdmin<Picture>& GetPictures() { return m_Pictures; }
    GUIAdmin<TextButton>& GetTextButtons() { return m_TextButtons; }
    GUIAdmin<Text>& GetTexts() { return m_Texts; }
    GUIAdmin<ScrollBar>& GetScrollBars() { return m_ScrollBars; }
    GUIAdmin<EditBox>& GetEditBoxes() { return m_EditBoxes; }
    GUIAdmin<EditField>& GetEditFields() { return m_EditFields; }
    GUIAdmin<ListBox>& GetListBoxes() { return m_ListBoxes; }
    GUIAdmin<PieMenu>& GetPieMenus() { return m_PieMenus; }
    GUIAdmin<LoadSaveDialog>& GetLoadSaveDialogs() { return m_LoadSaveDialogs; }

    // The child under the screen point; the layer itself where only its visible background
    // covers it; null elsewhere.
    GUIBase* HitTestChildren(int16_t x, int16_t y) const;
    // Sets the own "visible" of every direct child.
    void SetVisibleAll(bool visible);
    // Takes the widget out of its registry and queues it for deletion; a plain child layer is
    // not removed.
    void RemoveWidget(GUIBase* widget);
    void UncheckRadioButtons();
    void UncheckAllButtons();
    void DeleteAllChildren();
    // Hides the layer and updates it.
    void Close();

    void SetUseCaption(bool use);
    bool UsesCaption() const;
    void SetUseCaptionExit(bool use);
    bool UsesCaptionExit() const;
    void SetCaptionText(const std::u16string& text);
    const std::u16string& GetCaptionText() const;
    uint16_t GetCaptionHeight() const { return m_CaptionHeight; }
    float GetCaptionRelativeHeight() const { return m_CaptionRelativeHeight; }
    // Makes the missing caption parts and lays them out.
    void BuildCaption();
    // The exit button's click: event 15, then the layer hides.
    void OnExitPressed();
    Picture* GetCaptionPicture() const { return m_CaptionPicture; }
    Text* GetCaptionTextWidget() const { return m_CaptionTextWidget; }
    TextButton* GetExitButton() const { return m_ExitButton; }

    // Text buttons named base + "_" + row + "_" + column, by row.
    void CollectCellTable(const std::u16string& baseName,
                          std::vector<std::vector<TextButton*>>& table) const;

    Picture* GetBackground() const { return m_Background.get(); }

private:
    // The registries in the orders the walks take.
    enum class Walk
    {
        HitTest,
        Update,
        BringToFront,
        Visibility,
    };
    std::vector<WidgetList*> Registries(Walk walk) const;

    // Declared in the order they are destroyed last to first: child layers die last.
    GUIAdmin<Layer> m_Layers;
    GUIAdmin<EditBox> m_EditBoxes;
    GUIAdmin<EditField> m_EditFields;
    GUIAdmin<GraphicButton> m_GraphicButtons;
    GUIAdmin<ListBox> m_ListBoxes;
    GUIAdmin<LoadSaveDialog> m_LoadSaveDialogs;
    GUIAdmin<Picture> m_Pictures;
    GUIAdmin<PieMenu> m_PieMenus;
    GUIAdmin<ScrollBar> m_ScrollBars;
    GUIAdmin<TextButton> m_TextButtons;
    GUIAdmin<Text> m_Texts;
    std::unique_ptr<Picture> m_Background;
    Picture* m_CaptionPicture = nullptr;
    Text* m_CaptionTextWidget = nullptr;
    TextButton* m_ExitButton = nullptr;
    float m_CaptionRelativeHeight = 0.0f;
    uint16_t m_CaptionHeight = 0;
};
