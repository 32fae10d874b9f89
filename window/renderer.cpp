/*
 * Draws one frame of the game with OpenGL: the lit 3D world, then labels and the objective arrow,
 * then the interface, adverts and the window's note. Shapes are queued before they are drawn:
 * world shapes go into instance lists per mesh that FlushWorld sorts and draws, and 2D shapes
 * become vertices in one list that FlushUi paints in the order added. Init must succeed with a GL
 * context current before Draw is called. Draw sets the report pointer, window size, matrix and
 * view planes first, because the queueing methods read them.
 */
#include "window/renderer.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "level/game_manager.h"
#include "level/level_manager.h"
#include "platform/camera_view.h"
#include "platform/engine.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/visual.h"
#include "window/ad_panel.h"
#include "window/gl.h"

namespace momsim::gfx {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kLabelDistance = 3.5f;  // items show their names when the player is this near
// Also the fog colour, so distant shapes fade towards the cleared background.
const Color kSky = Color::Hex(0xbfd8ea);
const Color kMarker = Color::Hex(0xffc21a);

// Shader bodies shared by desktop GL 3.3 and GL ES 3.0; only the first line differs.
constexpr const char* kVersion = "#version 330 core\n";

// Lit per vertex: the shapes are flat-sided boxes and smooth round ones, which look the same
// lit per vertex, and the software renderer then shades each pixel with one colour read.
constexpr const char* kWorldVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aM0;
layout(location = 3) in vec4 aM1;
layout(location = 4) in vec4 aM2;
layout(location = 5) in vec4 aM3;
layout(location = 6) in vec4 aColor;
layout(location = 7) in float aGlow;
uniform mat4 uViewProj;
uniform vec3 uLightDir;
uniform vec3 uEye;
uniform vec3 uFog;
out vec4 vColor;
void main() {
    mat4 m = mat4(aM0, aM1, aM2, aM3);
    vec4 w = m * vec4(aPos, 1.0);
    vec3 n = normalize(transpose(inverse(mat3(m))) * aNormal);
    vec3 v = normalize(uEye - w.xyz);
    if (dot(n, v) < 0.0) n = -n;
    float diffuse = max(dot(n, -uLightDir), 0.0);
    vec3 ambient = mix(vec3(0.38, 0.36, 0.42), vec3(0.60, 0.62, 0.68), 0.5 + 0.5 * n.y);
    vec3 c = aColor.rgb * (ambient + vec3(0.75, 0.72, 0.66) * diffuse);
    // Darkened silhouettes keep shapes apart where colours are close.
    float rim = 1.0 - max(dot(n, v), 0.0);
    c *= 1.0 - 0.35 * rim * rim * rim;
    c = mix(c, aColor.rgb, aGlow);
    float fog = clamp((length(uEye - w.xyz) - 35.0) / 80.0, 0.0, 0.7);
    vColor = vec4(mix(c, uFog, fog), aColor.a);
    gl_Position = uViewProj * w;
}
)";

constexpr const char* kWorldFs = R"(
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)";

