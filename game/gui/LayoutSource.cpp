#include "game/gui/LayoutSource.h"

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
    // TODO: GUIImpl::LoadLayer, the GUI's layout loader, once it is built.
    return nullptr;
}
} // namespace gui
