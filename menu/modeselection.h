#pragma once

#include <vector>

#include "platform/object.h"

namespace momsim {

// A second display of the mode locks, driven by a value set in the scene rather than by the
// player's progress: entries below `maahiCity` show open, entries above it locked.
class Modeselection : public Component {
public:
    static inline Ref<Modeselection> instance;

    std::vector<Ref<GameObject>> mode;  // entries laid out like the menu's mode entries
    int maahiCity = 0;

    void Modelocked();
    void Modeselected(int currentmode);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};

}  // namespace momsim
