/*
 * Routes layout loading through one replaceable global function; while that is empty, the GUI
 * loads the layer itself.
 */
#include "game/gui/LayoutSource.h"

#include "game/gui/GUIImpl.h"

namespace gui
{
namespace
{
LayoutLoader g_Loader;
} // namespace

void SetLayoutLoader(LayoutLoader loader)
{
    g_Loader = std::move(loader);
}

Layer* LoadLayout(const std::string& fileName, const std::string& folder)
{
    if (g_Loader)
        return g_Loader(fileName, folder);
    return GUI().LoadLayer(fileName, folder);
}
} // namespace gui