// Positions arrive in window pixels with y growing downwards and leave in clip space with y
// growing upwards: on a screen 1280 wide, x 320 becomes -0.5, and y 0 becomes 1, the top edge.
constexpr const char* kUiVs = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
layout(location = 4) in float aRadius;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec4 vShape;
out float vRadius;
void main() {
    vUv = aUv;
    vColor = aColor;
    vShape = aShape;
    vRadius = aRadius;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// vShape holds the pixel's offset from the rectangle's centre in xy and the half size in zw; a
// half size of 0 skips the rounding, as glyphs and square boxes need. For a half size of (50, 20)
// and radius 10, the pixel at (50, 0) has q = (10, -10) and d = 0, so it gets half coverage; half
// a pixel further in it is fully covered.
constexpr const char* kUiFs = R"(
precision mediump float;
uniform sampler2D uAtlas;
in vec2 vUv;
in vec4 vColor;
in vec4 vShape;
in float vRadius;
out vec4 fragColor;
void main() {
    float a = texture(uAtlas, vUv).r;
    if (vShape.z > 0.0) {
        // A rounded rectangle: the distance to its edge, soft over one pixel.
        vec2 q = abs(vShape.xy) - vShape.zw + vec2(vRadius);
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vRadius;
        a *= clamp(0.5 - d, 0.0, 1.0);
    }
    fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

// Returns 0 on failure, with the driver's log in `why` and the shader object deleted. The version
// line and the body go to GL as two strings; null lengths mean both end at their terminating zero.
GLuint Compile(GLenum type, const char* body, std::string& why) {
    GLuint s = glCreateShader(type);
    const char* parts[] = {kVersion, body};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        why = std::string("shader: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint Program(const char* vs, const char* fs, std::string& why) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, why);
    if (!v) return 0;
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, why);
    if (!f) return 0;
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // A shader that is still attached is just marked here and goes away with its program, so
    // Destroy has to delete nothing but the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        why = "shader program did not link";
        return 0;
    }
    return p;
}

// Uploaded as it lies in memory: Init reads the position at byte 0 and the normal at byte 12, so a
// change of fields or their order must be matched there.
struct Vertex {
    float px, py, pz, nx, ny, nz;
};

// The unit shapes, centred on the origin, one unit across.
enum MeshId { kBox, kCylinder, kSphere, kPlane, kRing, kCone, kDisc, kMeshCount };

// Adds a flat rectangle around c, where u and w are half its edges. It has four vertices of its
// own because they carry the face's normal; sharing them with a neighbouring face would round off
// the lighting at the edge. The winding depends on u and w and is put right at the end of
// BuildMesh.
void Quad(std::vector<Vertex>& v, std::vector<uint16_t>& idx, Vector3 c, Vector3 u, Vector3 w,
          Vector3 n) {
    auto base = static_cast<uint16_t>(v.size());
    for (Vector3 p : {c - u - w, c + u - w, c + u + w, c - u + w})
        v.push_back({p.x, p.y, p.z, n.x, n.y, n.z});
    for (int i : {0, 1, 2, 0, 2, 3})
        idx.push_back(static_cast<uint16_t>(base + i));
}

// Appends one unit shape to empty lists. The helpers place vertices with their normals and may
// wind triangles either way; the last loop settles the winding from those normals, so a new shape
// needs correct outward normals but no care over index order. Indices are 16 bit, which holds the
// largest shape here, the sphere, with 13 rings of 25 vertices, or 325.
void BuildMesh(MeshId id, std::vector<Vertex>& v, std::vector<uint16_t>& idx) {
    constexpr int kSeg = 24;
    // Adds a circle of vertices at height y and returns the index of the first. ny and nr are the
    // upward and outward parts of the normal. The loop runs to kSeg inclusive, giving 25 vertices
    // for 24 segments: the last repeats the first one's place, so callers can use i + 1 without
    // wrapping.
    auto ring = [&](float y, float r, float ny, float nr) {
        auto base = static_cast<uint16_t>(v.size());
        for (int i = 0; i <= kSeg; ++i) {
            float a = 2 * kPi * static_cast<float>(i) / kSeg;
            float c = std::cos(a), s = std::sin(a);
            v.push_back({c * r, y, s * r, c * nr, ny, s * nr});
        }
        return base;
    };
    // Adds a filled disc as a fan around a centre vertex. It makes its own rim, as its normals
    // point straight up or down while a side wall's point outwards. k 0 stands for the centre and
    // other values for rim vertex k - 1, so segment 0 is centre, rim 0, rim 1.
    auto cap = [&](float y, float r, float ny) {
        auto centre = static_cast<uint16_t>(v.size());
        v.push_back({0, y, 0, 0, ny, 0});
        uint16_t rim = ring(y, r, ny, 0);
        for (int i = 0; i < kSeg; ++i)
            for (int k : {0, 1 + i, 2 + i})
                idx.push_back(static_cast<uint16_t>(k == 0 ? centre : rim + k - 1));
    };
    switch (id) {
        case kBox: {
            const Vector3 X{0.5f, 0, 0}, Y{0, 0.5f, 0}, Z{0, 0, 0.5f};
            Quad(v, idx, X, Y, Z, {1, 0, 0});
            Quad(v, idx, -X, Y, Z, {-1, 0, 0});
            Quad(v, idx, Y, X, Z, {0, 1, 0});
            Quad(v, idx, -Y, X, Z, {0, -1, 0});
            Quad(v, idx, Z, X, Y, {0, 0, 1});
            Quad(v, idx, -Z, X, Y, {0, 0, -1});
            break;
        }
        case kCylinder: {
            uint16_t bottom = ring(-0.5f, 0.5f, 0, 1);
            uint16_t top = ring(0.5f, 0.5f, 0, 1);
            // Corners 0 to 3 of a side panel are bottom i, bottom i + 1, top i + 1 and top i,
            // split into two triangles.
            for (int i = 0; i < kSeg; ++i)
                for (int k : {0, 1, 2, 0, 2, 3}) {
                    int a = k == 0 || k == 3 ? i : i + 1;
                    bool up = k >= 2;
                    idx.push_back(static_cast<uint16_t>((up ? top : bottom) + a));
                }
            cap(0.5f, 0.5f, 1);
            cap(-0.5f, 0.5f, -1);
            break;
        }
        case kSphere: {
            constexpr int kRows = 12;
            std::vector<uint16_t> rows;
            // Rings climb from the lower pole at t = 0 to the upper one at t = pi. The polar rings
            // shrink to about a point, so some triangles there have no area, which draws nothing.
            for (int r = 0; r <= kRows; ++r) {
                float t = kPi * static_cast<float>(r) / kRows;
                rows.push_back(
                    ring(-0.5f * std::cos(t), 0.5f * std::sin(t), -std::cos(t), std::sin(t)));
            }
            for (int r = 0; r < kRows; ++r)
                for (int i = 0; i < kSeg; ++i)
                    for (int k : {0, 1, 3, 0, 3, 2}) {
                        int row = r + (k >= 2 ? 1 : 0);
                        int col = i + (k % 2);
                        idx.push_back(static_cast<uint16_t>(rows[static_cast<size_t>(row)] + col));
                    }
            break;
        }
        case kPlane:
            Quad(v, idx, {0, 0, 0}, {0.5f, 0, 0}, {0, 0, 0.5f}, {0, 1, 0});
            break;
        case kRing: {
            // A flat band between radius 0.38 and 0.5, with no thickness and its normals pointing
            // up.
            uint16_t inner = ring(0, 0.38f, 1, 0);
            uint16_t outer = ring(0, 0.5f, 1, 0);
            for (int i = 0; i < kSeg; ++i)
                for (int k : {0, 1, 2, 0, 2, 3}) {
                    int a = k == 0 || k == 3 ? i : i + 1;
                    idx.push_back(static_cast<uint16_t>((k >= 2 ? outer : inner) + a));
                }
            break;
        }
        case kCone: {
            // Apex down: the arrow over a checkpoint points at it.
            auto apex = static_cast<uint16_t>(v.size());
            v.push_back({0, -0.5f, 0, 0, -1, 0});
            // The side runs from the apex at radius 0 to the rim at radius 0.5 over a height of 1,
            // so its outward normal is (1, -0.5) scaled to unit length, about 0.9 outwards and
            // 0.45 down.
            uint16_t rim = ring(0.5f, 0.5f, -0.45f, 0.9f);
            for (int i = 0; i < kSeg; ++i)
                for (int k : {0, 1 + i, 2 + i})
                    idx.push_back(static_cast<uint16_t>(k == 0 ? apex : rim + k - 1));
            cap(0.5f, 0.5f, 1);
            break;
        }
        case kDisc:
            cap(0, 0.5f, 1);
            break;
        default:
            break;
    }
    // Every triangle wound the same way round its outward normal, so back faces can be culled.
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        const Vertex& a = v[idx[t]];
        const Vertex& b = v[idx[t + 1]];
        const Vertex& c = v[idx[t + 2]];
        Vector3 face = Vector3::Cross({b.px - a.px, b.py - a.py, b.pz - a.pz},
                                      {c.px - a.px, c.py - a.py, c.pz - a.pz});
        Vector3 normal{a.nx + b.nx + c.nx, a.ny + b.ny + c.ny, a.nz + b.nz + c.nz};
        // The cross product gives the side the triangle faces by its index order. If that opposes
        // the sum of its corner normals, swapping two indices turns it round. Triangles without
        // area give 0 and stay as they are.
        if (Vector3::Dot(face, normal) < 0) std::swap(idx[t + 1], idx[t + 2]);
    }
}

// Closed shapes show only their outside; flat ones are seen from both sides.
bool Closed(int mesh) {
    return mesh == kBox || mesh == kCylinder || mesh == kSphere || mesh == kCone;
}

// Data for one copy of a mesh, uploaded as it lies in memory. Init points attributes 2 to 7 at
// these fields, so they must stay plain floats with model first.
struct Instance {
    float model[16];
    float color[4];
    float glow;
};

// vbo and ibo are filled once in Init; `instances` is refilled by FlushWorld for each batch. count
// is the number of indices, not of triangles.
struct Mesh {
    GLuint vao = 0, vbo = 0, ibo = 0, instances = 0;
    GLsizei count = 0;
};

// x, y is the place in window pixels and u, v the place in the atlas. lx, ly is the offset from
// the rectangle's centre and hx, hy its half size, both in pixels, for the rounded corners in the
// fragment shader; hx 0 turns those off.
struct UiVertex {
    float x, y, u, v, r, g, b, a, lx, ly, hx, hy, radius;
};

// Makes a label from an object name: a space goes in where a capital follows a small letter,
// underscores and hyphens become spaces, and capitals after the first letter become small.
// WaterBottle_big gives "Water bottle big", and TV_Remote gives "Tv remote".
std::string Pretty(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '_' || c == '-') c = ' ';
        if (i > 0 && std::isupper(static_cast<unsigned char>(c)) &&
            std::islower(static_cast<unsigned char>(name[i - 1])))
            out += ' ';
        out += (i > 0 && std::isupper(static_cast<unsigned char>(c))
                    ? static_cast<char>(std::tolower(c))
                    : c);
    }
    if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

