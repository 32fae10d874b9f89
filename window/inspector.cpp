/*
 * Draws a debugging overlay with Dear ImGui: object trees, the selected object's components,
 * stored values, the trace and timings. Init sets up ImGui and its two backends, and until it has
 * succeeded the other methods do nothing. While visible, Process feeds events to ImGui and reports
 * which ones it took, and Draw builds and renders a whole ImGui frame. A click in Tree sets
 * selected_, which Components reads later in the same frame, so the selection panel follows at
 * once.
 */
#include "window/inspector.h"

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <cxxabi.h>
#include <imgui.h>

#include <cstdlib>
#include <memory>
#include <variant>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/visual.h"

namespace momsim::window {

namespace {

// The demangled name is allocated with malloc, so it is released with std::free. If demangling
// fails, the raw type name is used. A leading "momsim::" of 8 characters is cut, so momsim::Button
// shows as Button.
std::string TypeName(const Component& c) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(typeid(c).name(), nullptr, nullptr, &status), std::free);
    std::string s = status == 0 && name ? name.get() : typeid(c).name();
    if (s.rfind("momsim::", 0) == 0) s = s.substr(8);
    return s;
}

void Vec(const char* label, const Vector3& v) {
    ImGui::Text("%s: %.2f, %.2f, %.2f", label, static_cast<double>(v.x), static_cast<double>(v.y),
                static_cast<double>(v.z));
}

// The fields of the engine's own components; game components show their type and flags.
void Fields(Component& c) {
    ImGui::Text("enabled: %s", c.enabled() ? "yes" : "no");
    // The first matching cast wins, so a type derived from one listed here shows that one's
    // fields, and a more specific type has to be tested before its base. Types that match nothing
    // show just the enabled flag.
    if (auto* t = dynamic_cast<Text*>(&c)) {
        ImGui::TextWrapped("text: \"%s\"", t->text.c_str());
        ImGui::Text("font size: %.0f", static_cast<double>(t->fontSize));
    } else if (auto* i = dynamic_cast<Image*>(&c)) {
        ImGui::Text("sprite: %s  fill: %.2f  alpha: %.2f  greyed: %s", i->sprite.c_str(),
                    static_cast<double>(i->fillAmount), static_cast<double>(i->alpha),
                    i->greyedOut ? "yes" : "no");
    } else if (auto* b = dynamic_cast<Button*>(&c)) {
        ImGui::Text("handler: %s  interactable: %s  can click: %s", b->label().c_str(),
                    b->interactable ? "yes" : "no", b->CanClick() ? "yes" : "no");
        if (!b->CanClick()) ImGui::TextWrapped("blocked: %s", UiBlocker(*b).c_str());
    } else if (auto* g = dynamic_cast<CanvasGroup*>(&c)) {
        ImGui::Text("alpha: %.2f  interactable: %s  blocks raycasts: %s",
                    static_cast<double>(g->alpha), g->interactable ? "yes" : "no",
                    g->blocksRaycasts ? "yes" : "no");
    } else if (auto* r = dynamic_cast<RectTransform*>(&c)) {
        Vec("anchor min", r->anchorMin);
        Vec("anchor max", r->anchorMax);
        Vec("pivot", r->pivot);
        Vec("anchored position", r->anchoredPosition);
        Vec("size delta", r->sizeDelta);
    } else if (auto* s = dynamic_cast<Slider*>(&c)) {
        ImGui::Text("value: %.2f (%.2f..%.2f)", static_cast<double>(s->value),
                    static_cast<double>(s->minValue), static_cast<double>(s->maxValue));
    } else if (auto* a = dynamic_cast<AudioSource*>(&c)) {
        // The clip may be unset, so its name is read after a test and a dash stands in for none.
        ImGui::Text("clip: %s  playing: %s  volume: %.2f  mute: %s  loop: %s",
                    a->clip ? a->clip->name.c_str() : "-", a->isPlaying() ? "yes" : "no",
                    static_cast<double>(a->volume), a->mute ? "yes" : "no", a->loop ? "yes" : "no");
    } else if (auto* v = dynamic_cast<Visual*>(&c)) {
        Vec("size", v->size);
        Vec("offset", v->offset);
        ImGui::Text("colour: %.2f %.2f %.2f  label: %s", static_cast<double>(v->color.r),
                    static_cast<double>(v->color.g), static_cast<double>(v->color.b),
                    v->showLabel ? "yes" : "no");
    } else if (auto* col = dynamic_cast<Collider*>(&c)) {
        Vec("center", col->center);
        Vec("size", col->size);
        ImGui::Text("trigger: %s", col->isTrigger ? "yes" : "no");
    } else if (auto* tw = dynamic_cast<Tween*>(&c)) {
        ImGui::Text("id: %s  playing: %s  progress: %.2f", tw->id.c_str(),
                    tw->playing() ? "yes" : "no", static_cast<double>(tw->progress()));
    } else if (auto* ty = dynamic_cast<TypingText*>(&c)) {
        ImGui::TextWrapped("end text: \"%s\"  shown: %zu", ty->endText.c_str(),
                           ty->shownCharacters());
    }
}

}  // namespace

bool Inspector::Init(SDL_Window* window, SDL_GLContext context) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    // With no ini file ImGui saves no window layout, so each run starts from the positions given
    // in Draw.
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::StyleColorsDark();
    // The ImGui context must exist before the backends start. If the SDL part fails, the GL part
    // is not tried and ready_ stays false.
    ready_ = ImGui_ImplSDL2_InitForOpenGL(window, context) &&
             ImGui_ImplOpenGL3_Init("#version 330 core");
    return ready_;
}

