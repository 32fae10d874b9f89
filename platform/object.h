#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/check.h"
#include "platform/math.h"

namespace momsim {

class GameObject;
class Component;
class Collider;
class Engine;

// The engine's store of small blocks by size (object.cpp tells how it works): objects, components
// and their lists of children and components come from it, so a scene's teardown hands back what
// the next build takes without calling the heap.
void* TakeBlock(std::size_t size);
void GiveBlock(void* block, std::size_t size) noexcept;

template <class T>
struct BlockAllocator {
    using value_type = T;
    BlockAllocator() = default;
    template <class U>
    BlockAllocator(const BlockAllocator<U>&) noexcept {}  // NOLINT: rebinding, as allocators do
    T* allocate(std::size_t n) { return static_cast<T*>(TakeBlock(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { GiveBlock(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const BlockAllocator<U>&) const noexcept {
        return true;
    }
};

// Base of everything a Ref can point at. Each live object owns a slot of the registry; the slot's
// generation moves on when the object goes, so every Ref to it reads empty from then on.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint32_t slot() const { return slot_; }
    uint32_t generation() const { return generation_; }

    // Objects and components come from the store of blocks, not from the heap.
    static void* operator new(std::size_t size) { return TakeBlock(size); }
    static void operator delete(void* block, std::size_t size) { GiveBlock(block, size); }

private:
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

// The registry behind Ref: slots with generations, reused through a free list.
class ObjectRegistry {
public:
    // Inline and constant-initialized: every Ref read goes through here, the frame's hook lists
    // included, and a function's static would be checked for its first use on each of them.
    static ObjectRegistry& Get() { return registry_; }
    // Inline: every object and component made and destroyed passes through here.
    void Register(Object* object, uint32_t& slot, uint32_t& generation) {
        if (free_.empty()) AddSlot();
        slot = free_.back();
        free_.pop_back();
        Slot& s = slots_[slot];
        s.object = object;
        generation = s.generation;
        ++live_;
    }
    void Unregister(uint32_t slot) {
        if (slot == 0 || slot >= slots_.size()) return;
        Slot& s = slots_[slot];
        s.object = nullptr;
        ++s.generation;
        free_.push_back(slot);
        --live_;
    }
    // What the object in a slot was called, kept after it goes so that a stale handle can say
    // which field it was (scene objects are named after the field that refers to them): set to
    // "head/tail", or to tail alone, while the object lives, in place in the slot's own string.
    const std::string& WriteJoined(uint32_t slot, const std::string* head, const std::string& tail);
    // What was last written there, for a slot that has a name.
    const std::string& Written(uint32_t slot) const { return names_[slot].name; }
    // A component is called after its object: it names the object's slot, not a copy of it.
    void NameAfter(uint32_t slot, uint32_t objectSlot, uint32_t objectGeneration);
    std::string DescribeEmpty(uint32_t slot, uint32_t generation) const;
    Object* Lookup(uint32_t slot, uint32_t generation) const {
        // Slot 0 ("never set") holds no object.
        if (slot >= slots_.size()) return nullptr;
        const Slot& s = slots_[slot];
        return s.generation == generation ? s.object : nullptr;
    }
    size_t live() const { return live_; }
    // Moves on whenever some object's path may have changed (a new parent, or a parent gone), so
    // a kept path is current while its stamp equals this. Names are set when an object is made
    // and never changed; debug builds check each kept path against the names when it is used.
    uint64_t shapes() const { return shapes_; }
    void Reshaped() { ++shapes_; }

private:
    static ObjectRegistry registry_;
    // What a Ref reads, kept apart from the names so that a read touches 16 bytes.
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    struct Name {
        uint32_t aliasSlot = 0;  // named after this slot's object, when set
        uint32_t aliasGeneration = 0;
        std::string name;
    };
    // The name of what a slot held while it had this generation, or empty.
    const std::string* NameOf(uint32_t slot, uint32_t generation) const;
    // A new slot at the end, on the free list (slot 0 comes first).
    void AddSlot();
    // Both hold slot 0 from the first registration on; empty before, so that the registry needs
    // no code to start.
    std::vector<Slot> slots_;
    std::vector<Name> names_;
    std::vector<uint32_t> free_;
    size_t live_ = 0;
    uint64_t shapes_ = 1;
};

inline constinit ObjectRegistry ObjectRegistry::registry_{};

inline Object::Object() {
    ObjectRegistry::Get().Register(this, slot_, generation_);
}
inline Object::~Object() {
    ObjectRegistry::Get().Unregister(slot_);
}

[[noreturn]] void EmptyRefDereferenced(const char* type, uint32_t slot, uint32_t generation);

// A weak handle to an object or component; empty once its target is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const T* target) {  // NOLINT: implicit by design, like a pointer
        if (target) {
            slot_ = target->slot();
            generation_ = target->generation();
        }
    }
    Ref(const T& target) : Ref(&target) {}  // NOLINT
    template <class U>
    requires std::is_base_of_v<T, U> Ref(const Ref<U>& other) : Ref(other.get()) {}  // NOLINT

    T* get() const { return static_cast<T*>(ObjectRegistry::Get().Lookup(slot_, generation_)); }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return &operator*(); }
    T& operator*() const {
        T* p = get();
        if (!p) EmptyRefDereferenced(typeid(T).name(), slot_, generation_);
        return *p;
    }
    bool operator==(const Ref& o) const { return slot_ == o.slot_ && generation_ == o.generation_; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    void reset() { slot_ = generation_ = 0; }

private:
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

// One tag per component class, so that an exact type test compares two addresses: typeid's
// equality compares the class names as strings whenever the types differ. The tag is never
// written; it is not const so that no linker folds the tags of two classes into one.
using ComponentKind = const void*;
template <class T>
inline char kComponentKindTag = 0;
template <class T>
ComponentKind KindOf() {
    return &kComponentKindTag<T>;
}
template <class T>
bool IsExactly(const Component& c);
// What must have happened for a component's Update to do anything: the pointer or a key went
// down this frame. A final class whose Update does nothing otherwise says so with
// `static constexpr UpdateNeeds kUpdateNeeds`, and the frame does not call it then.
enum class UpdateNeeds : uint8_t { nothing, pointerDown, keyDown };
// The frame's hooks that class T leaves empty, as Component has them, always or on some frames.
template <class T>
constexpr uint8_t EmptyHooksOf();

// Position, rotation and scale, local to the parent; world values follow the parent chain.
// The local values are written through setters, so a transform knows when it moved: its world
// values are kept from the last read until it or something above it moves.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}

    const Vector3& localPosition() const { return localPosition_; }
    const Quaternion& localRotation() const { return localRotation_; }
    const Vector3& localScale() const { return localScale_; }
    void SetLocalPosition(const Vector3& local);
    void SetLocalRotation(const Quaternion& local);
    void SetLocalScale(const Vector3& local);

    Vector3 position() const { return world().position; }
    void SetPosition(const Vector3& world);
    Quaternion rotation() const { return world().rotation; }
    // The same values as rotation() and position(), worked out alone when the kept values are
    // out of date and left unkept: for a transform written every frame whose rotation alone is
    // read back, or one only placed by its position.
    Quaternion rotationAlone() const;
    Vector3 positionAlone() const;
    void SetRotation(const Quaternion& world);
    Vector3 lossyScale() const { return world().scale; }
    // The world position, rotation and scale together.
    struct World {
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
    };
    World world() const;
    // This transform's local values placed under a parent's world values: the one formula that
    // every world value comes from, for callers that already know the parent's.
    World Under(const World& parent) const;
    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    void LookAt(const Vector3& worldTarget);
    void Translate(const Vector3& worldDelta) { SetPosition(position() + worldDelta); }
    GameObject& gameObject() const { return owner_; }
    // Moves on whenever the world values may have changed since the last read: this transform,
    // its parent or anything above it moved. A cache of world values keeps the stamp it was
    // made at and is stale once the stamp differs.
    uint32_t changeStamp() const;
    // The world values are out of date here and below (a local value or the parent changed).
    void Moved();

private:
    const World& Fresh() const;
    void Recompute() const;
    World Walk() const;

    GameObject& owner_;
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::one();
    // The world values as the last read worked them out; cannot be stale while fresh_ is set,
    // since every write and every change of parent clears it here and below (Moved).
    mutable World world_;
    mutable uint32_t stamp_ = 0;
    mutable bool fresh_ = false;
};

class GameObject final : public Object {
public:
    using ChildList = std::vector<Ref<GameObject>, BlockAllocator<Ref<GameObject>>>;
    using ComponentList =
        std::vector<std::unique_ptr<Component>, BlockAllocator<std::unique_ptr<Component>>>;

    GameObject(std::string name, int scene);
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    Transform transform{*this};

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool active);
    bool destroying() const { return destroying_; }
    int scene() const { return scene_; }

    GameObject* parent() const { return parent_.get(); }
    void SetParent(GameObject* parent);
    size_t childCount() const { return children_.size(); }
    GameObject* GetChild(size_t index) const;
    const ChildList& children() const { return children_; }
    GameObject* FindChild(std::string_view childName) const;
    std::string path() const;
    // Its path, kept in its registry slot for the handles that name it once it goes. Written at
    // most once per shape of the tree: the objects below it reuse it as the head of theirs.
    const std::string& KeptPath();

    // Components are created inactive; the engine wakes them at its next activation pass, so a
    // scene builder can set their fields first. Outside a build they wake at once; from game code
    // the reference returned stays usable until that code returns, even if the component's
    // Awake destroys its object.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        Attach(std::move(owned), KindOf<T>(), EmptyHooksOf<T>());
        return ref;
    }
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* g = this; g; g = g->parent())
            if (auto* t = g->GetComponent<T>()) return t;
        return nullptr;
    }
    const ComponentList& components() const { return components_; }