Color Mul(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// A soft colour of its own for a sprite name; a name written "#rrggbb" is that colour.
Color SpriteColour(const std::string& sprite) {
    if (sprite.size() == 7 && sprite[0] == '#' &&
        sprite.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
        // The test above leaves exactly six hex digits, so stoul can't throw here. "#ff8000" gives
        // red 1, green 128 / 255 and blue 0.
        const unsigned long v = std::stoul(sprite.substr(1), nullptr, 16);
        auto channel = [&](int shift) { return static_cast<float>((v >> shift) & 0xff) / 255.0f; };
        return {channel(16), channel(8), channel(0), 1};
    }
    // A hash over the bytes of the name: the same name gets the same colour in every run, with no
    // table to keep. Two names may still come out alike.
    uint32_t h = 2166136261u;
    for (char ch : sprite)
        h = (h ^ static_cast<uint8_t>(ch)) * 16777619u;
    auto channel = [&](int shift) {
        // Maps a byte to 0.55 for 0 up to 0.95 for 255, which keeps the colours pale.
        return 0.55f + 0.4f * static_cast<float>((h >> shift) & 0xff) / 255.0f;
    };
    return {channel(0), channel(8), channel(16), 1};
}

// The weights add up to 1, so white has brightness 1 and comes out as 0.8 grey. Alpha is kept, so
// greying changes no transparency.
Color Grey(Color c) {
    float l = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    return {l * 0.8f, l * 0.8f, l * 0.8f, c.a};
}

// Gives the first active object tagged "Player", or null, which FindEye, World and Overlays each
// handle.
const GameObject* PlayerObject(const Engine& engine) {
    for (const GameObject* g : engine.AllObjects())
        if (g->tag == "Player" && g->activeInHierarchy()) return g;
    return nullptr;
}

// The current objective's checkpoint of the level being played, found as the runner's
// `walk-to objective` finds it.
const GameObject* CurrentObjective() {
    if (!GameManager::instance) return nullptr;
    Ref<LevelManager> level = GameManager::instance->currentLevel();
    if (!level) return nullptr;
    int index = level->currentObjective();
    // An index outside the list means there is no goal to show, and the test keeps the lookup
    // below in range.
    if (index < 0 || index >= static_cast<int>(level->levelObjectives.size())) return nullptr;
    const GameObject* g = level->levelObjectives[static_cast<size_t>(index)].Objective.get();
    // An inactive checkpoint counts as none, so it gets neither a marker nor an arrow.
    return g && g->activeInHierarchy() ? g : nullptr;
}

}  // namespace

// Returns the position, axes and lens to draw from. With an active camera they are copied from it;
// without one a view is made up, and the field of view and clip distances keep the defaults of
// Eye.
Eye FindEye(const Engine& engine) {
    // The same camera a tap on the world is picked through.
    const Camera* best = ActiveCamera(engine);
    Eye eye;
    if (best) {
        const Transform& t = best->transform();
        eye.position = t.position();
        eye.right = t.right();
        eye.up = t.up();
        eye.forward = t.forward();
        eye.fieldOfView = best->fieldOfView;
        eye.nearClip = best->nearClip;
        eye.farClip = best->farClip;
        return eye;
    }
    // No camera in the scene: look over the player's shoulder, or at the origin.
    Vector3 target{0, 1, 0};
    Vector3 back{0, 0, -1};
    if (const GameObject* p = PlayerObject(engine)) {
        target = p->transform.position() + Vector3{0, 1.2f, 0};
        Vector3 f = p->transform.forward();
        // The player's tilt is dropped so the view stays level. If the player faces almost
        // straight up or down, too little direction is left to normalise and `back` keeps its
        // default.
        f.y = 0;
        if (f.magnitude() > 0.1f) back = -f.normalized();
    }
    // With no player the target is (0, 1, 0), so the eye stands at (0, 3.8, -5.5) and looks
    // slightly down along +z.
    eye.position = target + back * 5.5f + Vector3{0, 2.8f, 0};
    eye.forward = (target - eye.position).normalized();
    // The order of the factors matters: in this left-handed world up x forward is right, (0, 1, 0)
    // x (0, 0, 1) = (1, 0, 0). Swapped, the picture would be mirrored.
    eye.right = Vector3::Cross(Vector3::up(), eye.forward).normalized();
    eye.up = Vector3::Cross(eye.forward, eye.right);
    return eye;
}

// Holds the GL objects, which live as long as the renderer, and the queues of the current frame.
// Add fills the world lists and FlushWorld empties them; Rect, Triangle and Label fill `ui` and
// FlushUi empties it.
struct Renderer::Impl {
    Font font;
    GLuint worldProgram = 0, uiProgram = 0;
    GLint uViewProj = -1, uLightDir = -1, uEye = -1, uFog = -1, uScreen = -1, uAtlas = -1;
    Mesh meshes[kMeshCount];
    std::vector<Instance> opaque[kMeshCount];
    // Shapes with an alpha below 0.999, drawn after the opaque ones.
    std::vector<Instance> clear[kMeshCount];
    // Second copies of the marker's shapes, which are in `opaque` or `clear` as well.
    std::vector<Instance> marker[kMeshCount];
    GLuint atlasTexture = 0;
    GLuint uiVao = 0, uiVbo = 0;
    std::vector<UiVertex> ui;
    std::vector<GlyphQuad> glyphs;
    Mat4 viewProj;
    // Rebuilt by Draw from viewProj before the first Add, which drops shapes by it.
    float frustum[6][4] = {};
    bool addingMarker = false;  // planes a x + b y + c z + d >= 0 inside, normalised
    Eye eye;
    int width = 0, height = 0;
    // Set by Draw to the Renderer's own report; Add, World, Overlays and Ui write through it
    // without a test, so none of them may run before that.
    DrawReport* report = nullptr;

    bool Init(const std::string& fontPath, std::string& why);
    void Destroy();
    void Add(MeshId mesh, const Mat4& model, Color c, float glow = 0);
    // The objective's marker: drawn like any shape, and again faintly where walls hide it.
    void AddMarker(MeshId mesh, const Mat4& model, Color c, float glow);
    void FlushWorld();
    bool Project(const Vector3& p, float& sx, float& sy) const;
    void World(const Engine& engine, double time);
    void Overlays(const Engine& engine, double time);
    void Ui(const UiLayout& layout, const PointerLook& pointer);
    void Advert(const AdPanel& ad);
    void Banner(const BannerCard& banner);
    void Badge(const std::string& text);
    std::string badge;
    void FlushUi();

    // 2D primitives in window pixels.
    void Rect(const UiRect& r, Color c, float radius = 0);
    void Triangle(Vector3 a, Vector3 b, Vector3 c, Color color);
    void Label(const std::string& text, float pixels, const UiRect& box, Color c, TextAlign align,
               TextVAlign v, size_t visible = static_cast<size_t>(-1));
    void Icon(const std::string& sprite, const UiRect& r, Color c, float alpha,
              const PointerLook& pointer);
};

