#pragma once
// The graphic system's working arrays of the frame, kept between frames so that their storage
// is reused: the snapshot of the object table the update walks, the draw list, its batches and
// the render buckets.
#include "game/graphics/RenderBatching.h"

#include <cstdint>
#include <utility>
#include <vector>

class GraphicObject;

struct GraphicFrameLists
{
    std::vector<std::pair<uint32_t, GraphicObject*>> walk;
    std::vector<DrawEntry> draw;
    DrawBatchList batches;
    RenderBuckets buckets;

    ~GraphicFrameLists() { FreeBatches(batches); }
};
