#include "core/main_game_sound.h"

#include "core/music_manager.h"
#include "core/prefs_keys.h"
#include "core/sound_manager.h"
#include "platform/engine.h"

namespace momsim {

namespace {

void SetMute(const Ref<AudioSource>& source, bool mute) {
    if (source) source->mute = mute;
}

// Effects and music belong to the persistent managers; the game scene only silences them.
void MuteManagers(bool mute) {
    if (SoundManager::instance) {
        SetMute(SoundManager::instance->audiosource, mute);
        SetMute(SoundManager::instance->audiosourceFootStep, mute);
    }
    if (MusicManager::instance) SetMute(MusicManager::instance->audiosource, mute);
}

}  // namespace

void MainGameSound::Start() {
    if (!Instance) Instance = this;
    // Once per scene: a later change of the setting reaches the voices in the next game scene.
    float level = Prefs().ReadFloat(keys::sound, keys::kSoundDefault);
    for (auto* sources : {&Voice, &VoiceAudioSource})
        for (const auto& source : *sources)
            if (source) source->volume = level;
    ON_Resume();
}

void MainGameSound::ON_Pause() {
    for (const auto& source : VoiceAudioSource)
        if (source) source->SetEnabled(false);
    for (const auto& source : Voice)
        SetMute(source, true);
    MuteManagers(true);
}

void MainGameSound::ON_Resume() {
    for (const auto& source : VoiceAudioSource)
        if (source) source->SetEnabled(true);
    // Only voices still playing come back; a silent one stays muted for the rest of the scene.
    for (const auto& source : Voice)
        if (source && source->isPlaying()) source->mute = false;
    MuteManagers(false);
}

}  // namespace momsim
