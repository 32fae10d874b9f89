#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "scenes/scenes.h"

namespace momsim::scenes {

// A small room to show the engine at work: a greeting panel with a close button, a player and a
// doorway volume.
void BuildExample() {
    Engine& e = Engine::Get();
    GameObject& canvas = e.CreateObject("Canvas");
    GameObject& panel = e.CreateObject("WelcomePanel", &canvas);
    auto& group = panel.AddComponent<CanvasGroup>();
    GameObject& title = e.CreateObject("Title", &panel);
    title.AddComponent<Text>().text = "Good morning!";
    GameObject& close = e.CreateObject("CloseButton", &panel);
    close.AddComponent<Button>().Bind(
        "ClosePanel", "", [panel = Ref<CanvasGroup>(group)] { CanvasGroup_On_Off(panel, false); });

    GameObject& player = e.CreateObject("Player");
    player.tag = "Player";
    player.AddComponent<Collider>().size = {0.8f, 1.8f, 0.8f};
    player.AddComponent<CharacterController>();

    GameObject& door = e.CreateObject("Doorway");
    door.transform.localPosition = {0, 0, 5};
    auto& volume = door.AddComponent<Collider>();
    volume.isTrigger = true;
    volume.size = {2, 2, 1};
}

}  // namespace momsim::scenes
