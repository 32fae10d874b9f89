#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/application.h"
#include "platform/input.h"
#include "platform/object.h"
#include "platform/prefs_store.h"
#include "platform/random_stream.h"
#include "platform/sequence.h"
#include "platform/trace.h"

namespace momsim {

class PhysicsWorld;
class AdSdk;
class RemoteSettings;
class Analytics;
class CrashLog;
class ServiceQueue;

// Game time, scaled by timeScale, and real time. Times are derived from the frame count so a
// long run does not drift.
struct TimeState {
    double time = 0;          // game seconds
    float deltaTime = 0;      // game seconds of the current frame
    double unscaledTime = 0;  // real seconds of frames run
    float unscaledDeltaTime = 0;
    double realtimeSinceStartup = 0;  // goes on while the application is paused
    uint64_t frameCount = 0;
    float timeScale = 1;
};

enum class LogLevel { Info, Warning, Error };

struct SceneInfo {
    int id = 0;
    std::string name;
};

// A background scene load: reports not done for a fixed number of frames, then done; the swap
// itself happens at the start of the next frame.
class AsyncOperation {
public:
    bool isDone() const { return done_; }
    float progress() const { return done_ ? 1.0f : progress_; }
    const std::string& scene() const { return scene_; }

private:
    friend class Engine;
    std::string scene_;
    int framesLeft_ = 0;
    int total_ = 1;
    float progress_ = 0;
    bool done_ = false;
    bool swapped_ = false;
};

using SceneBuilder = std::function<void()>;

struct EngineOptions {
    std::filesystem::path dataDir;  // empty: the store lives in memory
    double fixedStep = 1.0 / 30.0;
    int asyncLoadFrames = 3;
    uint32_t seed = 1;
    // The remote-settings server's values at start (a JSON object); empty: it starts empty.
    std::filesystem::path remoteServerFile;
};

// The runtime: objects, scenes, the frame, time, input, the store and the device. One engine is
// current at a time; game code reaches it through Engine::Get().
class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Inline: game code asks for the engine many times a frame.
    static Engine& Get() {
        MOMSIM_CHECK(current_ != nullptr, "no engine is running");
        return *current_;
    }
    static bool Exists() { return current_ != nullptr; }

    // --- objects
    // Created in the scene being built (or the active scene) unless a parent is given.
    GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
    void Destroy(GameObject& object);
    void DontDestroyOnLoad(GameObject& object);
    std::vector<GameObject*> RootObjects(int scene) const;
    std::vector<GameObject*> AllObjects() const;            // every live object, creation order
    GameObject* FindByPath(const std::string& path) const;  // "A/B/C" from a root, any scene
    // Wakes components created since the last pass (Awake, OnEnable).
    void ActivatePending();
    // Moves on with every component added, and only then: a list gathered from AllObjects misses
    // nothing new while it stays, but may hold components since destroyed or switched off, so
    // keep them as weak handles and check each when read.
    uint64_t componentsAdded() const { return nextOrder_; }

    // --- scenes
    void RegisterScene(const std::string& name, SceneBuilder builder);
    bool HasScene(const std::string& name) const;
    std::vector<std::string> SceneNames() const;
    // Replaces the active scene at the end of the frame. False (with an error line) if unknown.
    // A newer request replaces one still waiting.
    bool LoadScene(const std::string& name);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
    // Loads a scene now, outside any frame (the runner's `start`), dropping any plain load still
    // waiting; from game code it waits like LoadScene.
    bool LoadSceneNow(const std::string& name);
    const std::string& activeSceneName() const { return activeScene_.name; }
    int activeSceneId() const { return activeScene_.id; }
    static constexpr int kPersistentScene = 1;

    // --- the frame
    void Step();  // one frame; nothing runs while the application is paused
    void RunFrames(int n) {
        for (int i = 0; i < n; ++i)
            Step();
    }
    TimeState& time() { return time_; }
    const TimeState& time() const { return time_; }
    void SetTimeScale(float scale);
    double fixedStep() const { return options_.fixedStep; }
    Scheduler& scheduler() { return scheduler_; }
    PhysicsWorld& physics() { return *physics_; }

    // --- application
    ApplicationState& app() { return app_; }
    const ApplicationState& app() const { return app_; }
    void Pause();
    void Resume();
    // While paused, only the real clock moves (and the service back ends with it). Returns the
    // seconds left over when something, such as a full-screen advert ending, resumed the game
    // before the time was up; those are for frames to run.
    double AdvanceRealTime(double seconds);
    void Quit();  // orderly: flushes the store
    void OpenURL(const std::string& url);

