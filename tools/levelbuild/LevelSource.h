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
//   object <folder> <item> [@<label>] [<key>=<value>[,<value>...]] ...
//       a game object made from the item's definition, with the variables given changed; a
//       label names it for link statements (each label once per source)
//   link @<label> @<label>
//       links the two labelled objects both ways, as the build tools link what they build
//       together: a building and its door, a fence and its posts, a gate and its posts. The
//       objects may be given before or after the link
//   setting [<key>=<value>] ...
//       a new objective stage after those before it; it starts with the flags of a new stage
//       and the world's money and weather, and the keys change them: the flags message,
//       tutorial, enabled, arrow, arrowsticky, takeover, trigger, piemenu, zoom, bulldozer,
//       fotomode, huntermode, useweather and usemoney (0 or 1), startmoney (a whole number),
//       arrowname and lightname (a name). At most 4096 stages
//   objective <kind> [<key>=<value>] ...
//       an objective of the last stage given: the kind is one of the objectives' kind names
//       ("Animals", "Visitors", "Cash", ...; checked when the level is built), the keys folder,
//       object and parameter (a text each), value (the target, 0 to 4294967295), enabled and
//       visible (0 or 1). At most 4096 objectives a stage
//   offer <folder> <item> [researchable=0|1]
//       the build menu offers the item (an entry of the build menu's catalogue,
//       "init\menu\buildoptions\<folder>\<item>.ini"; checked when the level is built) in
//       every stage: enabled and visible, or, with researchable=1, to be researched first.
//       Every build mode is open in every stage; a level without stages keeps one set of
//       options. At most 4096 items
//
// Variables: only the run-time variables an object has can be given (translation, rotation,
// offset, heading, stop ...), read as the object keeps them; the save game stores those, while
// the parameters of the type table ("datatypes.ini") come from the object's definition again
// when a level loads, so the tool refuses them.
//
// Columns run along world x, rows along world y; cell (0, 0) is the map's corner at the origin.
// Keys are lower-cased as the definition files are; objective kinds, folders, objects and
// parameters are kept as written. A line holds at most 4096 characters, an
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
    std::string label; // without the '@'; empty when the object has none
    std::vector<Variable> variables;
    int32_t line = 0;
};

struct Link
{
    std::string a, b; // labels
    int32_t line = 0;
};

struct LevelObjective
{
    std::string kind;
    std::string folder, object, parameter;
    uint32_t value = 0;
    bool enabled = true;
    bool visible = true;
    int32_t line = 0;
};

// A stage: the keys given, checked and in source order; the objectives in order.
struct LevelSetting
{
    std::vector<Variable> keys;
    std::vector<LevelObjective> objectives;
    int32_t line = 0;
};

struct BuildOffer
{
    std::string folder;
    std::string item;
    bool researchable = false;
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
    std::vector<Link> links;
    std::vector<LevelSetting> settings;
    std::vector<BuildOffer> offers;
};

// Parses the source text; false with "line N: reason" in `error` for the first bad line (or
// "no map statement" for a source without one). A link naming a label that no object carries
// is reported with the link's line.
bool ParseSource(const std::string& text, LevelSource& source, std::string& error);
} // namespace levelbuild
