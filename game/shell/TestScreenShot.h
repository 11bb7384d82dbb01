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