    // --- services
    InputState& input() { return input_; }
    PrefsStore& prefs() { return *prefs_; }
    const std::filesystem::path& dataDir() const { return options_.dataDir; }
    // The simulated platform services (platform/service_event.h tells how they answer).
    AdSdk& ads() { return *ads_; }
    const AdSdk& ads() const { return *ads_; }
    RemoteSettings& remoteSettings() { return *remote_; }
    Analytics& analytics() { return *analytics_; }
    CrashLog& crashLog() { return *crashLog_; }
    ServiceQueue& serviceQueue() { return *serviceQueue_; }
    std::mt19937& random() { return random_; }
    // Also reseeds every purpose's stream from the new seed.
    void Seed(uint32_t seed);
    // The draws of one purpose ("wheel", "lights"), derived from the run's seed.
    RandomStream& Stream(const std::string& purpose);
    int RandomRange(int minInclusive, int maxExclusive);
    float RandomRange(float minInclusive, float maxInclusive);
    // The local wall clock, separate from game time; tests set and move it.
    std::time_t wallClock() const;
    void SetWallClock(std::time_t t) { wallBase_ = t, wallBaseReal_ = time_.realtimeSinceStartup; }
    // Moves the wall clock on by exactly this much, keeping the part of a second already run.
    void AdvanceWallClock(double seconds) { wallBaseReal_ -= seconds; }

    // --- log and trace
    void Log(LogLevel level, const std::string& text);
    void Emit(const std::string& kind, nlohmann::json fields = nlohmann::json::object());
    // As Emit(kind, {{numberKey, number}, {textKey, text}}), with the JSON built only if someone
    // reads it: for an event sent very often. The keys must outlive the trace (literals).
    void Emit(const std::string& kind, const char* numberKey, int64_t number, const char* textKey,
              std::string text);
    // As Emit, with fields made by TraceFields::Plain(): their JSON is built only if read.
    void EmitPlain(const std::string& kind, TraceFields&& fields);
    const std::vector<TraceEvent>& trace() const { return trace_; }
    // The new sink first gets every event so far: the store loads (and may log) while the
    // engine is being built, before anyone can attach.
    void SetTraceSink(std::function<void(const TraceEvent&)> sink);

    // Held by every entry that runs game code: hooks, clicks, slider changes, sequence starts,
    // the runner's commands. Outside a frame, objects destroyed and scenes loaded meanwhile go
    // when the outermost scope ends, never while a caller is still running or walking them.
    class CallbackScope {
    public:
        explicit CallbackScope(Engine& engine);
        ~CallbackScope() noexcept(false);
        CallbackScope(const CallbackScope&) = delete;
        CallbackScope& operator=(const CallbackScope&) = delete;

    private:
        Engine& engine_;
    };

private:
    friend class GameObject;
    friend class Component;
    // The live components (active, enabled, awake) that have one hook, in creation order; the
    // frame visits only these. A component joins as it becomes live and leaves at once when it is
    // destroyed; one that stops being live is dropped when its list is next walked.
    enum Hook { kStartHook, kUpdateHook, kLateUpdateHook, kTickHook, kHooks };
    struct Listed {
        Component* component;  // emptied when it is destroyed
        uint64_t order;
        int scene;  // the component's, kept in step, so a scene's pass skips the rest unread
        // What its Update needs (Component::kUpdateNeeds*), from its type, which never changes:
        // a frame without it passes the entry unread.
        uint8_t needs;
    };
    // Whether an entry's Update would do nothing this frame for want of the input it needs.
    bool Idle(uint8_t needs) const {
        const uint8_t input = needs & Component::kUpdateNeedsInput;
        return input && !((input & Component::kUpdateNeedsPointerDown) && input_.buttonDown) &&
               !((input & Component::kUpdateNeedsKeyDown) && !input_.keysDown.empty());
    }
    using HookList = std::vector<Listed>;
    bool Busy() const { return inFrame_ || callbacks_ > 0 || flushing_; }
    void OnComponentAdded(Component& c);
    void Refresh(Component& c);
    void RefreshTree(GameObject& g);
    static bool Live(const Component& c);
    bool Takes(int hook, const Component& c) const;  // Live, from what the list knows
    static bool Wanted(int hook, const Component& c);
    void ListLive(Component& c);
    void Retick(Component& c);
    void Insert(int hook, Component& c);
    void Unlist(Component& c);
    void Rescene(Component& c);
    // Drops what a list no longer wants; most frames there is nothing to drop.
    void Prune(int hook) {
        if (stale_ & (1u << hook)) PruneNow(hook);
    }
    void PruneNow(int hook);
    // Lists a live component in one hook's list and widens the list's persistent bound.
    void List(int hook, Component& c);
    // The first entry from i on that comes after the last one visited (done). Hooks may insert
    // entries while a list is walked, which moves the rest to the right; none leaves a list
    // before the walk is over.
    static size_t Next(const HookList& list, size_t i, uint64_t done) {
        while (i < list.size() && list[i].order <= done)
            ++i;
        return i;
    }
    void StartPending();
    template <int id>
    void ForEachLive();
    void Tick();
    void FlushDestroys();
    void AfterCallbacks();
    std::string TakePendingLoad();
    void DestroyNow(GameObject& g, GameObject* takenFrom = nullptr);
    void CompactRegistries();
    void UnloadScene(int scene);
    bool BuildScene(const std::string& name);
    bool SceneKnown(const std::string& name);  // logs the error for an unknown one
    void UpdateTimes();
    void SendPause(bool paused);

