#include "platform/engine.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/physics.h"

namespace momsim {

Engine* Engine::current_ = nullptr;

const char* PlatformName(RuntimePlatform p) {
    switch (p) {
        case RuntimePlatform::Android:
            return "android";
        case RuntimePlatform::IPhonePlayer:
            return "ios";
        default:
            return "other";
    }
}

Engine::Engine(EngineOptions options)
    : options_(std::move(options)), physics_(std::make_unique<PhysicsWorld>()) {
    MOMSIM_CHECK(current_ == nullptr, "only one engine may run at a time");
    random_.seed(options_.seed);
    seed_ = options_.seed;
    // Before the engine becomes current: a store that refuses its directory throws.
    prefs_ = std::make_unique<PrefsStore>(
        options_.dataDir, [this](const std::string& line) { Log(LogLevel::Error, line); });
    current_ = this;
    wallBase_ = std::time(nullptr);
    activeScene_ = {0, ""};
    components_.reserve(1024);
}

Engine::~Engine() {
    scheduler_.StopAll();
    // Tear down without callbacks: the run is over.
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it)
        (*it)->components_.clear();
    objects_.clear();
    components_.clear();
    tickers_.clear();
    current_ = nullptr;
}

Engine& Engine::Get() {
    MOMSIM_CHECK(current_ != nullptr, "no engine is running");
    return *current_;
}

bool Engine::Exists() {
    return current_ != nullptr;
}

// --- objects

GameObject& Engine::CreateObject(const std::string& name, GameObject* parent) {
    int scene = buildingScene_ ? buildingScene_ : activeScene_.id;
    auto owned = std::make_unique<GameObject>(name, scene);
    GameObject& g = *owned;
    objects_.push_back(std::move(owned));
    if (parent) g.SetParent(parent);
    return g;
}

void Engine::OnComponentAdded(Component& c) {
    components_.push_back(&c);
    pending_.push_back(&c);
    if (c.ticks_) RegisterTicker(&c);
    if (auto* col = dynamic_cast<Collider*>(&c)) physics_->Add(col);
    // Outside a scene build, a component added at run time wakes at once.
    if (!buildingScene_) ActivatePending();
}

Engine::CallbackScope::CallbackScope(Engine& engine) : engine_(engine) {
    ++engine_.callbacks_;
}

Engine::CallbackScope::~CallbackScope() noexcept(false) {
    // While a hook's exception unwinds, leave the queue for the next flush.
    if (--engine_.callbacks_ == 0 && !engine_.inFrame_ && !engine_.destroyQueue_.empty() &&
        std::uncaught_exceptions() == 0)
        engine_.FlushDestroys();
}

void Engine::ActivatePending() {
    CallbackScope scope(*this);
    // Awake and OnEnable may add components; take them in turn.
    for (size_t i = 0; i < pending_.size(); ++i) {
        Component* c = pending_[i];
        c->registered_ = true;
    }
    std::vector<Component*> batch;
    batch.swap(pending_);
    for (Component* c : batch) {
        if (!c->owner_->destroying()) Refresh(*c);
    }
}

void Engine::Refresh(Component& c) {
    if (!c.registered_) return;
    CallbackScope scope(*this);
    GameObject& g = *c.owner_;
    bool active = g.activeInHierarchy() && !g.destroying();
    if (active && !c.awoken_) {
        c.awoken_ = true;
        c.Awake();
    }
    bool live = c.enabled_ && g.activeInHierarchy() && !g.destroying() && c.awoken_;
    if (live && !c.enableSent_) {
        c.enableSent_ = true;
        c.OnEnable();
    } else if (!live && c.enableSent_) {
        c.enableSent_ = false;
        c.OnDisable();
    }
    // Sequences end with their owner's activity, for good.
    if (!g.activeInHierarchy() || g.destroying()) scheduler_.StopAllOf(c, false);
}

void Engine::RefreshTree(GameObject& g) {
    CallbackScope scope(*this);
    for (size_t i = 0; i < g.components_.size(); ++i)
        Refresh(*g.components_[i]);
    for (size_t i = 0; i < g.children_.size(); ++i)
        if (GameObject* child = g.children_[i].get()) RefreshTree(*child);
}

