/*
 * Holds the single settings record of the process and hands out references to it.
 */
#include "game/graphics/GraphicSettings.h"

namespace
{
GraphicSettings g_settings;
} // namespace

GraphicSettings& GetGraphicSettings()
{
    return g_settings;
}
