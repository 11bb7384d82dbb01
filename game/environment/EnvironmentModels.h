#pragma once
// The environment's sample models, built in code: a particle model (a node holding one particle
// system that ages, moves and bounds its particles, with its own box emitter and emitter
// controller as an artist's model would have), a sky dome (an upper hemisphere of vertex
// colours, pale at the horizon, blue at the top) and a panorama (a ring of distant hills). The
// sky and panorama have radius 1 about the origin; the exterior area scales and places them.
// tools/envbuild writes them into the cast folders; the tests build them directly.
#include "engine/main/NiColor.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPointer.h"

#include <cstdint>

struct ParticleModelSpec
{
    uint16_t capacity = 512;
    NiColorA color{1.0f, 1.0f, 1.0f, 1.0f};
    float size = 2.0f;      // particle radius
    float speed = 100.0f;   // the model's own emitter
    float lifeSpan = 2.0f;  // the model's own emitter
    bool ownEmitter = true; // a box emitter "ArtistEmitter" with its emitter controller
    bool withSystem = true; // false: a node without a particle system (a damaged model)
};

NiPointer<NiNode> MakeParticleModel(const ParticleModelSpec& spec);
NiPointer<NiNode> MakeSkydomeModel();
NiPointer<NiNode> MakePanoramaModel();
