/*
 * Keeps one volume under two saved keys, so the slider and the arrows act on music and effects
 * alike. The arrows flip `sounds_` and move the slider to 1 or 0; its change event leads to
 * Slider, which saves both keys and refreshes the label. The graphics arrows step an index and its
 * label.
 */
#include "menu/setting.h"

#include "core/prefs_keys.h"
#include "core/sound_manager.h"
#include "platform/engine.h"

namespace momsim {

void Setting::Start() {
    graphic_ = 0;
    const float music = Prefs().ReadFloat(keys::music, keys::kMusicDefault);
    const float sound = Prefs().ReadFloat(keys::sound, keys::kSoundDefault);
    // Each change runs Slider through the slider's event, so two different saved values both
    // end up as the effects value.
    SetSlider(music);
    SetSlider(sound);
    UpdateOnOffText(music, sound);
}

void Setting::SetSlider(float value) {
    if (slider) slider->SetValue(value);
}

void Setting::Slider(float currentValue) {
    Prefs().WriteFloat(keys::music, currentValue);
    Prefs().WriteFloat(keys::sound, currentValue);
    // Relies on the slider raising no event for a value it already holds, since that event is
    // bound to this method.
    SetSlider(currentValue);
    UpdateOnOffText(currentValue, currentValue);
}

void Setting::UpdateOnOffText(float musicValue, float soundValue) {
    if (onoff) onoff->text = musicValue > 0 || soundValue > 0 ? "ON" : "OFF";
}

void Setting::forWardBtn() {
    FlipToggle();
}

void Setting::backWardBtn() {
    FlipToggle();
}

void Setting::FlipToggle() {
    PlayClickSound();
    sounds_ = (sounds_ + 1) % 2;
    UpdateSoundUI();
}

void Setting::UpdateSoundUI() {
    const bool on = sounds_ == 1;
    if (onoff) onoff->text = on ? "ON" : "OFF";
    SetSlider(on ? 1.0f : 0.0f);
}

void Setting::OnForwardButtonClickedGraphic() {
    PlayClickSound();
    graphic_ = (graphic_ + 1) % 3;
    UpdateGraphicsText();
}

void Setting::OnBackButtonClickedGraphic() {
    PlayClickSound();
    // Adding 2 modulo 3 steps back by one without going negative: 0 becomes 2, and 2 becomes 1.
    graphic_ = (graphic_ + 2) % 3;
    UpdateGraphicsText();
}

void Setting::UpdateGraphicsText() {
    if (graphicsText) graphicsText->text = kGraphicsLabels[graphic_];
}

}  // namespace momsim
