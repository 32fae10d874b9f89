#include "platform/object.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "platform/engine.h"
#include "platform/physics.h"

#if defined(__SANITIZE_ADDRESS__)
#define MOMSIM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MOMSIM_ASAN 1
#endif
#endif
#ifdef MOMSIM_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace momsim {

namespace {

// Blocks of objects, components and their lists, one list per size class of 16 bytes; larger come
// from the heap. A block handed back goes to the end of its list and the front one is taken, so
// the one freed longest ago is reused first. Blocks stay in the store until the program ends.
// Under AddressSanitizer a block in the list is poisoned, and so are the bytes past its object.
class ObjectStore {
public:
    constexpr ObjectStore() = default;
    // At exit the blocks go back to the heap, so that a leak checker reports only real leaks.
    ~ObjectStore() {
        for (std::size_t k = 0; k < kClasses; ++k) {
            for (Block* b = lists_[k].head; b;) {
                Unpoison(b, BlockSize(k));
                Block* next = b->next;
                ::operator delete(b);
                b = next;
            }
            lists_[k] = {};
        }
    }
    ObjectStore(const ObjectStore&) = delete;
    ObjectStore& operator=(const ObjectStore&) = delete;

    void* Take(std::size_t size) {
        const std::size_t k = ClassOf(size);
        if (k >= kClasses) return ::operator new(size);
        List& list = lists_[k];
        Block* b = list.head;
        if (!b) {
            b = static_cast<Block*>(::operator new(BlockSize(k)));
        } else {
            Unpoison(b, sizeof(Block));
            list.head = b->next;
            if (!list.head) list.tail = nullptr;
        }
        Poison(b, BlockSize(k));
        Unpoison(b, size);
        return b;
    }

    void Give(void* p, std::size_t size) noexcept {
        const std::size_t k = ClassOf(size);
        if (k >= kClasses) {
            ::operator delete(p);
            return;
        }
#ifdef MOMSIM_ASAN
        MOMSIM_CHECK(!__asan_address_is_poisoned(p), "an object's block was handed back twice");
#endif
        Unpoison(p, BlockSize(k));
        Block* b = ::new (p) Block{};
        List& list = lists_[k];
        if (list.tail) {
            Unpoison(list.tail, sizeof(Block));
            list.tail->next = b;
            Poison(list.tail, BlockSize(k));
        } else {
            list.head = b;
        }
        list.tail = b;
        Poison(b, BlockSize(k));
    }

private:
    static constexpr std::size_t kGrain = 16;
    static constexpr std::size_t kClasses = 64;  // blocks up to 1 KiB
    struct Block {
        Block* next = nullptr;
    };
    struct List {
        Block* head = nullptr;
        Block* tail = nullptr;
    };
    static std::size_t ClassOf(std::size_t size) {
        return size == 0 ? 0 : (size - 1) / kGrain;
    }
    static std::size_t BlockSize(std::size_t k) {
        return (k + 1) * kGrain;
    }
#ifdef MOMSIM_ASAN
    static void Poison(void* p, std::size_t n) {
        ASAN_POISON_MEMORY_REGION(p, n);
    }
    static void Unpoison(void* p, std::size_t n) {
        ASAN_UNPOISON_MEMORY_REGION(p, n);
    }
#else
    static void Poison(void*, std::size_t) {}
    static void Unpoison(void*, std::size_t) {}
#endif
    List lists_[kClasses] = {};
};

constinit ObjectStore store;

}  // namespace

void* TakeBlock(std::size_t size) {
    return store.Take(size);
}

void GiveBlock(void* block, std::size_t size) noexcept {
    store.Give(block, size);
}

void ObjectRegistry::AddSlot() {
    if (slots_.empty()) {
        slots_.emplace_back();
        names_.emplace_back();
    }
    free_.push_back(static_cast<uint32_t>(slots_.size()));
    slots_.emplace_back();
    names_.emplace_back();
}

