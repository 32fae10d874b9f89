#include "platform/engine.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <type_traits>
#include <typeinfo>

#include "platform/ad_sdk.h"
#include "platform/analytics.h"
#include "platform/physics.h"
#include "platform/remote_settings.h"
#include "platform/service_event.h"

namespace momsim {

Engine* Engine::current_ = nullptr;

namespace {

// Collider is final, so its exact type says it all: cheaper than a dynamic_cast, which every
// component added and destroyed would pay.
Collider* AsCollider(Component& c) {
    static_assert(std::is_final_v<Collider>);
    return IsExactly<Collider>(c) ? static_cast<Collider*>(&c) : nullptr;
}

}  // namespace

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
    serviceQueue_ = std::make_unique<ServiceQueue>();
    ads_ = std::make_unique<AdSdk>(*this);
    remote_ = std::make_unique<RemoteSettings>(*this);
    analytics_ = std::make_unique<Analytics>(*this);
    crashLog_ = std::make_unique<CrashLog>(*this);
    if (!options_.remoteServerFile.empty()) remote_->LoadServerFile(options_.remoteServerFile);
    activeScene_ = {0, ""};
    components_.reserve(1024);
}

Engine::~Engine() {
    scheduler_.StopAll();
    serviceQueue_->Clear();
    // Tear down without callbacks: the run is over.
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it)
        if (*it) (*it)->components_.clear();
    objects_.clear();
    components_.clear();
    for (HookList& list : hooks_)
        list.clear();
    current_ = nullptr;
}

// --- objects

GameObject& Engine::CreateObject(std::string name, GameObject* parent) {
    int scene = buildingScene_ ? buildingScene_ : activeScene_.id;
    auto owned =
        std::make_unique<GameObject>(std::move(name), scene);  // a child takes its parent's
    GameObject& g = *owned;
    g.index_ = objects_.size();
    objects_.push_back(std::move(owned));
    if (parent) {
        CallbackScope scope(*this);  // as the wake-up pass of SetParent holds one
        parent->AdoptNew(g);
    }
    return g;
}

void Engine::OnComponentAdded(Component& c) {
    c.order_ = ++nextOrder_;
    components_.push_back(&c);
    pending_.push_back(&c);
    if (Collider* col = AsCollider(c)) physics_->Add(col);
    // Outside a scene build, a component added at run time wakes at once.
    if (!buildingScene_) ActivatePending();
}

Engine::CallbackScope::CallbackScope(Engine& engine) : engine_(engine) {
    ++engine_.callbacks_;
}

Engine::CallbackScope::~CallbackScope() noexcept(false) {
    // While a hook's exception unwinds, leave the queue for the next flush.
    if (--engine_.callbacks_ == 0 && !engine_.inFrame_ && std::uncaught_exceptions() == 0)
        engine_.AfterCallbacks();
}

void Engine::AfterCallbacks() {
    // What the outermost game call asked for, in the order a frame's end takes it.
    if (!destroyQueue_.empty()) FlushDestroys();
    if (loadAtScopeEnd_ && !Busy()) {
        std::string name = TakePendingLoad();
        if (!name.empty()) LoadSceneNow(name);
    }
}

std::string Engine::TakePendingLoad() {
    loadAtScopeEnd_ = false;
    return std::exchange(pendingLoad_, {});
}

void Engine::ActivatePending() {
    CallbackScope scope(*this);
    // Awake and OnEnable may add components; take them in turn.
    for (const Ref<Component>& r : pending_)
        if (Component* c = r.get()) c->registered_ = true;
    std::vector<Ref<Component>> batch;
    batch.swap(pending_);
    for (const Ref<Component>& r : batch) {
        Component* c = r.get();
        if (c && !c->owner_->destroying()) Refresh(*c);
    }
    // The next build's components go where this one's were.
    batch.clear();
    if (pending_.empty()) pending_.swap(batch);
}

