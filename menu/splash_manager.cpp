/*
 * Runs the launch screens as two sequences. Start begins the timed logo, which ends by showing the
 * tap screen, and a tap begins the wait and the background load of the menu. The `tapped_` flag
 * lets the second sequence start only once.
 */
#include "menu/splash_manager.h"

#include <iterator>
#include <memory>

#include "core/prefs_keys.h"
#include "core/sound_manager.h"
#include "platform/engine.h"

namespace momsim {

SplashManager::SplashManager() : messages(std::begin(kSplashMessages), std::end(kSplashMessages)) {}

void SplashManager::Start() {
    StartSequence(ShowSplash());
}

Sequence SplashManager::ShowSplash() {
    SetActive(logoScreen, true);
    SetActive(LoadingPanel, false);
    SetActive(TapToPlayScreen, false);
    co_await WaitSeconds(kLogoSeconds);

    // The logo stays under the tap screen.
    SetActive(TapToPlayScreen, true);
    if (TapToPlayText && !messages.empty()) {
        const int pick = Engine::Get().Stream("splash").Range(0, static_cast<int>(messages.size()));
        TapToPlayText->text = messages[static_cast<size_t>(pick)];
    }
}

void SplashManager::AftarLoad_Loading() {
    if (tapped_) return;
    tapped_ = true;
    PlayClickSound();
    SetActive(LoadingPanel, true);
    StartSequence(LoadMainMenu());
}

// The menu replaces this scene when its load completes, which ends this sequence with it.
Sequence SplashManager::LoadMainMenu() {
    // The load is requested only after this wait, so the loading panel stays up for at least these
    // five seconds.
    co_await WaitSeconds(kLoadingSeconds);
    std::shared_ptr<AsyncOperation> load = Engine::Get().LoadSceneAsync(scene_names::mainMenu);
    // A null handle skips the polling and goes straight to the last wait.
    while (load && !load->isDone())
        co_await NextFrame();
    co_await WaitSeconds(kAfterLoadSeconds);
}

}  // namespace momsim
