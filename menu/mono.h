#pragma once

#include <vector>

#include "platform/object.h"
#include "platform/sequence.h"

namespace momsim {

// A plain panel switcher: animates the menu's elements out and swaps the menu panel for the
// level selection panel.
class mono : public Component {
public:
    std::vector<Ref<GameObject>> menuPanelUIElements;  // each with a tween
    Ref<GameObject> menuPanel, levelSelectionPanel;

    void ShowLevelSelection();
    void PlayMenuAnimationBackward();
    Sequence ChangePanels(Ref<GameObject> panel1, Ref<GameObject> panel2, bool isShowing);
};

}  // namespace momsim
