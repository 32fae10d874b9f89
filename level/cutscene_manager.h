#pragma once

#include "platform/object.h"
#include "platform/sequence.h"

namespace momsim {

// Gives a cutscene object its own length: shown, it hides itself `endTime` game seconds later.
// Each showing starts the count again; hiding it early ends the count with it.
class CutsceneManager : public Component {
public:
    float endTime = 0;

    void OnEnable() override;
    Sequence StartCutscene(float time);
};

// Starts the tweens of up to two props of a cutscene shortly after it is first shown.
class CutSceneController : public Component {
public:
    Ref<GameObject> firstItem;   // played 0.5 s after the first showing
    Ref<GameObject> secondItem;  // played 1 s after it

    void Start() override;

private:
    void PlayItem(const Ref<GameObject>& item);
};

// Two references the scene keeps together; nothing reads them.
class Detector : public Component {
public:
    Ref<GameObject> rightHandParent;
    Ref<GameObject> pickButton;
};

}  // namespace momsim