void Engine::Refresh(Component& c) {
    if (!c.registered_) return;
    CallbackScope scope(*this);
    GameObject& g = *c.owner_;
    // Walking up to the root is what this costs; it is walked again only after a hook, which
    // may have changed what it finds.
    auto activeNow = [&g] { return g.activeInHierarchy() && !g.destroying(); };
    bool active = activeNow();
    if (active && !c.awoken_) {
        c.awoken_ = true;
        c.Awake();
        active = activeNow();
    }
    bool live = c.enabled_ && active && c.awoken_;
    // Whatever lists hold one that is not live are marked, so their walks check again: even
    // one never enabled, which joined the tick list from its own Awake.
    if (live)
        ListLive(c);
    else
        stale_ |= c.listed_;
    if (live && !c.enableSent_) {
        c.enableSent_ = true;
        c.OnEnable();
        active = activeNow();
    } else if (!live && c.enableSent_) {
        c.enableSent_ = false;
        c.OnDisable();
        active = activeNow();
    }
    // Sequences and delayed calls end with their owner's activity, for good.
    if (!active) scheduler_.StopAllOf(c, true);
}

void Engine::RefreshTree(GameObject& g) {
    CallbackScope scope(*this);
    for (size_t i = 0; i < g.components_.size(); ++i)
        Refresh(*g.components_[i]);
    if (g.children_.empty()) return;
    // A child's hook may move it to another parent; the children as they were are all visited.
    GameObject::ChildList children = g.children_;
    for (const Ref<GameObject>& c : children)
        if (GameObject* child = c.get()) RefreshTree(*child);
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

namespace {

constexpr uint8_t Bit(int hook) {
    return static_cast<uint8_t>(1u << hook);
}

constexpr uint64_t kEnd = UINT64_MAX;

}  // namespace

// Every entry of a list is live until something marks the list stale, as each way of leaving
// the frame (disable, deactivate, destroy) does; debug builds check.
bool Engine::Takes(int hook, const Component& c) const {
    if (stale_ & Bit(hook)) return Live(c);
#ifndef NDEBUG
    MOMSIM_CHECK(Live(c), "a list not marked stale holds an entry that is not live");
#endif
    return true;
}

// Which lists a live component belongs in.
bool Engine::Wanted(int hook, const Component& c) {
    switch (hook) {
        case kStartHook:
            return !c.started_;
        case kUpdateHook:
            return !(c.lacks_ & Component::kLacksUpdate);
        case kLateUpdateHook:
            return !(c.lacks_ & Component::kLacksLateUpdate);
        default:
            return c.ticks_;
    }
}

void Engine::ListLive(Component& c) {
    for (int h = 0; h < kHooks; ++h)
        if (!(c.listed_ & Bit(h)) && Wanted(h, c)) List(h, c);
}

void Engine::List(int hook, Component& c) {
    Insert(hook, c);
    if (c.scene_ == kPersistentScene)
        persistentLast_[hook] = std::max(persistentLast_[hook], c.order_);
}

void Engine::Retick(Component& c) {
    // Woken: back in the list at once if live, or when it next becomes live. Put to sleep: it
    // leaves the list when the list is next walked.
    if (!c.ticks_)
        stale_ |= Bit(kTickHook);
    else if (c.registered_ && !(c.listed_ & Bit(kTickHook)) && c.isActiveAndEnabled())
        List(kTickHook, c);
}

void Engine::Insert(int hook, Component& c) {
    HookList& list = hooks_[hook];
    c.listed_ |= Bit(hook);
    size_t at = list.size();
    if (!list.empty() && list.back().order > c.order_)
        at = static_cast<size_t>(
            std::lower_bound(list.begin(), list.end(), c.order_,
                             [](const Listed& e, uint64_t order) { return e.order < order; }) -
            list.begin());
    const uint8_t needs = hook == kUpdateHook ? c.lacks_ & Component::kUpdateNeedsInput : 0;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at),
                Listed{&c, c.order_, c.scene_, needs});
    ++inserts_;
    if (c.scene_ == kPersistentScene) ++persistent_[hook];
    for (size_t q = at; q < list.size(); ++q)
        if (Component* moved = list[q].component) moved->listedAt_[hook] = static_cast<uint32_t>(q);
}