// Needs a current GL context. On failure it returns false with a reason in `why`. The font is
// loaded first, because its atlas is uploaded further down.
bool Renderer::Impl::Init(const std::string& fontPath, std::string& why) {
    if (!font.Load(fontPath, why)) return false;
    worldProgram = Program(kWorldVs, kWorldFs, why);
    uiProgram = Program(kUiVs, kUiFs, why);
    if (!worldProgram || !uiProgram) return false;
    uViewProj = glGetUniformLocation(worldProgram, "uViewProj");
    uLightDir = glGetUniformLocation(worldProgram, "uLightDir");
    uEye = glGetUniformLocation(worldProgram, "uEye");
    uFog = glGetUniformLocation(worldProgram, "uFog");
    uScreen = glGetUniformLocation(uiProgram, "uScreen");
    uAtlas = glGetUniformLocation(uiProgram, "uAtlas");

    for (int id = 0; id < kMeshCount; ++id) {
        std::vector<Vertex> v;
        std::vector<uint16_t> idx;
        BuildMesh(static_cast<MeshId>(id), v, idx);
        Mesh& m = meshes[id];
        glGenVertexArrays(1, &m.vao);
        // The vertex array remembers the index buffer and the attribute setup made while it is
        // bound, so FlushWorld needs to bind just this array to draw. Each attribute also keeps
        // the buffer that was bound to GL_ARRAY_BUFFER at its pointer call, which is why vbo is
        // bound for 0 and 1 and `instances` for 2 to 7.
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(Vertex)), v.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(3 * sizeof(float)));
        glGenBuffers(1, &m.ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 2), idx.data(),
                     GL_STATIC_DRAW);
        m.count = static_cast<GLsizei>(idx.size());
        glGenBuffers(1, &m.instances);
        glBindBuffer(GL_ARRAY_BUFFER, m.instances);
        // A matrix attribute takes four slots of one vec4 each, so column c goes to slot 2 + c and
        // starts at byte c * 16. The divisor of 1 makes the value advance once per instance
        // instead of once per vertex.
        for (int c = 0; c < 4; ++c) {
            glEnableVertexAttribArray(static_cast<GLuint>(2 + c));
            glVertexAttribPointer(
                static_cast<GLuint>(2 + c), 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                reinterpret_cast<void*>(static_cast<size_t>(c) * 4 * sizeof(float)));
            glVertexAttribDivisor(static_cast<GLuint>(2 + c), 1);
        }
        glEnableVertexAttribArray(6);
        glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(offsetof(Instance, color)));
        glVertexAttribDivisor(6, 1);
        glEnableVertexAttribArray(7);
        glVertexAttribPointer(7, 1, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(offsetof(Instance, glow)));
        glVertexAttribDivisor(7, 1);
    }

    glGenTextures(1, &atlasTexture);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    // Atlas rows are one byte per pixel and tightly packed; GL's default expects each row to start
    // on a multiple of 4 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, Font::kAtlasWidth, Font::kAtlasHeight, 0, GL_RED,
                 GL_UNSIGNED_BYTE, font.atlas().data());
    // The texture has no mipmaps, and GL's default minifying filter needs them; without this line
    // the texture would be incomplete and text would not draw properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    glGenVertexArrays(1, &uiVao);
    glBindVertexArray(uiVao);
    glGenBuffers(1, &uiVbo);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    const GLsizei stride = sizeof(UiVertex);
    // Records into uiVao and reads from uiVbo, so both must be bound when it runs. The locations
    // match those declared in kUiVs.
    auto attr = [&](GLuint loc, int n, size_t offset) {
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
    };
    attr(0, 2, offsetof(UiVertex, x));
    attr(1, 2, offsetof(UiVertex, u));
    attr(2, 4, offsetof(UiVertex, r));
    attr(3, 4, offsetof(UiVertex, lx));
    attr(4, 1, offsetof(UiVertex, radius));
    glBindVertexArray(0);
    // One check covers the GL calls above. On an error the comma expression fills `why` and gives
    // false.
    return glGetError() == GL_NO_ERROR || (why = "GL refused the renderer's resources", false);
}

// GL ignores the name 0 when deleting, so this also works after an Init that stopped half way.
void Renderer::Impl::Destroy() {
    for (Mesh& m : meshes) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        glDeleteBuffers(1, &m.instances);
        glDeleteVertexArrays(1, &m.vao);
    }
    glDeleteBuffers(1, &uiVbo);
    glDeleteVertexArrays(1, &uiVao);
    glDeleteTextures(1, &atlasTexture);
    glDeleteProgram(worldProgram);
    glDeleteProgram(uiProgram);
}

void Renderer::Impl::Add(MeshId mesh, const Mat4& model, Color c, float glow) {
    // Shapes wholly outside the view cost the software renderer as much as seen ones: a sphere
    // around the unit shape against the view's six planes.
    Vector3 centre{model.m[12], model.m[13], model.m[14]};
    // Half the root of the summed squares of the three axis columns. Unscaled this is 0.5 *
    // sqrt(3) = 0.87, the distance from a unit cube's centre to its corner, so the sphere holds
    // any of the unit shapes, also when stretched.
    float radius =
        0.5f *
        std::sqrt(model.m[0] * model.m[0] + model.m[1] * model.m[1] + model.m[2] * model.m[2] +
                  model.m[4] * model.m[4] + model.m[5] * model.m[5] + model.m[6] * model.m[6] +
                  model.m[8] * model.m[8] + model.m[9] * model.m[9] + model.m[10] * model.m[10]);
    // The planes are normalised, so the sum is a distance in world units, negative outside. Beyond
    // one plane by more than the radius, no part can be seen. A shape near a corner of the view
    // may pass without being visible, which costs time but no correctness.
    for (const auto& p : frustum)
        if (p[0] * centre.x + p[1] * centre.y + p[2] * centre.z + p[3] < -radius) return;
    Instance inst;
    std::copy(std::begin(model.m), std::end(model.m), inst.model);
    inst.color[0] = c.r, inst.color[1] = c.g, inst.color[2] = c.b, inst.color[3] = c.a;
    inst.glow = glow;
    (c.a < 0.999f ? clear : opaque)[mesh].push_back(inst);
    if (addingMarker) marker[mesh].push_back(inst);
    // Counts shapes that passed the view test; a marker's second copy is not counted.
    ++report->shapes;
}

// Draws and empties the world lists in three passes: opaque shapes, translucent ones, then the
// hidden parts of the marker. The world program and its uniforms must already be set, as Draw does
// before calling World.
void Renderer::Impl::FlushWorld() {
    auto pass = [&](std::vector<Instance>* lists) {
        for (int id = 0; id < kMeshCount; ++id) {
            auto& list = lists[id];
            if (list.empty()) continue;
            Mesh& m = meshes[id];
            if (Closed(id))
                glEnable(GL_CULL_FACE);
            else
                glDisable(GL_CULL_FACE);
            glBindVertexArray(m.vao);
            glBindBuffer(GL_ARRAY_BUFFER, m.instances);
            // Replacing the whole buffer store lets the same buffer serve several passes in a
            // frame: draws already issued keep the old contents.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(Instance)),
                         list.data(), GL_STREAM_DRAW);
            glDrawElementsInstanced(GL_TRIANGLES, m.count, GL_UNSIGNED_SHORT, nullptr,
                                    static_cast<GLsizei>(list.size()));
            // Emptied here so that the next frame starts with no shapes left over.
            list.clear();
        }
    };
    // Near shapes first, so the depth test spares the shading of what they hide.
    Vector3 from = eye.position;
    auto distance = [&](const Instance& i) {
        float dx = i.model[12] - from.x, dy = i.model[13] - from.y, dz = i.model[14] - from.z;
        return dx * dx + dy * dy + dz * dz;
    };
    // The sort works within one mesh's list, since each list is a single draw call. Translucent
    // shapes keep the order in which World added them.
    for (auto& list : opaque)
        std::sort(list.begin(), list.end(),
                  [&](const Instance& a, const Instance& b) { return distance(a) < distance(b); });
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // The view mirrors the game's left-handed world into GL's right-handed eye, which turns the
    // outward (counter-clockwise) faces clockwise on screen.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    pass(opaque);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Translucent shapes are still hidden by nearer opaque ones but write no depth, so one shadow
    // or ring can't cut a hole in another drawn after it.
    glDepthMask(GL_FALSE);
    pass(clear);
    // Where the marker is hidden, a faint copy shows through, so a player sees which way to go
    // from the other side of a wall.
    for (auto& list : marker)
        for (Instance& i : list)
            i.color[3] *= 0.5f;
    // Passes just where something nearer has already been stored. Where an opaque part of the
    // marker itself was drawn the depths are equal, so the faint copy doesn't double it.
    glDepthFunc(GL_GREATER);
    pass(marker);
    glDepthFunc(GL_LESS);
    // Clearing the depth buffer obeys this mask, so leaving it off would keep Draw from clearing
    // depth in the next frame. The depth test is likewise back at GL_LESS for the next opaque
    // pass.
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(0);
}