// isActiveAndEnabled() from the owner's cached activity. The frame loops that use it never run
// while a destroy is under way, so the caches agree with the hierarchy there; debug builds check.
bool Engine::Live(const Component& c) {
    const GameObject& g = *c.owner_;
    bool live = c.enabled_ && c.awoken_ && !g.destroying_ && g.activeInTree_;
#ifndef NDEBUG
    MOMSIM_CHECK(live == c.isActiveAndEnabled(), "cached activity disagrees with the hierarchy");
    MOMSIM_CHECK(c.scene_ == g.scene_, "cached scene disagrees with the owner's");
#endif
    return live;
}

void Engine::StartPending() {
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (c && !c->started_ && Live(*c)) {
            c->started_ = true;
            c->Start();
        }
    }
}

void Engine::ForEachLive(void (Component::*hook)()) {
    // Scene order (the persistent scene first), then creation order. Components added during the
    // loop wait for the next frame.
    int scenes[2] = {kPersistentScene, activeScene_.id};
    size_t n = components_.size();
    for (int s : scenes) {
        for (size_t i = 0; i < n; ++i) {
            Component* c = components_[i];
            if (!c || c->scene_ != s || !Live(*c)) continue;
            if (!c->started_) {
                c->started_ = true;
                c->Start();
                if (!Live(*c)) continue;
            }
            (c->*hook)();
        }
    }
}

void Engine::Destroy(GameObject& object) {
    if (object.destroying_) return;
    // Outside a frame the destroy completes when the scope ends: at once, or when the hook that
    // asked for it has returned.
    CallbackScope scope(*this);
    std::function<void(GameObject&)> mark = [&](GameObject& g) {
        g.destroying_ = true;
        for (auto& child : g.children_)
            if (child) mark(*child);
    };
    mark(object);
    destroyQueue_.push_back(&object);
    // It leaves the frame at once: no more Start, Update or sequence steps.
    RefreshTree(object);
}

void Engine::DestroyNow(GameObject& g) {
    // Children first, so each object's components see their parent still there.
    while (!g.children_.empty()) {
        GameObject* child = g.children_.back().get();
        g.children_.pop_back();
        if (child) DestroyNow(*child);
    }
    // By index: a hook may still add a component to the object.
    for (size_t i = 0; i < g.components_.size(); ++i) {
        Component* c = g.components_[i].get();
        if (c->enableSent_) {
            c->enableSent_ = false;
            c->OnDisable();
        }
        scheduler_.StopAllOf(*c, true);
        if (c->awoken_) c->OnDestroy();
    }
    if (GameObject* p = g.parent()) {
        auto& siblings = p->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), Ref<GameObject>(&g)),
                       siblings.end());
    }
    for (auto& c : g.components_) {
        std::replace(components_.begin(), components_.end(), c.get(),
                     static_cast<Component*>(nullptr));
        std::replace(pending_.begin(), pending_.end(), c.get(), static_cast<Component*>(nullptr));
        if (auto* col = dynamic_cast<Collider*>(c.get())) physics_->Remove(col);
    }
    pending_.erase(std::remove(pending_.begin(), pending_.end(), nullptr), pending_.end());
    g.components_.clear();
    auto it = std::find_if(objects_.begin(), objects_.end(),
                           [&](const auto& o) { return o.get() == &g; });
    if (it != objects_.end()) it->reset();
}

void Engine::FlushDestroys() {
    if (flushing_) return;  // a hook destroying more: the running flush picks it up
    flushing_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{flushing_};
    do {
        while (!destroyQueue_.empty()) {
            std::vector<Ref<GameObject>> queue;
            queue.swap(destroyQueue_);
            for (auto& r : queue)
                if (GameObject* g = r.get()) DestroyNow(*g);
        }
        scheduler_.Reap();  // freed sequence frames run destructors, which may destroy more
    } while (!destroyQueue_.empty());
    objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());
    components_.erase(std::remove(components_.begin(), components_.end(), nullptr),
                      components_.end());
}

void Engine::DontDestroyOnLoad(GameObject& object) {
    MOMSIM_CHECK(object.parent() == nullptr, "DontDestroyOnLoad takes a root object");
    object.SetSceneRecursive(kPersistentScene);
}

std::vector<GameObject*> Engine::RootObjects(int scene) const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (o && !o->parent() && o->scene_ == scene && !o->destroying_) out.push_back(o.get());
    return out;
}

std::vector<GameObject*> Engine::AllObjects() const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (o && !o->destroying_) out.push_back(o.get());
    return out;
}