void Engine::Unlist(Component& c) {
    if (!c.listed_) return;
    for (int h = 0; h < kHooks; ++h) {
        if (!(c.listed_ & Bit(h))) continue;
        Listed& e = hooks_[h][c.listedAt_[h]];
        e.component = nullptr;
        if (e.scene == kPersistentScene) --persistent_[h];
    }
    stale_ |= c.listed_;
    c.listed_ = 0;
}

void Engine::Rescene(Component& c) {
    for (int h = 0; h < kHooks; ++h) {
        if (!(c.listed_ & Bit(h))) continue;
        Listed& e = hooks_[h][c.listedAt_[h]];
        persistent_[h] -= e.scene == kPersistentScene;
        persistent_[h] += c.scene_ == kPersistentScene;
        if (c.scene_ == kPersistentScene)
            persistentLast_[h] = std::max(persistentLast_[h], e.order);
        e.scene = c.scene_;
        ++inserts_;  // a walk under way reads its scene pass's extent again
    }
}

void Engine::PruneNow(int hook) {
    stale_ &= static_cast<uint8_t>(~Bit(hook));
    HookList& list = hooks_[hook];
    size_t kept = 0;
    uint64_t persistentLast = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i].component;
        if (!c) continue;
        if (!Live(*c) || !Wanted(hook, *c)) {
            c->listed_ &= static_cast<uint8_t>(~Bit(hook));
            persistent_[hook] -= list[i].scene == kPersistentScene;
            continue;
        }
        if (list[i].scene == kPersistentScene) persistentLast = list[i].order;
        c->listedAt_[hook] = static_cast<uint32_t>(kept);
        list[kept++] = list[i];
    }
    list.resize(kept);
    persistentLast_[hook] = persistentLast;
}

void Engine::StartPending() {
    // Creation order across every scene; those woken by a Start start in this pass too.
    HookList& starting = hooks_[kStartHook];
    // The last pass left the list empty, and most frames nothing has woken since.
    if (starting.empty()) return;
    uint64_t done = 0;
    for (size_t i = 0; (i = Next(starting, i, done)) < starting.size();) {
        done = starting[i].order;
        Component* c = starting[i].component;
        if (c && !c->started_ && Live(*c)) {
            c->started_ = true;
            c->Start();
        }
    }
    stale_ |= Bit(kStartHook);
    Prune(kStartHook);
}

