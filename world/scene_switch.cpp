/*
 * Polls the keys every frame; the rows are tested independently, so pressing both number keys in
 * one frame requests both loads in table order.
 */
#include "world/scene_switch.h"

#include "platform/engine.h"

namespace momsim {

namespace {

// The key that loads each test scene.
struct SwitchRow {
    const char* key;
    const char* scene;
};
constexpr SwitchRow kSwitches[] = {{"Alpha1", "Structure_01"}, {"Alpha2", "Structure_02"}};

}  // namespace

void SceneSwitch::Update() {
    Engine& engine = Engine::Get();
    for (const SwitchRow& row : kSwitches)
        if (engine.input().GetKeyDown(row.key)) engine.LoadScene(row.scene);
    if (engine.input().GetKeyDown("Escape")) engine.Quit();
}

}  // namespace momsim
