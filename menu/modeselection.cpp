/*
 * Saves the scene's `maahiCity` as the lock index on waking, then reads it back in Start to set
 * each entry's children and button. Awake has to run before Start, or the pass would follow
 * whatever index was saved earlier. Null entries and children that do not exist are skipped.
 */
#include "menu/modeselection.h"

#include "core/prefs_keys.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace momsim {

namespace {

void SetChild(GameObject& entry, size_t index, bool active) {
    if (index < entry.childCount()) entry.GetChild(index)->SetActive(active);
}

void SetInteractable(GameObject& entry, bool interactable) {
    if (auto* button = entry.GetComponent<Button>()) button->interactable = interactable;
}

}  // namespace

void Modeselection::Awake() {
    instance = this;
    Prefs().WriteInt(keys::modelocked, maahiCity);
}

void Modeselection::Start() {
    Modelocked();
}

void Modeselection::OnDestroy() {
    // A newer instance may have registered itself in its own Awake; the check keeps this one from
    // clearing it.
    if (instance.get() == this) instance.reset();
}

// The entry at the saved index keeps its scene state.
void Modeselection::Modelocked() {
    const int open = Prefs().ReadInt(keys::modelocked);
    for (size_t i = 0; i < mode.size(); ++i) {
        GameObject* entry = mode[i].get();
        if (!entry) continue;
        const int index = static_cast<int>(i);
        // With `open` at 2 and four entries, 0 and 1 become clickable, 2 is left alone and 3 is
        // locked.
        if (open < index) {
            SetChild(*entry, 1, true);
            SetInteractable(*entry, false);
            SetChild(*entry, 2, false);
        } else if (index < open) {
            SetChild(*entry, 2, false);
            SetInteractable(*entry, true);
            LogInfo("COMPLETE TEXT SHOW");
        }
    }
}

void Modeselection::Modeselected(int currentmode) {
    for (const Ref<GameObject>& entry : mode)
        if (GameObject* g = entry.get()) SetChild(*g, 1, false);
    // Checked after the loop above, so an index out of range, such as -1, just hides child 1
    // across the entries.
    if (currentmode < 0 || static_cast<size_t>(currentmode) >= mode.size()) return;
    if (GameObject* g = mode[static_cast<size_t>(currentmode)].get()) SetChild(*g, 1, true);
}

}  // namespace momsim
