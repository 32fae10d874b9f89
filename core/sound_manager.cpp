/*
 * Plays the game's short sounds through two sources, one for effects and one for footsteps, so
 * steps and effects do not cut each other off. The first manager to wake is kept across scenes,
 * and the free functions at the end reach it through the shared instance. Both sources follow the
 * saved sound volume.
 */
#include "core/sound_manager.h"

#include "core/persistent_singleton.h"
#include "core/prefs_keys.h"
#include "platform/engine.h"

namespace momsim {

void SoundManager::Awake() {
    ClaimPersistentInstance(instance, *this);
}

void SoundManager::Update() {
    // Applied every frame, so a volume set on these sources elsewhere lasts only until the next
    // update.
    float level = volumeSetting_.Read(Prefs());
    if (audiosource) audiosource->volume = level;
    if (audiosourceFootStep) audiosourceFootStep->volume = level;
}

// One shared source: a new effect cuts the one playing instead of piling up.
void SoundManager::PlayEffect(const ClipRef& effect) {
    if (!audiosource) return;
    audiosource->clip = nullptr;
    audiosource->clip = effect;
    audiosource->Play();
}

void SoundManager::PlayButtonSound() {
    PlayEffect(ButtonSound);
}

void SoundManager::ObjectiveSoundButtonSound() {
    PlayEffect(ObjectiveSound);
}

void SoundManager::ItempickButtonSound() {
    PlayEffect(ItempickSound);
}

void SoundManager::PlayLevlCompSound() {
    PlayEffect(LevelComp);
}

// A one-shot on the same source, so the next click does not cut it.
void SoundManager::CheckpointSound() {
    if (!audiosource) return;
    audiosource->clip = nullptr;
    audiosource->PlayOneShot(Checkpoints);
}

void SoundManager::FootStepSound() {
    if (!audiosourceFootStep) return;
    audiosourceFootStep->clip = nullptr;
    audiosourceFootStep->clip = FootStepSounds;
    audiosourceFootStep->Play();
}

void SoundManager::FootStepSoundStop() {
    if (!audiosourceFootStep) return;
    audiosourceFootStep->clip = nullptr;
    // The footstep clip is put back before stopping, which leaves the source silent but loaded.
    audiosourceFootStep->clip = FootStepSounds;
    audiosourceFootStep->Stop();
}

// Mutes the effect source only; footsteps keep their own mute state. The volume is read again here
// instead of waiting for the next Update.
void SoundManager::MuteSoundAudio(bool mute) {
    if (!audiosource) return;
    audiosource->mute = mute;
    audiosource->volume = Prefs().ReadFloat(keys::sound, keys::kSoundDefault);
}

// Callers need no check of their own: before a manager has claimed the instance, this and the
// functions below do nothing.
void PlayClickSound() {
    if (SoundManager::instance) SoundManager::instance->PlayButtonSound();
}

void PlayItemPickSound() {
    if (SoundManager::instance) SoundManager::instance->ItempickButtonSound();
}

void PlayObjectiveSound() {
    if (SoundManager::instance) SoundManager::instance->ObjectiveSoundButtonSound();
}

void PlayCheckpointSound() {
    if (SoundManager::instance) SoundManager::instance->CheckpointSound();
}

}  // namespace momsim
