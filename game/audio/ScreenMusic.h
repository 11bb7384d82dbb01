#pragma once
// The screen music table: "init\audio.ini" names, for a screen (by the name of its root
// widget), the track to play while it is shown, as "folder\track" (a reference without a
// backslash is a track of the empty folder). Shown screens ask for their track as the audio
// system's named track; closed screens hand the music back to the play list.
// The screens reach it through GUIScreen: LoadScreenMusicTable when their layout loads,
// PlayScreenMusic with their root layer's name when they open and FadeOutMusicForNextTrack when
// they close.
#include <string>
#include <string_view>

// Reads the table once; a file that cannot be read leaves it unloaded, to be tried again.
void LoadScreenMusicTable();
bool IsScreenMusicTableLoaded();
// The reference the table holds for a screen ("" when none).
std::string GetScreenMusic(const std::string& screen);
// The track of the screen whose root widget has the name (cut at its last "."), if any.
void PlayScreenMusic(std::u16string_view widgetName);
void FadeOutMusicForNextTrack();
// Empties the table and clears its loaded flag (tests).
void ResetScreenMusicTable();
