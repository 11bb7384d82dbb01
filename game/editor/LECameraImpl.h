#pragma once
// The level editor's camera path: one row per objective setting (stage), from the rows' scroll
// bar on. Each stage carries a camera block (the master camera's translation, rotation, offset
// and heading, whether a view was captured, and the enabled and smooth switches); in stage
// order they make the level's camera path. A row shows the stage's number (pressing it makes
// the stage current and puts its captured view on the camera at once), the enabled and smooth
// switches and the moves of the camera one stage up ("<") and down (">"); below are new (a
// copy of the current stage in front of it, with the present view), delete and set (the
// present view into the current stage). The back, stop, play and forward buttons carry their
// captions only. Every change goes straight into the objectives system's stages; the panel
// keeps no data of its own and refreshes the stage list and the objectives editor.
// The layout "CameraLayer.txt" holds the inner layer "Camera"; the move table has two rows per
// number row (2r: "<", 2r + 1: ">"). Init refuses a layout whose tables are shorter.
#include "game/editor/LEStageTables.h"
#include "game/shell/Singleton.h"

#include <cstdint>

class GUIBase;
class Layer;
class ScrollBar;
class Text;
class TextButton;

class LECameraImpl
{
public:
    LECameraImpl();
    virtual ~LECameraImpl();
    LECameraImpl(const LECameraImpl&) = delete;
    LECameraImpl& operator=(const LECameraImpl&) = delete;

    bool Init();
    void Show();
    void Hide();
    void Refresh();
    Layer* GetLayer() const { return m_CameraLayer; }
    bool IsShown() const;
    void Shutdown();
    void Reset();

    void UpdateScrollBar();
    void RefreshRows();
    // The master camera's four vectors into the stage, and the stage's back onto the camera;
    // nothing when the master camera object or one of its four vectors is missing.
    static void CaptureCamera(uint16_t index);
    static void ApplyCamera(uint16_t index);

    // Handlers.
    void NrPressed(GUIBase* sender);
    void EnablePressed(GUIBase* sender) { SwitchPressed(sender, false); }
    void SmoothPressed(GUIBase* sender) { SwitchPressed(sender, true); }
    void MovePressed(GUIBase* sender);
    void ScrollBarMoved();
    void InsertPressed();
    void DeletePressed();
    void SavePressed();

    Layer* GetLayoutLayer() const { return m_LayoutLayer; }
    size_t GetRowCount() const { return m_Numbers.size(); }
    TextButton* GetNumberButton(size_t row) const;
    TextButton* GetEnableButton(size_t row) const;
    TextButton* GetSmoothButton(size_t row) const;
    Text* GetSmoothIcon(size_t row) const;
    // Move row 2r is row r's "<", 2r + 1 its ">".
    TextButton* GetMoveButton(size_t moveRow) const;
    TextButton* GetSetButton(size_t row) const;
    ScrollBar* GetScrollBar() const { return m_ScrollBar; }
    TextButton* GetInsertButton() const { return m_Insert; }
    TextButton* GetDeleteButton() const { return m_Delete; }
    TextButton* GetSaveButton() const { return m_Save; }
    Text* GetTitle() const { return m_Title; }
    TextButton* GetPlayButton() const { return m_Play; }

private:
    void SwitchPressed(GUIBase* sender, bool smooth);
    void RefreshOthers();
    uint16_t FirstRow() const;

    Layer* m_LayoutLayer = nullptr;
    Layer* m_CameraLayer = nullptr;
    editorpanel::Table<TextButton> m_Numbers;
    editorpanel::Table<TextButton> m_Enables;
    editorpanel::Table<TextButton> m_Smooths;
    editorpanel::Table<Text> m_SmoothIcons;
    editorpanel::Table<TextButton> m_Moves;
    editorpanel::Table<TextButton> m_Sets;
    ScrollBar* m_ScrollBar = nullptr;
    TextButton* m_Insert = nullptr;
    TextButton* m_Delete = nullptr;
    TextButton* m_Save = nullptr;
    Text* m_Title = nullptr;
    TextButton* m_Back = nullptr;
    TextButton* m_Stop = nullptr;
    TextButton* m_Play = nullptr;
    TextButton* m_Forward = nullptr;
};

TAMBER_DECLARE_SYSTEM(LECAMERA, LECameraImpl)
