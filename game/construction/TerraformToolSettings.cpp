/*
 * Turns a tool's name into brush settings and keeps a stack of saved brushes. SetTool picks the
 * operation from a fixed table, gives some operations a strength or speed, then reads the price
 * and radius limit from the tool's config item. SelectSurface and SetSize hold the surface index
 * and brush size at or above their minimums. Constructing a record reads the present world through
 * FitToWorld. The stack functions copy the terraform system's one settings object out and back,
 * last saved first.
 */
#include "game/construction/TerraformToolSettings.h"

#include "game/construction/TerraformSystemImpl.h"
#include "game/data/ConfigObject.h"
#include "game/economy/GlobalNames.h"
#include "game/world/GameObject.h"
#include "game/world/GroundSurfaceManager.h"
#include "game/world/World.h"

#include <memory>
#include <vector>

namespace
{
struct NamedKind
{
    const char* name;
    int32_t kind;
};

// Compared exactly, in this order; any other name is a ground surface.
constexpr NamedKind kNamedKinds[] = {
    {names::TerraformRaise, TerraformToolSettings::Raise},
    {names::TerraformLower, TerraformToolSettings::Lower},
    {names::TerraformRelax, TerraformToolSettings::Relax},
    {names::TerraformPlateau, TerraformToolSettings::Plateau},
    {names::TerraformPlateauStepUp, TerraformToolSettings::PlateauStepUp},
    {names::TerraformPlateauStepDown, TerraformToolSettings::PlateauStepDown},
    {names::TerraformRandom, TerraformToolSettings::Random},
    {names::TerraformBulldozer, TerraformToolSettings::Bulldozer},
    {names::TerraformSetExtArea, TerraformToolSettings::SetExtArea},
    {names::TerraformSetIntArea, TerraformToolSettings::SetIntArea},
};

std::vector<std::unique_ptr<TerraformToolSettings>>& Stack()
{
    // Built on the first call, so it does not depend on the order in which other static objects
    // are set up.
    static std::vector<std::unique_ptr<TerraformToolSettings>> stack;
    return stack;
}
} // namespace

TerraformToolSettings::TerraformToolSettings()
{
    FitToWorld();
}

void TerraformToolSettings::FitToWorld()
{
    const World& world = WORLD();
    const int32_t n = world.GetNumCellsPerSide();
    // A side of n cells has n - 1 gaps. A world of size 1000 with 101 cells per side has a spacing
    // of 10, so the minimum size is 7.5 and both half sizes become 15. The n > 1 test avoids
    // dividing by zero.
    m_MinSize = n > 1 ? 0.75f * world.GetWorldSize() / static_cast<float>(n - 1) : 0.0f;
    m_HalfSizeX = m_HalfSizeY = 2.0f * m_MinSize;
}

bool TerraformToolSettings::SetTool(const std::string& name)
{
    m_ToolName = name;
    // Stands when no table row matches. Snow, NoTool and the two plane variants of the plateau
    // steps have no row, so SetTool does not produce them.
    m_Kind = Surface;
    for (const NamedKind& entry : kNamedKinds)
        if (name == entry.name)
        {
            m_Kind = entry.kind;
            break;
        }
    const char* folder = names::FolderTerraform;
    switch (m_Kind)
    {
    case Raise:
        m_BaseName = names::TerraformRaise;
        m_Strength = 1000.0f;
        break;
    case Lower:
        m_BaseName = names::TerraformLower;
        m_Strength = 1000.0f;
        break;
    case Relax:
        m_BaseName = names::TerraformRelax;
        m_RelaxSpeed = 100.0f;
        break;
    case Random:
        m_BaseName = names::TerraformRandom;
        m_Strength = 800.0f;
        break;
    case Surface:
    {
        m_BaseName = names::TerraformRaise;
        const int32_t index = GROUNDSURFACEMANAGER().FindSurfaceIndex(name);
        // An unknown name gives a negative index. Cast directly it would become a huge unsigned
        // number and select the last surface; as 0 it is lifted to 4.
        SelectSurface(static_cast<uint32_t>(index < 0 ? 0 : index));
        folder = names::FolderGround;
        break;
    }
    case SetExtArea:
        m_BaseName = names::TerraformLower;
        break;
    case SetIntArea:
        m_BaseName = names::TerraformRaise;
        break;
    case Bulldozer:
        m_BaseName = names::TerraformBulldozer;
        // Leaves before the item lookup, so the bulldozer needs no config item and the record
        // keeps its earlier price and size limits.
        return true;
    default: // the plateau family keeps its own name
        m_BaseName = name;
        break;
    }
    if (!ConfigObject::ItemExists(name, folder))
        return false;
    ConfigObject item(name, folder);
    if (const GameObject* object = item.GetObject())
    {
        bool found = false;
        const int32_t price = object->FindLongVariableByName("price", found);
        // A variable the item lacks leaves the record's earlier value in place.
        if (found)
            m_Price = price;
        const float maxRadius = object->FindFloatVariableByName("maxradius", found);
        if (found)
            m_MaxSizeX = m_MaxSizeY = maxRadius;
    }
    return true;
}

void TerraformToolSettings::SelectSurface(uint32_t surface)
{
    const int32_t count = GROUNDSURFACEMANAGER().GetSurfaceCount();
    const uint32_t last = count > 0 ? static_cast<uint32_t>(count - 1) : 0u;
    // With 12 surfaces, 20 becomes 11 and 2 becomes 4.
    if (surface > last)
        surface = last;
    if (surface < 4)
        surface = 4;
    m_Surface = static_cast<int32_t>(surface);
    m_Kind = Surface;
}

void TerraformToolSettings::SetSize(float halfX, float halfY)
{
    // Written as "greater than" so that a NaN also falls back to the minimum.
    m_HalfSizeX = halfX > m_MinSize ? halfX : m_MinSize;
    m_HalfSizeY = halfY > m_MinSize ? halfY : m_MinSize;
}

void PushTerraformSettings()
{
    Stack().push_back(std::make_unique<TerraformToolSettings>(TERRAFORMSYSTEM().GetSettings()));
}

int32_t PopTerraformSettings()
{
    auto& stack = Stack();
    const int32_t count = static_cast<int32_t>(stack.size());
    if (count == 0)
        return 0;
    TERRAFORMSYSTEM().GetSettings() = *stack.back();
    stack.pop_back();
    // The count from before the pop: with three saved copies this returns 3 and leaves two.
    return count;
}

void ClearTerraformSettingsStack()
{
    Stack().clear();
}

int32_t TerraformSettingsStackSize()
{
    return static_cast<int32_t>(Stack().size());
}