void Renderer::Impl::AddMarker(MeshId mesh, const Mat4& model, Color c, float glow) {
    // Add reads this flag after its view test, so a marker outside the view goes into neither
    // list.
    addingMarker = true;
    Add(mesh, model, c, glow);
    addingMarker = false;
}

// Turns a world point into window pixels, with y growing downwards. True means in front of the
// eye, not on screen: a point far to the side still gives coordinates, beyond the window. On
// false, sx and sy are left untouched.
bool Renderer::Impl::Project(const Vector3& p, float& sx, float& sy) const {
    float c[4];
    viewProj.Apply(p, c);
    if (c[3] <= 1e-4f) return false;  // behind the eye
    // Dividing by w gives -1 to 1 across the window: 0.5 on a window 1280 wide becomes 0.75 * 1280
    // = 960.
    sx = (c[0] / c[3] * 0.5f + 0.5f) * static_cast<float>(width);
    sy = (0.5f - c[1] / c[3] * 0.5f) * static_cast<float>(height);
    return true;
}

// Queues a shape for each active object with an enabled Visual, adds shadows and the objective's
// marker, and flushes. On the way it gathers the screen box of the player's figure for the report.
void Renderer::Impl::World(const Engine& engine, double time) {
    const GameObject* player = PlayerObject(engine);
    Vector3 playerAt = player ? player->transform.position() : Vector3{};
    // The box starts inside out, so the first projected point sets all sides; if none projects,
    // maxY stays below minY and no box is reported.
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (const GameObject* g : engine.AllObjects()) {
        if (!g->activeInHierarchy()) continue;
        const Visual* visual = nullptr;
        for (const auto& c : g->components())
            if (auto* v = dynamic_cast<const Visual*>(c.get()); v && v->enabled()) {
                visual = v;
                break;
            }
        if (!visual) continue;
        const Transform& t = g->transform;
        // Read from the right: the offset is applied in the object's own space, then scaled,
        // turned and moved with it.
        Mat4 object = Mat4::Translate(t.position()) * Mat4::Rotate(t.rotation()) *
                      Mat4::Scale(t.lossyScale()) * Mat4::Translate(visual->offset);
        // A flat side would leave the shape's normals undefined; keep it a sliver instead.
        const Vector3 s{std::max(visual->size.x, 1e-3f), std::max(visual->size.y, 1e-3f),
                        std::max(visual->size.z, 1e-3f)};
        switch (visual->shape) {
            case VisualShape::Box:
                Add(kBox, object * Mat4::Scale(s), visual->color);
                break;
            case VisualShape::Plane:
                Add(kPlane, object * Mat4::Scale({s.x, 1, s.z}), visual->color);
                break;
            case VisualShape::Cylinder:
                Add(kCylinder, object * Mat4::Scale(s), visual->color);
                break;
            case VisualShape::Capsule: {
                // A cylinder with a ball at each end. For a size of 0.6 x 1.8 x 0.6, d is 0.6 and
                // body 1.2; the balls sit 0.6 above and below the middle and reach 0.3 further,
                // giving 1.8 in all. A shape lower than it is wide gets a body of 0.
                float d = std::max(s.x, s.z), r = d / 2;
                float body = std::max(s.y - d, 0.0f);
                Add(kCylinder, object * Mat4::Scale({s.x, body, s.z}), visual->color);
                for (float end : {-1.0f, 1.0f})
                    Add(kSphere,
                        object * Mat4::Translate({0, end * body / 2, 0}) *
                            Mat4::Scale({s.x, d, s.z}),
                        visual->color);
                (void)r;
                break;
            }
        }
        // The player's figure: its screen box, and a soft shadow under every moving thing.
        bool isPlayer = false;
        // Parts below the player in the hierarchy count as the figure too. With no player the
        // pointer is null, which no ancestor equals.
        for (const GameObject* a = g; a; a = a->parent())
            if (a == player) isPlayer = true;
        if (isPlayer) {
            // Projects the bottom and top of this part on its middle line. Its width is not
            // measured, which is why a least width is set below.
            for (float dy : {0.0f, s.y}) {
                float sx = 0, sy = 0;
                Vector3 p =
                    t.position() + t.rotation() * visual->offset + Vector3{0, dy - s.y / 2, 0};
                if (Project(p, sx, sy)) {
                    minX = std::min(minX, sx), maxX = std::max(maxX, sx);
                    minY = std::min(minY, sy), maxY = std::max(maxY, sy);
                }
            }
        }
        // A soft shadow under things standing on the floor (not under walls or the floor).
        Vector3 scaled = Vector3::Scale(s, t.lossyScale());
        Vector3 centre =
            t.position() + t.rotation() * Vector3::Scale(visual->offset, t.lossyScale());
        float bottom = centre.y - scaled.y / 2;
        // A crate 1 high with its bottom at 0.05 gets a shadow; a wall 3 high is too tall, and a
        // lamp whose bottom hangs at 1.8 is too far up. The player's parts are left out, as one
        // disc is drawn under the whole figure later.
        if (visual->shape != VisualShape::Plane && !isPlayer && scaled.y < 2.2f && bottom > -0.2f &&
            bottom < 0.3f) {
            // Lifted a little above the bottom so the shadow does not tie with the floor in the
            // depth test. The player's disc and the two marker layers use heights of their own for
            // the same reason.
            Mat4 under =
                Mat4::Translate({centre.x, bottom + 0.015f, centre.z}) * Mat4::Rotate(t.rotation());
            if (visual->shape == VisualShape::Box)
                Add(kPlane, under * Mat4::Scale({scaled.x + 0.25f, 1, scaled.z + 0.25f}),
                    {0, 0, 0, 0.16f});
            else
                Add(kDisc, under * Mat4::Scale({scaled.x * 1.3f, 1, scaled.z * 1.3f}),
                    {0, 0, 0, 0.2f});
        }
    }
    if (player) {
        Add(kDisc, Mat4::Translate(playerAt + Vector3{0, 0.02f, 0}) * Mat4::Scale({1.1f, 1, 1.1f}),
            {0, 0, 0, 0.28f});
        if (maxY > minY) {
            // Head to feet on screen, and a figure's width around them.
            float h = maxY - minY;
            // A figure 200 pixels high is at least 90 wide, even if its parts line up on one
            // vertical line.
            float w = std::max(maxX - minX, h * 0.45f);
            float cx = (minX + maxX) / 2;
            report->player = {cx - w / 2, minY, w, h};
            // True if any part of the box overlaps the window, also when most of it is outside.
            report->playerShown = report->player.x + report->player.w > 0 &&
                                  report->player.x < static_cast<float>(width) &&
                                  report->player.y + report->player.h > 0 &&
                                  report->player.y < static_cast<float>(height);
        }
    }
    if (const GameObject* goal = CurrentObjective()) {
        Vector3 at = goal->transform.position();
        // Swings between 0 and 1, so the ring's size goes from 2.6 to 2.85.
        float pulse = 0.5f + 0.5f * static_cast<float>(std::sin(time * 4));
        float size = 2.6f + 0.25f * pulse;
        AddMarker(kRing, Mat4::Translate(at + Vector3{0, 0.04f, 0}) * Mat4::Scale({size, 1, size}),
                  {kMarker.r, kMarker.g, kMarker.b, 0.9f}, 1);
        AddMarker(kDisc, Mat4::Translate(at + Vector3{0, 0.03f, 0}) * Mat4::Scale({size, 1, size}),
                  {kMarker.r, kMarker.g, kMarker.b, 0.18f + 0.1f * pulse}, 1);
        float bob = 0.2f * static_cast<float>(std::sin(time * 3));
        // Turns 90 degrees a second about the vertical axis and hovers between 2.0 and 2.4 above
        // the checkpoint.
        Mat4 arrow = Mat4::Translate(at + Vector3{0, 2.2f + bob, 0}) *
                     Mat4::Rotate(Quaternion::Euler(0, static_cast<float>(time * 90), 0));
        AddMarker(kCone, arrow * Mat4::Scale({0.55f, 0.55f, 0.55f}), kMarker, 0.55f);
        // The shaft moves with the arrow. It spans 0.25 to 0.75 above the cone's middle and the
        // cone's wide end is at 0.275, so the two overlap slightly and show no gap.
        AddMarker(kBox, arrow * Mat4::Translate({0, 0.5f, 0}) * Mat4::Scale({0.2f, 0.5f, 0.2f}),
                  kMarker, 0.55f);
        report->objectiveShown = true;
    }
    FlushWorld();
}

