#pragma once
// The message box and pop-up list layouts built in code, as the layout loader would make
// them: a hidden full-screen root layer named after the file, with the widgets the boxes and
// the list look up. Textures come from the widget tests' memory textures.
#include <set>
#include <string>

class Layer;

namespace guitest
{
class MemoryTextures;

class LayoutFixtures
{
public:
    // Adds the textures the layouts use and installs itself as the layout loader.
    explicit LayoutFixtures(MemoryTextures& textures);
    // Puts the GUI's loader back.
    ~LayoutFixtures();
    Layer* Load(const std::string& fileName);

    // Files that do not load, and widget names left out of every layout.
    std::set<std::string> missingFiles;
    std::set<std::u16string> missingWidgets;
    // The number of "text" cells of the pop-up list.
    int popupSlots = 5;
};
} // namespace guitest