const std::string& ObjectRegistry::WriteJoined(uint32_t slot, const std::string* head,
                                               const std::string& tail) {
    MOMSIM_CHECK(slot != 0 && slot < names_.size(), "a live object has a registry slot");
    Name& n = names_[slot];
    n.aliasSlot = 0;
    // In place, into the room the slot's earlier names left; room for most paths at once, so
    // that the slot's later objects write theirs without growing it.
    std::string& out = n.name;
    const size_t at = head ? head->size() + 1 : 0;
    const size_t size = at + tail.size();
    constexpr size_t kPathRoom = 80;
    if (out.capacity() < size) out.reserve(std::max(size, kPathRoom));
    out.resize(size);
    char* d = out.data();
    if (head) {
        std::memcpy(d, head->data(), head->size());
        d[at - 1] = '/';
    }
    std::memcpy(d + at, tail.data(), tail.size());
    return out;
}

void ObjectRegistry::NameAfter(uint32_t slot, uint32_t objectSlot, uint32_t objectGeneration) {
    if (slot == 0 || slot >= names_.size()) return;
    names_[slot].aliasSlot = objectSlot;
    names_[slot].aliasGeneration = objectGeneration;
}

const std::string* ObjectRegistry::NameOf(uint32_t slot, uint32_t generation) const {
    // The slot's generation moves on by one when its object goes; further on, it was reused.
    if (slot == 0 || slot >= slots_.size() || slots_[slot].generation != generation + 1)
        return nullptr;
    const Name& n = names_[slot];
    if (n.aliasSlot) return NameOf(n.aliasSlot, n.aliasGeneration);
    return n.name.empty() ? nullptr : &n.name;
}

std::string ObjectRegistry::DescribeEmpty(uint32_t slot, uint32_t generation) const {
    if (slot == 0) return "it was never set";
    if (const std::string* name = NameOf(slot, generation))
        return "its target \"" + *name + "\" was destroyed";
    return "its target was destroyed";
}

void EmptyRefDereferenced(const char* type, uint32_t slot, uint32_t generation) {
    std::fprintf(stderr, "engine check failed: dereferenced an empty Ref<%s>: %s\n", type,
                 ObjectRegistry::Get().DescribeEmpty(slot, generation).c_str());
    std::fflush(stderr);
    std::abort();
}

// --- Transform