// Queues name labels for things near the player and, when the goal is out of sight, an arrow at
// the screen edge. Draw calls it before Ui, so the game's own interface covers both.
void Renderer::Impl::Overlays(const Engine& engine, double time) {
    const GameObject* player = PlayerObject(engine);
    float scale = CanvasScaleFactor(static_cast<float>(width), static_cast<float>(height));
    if (player) {
        Vector3 at = player->transform.position();
        for (const GameObject* g : engine.AllObjects()) {
            if (!g->activeInHierarchy()) continue;
            const Visual* v = g->GetComponent<Visual>();
            if (!v || !v->enabled() || !v->showLabel) continue;
            Vector3 p = g->transform.position();
            Vector3 flat = p - at;
            // Height is ignored: a thing on a high shelf counts as near when the player stands
            // below it.
            flat.y = 0;
            if (flat.magnitude() > kLabelDistance) continue;
            float sx = 0, sy = 0;
            if (!Project(p + Vector3{0, v->size.y / 2 + 0.45f, 0}, sx, sy)) continue;
            std::string name = g->name;
            // A prop's holder is named after its field; the model under it names the thing.
            if (name.rfind("item", 0) == 0 && g->childCount() > 0)
                if (const GameObject* model = g->GetChild(0)) name = model->name;
            std::string text = Pretty(name);
            float px = 34 * scale, w = 0;
            // The width is summed at the same pixel size that Label uses below, so the pill fits
            // its text with 14 canvas units to spare on each side.
            for (uint32_t cp : DecodeUtf8(text))
                w += font.Advance(cp, px);
            UiRect box{sx - w / 2 - 14 * scale, sy - px, w + 28 * scale, px * 1.5f};
            Rect(box, {0.13f, 0.1f, 0.18f, 0.78f}, box.h / 2);
            Label(text, px, box, Color::Hex(0xffffff), TextAlign::Center, TextVAlign::Middle);
        }
    }
    if (const GameObject* goal = CurrentObjective()) {
        float sx = 0, sy = 0;
        // The ring on the floor decides: while it shows, no arrow is needed.
        Vector3 target = goal->transform.position();
        bool front = Project(target, sx, sy);
        // The marker must be this far inside the window to count as visible, and the arrow's tip
        // stays on the same inset border.
        float margin = 60 * scale;
        float w = static_cast<float>(width), h = static_cast<float>(height);
        bool inside = front && sx > margin && sx < w - margin && sy > margin && sy < h - margin;
        if (!inside) {
            // An arrow at the screen edge, pointing the way to the marker; a marker behind the
            // eye is shown at the bottom edge, on its side.
            Vector3 centre{w / 2, h / 2, 0};
            Vector3 d = Vector3{sx, sy, 0} - centre;
            if (!front) {
                // Project gave no coordinates, so the direction is built from the eye's own axes.
                // y grows downwards on screen and is made positive here, so the arrow points to
                // the lower half: a goal 3 to the right and 4 behind, level with the eye, gives
                // (3, 4), or (0.6, 0.8) at unit length.
                Vector3 to = target - eye.position;
                float side = Vector3::Dot(to, eye.right);
                float behind = -Vector3::Dot(to, eye.forward);
                d = {side, std::fabs(Vector3::Dot(to, eye.up)) + behind, 0};
            }
            // A goal at the very centre has no direction to normalise, so the arrow points down.
            if (d.magnitude() < 1e-3f) d = {0, 1, 0};
            d = d.normalized();
            // How far one can go along d before crossing the inset border sideways or up and down;
            // the smaller one is reached first. On 1280 x 720 with a margin of 60 and d = (0.6,
            // 0.8), tx is 967 and ty 375, so the tip lands at (865, 660).
            float tx = d.x != 0 ? (w / 2 - margin) / std::fabs(d.x) : 1e9f;
            float ty = d.y != 0 ? (h / 2 - margin) / std::fabs(d.y) : 1e9f;
            Vector3 tip = centre + d * std::min(tx, ty);
            Vector3 side{-d.y, d.x, 0};
            float len = 80 * scale * (1 + 0.08f * static_cast<float>(std::sin(time * 6)));
            Vector3 base = tip - d * len;
            // A larger dark triangle goes in first and shows as an outline round the bright one.
            Triangle(tip + d * 4 * scale, base + side * (len * 0.62f), base - side * (len * 0.62f),
                     {0.15f, 0.1f, 0.2f, 0.55f});
            Triangle(tip, base + side * (len * 0.5f), base - side * (len * 0.5f), kMarker);
            report->objectiveArrow = true;
        }
    }
}

// The simulated network's full-screen advert, over everything else.
void Renderer::Impl::Advert(const AdPanel& ad) {
    const float s = CanvasScaleFactor(static_cast<float>(width), static_cast<float>(height));
    Rect(ad.panel, {0.08f, 0.07f, 0.12f, 0.96f});
    Label(ad.titleText, 72 * s, ad.title, Color::Hex(0xffffff), TextAlign::Center,
          TextVAlign::Middle);
    Label(ad.countdownText, 46 * s, ad.countdown, Color::Hex(0xd8c8f0), TextAlign::Center,
          TextVAlign::Middle);
    Rect(ad.close, {1, 1, 1, 0.9f}, ad.close.h / 2);
    Label("X", 52 * s, ad.close, Color::Hex(0x1a1420), TextAlign::Center, TextVAlign::Middle);
}

// The simulated network's banner: plainly an advert, over the game's own screens.
void Renderer::Impl::Banner(const BannerCard& b) {
    // Corner and text sizes are fractions of the card's and badge's heights, so they follow
    // whatever size the layout gave.
    Rect(b.card, Color::Hex(0xfdfdfd), b.card.h * 0.08f);
    Rect({b.card.x, b.card.y + b.card.h - 2, b.card.w, 2}, Color::Hex(0xc9c9c9));
    Rect(b.badge, Color::Hex(0xf2b01e), b.badge.h * 0.2f);
    Label("Ad", b.badge.h * 0.55f, b.badge, Color::Hex(0x1a1420), TextAlign::Center,
          TextVAlign::Middle);
    Label(b.networkText, b.card.h * 0.3f, b.text, Color::Hex(0x3a3a3a), TextAlign::Left,
          TextVAlign::Middle);
}

