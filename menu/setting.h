#pragma once

#include "platform/object.h"
#include "platform/ui.h"

namespace momsim {

// The settings panel's content: one slider for the music and the effects together, an on/off
// toggle for that volume, and a graphics label that cycles LOW, MEDIUM, HIGH. Volumes are saved
// the moment they change; the sound managers pick them up the next frame.
class Setting : public Component {
public:
    Ref<Text> graphicsText;
    Ref<Text> onoff;
    Ref<::momsim::Slider> slider;  // its value-changed event is bound to Slider

    static constexpr const char* kGraphicsLabels[] = {"LOW", "MEDIUM", "HIGH"};

    void Slider(float currentValue);
    // The toggle's two arrows; both flip it.
    void forWardBtn();
    void backWardBtn();
    void OnForwardButtonClickedGraphic();
    void OnBackButtonClickedGraphic();
    void UpdateOnOffText(float musicValue, float soundValue);
    void UpdateSoundUI();
    void UpdateGraphicsText();

    int graphic() const { return graphic_; }
    int sounds() const { return sounds_; }

    void Start() override;

private:
    void FlipToggle();
    void SetSlider(float value);

    int graphic_ = 0;
    int sounds_ = 0;  // restarts at 0 with the panel, whatever the saved volume
};

}  // namespace momsim
