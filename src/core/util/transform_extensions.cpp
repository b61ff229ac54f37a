/*
 * Measures and rescales transforms, treating a null argument as nothing to do. Both scaling
 * functions work out the new world position from the old one and then set the local scale.
 */
#include "core/util/transform_extensions.h"

#include "engine/object/game_object.h"
#include "engine/ui/rect_transform.h"

namespace tidewind::Util::Extensions {
using engine::Transform;
using engine::Vector3;

float DistanceTo(const Transform* from, const Transform* to) {
    if (!from || !to) return 0;
    return Vector3::Distance(from->position(), to->position());
}

engine::RectTransform* GetRectTransform(const engine::GameObject* gameObject) {
    return gameObject ? dynamic_cast<engine::RectTransform*>(gameObject->transform()) : nullptr;
}

void ScaleAround(Transform* t, Vector3 pivot, Vector3 newScale) {
    if (!t) return;
    Vector3 position = t->position(), old = t->localScale();
    // With pivot 0, position 2, old scale 1 and new scale 3, the axis moves to 0 + 2 * 3 / 1 = 6.
    for (int axis = 0; axis < 3; ++axis)
        if (old[axis] != 0)
            position[axis] = pivot[axis] + (position[axis] - pivot[axis]) * newScale[axis] / old[axis];
    t->SetPosition(position);
    t->SetLocalScale(newScale);
}

void ScaleAroundRelative(Transform* t, Vector3 pivot, Vector3 scaleFactor) {
    if (!t) return;
    Vector3 position = t->position();
    // Pivot 1, position 3 and factor 2 give 1 + 2 * 2 = 5. Nothing is divided, so an axis with
    // scale 0 moves here too, unlike in ScaleAround.
    t->SetPosition(pivot + Vector3::Scale(scaleFactor, position - pivot));
    t->SetLocalScale(Vector3::Scale(t->localScale(), scaleFactor));
}

}  // namespace tidewind::Util::Extensions
