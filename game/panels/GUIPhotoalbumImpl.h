#pragma once
// The photo album: the screenshots of the folder "screenshots".
// TODO: only the layout and the calls the main GUI and the build menu make: the pictures, the pin
// board beside it and their buttons come with the photo album.
#include "game/hud/GUIScreen.h"
#include "game/shell/Singleton.h"

class GUIPhotoalbumImpl : public GUIScreen
{
public:
    GUIPhotoalbumImpl();
    ~GUIPhotoalbumImpl() override;

    // Loads "screenshotlist.txt"; false when it does not load.
    bool Init();
    // Opens the screen modally (every other screen closes, the game pauses).
    void Show();
    // Closes it when it is open (the game resumes).
    void Hide();
};

TAMBER_DECLARE_SYSTEM(GUIPHOTOALBUM, GUIPhotoalbumImpl)