namespace {

// Bit for bit, which is cheaper than comparing floats one by one. A value written over an equal
// one of other bits (-0 over 0) counts as a move, which costs a refresh and nothing else.
template <class T>
bool SameBits(const T& a, const T& b) {
    static_assert(std::is_trivially_copyable_v<T>);
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

void Transform::SetLocalPosition(const Vector3& local) {
    if (SameBits(local, localPosition_)) return;
    localPosition_ = local;
    Moved();
}

void Transform::SetLocalRotation(const Quaternion& local) {
    if (SameBits(local, localRotation_)) return;
    localRotation_ = local;
    Moved();
}

void Transform::SetLocalScale(const Vector3& local) {
    if (SameBits(local, localScale_)) return;
    localScale_ = local;
    Moved();
}

void Transform::Moved() {
    // A transform is fresh only while its parent is: one that is not has nothing fresh below.
    if (!fresh_) return;
    fresh_ = false;
    for (const Ref<GameObject>& c : owner_.children())
        if (GameObject* child = c.get()) child->transform.Moved();
}

void Transform::Recompute() const {
    GameObject* p = owner_.parent();
    world_ = p ? Under(p->transform.Fresh()) : World{localPosition_, localRotation_, localScale_};
    fresh_ = true;
    ++stamp_;
}

Transform::World Transform::Walk() const {
    GameObject* p = owner_.parent();
    return p ? Under(p->transform.Walk()) : World{localPosition_, localRotation_, localScale_};
}

Transform::World Transform::Under(const World& pw) const {
    return {pw.position + pw.rotation * Vector3::Scale(pw.scale, localPosition_),
            pw.rotation * localRotation_, Vector3::Scale(pw.scale, localScale_)};
}

Quaternion Transform::rotationAlone() const {
    if (fresh_ || GameObject::teardowns_ != 0) return rotation();
    // As Under has it, from the parent's kept values.
    const GameObject* p = owner_.parent();
    const Quaternion q = p ? p->transform.rotation() * localRotation_ : localRotation_;
#ifndef NDEBUG
    MOMSIM_CHECK(SameBits(q, Walk().rotation), "the rotation alone disagrees with the parents");
#endif
    return q;
}

Vector3 Transform::positionAlone() const {
    if (fresh_ || GameObject::teardowns_ != 0) return position();
    // As Under has it, from the parent's kept values.
    const GameObject* p = owner_.parent();
    if (!p) return localPosition_;
    const World pw = p->transform.world();
    const Vector3 v = pw.position + pw.rotation * Vector3::Scale(pw.scale, localPosition_);
#ifndef NDEBUG
    MOMSIM_CHECK(SameBits(v, Walk().position), "the position alone disagrees with the parents");
#endif
    return v;
}

void Transform::SetPosition(const Vector3& world) {
    GameObject* p = owner_.parent();
    if (!p) {
        SetLocalPosition(world);
        return;
    }
    const World pw = p->transform.world();
    Vector3 local = pw.rotation.inverse() * (world - pw.position);
    Vector3 s = pw.scale;
    SetLocalPosition(
        {s.x != 0 ? local.x / s.x : 0, s.y != 0 ? local.y / s.y : 0, s.z != 0 ? local.z / s.z : 0});
}

void Transform::SetRotation(const Quaternion& world) {
    GameObject* p = owner_.parent();
    SetLocalRotation(p ? p->transform.rotation().inverse() * world : world);
}

void Transform::LookAt(const Vector3& worldTarget) {
    SetRotation(Quaternion::LookRotation(worldTarget - position()));
}

// --- GameObject

namespace {
constexpr size_t kFirstRoom = 4;  // children or components an object has room for at first
}  // namespace

GameObject::GameObject(std::string n, int scene) : name(std::move(n)), scene_(scene) {}

GameObject::~GameObject() {
    KeptPath();
    // Children still attached become roots: their paths and activity are their own from now on.
    if (!children_.empty()) ObjectRegistry::Get().Reshaped();
    for (auto& c : children_)
        if (GameObject* child = c.get()) {
            child->SetActiveTree(true);
            child->transform.Moved();
        }
}

bool GameObject::ActiveByWalk() const {
    for (const GameObject* g = this; g; g = g->parent())
        if (!g->activeSelf_) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    GameObject* p = parent();
    SetActiveTree(!p || p->activeInHierarchy());
    if (Engine::Exists()) Engine::Get().RefreshTree(*this);
}

void GameObject::SetParent(GameObject* newParent) {
    for (GameObject* g = newParent; g; g = g->parent())
        MOMSIM_CHECK(g != this, "SetParent would make an object its own ancestor");
    ObjectRegistry::Get().Reshaped();
    if (GameObject* old = parent()) {
        auto& siblings = old->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), Ref<GameObject>(this)),
                       siblings.end());
    }
    parent_ = newParent;
    transform.Moved();
    if (newParent) {
        // Most parents get a few children: room for them at once, not by doubling from one.
        if (newParent->children_.capacity() == 0) newParent->children_.reserve(kFirstRoom);
        newParent->children_.push_back(this);
        SetSceneRecursive(newParent->scene_);
    }
    SetActiveTree(!newParent || newParent->activeInHierarchy());
    if (Engine::Exists()) Engine::Get().RefreshTree(*this);
}