// The window's own note, on a dark pill clear of the joystick and the action buttons.
void Renderer::Impl::Badge(const std::string& text) {
    const float s = CanvasScaleFactor(static_cast<float>(width), static_cast<float>(height));
    const float px = 38 * s;
    // Measured with the font size that Label gets below, so the pill has 30 canvas units to spare
    // at each end.
    float w = 0;
    for (uint32_t cp : DecodeUtf8(text))
        w += font.Advance(cp, px);
    const float boxW = w + 60 * s, boxH = px * 1.8f;
    const UiRect box{(static_cast<float>(width) - boxW) / 2,
                     static_cast<float>(height) - boxH - 24 * s, boxW, boxH};
    Rect(box, {0.1f, 0.08f, 0.14f, 0.82f}, boxH / 2);
    Label(text, px, box, Color::Hex(0xffffff), TextAlign::Center, TextVAlign::Middle);
}

// Queues a filled rectangle in window pixels. Invisible or empty ones are dropped, so callers may
// pass a width of 0, as an empty slider or fill does.
void Renderer::Impl::Rect(const UiRect& r, Color c, float radius) {
    if (c.a <= 0.002f || r.w <= 0 || r.h <= 0) return;
    float hx = r.w / 2, hy = r.h / 2;
    // Callers may ask for more than fits: on a 100 x 40 box a radius of 100 becomes 20, a pill,
    // and on a square it gives a circle.
    radius = std::clamp(radius, 0.0f, std::min(hx, hy));
    // Plain shapes sample a spot in the font atlas, so they need no other texture and go into the
    // same draw call as text.
    float su = font.whiteS(), sv = font.whiteT();
    // Square corners need no edge distance: the quad is the shape (half size 0 tells the
    // shader). Round ones get a pixel of margin so the soft edge is not cut.
    bool round = radius >= 0.5f;
    float m = round ? 1.0f : 0.0f;
    UiVertex corners[4];
    // Offsets from the centre, widened by the margin. The shader gets them along with the true
    // half size, so it can tell the extra pixel from the shape.
    const float xs[4] = {-hx - m, hx + m, hx + m, -hx - m};
    const float ys[4] = {-hy - m, -hy - m, hy + m, hy + m};
    for (int i = 0; i < 4; ++i)
        corners[i] = {
            r.x + hx + xs[i], r.y + hy + ys[i], su,    sv, c.r, c.g, c.b, c.a, xs[i], ys[i],
            round ? hx : 0,   round ? hy : 0,   radius};
    for (int i : {0, 1, 2, 0, 2, 3})
        ui.push_back(corners[i]);
}

// The zeros at the end switch off the shader's edge rounding. Corners may come in either order,
// since face culling is off by the time the interface is drawn.
void Renderer::Impl::Triangle(Vector3 a, Vector3 b, Vector3 c, Color color) {
    float su = font.whiteS(), sv = font.whiteT();
    for (Vector3 p : {a, b, c})
        ui.push_back({p.x, p.y, su, sv, color.r, color.g, color.b, color.a, 0, 0, 0, 0, 0});
}

// Queues one quad per glyph that the font lays out in the box. `visible` limits how many
// characters show; its default is the largest size_t, so the whole text appears.
void Renderer::Impl::Label(const std::string& text, float pixels, const UiRect& box, Color c,
                           TextAlign align, TextVAlign v, size_t visible) {
    if (c.a <= 0.002f || text.empty()) return;
    glyphs.clear();
    font.Layout(text, pixels, box, align, v, visible, glyphs);
    for (const GlyphQuad& q : glyphs) {
        UiVertex k[4] = {
            {q.x0, q.y0, q.s0, q.t0, c.r, c.g, c.b, c.a, 0, 0, 0, 0, 0},
            {q.x1, q.y0, q.s1, q.t0, c.r, c.g, c.b, c.a, 0, 0, 0, 0, 0},
            {q.x1, q.y1, q.s1, q.t1, c.r, c.g, c.b, c.a, 0, 0, 0, 0, 0},
            {q.x0, q.y1, q.s0, q.t1, c.r, c.g, c.b, c.a, 0, 0, 0, 0, 0},
        };
        for (int i : {0, 1, 2, 0, 2, 3})
            ui.push_back(k[i]);
    }
}

// Sprites named "icon:..." are drawn as simple shapes; any other sprite is its flat colour.
void Renderer::Impl::Icon(const std::string& sprite, const UiRect& r, Color c, float alpha,
                          const PointerLook& pointer) {
    Color ink{1, 1, 1, alpha};
    // Icons are sized by the shorter side and centred, so a long box doesn't stretch them.
    float s = std::min(r.w, r.h);
    float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
    // Two bars: with s at 100 they cover -24 to -10 and 10 to 24 around the centre.
    if (sprite == "icon:pause") {
        for (float dx : {-0.17f, 0.17f})
            Rect({cx + dx * s - 0.07f * s, cy - 0.22f * s, 0.14f * s, 0.44f * s}, ink, 0.04f * s);
    } else if (sprite == "icon:coin") {
        // A radius of s is more than fits, and Rect cuts it to half the side, which makes a
        // circle.
        Rect({cx - s * 0.42f, cy - s * 0.42f, s * 0.84f, s * 0.84f}, Color::Hex(0xffd24a), s);
        Rect({cx - s * 0.3f, cy - s * 0.3f, s * 0.6f, s * 0.6f}, Color::Hex(0xf2b51f), s);
        Label("$", s * 0.55f, {cx - s / 2, cy - s / 2, s, s}, Color::Hex(0xfff3c4),
              TextAlign::Center, TextVAlign::Middle);
    } else if (sprite == "icon:joystick") {
        Rect(r, {c.r, c.g, c.b, 0.4f * alpha}, s / 2);
        Rect({cx - s * 0.36f, cy - s * 0.36f, s * 0.72f, s * 0.72f}, {1, 1, 1, 0.15f * alpha}, s);
        float k = s * 0.34f, ring = k * 1.16f;
        // The knob travels up to 0.3 of the size from the centre. y is subtracted because the
        // stick's up is positive while window y grows downwards.
        float kx = cx + pointer.stick.x * s * 0.3f, ky = cy - pointer.stick.y * s * 0.3f;
        Rect({kx - ring / 2, ky - ring / 2, ring, ring}, {c.r, c.g, c.b, 0.8f * alpha}, ring / 2);
        Rect({kx - k / 2, ky - k / 2, k, k}, {1, 1, 1, 0.95f * alpha}, k / 2);
    } else if (sprite == "icon:look") {
        Label("\u2190  \u2192", s * 0.4f, r, {1, 1, 1, 0.8f * alpha}, TextAlign::Center,
              TextVAlign::Middle);
    }
}

