#pragma once
// The readable source of a level file (".krv"), one statement per line:
//
//   # a comment; blank lines are skipped; words are separated by blanks or tabs
//   map <tiles> <cells per tile side> <cell size>
//       the map: tiles x tiles tiles of 2..33 cells a side, cells <cell size> world units
//       apart (at most 257 cells per side); first statement, exactly once
//   height <x0> <y0> <x1> <y1> <height>
//       every cell with x0 <= column <= x1 and y0 <= row <= y1 gets that ground height in
//       world units; later lines win
//   hill <column> <row> <radius> <height>
//       a rounded hill (or, with a negative height, a hollow) on the ground as the lines before
//       left it: a cell d cells from (column, row), d below radius, is raised by
//       height x (1 + cos(pi d / radius)) / 2; radius 1 to 257 cells. Applied in line order
//       with the height lines
//   surface <x0> <y0> <x1> <y1> <surface>
//       the same cells get the ground surface of that name (an item of the folder "ground")
//   water <x0> <y0> <x1> <y1> <level>
//       the same cells are filled with water up to a surface at that height in world units,
//       as much as each cell's ground leaves room for (a cell whose ground lies at or above the
//       level stays dry); later lines win, and water that leaves all its cells dry is refused
//       when the level is built. The outer ring of cells is the map's wall to the water and
//       cannot be given. The water is kept in the save game as the game keeps it and flows
//       like any other once the level runs, so a pond wants a hollow to lie in
//   camera <key>=<value>[,<value>...] ...
//       changes variables of the "master" camera after the camera system has placed it
//   object <folder> <item> [<key>=<value>[,<value>...]] ...
//       a game object made from the item's definition, with the variables given changed
//
// Variables: only the run-time variables an object has can be given (translation, rotation,
// offset, heading, stop ...), read as the object keeps them; the save game stores those, while
// the parameters of the type table ("datatypes.ini") come from the object's definition again
// when a level loads, so the tool refuses them.
//
// Columns run along world x, rows along world y; cell (0, 0) is the map's corner at the origin.
// Keys are lower-cased as the definition files are. A line holds at most 4096 characters, an
// object at most 64 variables of at most 64 values each, and a source at most 10000 objects.
#include <cstdint>
#include <string>
#include <vector>

namespace levelbuild
{
struct Variable
{
    std::string key;
    std::vector<std::string> values;
};

struct Area
{
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float height = 0.0f;
    // Above 0: a hill of that radius in cells around (x0, y0) instead of a rectangle.
    int32_t radius = 0;
    std::string surface;
};

struct LevelObject
{
    std::string folder;
    std::string item;
    std::vector<Variable> variables;
    int32_t line = 0;
};

struct LevelSource
{
    int32_t tiles = 0;
    int32_t cellsPerTileSide = 0;
    float cellSize = 0.0f;
    // Cells per side of the map: (cells per tile side - 1) x tiles + 1.
    int32_t CellsPerSide() const { return (cellsPerTileSide - 1) * tiles + 1; }

    std::vector<Area> heights;
    std::vector<Area> surfaces;
    std::vector<Area> waters; // height: the water level
    std::vector<Variable> camera;
    std::vector<LevelObject> objects;
};

// Parses the source text; false with "line N: reason" in `error` for the first bad line (or
// "no map statement" for a source without one).
bool ParseSource(const std::string& text, LevelSource& source, std::string& error);
} // namespace levelbuild