private:
    friend class Engine;
    friend class Transform;
    void Attach(std::unique_ptr<Component> component, ComponentKind kind, uint8_t emptyHooks);
    // SetParent(this) for an object just made, which has nothing below it to move or wake.
    void AdoptNew(GameObject& child);
    void SetSceneRecursive(int scene);
    void SetActiveTree(bool parentActive);
    bool ActiveByWalk() const;

    // Engine::DestroyNow calls under way (nested for children).
    static inline int teardowns_ = 0;

    bool activeSelf_ = true;
    // activeInHierarchy() kept up to date on SetActive and SetParent, so reads need not walk the
    // parents. While a teardown is under way it may lag for the objects being taken apart.
    bool activeInTree_ = true;
    bool destroying_ = false;
    int scene_ = 0;
    size_t index_ = 0;         // its place in the engine's table of objects
    uint64_t pathKeptAt_ = 0;  // the registry's shapes() its kept path was written at; 0: none
    Ref<GameObject> parent_;
    ChildList children_;
    ComponentList components_;
};

class Sequence;
struct SequenceHandle {
    uint32_t index = 0;
    uint32_t generation = 0;
    explicit operator bool() const { return index != 0; }
    bool operator==(const SequenceHandle&) const = default;
};

// Base of every behaviour. The hooks are all optional.
class Component : public Object {
public:
    Component();
    ~Component() override;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const { return owner_->transform; }
    const std::string& name() const { return owner_->name; }
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The empty hooks note that they are empty, so the frame stops visiting for them.
    virtual void Update() { lacks_ |= kLacksUpdate; }
    virtual void LateUpdate() { lacks_ |= kLacksLateUpdate; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnApplicationPause(bool) {}

    // Timed sequences and delayed calls owned by this component.
    SequenceHandle StartSequence(Sequence sequence);
    void StopSequence(SequenceHandle handle);
    void StopAllSequences();
    void Invoke(std::function<void()> action, float delaySeconds);
    void CancelInvoke();

protected:
    // Engine-side components (tweens, audio, animators, particles) advance in the frame's
    // animation step while this is set; they set it in their constructor, or through SetTicking
    // while they have something to advance, so an idle one costs the step nothing.
    bool ticks_ = false;
    // Inline for its early way out: ticking sources settle on every tick, mostly to no change.
    void SetTicking(bool on) {
        if (ticks_ != on) ChangeTicking(on);
    }
    virtual void Tick(float /*deltaTime*/, float /*unscaledDeltaTime*/) {}

private:
    void ChangeTicking(bool on);
    friend class Engine;
    friend class GameObject;
    friend class Scheduler;
    template <class T>
    friend bool IsExactly(const Component& c);
    template <class T>
    friend constexpr uint8_t EmptyHooksOf();
    GameObject* owner_ = nullptr;  // the owner outlives its components
    // Its exact class, as AddComponent made it; empty for one made some other way.
    ComponentKind kind_ = nullptr;
    int scene_ = 0;  // the owner's scene, so the frame loops need not read the owner
    bool enabled_ = true;
    bool registered_ = false;  // seen by an activation pass
    bool awoken_ = false;
    bool started_ = false;
    bool enableSent_ = false;
    uint64_t updated_ = 0;  // the frame of the last Update, and of the last LateUpdate
    uint64_t lateUpdated_ = 0;
    uint64_t order_ = 0;  // creation order
    // kLacksStart is known from the type only: such a component counts as started from the
    // first, so it never waits in the start list for a call that would do nothing.
    static constexpr uint8_t kLacksUpdate = 1, kLacksLateUpdate = 2, kLacksStart = 4;
    // Known from the type too, and never changed: Update does nothing without this input.
    static constexpr uint8_t kUpdateNeedsPointerDown = 8, kUpdateNeedsKeyDown = 16;
    static constexpr uint8_t kUpdateNeedsInput = kUpdateNeedsPointerDown | kUpdateNeedsKeyDown;
    uint8_t lacks_ = 0;
    // Which of the engine's hook lists hold it (a bit each), and where.
    uint8_t listed_ = 0;
    uint32_t listedAt_[4] = {};
    // Its timed sequences and delayed calls, linked through the scheduler's records.
    uint32_t firstRecord_ = 0;
};

// Known from the type, so that the frame never lists the component for them: what the empty hook
// would note on its first call. A hook T declares, or one it cannot name, counts as not empty.
template <class T>
constexpr uint8_t EmptyHooksOf() {
    using Hook = void (Component::*)();
    uint8_t empty = 0;
    if constexpr (requires { requires std::is_same_v<decltype(&T::Update), Hook>; })
        empty |= Component::kLacksUpdate;
    if constexpr (requires { requires std::is_same_v<decltype(&T::LateUpdate), Hook>; })
        empty |= Component::kLacksLateUpdate;
    if constexpr (requires { requires std::is_same_v<decltype(&T::Start), Hook>; })
        empty |= Component::kLacksStart;
    if constexpr (requires { T::kUpdateNeeds; }) {
        // Final, so that no derived class's Update is skipped on its base's word.
        static_assert(std::is_final_v<T>, "only a final class can say what its Update needs");
        constexpr uint8_t kBits[] = {0, Component::kUpdateNeedsPointerDown,
                                     Component::kUpdateNeedsKeyDown};
        empty |= kBits[static_cast<size_t>(T::kUpdateNeeds)];
    }
    return empty;
}

inline bool GameObject::activeInHierarchy() const {
    // While objects are being taken apart a subtree may hang off a parent that no longer lists
    // it, so SetActive on that parent does not reach its cached flags: walk then.
    if (teardowns_ != 0) return ActiveByWalk();
#ifndef NDEBUG
    MOMSIM_CHECK(activeInTree_ == ActiveByWalk(), "cached activity disagrees with the parents");
#endif
    return activeInTree_;
}

inline const Transform::World& Transform::Fresh() const {
    if (!fresh_) Recompute();
#ifndef NDEBUG
    const World walked = Walk();
    MOMSIM_CHECK(std::memcmp(&world_, &walked, sizeof walked) == 0,
                 "kept world values disagree with the parents");
#endif
    return world_;
}

inline Transform::World Transform::world() const {
    // While objects are being taken apart a child may hang off a parent that no longer lists
    // it, so a move of that parent does not reach it: work the values out afresh then.
    if (GameObject::teardowns_ != 0) return Walk();
    return Fresh();
}

inline uint32_t Transform::changeStamp() const {
    // Moved on at every read during a teardown, when the kept values are not trusted.
    if (GameObject::teardowns_ != 0) return ++stamp_;
    Fresh();
    return stamp_;
}

// Shows or hides an optional scene object; an empty handle does nothing.
inline void SetActive(const Ref<GameObject>& object, bool active) {
    if (GameObject* g = object.get()) g->SetActive(active);
}

// Whether the component is of class T itself, not of a class derived from it.
template <class T>
bool IsExactly(const Component& c) {
    static_assert(std::is_base_of_v<Component, T>);
    if (c.kind_) return c.kind_ == KindOf<T>();
    return typeid(c) == typeid(T);
}

template <class T>
T* GameObject::GetComponent() const {
    for (auto& c : components_) {
        // Nothing derives from a final type, so its exact type says it all: cheaper than a
        // dynamic_cast, which screens and frames asking for their widgets would pay.
        if constexpr (std::is_final_v<T>) {
            if (IsExactly<T>(*c)) return static_cast<T*>(c.get());
        } else if (auto* t = dynamic_cast<T*>(c.get())) {
            return t;
        }
    }
    return nullptr;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& child : children_)
        if (child)
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

}  // namespace momsim
