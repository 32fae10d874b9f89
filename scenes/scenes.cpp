#include "scenes/scenes.h"

#include "platform/engine.h"

namespace momsim::scenes {
void RegisterAll(Engine& engine) {
    engine.RegisterScene("Example", BuildExample);
}
}  // namespace momsim::scenes
