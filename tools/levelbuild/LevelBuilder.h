#pragma once
// Writes a level file (".krv") from its readable source (tools/levelbuild/LevelSource.h)
// through the game's own systems: the object definitions and parameter types of a data tree,
// the world with its ground, the camera system's "master" camera, the game-object manager and
// the save game. The engine libraries must be initialised by the caller.
#include "tools/levelbuild/LevelSource.h"

#include <string>

namespace levelbuild
{
// Builds the level in the running game's systems (replacing what they held) and saves it to
// outputFile, whose name must end in ".krv". dataFolder is the data tree (its "init" and
// "cast" folders are used). plain writes the XML text form, else the compressed form. False
// with the reason in `error`; no file is left behind then.
bool Build(const LevelSource& source, const std::string& dataFolder, const std::string& outputFile,
           bool plain, std::string& error);
} // namespace levelbuild

namespace levelbuild
{
// What the game's start-up sets up and the build needs: message boxes without a window (their
// texts go nowhere), the variant names and the animation and need tables. Once per process,
// before the first Build.
void PrepareGameSystems();
} // namespace levelbuild
