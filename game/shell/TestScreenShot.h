#pragma once
// A test hook: with TAMBER_TEST_SCREENSHOT naming a file, the first frame (or the frame numbered
// by TAMBER_TEST_SCREENSHOT_FRAME, counting from 1) asks for a screenshot with the GUI, written
// by the game's own writer through the screenshot request into that file's folder under its
// name. The writer adds its own extension (the "screenshot" settings' format), so the hook's
// file name ends in it.
//
// With TAMBER_TEST_GUI set as well, a few frames before the screenshot the console is shown and
// the big message box opens out without waiting (caption and text from TAMBER_TEST_GUI), as the
// developer commands and a running game would, so that the picture holds the GUI's layers.

// True when the request was made (once per run).
bool RequestTestScreenShot();

// A second test hook, for tests that drive the program as a player does: TAMBER_TEST_INPUT holds
// steps separated by ";", each "<frame> <action>", frames counted from 1 like the screenshot's:
//   move X Y     the mouse moves to the window point (X, Y)
//   click X Y    moves there, presses the left button two frames later, releases it two after
//   rclick X Y   the same with the right button
//   key NAME     presses and releases a key (escape, return, tab, f2, f3, f4, f12, q, z, y,
//                delete, space with its typed character; "ctrl+z" holds Control around it)
//   close        the window is asked to close, as its close button does
//   shot NAME    a screenshot with the GUI into TAMBER_TEST_SCREENSHOT's folder, named NAME
//   news LABEL FOLDER/ITEM   posts the news message LABEL about the item's first object
//   news list    prints the news queue's length and labels, newest first
//   rays         prints the deep-water light rays alive and the camera's depth under water
// Input goes into SDL's event queue, so it reaches the game through the platform's input layers
// (window messages and the input devices) exactly as real input does. An unreadable step is
// reported on standard error and skipped.
void RunTestInputScript();

// A third hook, for replays: with TAMBER_FRAME_CLOCK=1 the calling thread installs the frame
// clock (platform/win32/Clock.h), so that a replay's game time at each frame is the same on an
// idle and on a loaded machine, and no step waits on real time. Called first thing at start-up.
void InstallTestFrameClock();

// A fourth hook, for headless replays: with TAMBER_TEST_UNSEEN_FRAMES=skip the frames nothing
// reads are not drawn into the back buffer (everything else a frame does runs as usual). False
// for such a frame; true for the frames a "frametime" step times, and always without the
// variable. A frame that takes a screenshot is drawn whatever this says.
bool TestFrameIsLookedAt();