Inspector::~Inspector() {
    if (!ready_) return;
    // The backends use the ImGui context and the GL part frees GL objects, so they go first, and
    // the GL context must still be current.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

bool Inspector::Process(const SDL_Event& event) {
    if (!ready_ || !visible) return false;
    ImGui_ImplSDL2_ProcessEvent(&event);
    const ImGuiIO& io = ImGui::GetIO();
    bool mouse = event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP ||
                 event.type == SDL_MOUSEWHEEL || event.type == SDL_MOUSEMOTION;
    bool keys = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP || event.type == SDL_TEXTINPUT;
    // ImGui sees the event even when this returns false; the capture flags decide whether the
    // caller is told it was taken. Other kinds of event, such as window changes, are passed to
    // ImGui but never reported as taken.
    return (mouse && io.WantCaptureMouse) || (keys && io.WantCaptureKeyboard);
}

void Inspector::Tree(GameObject& g) {
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (g.childCount() == 0) flags |= ImGuiTreeNodeFlags_Leaf;
    if (selected_.get() == &g) flags |= ImGuiTreeNodeFlags_Selected;
    bool live = g.activeInHierarchy();
    if (!live) ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(140, 140, 140, 255));
    // The object's address is the node's id, so objects sharing a name open and close separately.
    bool open = ImGui::TreeNodeEx(static_cast<void*>(&g), flags, "%s%s", g.name.c_str(),
                                  g.activeSelf() ? "" : "  (off)");
    // Popped before the children are drawn, so each child sets its colour from its own state.
    if (!live) ImGui::PopStyleColor();
    // This asks about the last item drawn, so it must come before the children.
    if (ImGui::IsItemClicked()) selected_ = &g;
    if (open) {
        for (const auto& child : g.children())
            if (GameObject* c = child.get()) Tree(*c);
        // A leaf node counts as open as well, so it too needs its pop here.
        ImGui::TreePop();
    }
}

void Inspector::Components(GameObject& g) {
    ImGui::Text("%s", g.path().c_str());
    ImGui::Text("active: %s (in hierarchy: %s)  tag: %s", g.activeSelf() ? "yes" : "no",
                g.activeInHierarchy() ? "yes" : "no", g.tag.c_str());
    Vec("position", g.transform.position());
    Vec("scale", g.transform.localScale());
    for (const auto& c : g.components()) {
        // Two components of one type would otherwise share a header id and fold together.
        ImGui::PushID(c.get());
        if (ImGui::CollapsingHeader(TypeName(*c).c_str(), ImGuiTreeNodeFlags_DefaultOpen))
            Fields(*c);
        ImGui::PopID();
    }
}

void Inspector::Draw(Engine& engine, const std::deque<std::string>& trace,
                     const FrameTimes& times) {
    if (!ready_ || !visible) return;
    // The backends' new-frame calls supply the window size and input that ImGui::NewFrame then
    // uses, so they come first.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();

    ImGui::SetNextWindowPos({10, 10}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({420, 560}, ImGuiCond_FirstUseEver);
    ImGui::Begin("Scenes");
    ImGui::Text("frame %.1f ms  steps %.1f ms  draw %.1f ms", times.frameMs, times.stepMs,
                times.drawMs);
    ImGui::Text("shapes %d  UI elements %d  scene \"%s\"  game time %.1f s", times.shapes,
                times.uiElements, engine.activeSceneName().c_str(), engine.time().time);
    ImGui::Separator();
    for (int scene : {engine.activeSceneId(), Engine::kPersistentScene}) {
        const char* title = scene == Engine::kPersistentScene ? "persistent" : "active scene";
        if (ImGui::TreeNodeEx(title, ImGuiTreeNodeFlags_DefaultOpen)) {
            for (GameObject* root : engine.RootObjects(scene))
                Tree(*root);
            ImGui::TreePop();
        }
    }
    ImGui::End();

    ImGui::SetNextWindowPos({440, 10}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({420, 380}, ImGuiCond_FirstUseEver);
    ImGui::Begin("Selected");
    if (GameObject* g = selected_.get())
        Components(*g);
    else
        ImGui::Text("click an object in Scenes");
    ImGui::End();

    ImGui::SetNextWindowPos({440, 400}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({420, 300}, ImGuiCond_FirstUseEver);
    ImGui::Begin("Store and trace");
    if (ImGui::CollapsingHeader("store", ImGuiTreeNodeFlags_DefaultOpen)) {
        // The last branch takes the value as a string; std::get would throw if the store held some
        // further type.
        for (const auto& [key, value] : engine.prefs().values()) {
            if (const auto* i = std::get_if<int32_t>(&value))
                ImGui::Text("%s = %d", key.c_str(), *i);
            else if (const auto* f = std::get_if<float>(&value))
                ImGui::Text("%s = %g", key.c_str(), static_cast<double>(*f));
            else
                ImGui::Text("%s = \"%s\"", key.c_str(), std::get<std::string>(value).c_str());
        }
    }
    if (ImGui::CollapsingHeader("trace", ImGuiTreeNodeFlags_DefaultOpen)) {
        // The deque is walked from the back, so its last line appears on top.
        for (auto it = trace.rbegin(); it != trace.rend(); ++it)
            ImGui::TextUnformatted(it->c_str());
    }
    ImGui::End();

    ImGui::Render();
    // This draws over what is already in the framebuffer, so Draw has to come after the scene.
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace momsim::window