template <int id>
void Engine::ForEachLive() {
    // Scene order (the persistent scene first), then creation order. Components added during the
    // loop wait for the next frame. One that became live since the frame's Start pass starts in
    // its turn, whether or not it has this hook.
    HookList& list = hooks_[id];
    HookList& starting = hooks_[kStartHook];
    constexpr uint8_t lack =
        id == kUpdateHook ? Component::kLacksUpdate : Component::kLacksLateUpdate;
    const uint64_t last = nextOrder_;
    const uint64_t frame = time_.frameCount;
#ifndef NDEBUG
    for (int h : {id, static_cast<int>(kStartHook)})
        MOMSIM_CHECK(persistent_[h] == static_cast<size_t>(std::count_if(
                                           hooks_[h].begin(), hooks_[h].end(),
                                           [](const Listed& e) {
                                               return e.component && e.scene == kPersistentScene;
                                           })),
                     "the persistent scene's count disagrees with its hook list");
    for (int h : {id, static_cast<int>(kStartHook)})
        for (const Listed& e : hooks_[h])
            MOMSIM_CHECK(
                !e.component || e.scene != kPersistentScene || e.order <= persistentLast_[h],
                "an entry of the persistent scene lies past its list's bound");
    // The pass's bound is found as an index, which takes the list in creation order.
    MOMSIM_CHECK(std::is_sorted(list.begin(), list.end(),
                                [](const Listed& a, const Listed& b) { return a.order < b.order; }),
                 "a hook list is out of creation order");
#endif
    // Runs one component's turn; false when the lists may have moved under the walk.
    auto turn = [&](Component& c, bool listed) {
        const uint64_t inserts = inserts_;
        if (!c.started_) {
            c.started_ = true;
            c.Start();
            stale_ |= Bit(kStartHook);
            listed = listed && Live(c);
        }
        // Once a frame, even for one that moved into the second scene after its turn.
        uint64_t& ran = id == kUpdateHook ? c.updated_ : c.lateUpdated_;
        if (listed && ran != frame) {
            ran = frame;
            if constexpr (id == kUpdateHook)
                c.Update();
            else
                c.LateUpdate();
            if (c.lacks_ & lack) stale_ |= Bit(id);  // an empty hook: drop it from the list
        }
        return inserts_ == inserts;
    };
    int scenes[2] = {kPersistentScene, activeScene_.id};
    for (int s : scenes) {
        // Most frames nothing of the persistent scene has the hook: its pass costs nothing then.
        // When something has, the pass ends after the last entry of that scene.
        const bool persistent = s == kPersistentScene;
        if (persistent && persistent_[id] == 0 && persistent_[kStartHook] == 0) continue;
        // Where the lists are and how far the pass goes, read again when a turn has moved a list
        // or an entry's scene. The hook's list is in creation order, so the bound is also an
        // index there (stop).
        struct View {
            const Listed* hook;
            const Listed* start;
            size_t hooks, starts, stop;
            uint64_t end;
        };
        auto see = [&list, &starting, persistent, last, this] {
            View v{list.data(), starting.data(), list.size(), starting.size(), 0, last};
            if (persistent)
                v.end = std::min(last, std::max(persistentLast_[id], persistentLast_[kStartHook]));
            // Mostly the whole list: nothing has been added since the frame began. Otherwise
            // (the persistent scene, whose entries come first) a scan costs what the walk does.
            if (v.hooks == 0 || v.hook[v.hooks - 1].order <= v.end)
                v.stop = v.hooks;
            else
                while (v.hook[v.stop].order <= v.end)
                    ++v.stop;
            return v;
        };
        View v = see();
        for (size_t i = 0, j = 0;;) {
            uint64_t order;
            if (j >= v.starts) {
                // Nothing waits to start from here on: the hook's list alone, in a tight loop
                // left only at the bound or when a turn has moved the lists.
                bool moved = false;
                while (i < v.stop) {
                    const Listed& e = v.hook[i++];
                    if constexpr (id == kUpdateHook) {
                        if (Idle(e.needs)) {
#ifndef NDEBUG
                            // Passed over whole: one left to start would wait in the other list.
                            MOMSIM_CHECK(!e.component || e.component->started_,
                                         "an idle entry passed over has not started");
#endif
                            continue;
                        }
                    }
                    Component* c = e.scene == s ? e.component : nullptr;
                    if (!c || !Takes(id, *c)) continue;
                    if (!turn(*c, true)) {
                        // The turn may have moved the list, never freed a component.
                        order = c->order_;
                        moved = true;
                        break;
                    }
                }
                if (!moved) break;
            } else {
                // The next in creation order from either list (it may be in both).
                uint64_t a = i < v.hooks ? v.hook[i].order : kEnd;
                uint64_t b = v.start[j].order;
                order = std::min(a, b);
                if (order > v.end) break;
                const Listed& e = a == order ? v.hook[i] : v.start[j];
                Component* c = e.scene == s ? e.component : nullptr;
                const bool listed = a == order && !Idle(e.needs);
                i += a == order;
                j += b == order;
                if (!c || !Live(*c) || turn(*c, listed)) continue;
            }
            v = see();
            i = Next(list, i, order);
            j = Next(starting, j, order);
        }
    }
    Prune(id);
    Prune(kStartHook);
}

void Engine::Tick() {
    HookList& tickers = hooks_[kTickHook];
    if (tickers.empty()) return;
    // Those listed meanwhile tick in this pass too, in their turn.
    for (size_t i = 0; i < tickers.size();) {
        const uint64_t order = tickers[i].order, inserts = inserts_;
        Component* c = tickers[i].component;
        if (c && Takes(kTickHook, *c)) c->Tick(time_.deltaTime, time_.unscaledDeltaTime);
        i = inserts_ == inserts ? i + 1 : Next(tickers, i, order);
    }
    Prune(kTickHook);
}

