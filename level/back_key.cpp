#include "level/back_key.h"

#include "platform/engine.h"
#include "platform/ui.h"

namespace momsim {

void BackKey::Update() {
    const InputState& in = Input();
    if (in.keysDown.empty() || !in.GetKeyDown(key)) return;  // most frames no key goes down
    // Only on a press, so walking every object here costs nothing frame to frame.
    const std::vector<GameObject*> objects = Engine::Get().AllObjects();
    for (const std::string& label : buttons)
        for (GameObject* g : objects) {
            Button* b = g->GetComponent<Button>();
            if (b && b->label() == label && b->CanClick()) {
                b->Click();
                return;
            }
        }
}

}  // namespace momsim
