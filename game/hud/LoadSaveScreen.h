#pragma once
// The calls the main GUI makes on its load/save screen (GUILoadSaveDialog): the screen lists
// the files of one folder with one extension, lets the player pick or type a name and fires
// event 14 (accepted) or 15 (cancelled) on its root layer. The main GUI owns one for save
// games and level files: GUILoadSaveDialog, or what a test puts in its place through
// GUIMainImpl::SetLoadSaveScreenFactory.
#include <string>

class Layer;

class LoadSaveScreen
{
public:
    virtual ~LoadSaveScreen() = default;

    // Loads the layout and prepares the screen; false on a missing layout or widget.
    virtual bool Build() = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    // The save folder and the level folder.
    virtual void SetFolders(const std::u16string& saveFolder,
                            const std::u16string& levelFolder) = 0;
    virtual void SetLoadMode(bool load) = 0;
    virtual bool IsLoadMode() const = 0;
    virtual void SetLevelFolderChosen(bool chosen) = 0;
    // Presets the entered name.
    virtual void SetFileName(const std::u16string& name) = 0;
    // The folder listed now (no trailing backslash) and the entered name completed with the
    // current extension.
    virtual std::u16string GetCurrentFolder() const = 0;
    virtual std::u16string GetFileNameWithExtension() const = 0;
    // The extension listed and appended now, lower case ("sav" or "krv").
    virtual std::u16string GetCurrentExtension() const = 0;
    virtual Layer* GetLayer() const = 0;
};