// Draws elements in list order, so later ones cover earlier ones. Within an element the order is
// picture or plate, slider, then text, which keeps a caption readable on its button.
void Renderer::Impl::Ui(const UiLayout& layout, const PointerLook& pointer) {
    for (const UiElement& e : layout.elements) {
        const GameObject* g = e.object.get();
        // The layout may be older than the objects: one that is gone or has been switched off
        // since is skipped.
        if (!g || e.alpha <= 0.002f || !g->activeInHierarchy()) continue;
        const auto* image = g->GetComponent<Image>();
        const auto* button = g->GetComponent<Button>();
        const auto* text = g->GetComponent<Text>();
        const auto* slider = g->GetComponent<Slider>();
        bool drew = false;
        Color tint{1, 1, 1, 1};
        // The order sets priority: a button that can't be clicked looks disabled even while
        // pressed or under the pointer, and pressed beats hovered.
        if (button) {
            if (!button->CanClick())
                tint = button->disabledColor;
            else if (pointer.pressed.get() == button)
                tint = button->pressedColor;
            else if (pointer.hovered.get() == button)
                tint = button->highlightedColor;
            else
                tint = button->normalColor;
        }
        if (image && image->enabled()) {
            // The default colour is taken to mean that none was set, so the sprite name supplies
            // one. Icon sprites are left out of this and keep the default.
            Color base = image->color;
            // The game names sprites that are not drawn here: each name gets its own colour.
            if (base == Color{} && !image->sprite.empty() && image->sprite.rfind("icon:", 0) != 0)
                base = SpriteColour(image->sprite);
            Color c = Mul(base, tint);
            // Greying comes after the button tint, so no colour from the tint survives it.
            if (image->greyedOut) c = Grey(c);
            c.a *= image->alpha * e.alpha;
            UiRect r = e.rect;
            // A fill amount cuts the right side: 0.25 of a bar 200 wide leaves the left 50 pixels.
            r.w *= std::clamp(image->fillAmount, 0.0f, 1.0f);
            bool icon = image->sprite.rfind("icon:", 0) == 0;
            if (!(icon && image->sprite == "icon:joystick"))
                Rect(r, c, image->cornerRadius * e.scale);
            // Gets the full rectangle, not the one cut by the fill, so the icon keeps its place
            // and size. c.a already includes the image's and the element's alpha.
            if (icon) Icon(image->sprite, e.rect, c, c.a, pointer);
            drew = true;
        } else if (button) {
            // A button the screen gave no look: still a visible, pressable plate.
            Color c = Mul(Color::Hex(0x6c5ce7), tint);
            c.a *= e.alpha;
            Rect(e.rect, c, 18 * e.scale);
            drew = true;
        }
        if (slider) {
            // Equal ends would divide by zero; such a slider shows as empty.
            float t =
                slider->maxValue != slider->minValue
                    ? (slider->value - slider->minValue) / (slider->maxValue - slider->minValue)
                    : 0;
            t = std::clamp(t, 0.0f, 1.0f);
            float th = std::max(e.rect.h * 0.3f, 4.0f);
            UiRect track{e.rect.x, e.rect.y + (e.rect.h - th) / 2, e.rect.w, th};
            Rect(track, {0.2f, 0.16f, 0.26f, 0.35f * e.alpha}, th / 2);
            Rect({track.x, track.y, track.w * t, th}, {1.0f, 0.55f, 0.7f, e.alpha}, th / 2);
            float k = e.rect.h;
            // The knob is centred on the end of the filled part, so at either extreme half of it
            // sticks out past the track.
            Rect({track.x + track.w * t - k / 2, e.rect.y, k, k}, {1, 1, 1, e.alpha}, k / 2);
            drew = true;
        }
        if (text && text->enabled()) {
            Color c = text->color;
            c.a *= e.alpha;
            const auto* typing = g->GetComponent<TypingText>();
            // While text is being typed, the whole end text is handed over with a count of visible
            // characters, so the font has the full text to lay out from the start. Once typing is
            // done, the Text component's own string is used.
            if (typing && typing->enabled() && !typing->done() && !typing->endText.empty())
                Label(typing->endText, text->fontSize * e.scale, e.rect, c, text->align,
                      text->verticalAlign, typing->shownCharacters());
            else
                Label(text->text, text->fontSize * e.scale, e.rect, c, text->align,
                      text->verticalAlign);
            drew = true;
        }
        if (drew) ++report->uiElements;
    }
}

// Draws the queued 2D vertices in a single call and empties the list. There is no depth test, so
// the order of queueing is the order of covering. It relies on FlushWorld having turned face
// culling off.
void Renderer::Impl::FlushUi() {
    if (ui.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // Colour blends as usual, but alpha adds up with its own factors so an opaque background stays
    // opaque: 0.5 over 1 gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(uiProgram);
    // Uniforms go to the program in use, so these lines must follow glUseProgram.
    glUniform2f(uScreen, static_cast<float>(width), static_cast<float>(height));
    glUniform1i(uAtlas, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui.size() * sizeof(UiVertex)), ui.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(ui.size()));
    glBindVertexArray(0);
    // Without this the next frame would paint this one's shapes again.
    ui.clear();
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

Renderer::~Renderer() {
    // worldProgram is set by Init alone, so a renderer that was never initialised makes no GL
    // calls here. Otherwise the GL context must still be current.
    if (impl_->worldProgram) impl_->Destroy();
}

void Renderer::SetBadge(std::string text) {
    impl_->badge = std::move(text);
}

bool Renderer::Init(const std::string& fontPath, std::string& why) {
    return impl_->Init(fontPath, why);
}

// Draws a whole frame into the current framebuffer and refills report_. The order of the calls is
// the order of covering: world, labels and arrow, interface, banner, full-screen advert, note. The
// 2D parts just queue until FlushUi, so whatever is added must come before it.
void Renderer::Draw(const Engine& engine, int width, int height, const UiLayout& layout,
                    const PointerLook& pointer) {
    Impl& r = *impl_;
    report_ = {};
    r.report = &report_;
    r.width = width;
    r.height = height;
    glViewport(0, 0, width, height);
    glClearColor(kSky.r, kSky.g, kSky.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);

    Eye& eye = r.eye;
    eye = FindEye(engine);
    // A window of height 0 gets an aspect of 1 instead of a division by zero.
    float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1;
    r.viewProj = Mat4::Perspective(eye.fieldOfView, aspect, eye.nearClip, eye.farClip) *
                 Mat4::View(eye.position, eye.right, eye.up, eye.forward);
    // The view's planes from its matrix: each row 3 plus or minus rows 0, 1 and 2.
    for (int i = 0; i < 6; ++i) {
        int row = i / 2;
        float sign = i % 2 ? -1.0f : 1.0f;
        float len = 0;
        for (int k = 0; k < 4; ++k)
            r.frustum[i][k] = r.viewProj.at(3, k) + sign * r.viewProj.at(row, k);
        for (int k = 0; k < 3; ++k)
            len += r.frustum[i][k] * r.frustum[i][k];
        // Just a, b and c set the length, as they are the plane's normal. Dividing d by it too
        // makes the plane's value a true distance, which Add compares with a radius; a plane with
        // almost no normal is left unscaled.
        len = std::sqrt(len);
        for (float& v : r.frustum[i])
            v /= len > 1e-6f ? len : 1;
    }
    glUseProgram(r.worldProgram);
    glUniformMatrix4fv(r.uViewProj, 1, GL_FALSE, r.viewProj.m);
    // The direction the light travels, mostly downwards; the shader negates it to face the lamp.
    // It must have unit length, since the shader uses its dot product as brightness.
    Vector3 light = Vector3{0.35f, -1.0f, 0.55f}.normalized();
    glUniform3f(r.uLightDir, light.x, light.y, light.z);
    glUniform3f(r.uEye, eye.position.x, eye.position.y, eye.position.z);
    glUniform3f(r.uFog, kSky.r, kSky.g, kSky.b);
    double t = engine.time().unscaledTime;
    r.World(engine, t);
    r.Overlays(engine, t);
    r.Ui(layout, pointer);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    if (auto banner = LayoutBanner(engine.ads(), engine.app(), w, h)) r.Banner(*banner);
    if (auto ad = LayoutAdPanel(engine.ads(), w, h)) r.Advert(*ad);
    // The window's own note is no part of the game: over everything, adverts too.
    if (!r.badge.empty()) r.Badge(r.badge);
    r.FlushUi();
    glUseProgram(0);
}

}  // namespace momsim::gfx
