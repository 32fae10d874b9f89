#include "level/dress_select.h"

#include <array>
#include <string>

#include "core/prefs_keys.h"
#include "core/sound_manager.h"
#include "level/game_manager.h"
#include "level/objective_handler.h"
#include "platform/engine.h"

namespace momsim {

namespace {

// What each changing point writes, by its tag.
struct DressRow {
    const char* tag;
    int value;
};
constexpr std::array<DressRow, 2> kDresses = {{{keys::DressOne, 1}, {keys::DressTwo, 2}}};

}  // namespace

void DressSelect::OnTriggerEnter(Collider& other) {
    if (other.gameObject().tag != "Player") return;
    if (hasTriggered) return;
    const float now = static_cast<float>(Time().time);
    if (!(now > lastTriggerTime + triggerCooldown)) return;
    PlayCheckpointSound();
    hasTriggered = true;
    lastTriggerTime = now;

    const std::string& tag = gameObject().tag;
    const DressRow* dress = nullptr;
    for (const DressRow& row : kDresses)
        if (tag == row.tag) dress = &row;
    if (!dress) return;
    // Darken only when something will clear the screen again: the change ends in a fade out.
    const bool changer = static_cast<bool>(ObjectiveHandler::instance);
    if (changer && GameManager::instance) GameManager::instance->FadeIn();
    Prefs().WriteInt(dress->tag, dress->value);
    if (!changer) {
        LogError("ObjectiveHandler.instance is null.");
        return;
    }
    StartSequence(ObjectiveHandler::CurrentClothSelectload(tag));
}

}  // namespace momsim
