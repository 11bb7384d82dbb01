#pragma once
// Where the message boxes and the pop-up list get their layouts: the GUI's layout loader, or a
// loader that tests put in.
#include <functional>
#include <string>

class Layer;

namespace gui
{
using LayoutLoader = std::function<Layer*(const std::string& fileName, const std::string& folder)>;
// null: the GUI's loader again.
void SetLayoutLoader(LayoutLoader loader);
// The new root layer of the layout, or null when it does not load.
Layer* LoadLayout(const std::string& fileName, const std::string& folder);
} // namespace gui
