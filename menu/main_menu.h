#pragma once

#include "platform/object.h"

namespace momsim {

// The main menu; for now only the entry points the popups need.
class MainMenu : public Component {
public:
    static inline Ref<MainMenu> instance;

    void SceneLoadNew();
    void SceneLoadPregancyIsTouch();
    void SceneLoadAngel();
};

}  // namespace momsim
