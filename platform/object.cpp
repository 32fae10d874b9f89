#include "platform/object.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "platform/engine.h"
#include "platform/physics.h"

namespace momsim {

void ObjectRegistry::Register(Object* object, uint32_t& slot, uint32_t& generation) {
    if (slots_.empty()) {
        slots_.emplace_back();
        names_.emplace_back();
    }
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
        names_.emplace_back();
    }
    slots_[slot].object = object;
    generation = slots_[slot].generation;
    ++live_;
}

void ObjectRegistry::Unregister(uint32_t slot) {
    if (slot == 0 || slot >= slots_.size()) return;
    slots_[slot].object = nullptr;
    ++slots_[slot].generation;
    free_.push_back(slot);
    --live_;
}

std::string* ObjectRegistry::NameToWrite(uint32_t slot) {
    if (slot == 0 || slot >= names_.size()) return nullptr;
    names_[slot].aliasSlot = 0;
    return &names_[slot].name;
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

Object::Object() {
    ObjectRegistry::Get().Register(this, slot_, generation_);
}
Object::~Object() {
    ObjectRegistry::Get().Unregister(slot_);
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

GameObject::GameObject(std::string n, int scene) : name(std::move(n)), scene_(scene) {}

GameObject::~GameObject() {
    if (std::string* slotName = ObjectRegistry::Get().NameToWrite(slot())) WritePath(*slotName);
    // Children still attached become roots: their activity is their own from now on.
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
    if (GameObject* old = parent()) {
        auto& siblings = old->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), Ref<GameObject>(this)),
                       siblings.end());
    }
    parent_ = newParent;
    transform.Moved();
    if (newParent) {
        newParent->children_.push_back(this);
        SetSceneRecursive(newParent->scene_);
    }
    SetActiveTree(!newParent || newParent->activeInHierarchy());
    if (Engine::Exists()) Engine::Get().RefreshTree(*this);
}

GameObject* GameObject::GetChild(size_t index) const {
    MOMSIM_CHECK(index < children_.size(), "GetChild index out of range");
    return children_[index].get();
}

GameObject* GameObject::FindChild(const std::string& childName) const {
    for (auto& c : children_)
        if (c && c->name == childName) return c.get();
    return nullptr;
}

std::string GameObject::path() const {
    std::string p;
    WritePath(p);
    return p;
}

void GameObject::WritePath(std::string& p) const {
    // Built in place from the end: every object destroyed names itself this way, into the
    // string its registry slot already has.
    size_t size = name.size();
    for (const GameObject* g = parent(); g; g = g->parent())
        size += g->name.size() + 1;
    p.assign(size, '/');
    size_t end = size;
    for (const GameObject* g = this; g; g = g->parent()) {
        end -= g->name.size();
        std::memcpy(p.data() + end, g->name.data(), g->name.size());
        if (end > 0) --end;
    }
}

void GameObject::Attach(std::unique_ptr<Component> component, ComponentKind kind) {
    component->owner_ = this;
    component->kind_ = kind;
    component->scene_ = scene_;
    Component& c = *component;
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

void Component::SetTicking(bool on) {
    if (ticks_ == on) return;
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