    EngineOptions options_;
    TimeState time_;
    double gameTimeBase_ = 0;
    uint64_t scaleFrameBase_ = 0;
    double pausedReal_ = 0;
    ApplicationState app_;
    InputState input_;
    std::unique_ptr<PrefsStore> prefs_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<ServiceQueue> serviceQueue_;
    std::unique_ptr<AdSdk> ads_;
    std::unique_ptr<RemoteSettings> remote_;
    std::unique_ptr<Analytics> analytics_;
    std::unique_ptr<CrashLog> crashLog_;
    Scheduler scheduler_;
    std::mt19937 random_;
    uint32_t seed_ = 1;
    std::map<std::string, RandomStream> streams_;  // never erased: callers may hold a reference
    std::time_t wallBase_ = 0;
    double wallBaseReal_ = 0;

    std::map<std::string, SceneBuilder> scenes_;
    SceneInfo activeScene_;
    int nextSceneId_ = 2;
    int buildingScene_ = 0;
    std::string pendingLoad_;
    bool loadAtScopeEnd_ = false;  // asked between frames: taken when the outermost call returns
    std::vector<std::shared_ptr<AsyncOperation>> asyncLoads_;

    // Every object and every component in creation order. A destroyed one leaves a gap that is
    // closed once gaps are half of the table, so a teardown costs what it destroys.
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Ref<Component>> components_;
    size_t deadObjects_ = 0;
    size_t deadComponents_ = 0;
    uint64_t nextOrder_ = 0;
    std::vector<Ref<Component>> pending_;  // added, not yet seen by an activation pass
    HookList hooks_[kHooks];
    size_t persistent_[kHooks] = {};  // entries of each list in the persistent scene
    // No entry of the persistent scene comes after this order in each list: its pass stops
    // there. Widened as entries are listed or move to that scene, made exact by each prune.
    uint64_t persistentLast_[kHooks] = {};
    // Lists that may hold entries to drop; one not marked holds only live entries (see Takes).
    uint8_t stale_ = 0;
    // Entries ever listed or moved to another scene: a walk notes when its lists moved under it.
    uint64_t inserts_ = 0;
    std::vector<Ref<GameObject>> destroyQueue_;
    bool inFrame_ = false;
    int callbacks_ = 0;  // open CallbackScopes
    bool flushing_ = false;

    void Record(const std::string& kind, TraceFields&& fields);
    std::vector<TraceEvent> trace_;
    std::function<void(const TraceEvent&)> sink_;

    static Engine* current_;
};

// Short forms used by game code.
inline PrefsStore& Prefs() {
    return Engine::Get().prefs();
}
inline const TimeState& Time() {
    return Engine::Get().time();
}
inline InputState& Input() {
    return Engine::Get().input();
}
// The touch guard: many handlers ignore a press while more than one finger is down.
inline bool TouchGuardBlocks() {
    return Engine::Get().input().touchCount > 1;
}
inline void LogInfo(const std::string& text) {
    Engine::Get().Log(LogLevel::Info, text);
}
inline void LogWarning(const std::string& text) {
    Engine::Get().Log(LogLevel::Warning, text);
}
inline void LogError(const std::string& text) {
    Engine::Get().Log(LogLevel::Error, text);
}

}  // namespace momsim