void Engine::Destroy(GameObject& object) {
    if (object.destroying_) return;
    // Outside a frame the destroy completes when the scope ends: at once, or when the hook that
    // asked for it has returned.
    CallbackScope scope(*this);
    // The whole subtree is queued, not only its root: a member that moves away from it before
    // the end of the frame still goes.
    std::function<void(GameObject&)> mark = [&](GameObject& g) {
        g.destroying_ = true;
        destroyQueue_.push_back(&g);
        for (auto& child : g.children_)
            if (child) mark(*child);
    };
    mark(object);
    // It leaves the frame at once: no more Start, Update or sequence steps.
    RefreshTree(object);
}

void Engine::DestroyNow(GameObject& g, GameObject* takenFrom) {
    // Reads of activity walk the parents until the teardown is over (see activeInHierarchy).
    struct Teardown {
        Teardown() { ++GameObject::teardowns_; }
        ~Teardown() { --GameObject::teardowns_; }
    } teardown;
    // Children first, so each object's components see their parent still there.
    while (!g.children_.empty()) {
        GameObject* child = g.children_.back().get();
        g.children_.pop_back();
        if (child) DestroyNow(*child, &g);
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
    // Children its hooks left on it live on as roots, woken or put to sleep by their own state.
    while (!g.children_.empty()) {
        GameObject* child = g.children_.back().get();
        if (child)
            child->SetParent(nullptr);
        else
            g.children_.pop_back();
    }
    // The parent that took it off its list already; any other still lists it.
    if (GameObject* p = g.parent(); p && p != takenFrom) {
        auto& siblings = p->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), Ref<GameObject>(&g)),
                       siblings.end());
    }
    // It leaves the hook lists now; the pending list and the component table hold handles, which
    // read empty from here on.
    for (auto& c : g.components_) {
        Unlist(*c);
        if (Collider* col = AsCollider(*c)) physics_->Remove(col);
    }
    deadComponents_ += g.components_.size();
    g.components_.clear();
    if (g.index_ < objects_.size() && objects_[g.index_].get() == &g) {
        objects_[g.index_].reset();
        ++deadObjects_;
    }
}

void Engine::CompactRegistries() {
    if (deadObjects_ * 2 > objects_.size()) {
        std::erase(objects_, nullptr);
        for (size_t i = 0; i < objects_.size(); ++i)
            objects_[i]->index_ = i;
        deadObjects_ = 0;
    }
    if (deadComponents_ * 2 > components_.size()) {
        std::erase_if(components_, [](const Ref<Component>& c) { return !c; });
        deadComponents_ = 0;
    }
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
            // The next teardown queues where this one did.
            queue.clear();
            if (destroyQueue_.empty()) destroyQueue_.swap(queue);
        }
        scheduler_.Reap();  // freed sequence frames run destructors, which may destroy more
    } while (!destroyQueue_.empty());
    CompactRegistries();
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
    if (!inFrame_) return LoadSceneNow(name);
    // A newer request replaces an older one still waiting.
    pendingLoad_ = name;
    loadAtScopeEnd_ = false;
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
    // The rest go with their roots; queued too, for any that move out of the scene meanwhile.
    for (auto& o : objects_) {
        if (o && o->scene_ == scene && o->parent()) {
            o->destroying_ = true;
            destroyQueue_.push_back(o.get());
        }
    }
    FlushDestroys();
}

