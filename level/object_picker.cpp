#include "level/object_picker.h"

namespace momsim {

void ObjectPicker::OnTriggerEnter(Collider& other) {
    GameObject& guitar = other.gameObject();
    if (guitar.tag != "PickableGuitar") return;
    // A guitar placed on the picker itself would make the picker its own child.
    for (GameObject* g = &gameObject(); g; g = g->parent())
        if (g == &guitar) return;
    guitar.SetParent(&gameObject());
    if (guitarPos) {
        guitar.transform.SetPosition(guitarPos->transform.position());
        guitar.transform.SetRotation(guitarPos->transform.rotation());
    }
}

}  // namespace momsim
