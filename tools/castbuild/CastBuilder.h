#pragma once
// Builds the scene files and models of the cast tree from a readable source: one line per
// output file, written through the engine's own scene-graph writer and KFM writer.
//
//   # a comment; blank lines are skipped
//   scene <file.nif> <base texture> [<size>]
//       a node named after the file's title holding one textured square of the size,
//       lying in the xy plane
//   model <file.kfm> <base texture> [<size> [<root name> [crossed] [lengthwise]]]
//       "<title>_mdl.nif" beside it (a root node, "Root" unless named, holding the square
//       standing upright on the origin, drawn from both sides) and the KFM file naming that
//       model. The card faces the model's front, +x, from where the game takes its pictures
//       and previews and to where it turns a newly placed object towards the camera; its
//       picture reads unmirrored from there. "lengthwise" stands it along x instead, facing
//       -y (a gate in the line of its fence); "crossed" adds a second card turned a quarter
//       about z. Both words, in either order, give the actors walking along x their side
//       view along x and, as the second card, the front view facing +x, from where the
//       previews and the sprite pictures see them.
//
// Paths are relative to the cast folder and use "/" between folders.
#include <string>
#include <vector>

namespace castbuild
{
struct Item
{
    enum Kind
    {
        Scene,
        Model
    };
    Kind kind = Scene;
    std::string path;
    std::string texture;
    float size = 1.0f;
    std::string root = "Root";
    // A model of two cards crossed at right angles, seen from every side (plants; with
    // `lengthwise`, the actors).
    bool crossed = false;
    // A model whose (first) card stands along its x axis instead of across it.
    bool lengthwise = false;
};

// Parses the source text; false with "line N: reason" in `error` for the first bad line.
bool ParseSource(const std::string& text, std::vector<Item>& items, std::string& error);
// Writes every item below the cast folder (folders made as needed); false with the reason.
bool Build(const std::vector<Item>& items, const std::string& castFolder, std::string& error);
} // namespace castbuild