GameObject* Engine::FindByPath(const std::string& path) const {
    size_t slash = path.find('/');
    std::string head = path.substr(0, slash);
    for (int scene : {kPersistentScene, activeScene_.id}) {
        for (GameObject* root : RootObjects(scene)) {
            if (root->name != head) continue;
            GameObject* g = root;
            size_t pos = slash;
            while (g && pos != std::string::npos) {
                size_t next = path.find('/', pos + 1);
                g = g->FindChild(
                    path.substr(pos + 1, next == std::string::npos ? next : next - pos - 1));
                pos = next;
            }
            if (g) return g;
        }
    }
    return nullptr;
}

// --- scenes

void Engine::RegisterScene(const std::string& name, SceneBuilder builder) {
    scenes_[name] = std::move(builder);
}

bool Engine::HasScene(const std::string& name) const {
    return scenes_.count(name) > 0;
}

std::vector<std::string> Engine::SceneNames() const {
    std::vector<std::string> names;
    for (auto& [n, b] : scenes_)
        names.push_back(n);
    return names;
}

static std::string KnownScenes(const std::vector<std::string>& names) {
    std::string s;
    for (auto& n : names)
        s += (s.empty() ? "" : ", ") + ("\"" + n + "\"");
    return s;
}

bool Engine::SceneKnown(const std::string& name) {
    if (HasScene(name)) return true;
    Log(LogLevel::Error, "cannot load scene \"" + name +
                             "\": no such scene (known: " + KnownScenes(SceneNames()) + ")");
    return false;
}

