#pragma once
// Set-up shared by the focus tests: a work folder with "Logging/" as the working directory, the
// engine libraries registered, the fixture store of a variant folder of fixtures/ ("full": the
// ground items of the build tests, the "focus" settings and the area marker), a flat world of
// n x n cells 100 units apart with its cell partition, and objects with an influence radius.
#include "engine/main/NiPoint3.h"
#include "game/environment/tests/EnvironmentTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

class GameObject;

namespace focustest
{
// The work folder, its files and logs are the environment tests' own.
using envtest::ClearLogs;
using envtest::LogText;
using envtest::WorkFolder;
using envtest::WriteFile;

// The store of fixtures/<variant>/init, and the ground surfaces as a scanned cast folder.
void UseStore(const std::string& variant);
// A flat world of cells x cells cells 100 apart (its extent is 100 (cells - 1)), everything
// open, the cell partition over it and the terraform system reset.
void MakeWorld(int32_t cells);

enum Kind
{
    Plain, // an influence radius, no climate
    HeatRadiator,
    CoolingUnit,
    NoInfluence, // no "maxinfluenceradius": no influence area at all
};
// An actor of the folder "buildings" at (x, y) with "influenceradius" radius, filed with the
// game-object manager and the cell partition.
std::shared_ptr<GameObject> MakeObject(const std::string& name, Kind kind, float x, float y,
                                       float radius);

// A 1 x 1 24-bit uncompressed TGA image.
std::string TgaImage();
// cast/arrow.nif: a node holding one triangle with a material and an alpha and a vertex-colour
// property of its own; then the resource table scans the cast again.
void WriteArrowScene();
} // namespace focustest