void GameObject::AdoptNew(GameObject& child) {
#ifndef NDEBUG
    MOMSIM_CHECK(!child.parent_.get() && child.children_.empty() && child.components_.empty(),
                 "AdoptNew takes an object just made");
#endif
    child.parent_ = this;
    if (children_.capacity() == 0) children_.reserve(kFirstRoom);
    children_.push_back(&child);
    child.scene_ = scene_;
    child.activeInTree_ = child.activeSelf_ && activeInHierarchy();
    child.transform.Moved();  // its world values, if read while it was a root, no longer hold
}

GameObject* GameObject::GetChild(size_t index) const {
    MOMSIM_CHECK(index < children_.size(), "GetChild index out of range");
    return children_[index].get();
}

GameObject* GameObject::FindChild(std::string_view childName) const {
    for (auto& c : children_)
        if (c && c->name == childName) return c.get();
    return nullptr;
}

std::string GameObject::path() const {
    // Built in place from the end, in one allocation.
    size_t size = name.size();
    for (const GameObject* g = parent(); g; g = g->parent())
        size += g->name.size() + 1;
    std::string p(size, '/');
    size_t end = size;
    for (const GameObject* g = this; g; g = g->parent()) {
        end -= g->name.size();
        std::memcpy(p.data() + end, g->name.data(), g->name.size());
        if (end > 0) --end;
    }
    return p;
}

const std::string& GameObject::KeptPath() {
    ObjectRegistry& registry = ObjectRegistry::Get();
    if (pathKeptAt_ != registry.shapes()) {
        GameObject* p = parent();
        registry.WriteJoined(slot(), p ? &p->KeptPath() : nullptr, name);
        pathKeptAt_ = registry.shapes();
    }
    const std::string& kept = registry.Written(slot());
#ifndef NDEBUG
    MOMSIM_CHECK(kept == path(), "a kept path disagrees with the names");
#endif
    return kept;
}

void GameObject::Attach(std::unique_ptr<Component> component, ComponentKind kind,
                        uint8_t emptyHooks) {
    component->owner_ = this;
    component->kind_ = kind;
    component->lacks_ |= emptyHooks;
    if (emptyHooks & Component::kLacksStart) component->started_ = true;
    component->scene_ = scene_;
    Component& c = *component;
    if (components_.capacity() == 0) components_.reserve(kFirstRoom);
    components_.push_back(std::move(component));
    if (Engine::Exists()) Engine::Get().OnComponentAdded(c);
}

void GameObject::SetActiveTree(bool parentActive) {
    activeInTree_ = activeSelf_ && parentActive;
    for (auto& c : children_)
        if (GameObject* child = c.get()) child->SetActiveTree(activeInTree_);
}

void GameObject::SetSceneRecursive(int scene) {
    scene_ = scene;
    for (auto& c : components_) {
        if (c->scene_ == scene) continue;
        c->scene_ = scene;
        if (c->listed_ && Engine::Exists()) Engine::Get().Rescene(*c);
    }
    for (auto& c : children_)
        if (c) c->SetSceneRecursive(scene);
}

// --- Component

Component::Component() = default;

Component::~Component() {
    if (owner_) ObjectRegistry::Get().NameAfter(slot(), owner_->slot(), owner_->generation());
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (Engine::Exists()) Engine::Get().Refresh(*this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && awoken_ && !owner_->destroying() && owner_->activeInHierarchy();
}

void Component::ChangeTicking(bool on) {
    ticks_ = on;
    if (owner_ && Engine::Exists()) Engine::Get().Retick(*this);
}

SequenceHandle Component::StartSequence(Sequence sequence) {
    return Engine::Get().scheduler().Start(*this, std::move(sequence));
}

void Component::StopSequence(SequenceHandle handle) {
    Engine::Get().scheduler().Stop(handle);
}

void Component::StopAllSequences() {
    Engine::Get().scheduler().StopAllOf(*this, false);
}

void Component::Invoke(std::function<void()> action, float delaySeconds) {
    Engine::Get().scheduler().Delay(*this, std::move(action), delaySeconds);
}

void Component::CancelInvoke() {
    Engine::Get().scheduler().StopDelayedOf(*this);
}

}  // namespace momsim