bool Engine::LoadScene(const std::string& name) {
    if (!SceneKnown(name)) return false;
    pendingLoad_ = name;
    if (!inFrame_) {
        std::string n = std::exchange(pendingLoad_, {});
        return LoadSceneNow(n);
    }
    return true;
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(const std::string& name) {
    if (!SceneKnown(name)) return nullptr;
    auto op = std::make_shared<AsyncOperation>();
    op->scene_ = name;
    op->total_ = std::max(1, options_.asyncLoadFrames);
    op->framesLeft_ = op->total_;
    asyncLoads_.push_back(op);
    Emit("scene-load-async", {{"scene", name}});
    return op;
}

void Engine::UnloadScene(int scene) {
    for (GameObject* root : RootObjects(scene)) {
        root->destroying_ = true;
        destroyQueue_.push_back(root);
    }
    for (auto& o : objects_)
        if (o && o->scene_ == scene) o->destroying_ = true;
    FlushDestroys();
}

bool Engine::BuildScene(const std::string& name) {
    auto it = scenes_.find(name);
    if (it == scenes_.end()) return false;
    // Objects made before any load sit in scene 0, which goes with the first load like any other.
    UnloadScene(activeScene_.id);
    activeScene_ = {nextSceneId_++, name};
    buildingScene_ = activeScene_.id;
    it->second();
    buildingScene_ = 0;
    Emit("scene", {{"scene", name}});
    ActivatePending();
    return true;
}

bool Engine::LoadSceneNow(const std::string& name) {
    if (!SceneKnown(name)) return false;
    if (Busy()) {
        // Asked from a hook: swapping now would pull the scene out from under the loop that called
        // it, so it waits for the end of the frame like LoadScene.
        pendingLoad_ = name;
        return true;
    }
    inFrame_ = true;  // destroys made while building wait for the end of the build
    BuildScene(name);
    inFrame_ = false;
    FlushDestroys();
    return true;
}

// --- the frame

void Engine::UpdateTimes() {
    TimeState& t = time_;
    t.frameCount += 1;
    double step = options_.fixedStep;
    double unscaled = static_cast<double>(t.frameCount) * step;
    t.unscaledDeltaTime = static_cast<float>(step);
    t.unscaledTime = unscaled;
    t.realtimeSinceStartup = unscaled + pausedReal_;
    double game =
        gameTimeBase_ + static_cast<double>(t.frameCount - scaleFrameBase_) * step * t.timeScale;
    t.deltaTime = static_cast<float>(game - t.time);
    t.time = game;
}

void Engine::SetTimeScale(float scale) {
    if (scale < 0) scale = 0;
    // Start a new segment so game time stays a product of frames, not a running sum.
    gameTimeBase_ = time_.time;
    scaleFrameBase_ = time_.frameCount;
    time_.timeScale = scale;
}

void Engine::Step() {
    if (app_.paused || app_.quitRequested) return;
    inFrame_ = true;
    // 1. input was filled by the driver; 2. scene swaps and Start.
    UpdateTimes();
    // By index and by copy: the scene being built may start the next load.
    for (size_t i = 0; i < asyncLoads_.size(); ++i) {
        std::shared_ptr<AsyncOperation> op = asyncLoads_[i];
        if (op->done_ && !op->swapped_) {
            op->swapped_ = true;
            BuildScene(op->scene_);
        }
    }
    asyncLoads_.erase(std::remove_if(asyncLoads_.begin(), asyncLoads_.end(),
                                     [](const auto& op) { return op->swapped_; }),
                      asyncLoads_.end());
    ActivatePending();
    StartPending();
    // 3. triggers
    physics_->Step();
    // 4. Update
    ForEachLive(&Component::Update);
    // 5. sequences and delayed calls
    scheduler_.ResumeDue();
    // 6. LateUpdate
    ForEachLive(&Component::LateUpdate);
    // 7. tweens, animators, audio, particles
    for (size_t i = 0; i < tickers_.size(); ++i) {
        Component* c = tickers_[i];
        if (c && Live(*c)) c->Tick(time_.deltaTime, time_.unscaledDeltaTime);
    }
    tickers_.erase(std::remove(tickers_.begin(), tickers_.end(), nullptr), tickers_.end());
    // 8. end of frame
    FlushDestroys();
    if (!pendingLoad_.empty()) {
        std::string name = std::exchange(pendingLoad_, {});
        BuildScene(name);
        FlushDestroys();
    }
    for (auto& op : asyncLoads_) {
        if (!op->done_ && --op->framesLeft_ <= 0) op->done_ = true;
        op->progress_ = 0.9f * static_cast<float>(op->total_ - op->framesLeft_) / op->total_;
    }
    input_.EndFrame();
    inFrame_ = false;
}

void Engine::RegisterTicker(Component* c) {
    if (std::find(tickers_.begin(), tickers_.end(), c) == tickers_.end()) tickers_.push_back(c);
}

void Engine::UnregisterTicker(Component* c) {
    std::replace(tickers_.begin(), tickers_.end(), c, static_cast<Component*>(nullptr));
}

// --- application

void Engine::SendPause(bool paused) {
    CallbackScope scope(*this);
    for (size_t i = 0; i < components_.size(); ++i)
        if (Component* c = components_[i]; c && c->awoken_ && !c->owner_->destroying())
            c->OnApplicationPause(paused);
}

void Engine::Pause() {
    if (app_.paused) return;
    app_.paused = true;
    Emit("app", {{"state", "pause"}});
    SendPause(true);
    prefs_->Flush();
}

void Engine::Resume() {
    if (!app_.paused) return;
    app_.paused = false;
    Emit("app", {{"state", "resume"}});
    SendPause(false);
}

void Engine::AdvanceRealTime(double seconds) {
    pausedReal_ += seconds;
    time_.realtimeSinceStartup += seconds;
}

void Engine::Quit() {
    if (app_.quitRequested) return;
    app_.quitRequested = true;
    Emit("quit");
    prefs_->Flush();
}

void Engine::OpenURL(const std::string& url) {
    app_.openedUrls.push_back(url);
    Emit("url", {{"url", url}});
}

void Engine::Seed(uint32_t seed) {
    seed_ = seed;
    random_.seed(seed);
    for (auto& [purpose, stream] : streams_)
        stream.Reseed(seed);
}

RandomStream& Engine::Stream(const std::string& purpose) {
    return streams_.try_emplace(purpose, purpose, seed_).first->second;
}

int Engine::RandomRange(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
    return d(random_);
}

float Engine::RandomRange(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    std::uniform_real_distribution<float> d(minInclusive, maxInclusive);
    return d(random_);
}

std::time_t Engine::wallClock() const {
    return wallBase_ +
           static_cast<std::time_t>(std::floor(time_.realtimeSinceStartup - wallBaseReal_));
}

// --- log and trace

void Engine::Log(LogLevel level, const std::string& text) {
    const char* name = level == LogLevel::Error     ? "error"
                       : level == LogLevel::Warning ? "warning"
                                                    : "info";
    Emit("log", {{"level", name}, {"text", text}});
}

void Engine::SetTraceSink(std::function<void(const TraceEvent&)> sink) {
    sink_ = std::move(sink);
    if (sink_)
        for (const TraceEvent& e : trace_)
            sink_(e);
}

void Engine::Emit(const std::string& kind, nlohmann::json fields) {
    TraceEvent e{time_.frameCount, time_.time, time_.realtimeSinceStartup, kind, std::move(fields)};
    if (sink_) sink_(e);
    trace_.push_back(std::move(e));
}

}  // namespace momsim
