#pragma once
// Starting an interaction of an object from outside the AI's own machines (the hunter
// overlay's shot): the object stops where it stands and plays the animation of `value` with
// the interactor (none for an interaction of its own) and that difference.
#include <cstdint>
#include <memory>

class GameObject;

void AIInteract(const std::shared_ptr<GameObject>& object, int32_t value,
                const std::shared_ptr<GameObject>& interactor, int32_t interactorDiff);
