#pragma once
// A position on the path-finding mesh: integer world coordinates and the mesh face (cell) that
// holds them; cell -1 means "not on the mesh". Kept apart from the library interface so that
// the game-object tables can hold positions without pulling the whole interface in.
#include <cstdint>

struct cPosition
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t cell = -1;

    bool operator==(const cPosition&) const = default;
};