bool Engine::BuildScene(const std::string& name) {
    auto it = scenes_.find(name);
    if (it == scenes_.end()) return false;
    // Objects made before any load sit in scene 0, which goes with the first load like any other.
    // Objects made while the old scene goes (from its OnDestroy, say) belong to the new scene:
    // they are what the old one handed over, and the new scene's frame is the one they live in.
    int old = activeScene_.id;
    int next = nextSceneId_++;
    buildingScene_ = next;
    UnloadScene(old);
    for (auto& o : objects_)
        if (o && !o->parent() && o->scene_ == old && !o->destroying_) o->SetSceneRecursive(next);
    activeScene_ = {next, name};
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
        // it, so it waits for the end of the frame, or outside a frame for the outermost game
        // call to return. A newer request replaces an older one still waiting.
        pendingLoad_ = name;
        loadAtScopeEnd_ = !inFrame_;
        return true;
    }
    // This load supersedes any still waiting, such as one a splash asked for while it was built.
    TakePendingLoad();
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
    if (!pending_.empty()) ActivatePending();
    StartPending();
    // 2b. what the services have to say: advert, remote-settings and analytics answers
    serviceQueue_->Advance(time_.realtimeSinceStartup);
    if (serviceQueue_->pendingDeliveries() > 0)
        serviceQueue_->RunDeliveries([this](const std::string& e) { Log(LogLevel::Error, e); });
    // 3. triggers
    physics_->Step();
    // 4. Update
    ForEachLive<kUpdateHook>();
    // 5. sequences and delayed calls
    scheduler_.ResumeDue();
    // 6. LateUpdate
    ForEachLive<kLateUpdateHook>();
    // 7. tweens, animators, audio, particles
    Tick();
    // 8. end of frame. A flush with nothing queued would find nothing to compact either: only a
    // flush destroys, and each compacts after itself.
    if (!destroyQueue_.empty() || scheduler_.reaping()) FlushDestroys();
    if (!pendingLoad_.empty()) {
        std::string name = TakePendingLoad();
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

// --- application

void Engine::SendPause(bool paused) {
    CallbackScope scope(*this);
    for (size_t i = 0; i < components_.size(); ++i)
        if (Component* c = components_[i].get(); c && c->awoken_ && !c->owner_->destroying())
            c->OnApplicationPause(paused);
}

void Engine::Pause() {
    if (app_.paused) return;
    app_.paused = true;
    Emit("app", {{"state", "pause"}});
    SendPause(true);
    prefs_->Flush();
    ads_->OnApplicationPause(true);
}

void Engine::Resume() {
    if (!app_.paused) return;
    app_.paused = false;
    Emit("app", {{"state", "resume"}});
    SendPause(false);
    ads_->OnApplicationPause(false);
}

double Engine::AdvanceRealTime(double seconds) {
    // In steps from one service timer to the next, so an advert that ends meanwhile resumes the
    // game at its own moment and the rest of the time is handed back.
    const bool wasPaused = app_.paused;
    serviceQueue_->Advance(time_.realtimeSinceStartup);
    while (seconds > 0) {
        const double now = time_.realtimeSinceStartup;
        const double next = serviceQueue_->NextDue();
        const double step =
            next >= now && next - now < seconds ? std::max(next - now, 0.0) : seconds;
        pausedReal_ += step;
        time_.realtimeSinceStartup += step;
        seconds -= step;
        serviceQueue_->Advance(time_.realtimeSinceStartup);
        if (wasPaused && !app_.paused) return seconds;
    }
    return 0;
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
    TraceFields fields = TraceFields::Plain();
    fields.Text("level", name).Text("text", text);
    EmitPlain("log", std::move(fields));
}

void Engine::SetTraceSink(std::function<void(const TraceEvent&)> sink) {
    sink_ = std::move(sink);
    if (sink_)
        for (const TraceEvent& e : trace_)
            sink_(e);
}

void Engine::Emit(const std::string& kind, nlohmann::json fields) {
    Record(kind, TraceFields(std::move(fields)));
}

void Engine::Emit(const std::string& kind, const char* numberKey, int64_t number,
                  const char* textKey, std::string text) {
    Record(kind, TraceFields(numberKey, number, textKey, std::move(text)));
}

void Engine::EmitPlain(const std::string& kind, TraceFields&& fields) {
    Record(kind, std::move(fields));
}

void Engine::Record(const std::string& kind, TraceFields&& fields) {
    TraceEvent e{time_.frameCount, time_.time, time_.realtimeSinceStartup, kind, std::move(fields)};
    if (sink_) sink_(e);
    trace_.push_back(std::move(e));
}

}  // namespace momsim
