/*
 * Turns scene and template XML into game objects. A scene load checks the name and file, parses
 * the text and builds a scene that is not live, so its objects run only after SetLive. BuildNode
 * walks the document recursively and hands other elements to BuildElement; work that field readers
 * put off runs once a whole root is built. The document's text is kept per thread during a build
 * so that errors can name lines.
 */
#include "gameengine/core/scene_loader.h"
#include "gameengine/core/file_io.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "gameengine/core/class_registry.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/field.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/instantiate.h"
#include "gameengine/core/log.h"
#include "gameengine/core/runtime.h"
#include "gameengine/core/scene.h"
#include "gameengine/core/xml.h"

namespace ge {
namespace {

// The text of the document being built on this thread, so errors can name
// lines; empty when a caller builds from a document of its own.
thread_local std::string_view currentText;

// Holds only a view, so the text must outlive the scope. The previous text comes back on exit,
// which lets a template be built in the middle of another document.
struct TextScope {
    std::string_view saved;
    explicit TextScope(std::string_view text) : saved(currentText) { currentText = text; }
    ~TextScope() { currentText = saved; }
};

// Rethrows a content error raised while reading `node` with its line:
// "file: what" becomes "file:12: what". Errors already placed pass as they are.
[[noreturn]] void RethrowAt(const ContentException& e, const pugi::xml_node& node,
                            const LoadContext& ctx) {
    std::string msg = e.what();
    std::string prefix = ctx.source() + ": ";
    ptrdiff_t offset = node.offset_debug();
    // Call only from a catch block, as the bare throw passes the current exception on. A placed
    // error starts with "file:12:" and not "file: ", so outer handlers let it through and the
    // innermost line is kept.
    if (currentText.empty() || offset < 0 || msg.rfind(prefix, 0) != 0)
        throw;
    int line = LineAndColumn(currentText, static_cast<size_t>(offset)).first;
    throw ContentException(ctx.source() + ":" + std::to_string(line) + ": " +
                           msg.substr(prefix.size()));
}

void ReadTransform(const pugi::xml_node& n, Transform& t, LoadContext& ctx) {
    auto vec = [&](const char* attr, Vector3 fallback) {
        auto a = n.attribute(attr);
        if (!a)
            return fallback;
        // z starts at 0, so "3 4" gives (3, 4, 0), for scale too; only a missing attribute keeps
        // the transform's current value.
        float f[3] = {0, 0, 0};
        int c;
        if (!detail::ParseFloats(a.value(), f, 2, 3, c))
            ctx.Fail(std::string("transform ") + attr + " is not 'x y [z]': '" + a.value() + "'");
        return Vector3(f[0], f[1], f[2]);
    };
    t.SetLocalPosition(vec("position", t.localPosition()));
    t.SetLocalEulerAngles(vec("rotation", t.localEulerAngles()));
    t.SetLocalScale(vec("scale", t.localScale()));
}

// <rect anchorMin=".." sizeDelta=".." .../>: the node's transform becomes a
// rect transform whose fields are the attributes; position, rotation and
// scale are read as on <transform>.
void ReadRect(const pugi::xml_node& n, GameObject& go, const std::string& name, LoadContext& ctx) {
    const ClassInfo* info = ClassRegistry::Instance().Find("ge.RectTransform");
    if (!info || !info->createObject)
        ctx.Fail("node '" + name + "': <rect> needs the canvas module");
    if (!info->isInstance(*go.transform()))
        go.AddComponent(*info);
    Transform& t = *go.transform();
    ReadTransform(n, t, ctx);
    // Field readers take a field element, so anchorMin="0 1" is repacked as one with name
    // anchorMin and value "0 1", owned by this document.
    pugi::xml_document scratch;
    for (auto a : n.attributes()) {
        std::string_view attr = a.name();
        if (attr == "position" || attr == "rotation" || attr == "scale")
            continue;
        const FieldInfo* fi = info->FindField(attr);
        if (!fi || !fi->read)
            ctx.Fail("node '" + name + "': <rect> has no field '" + std::string(attr) + "'");
        auto f = scratch.append_child("field");
        f.append_attribute("name") = a.name();
        f.append_attribute("value") = a.value();
        fi->read(t, f, ctx);
    }
}

void BuildElement(const pugi::xml_node& child, GameObject& node, const std::string& name,
                  LoadContext& ctx);

std::unique_ptr<Scene> BuildScene(Runtime& rt, const std::string& name,
                                  const pugi::xml_document& doc, const std::string& source) {
    auto root = doc.document_element();
    // Not live, so no callback sees half a tree. If a node fails, the exception drops this pointer
    // and the roots built so far go with it.
    auto scene = std::make_unique<Scene>(rt, name, false);
    for (auto node : root.children("node")) {
        LoadContext ctx(source);
        // Each root node resolves paths against itself.
        GameObject* go = SceneLoader::BuildNode(node, *scene, nullptr, ctx);
        ctx.root = go;
        ctx.RunDeferred();
    }
    return scene;
}

// The file of a scene named by a plain name; a missing scene or a name that
// is a path is an error naming it.
std::filesystem::path SceneFileOrThrow(Runtime& rt, const std::string& name) {
    auto path = rt.ScenePath(name);
    std::error_code ec;
    // The file system is asked only about plain names; "../x" fails before that. With the error
    // code, a path that cannot be examined ends in this same ArgumentException, not a
    // filesystem_error.
    if (name.empty() || name.find('/') != std::string::npos ||
        name.find("..") != std::string::npos || !std::filesystem::is_regular_file(path, ec)) {
        throw ArgumentException("Scene '" + name + "' couldn't be loaded: no scene file " +
                                path.string());
    }
    return path;
}

}  // namespace

namespace {

SceneLoader::TemplateSource& templateSource() {
    static SceneLoader::TemplateSource source;
    return source;
}

// Templates being copied into the one being built, outermost first, so a
// template that includes itself (directly or not) is an error, not a hang.
thread_local std::vector<std::string> includeChain;

// Bounds chains that never repeat a path. The check comes before the push, so 16 can be open and a
// 17th is refused.
constexpr size_t kMaxIncludeDepth = 16;

// The copy of the template a node names with template="path", placed under
// `parent` (or as a root of `scene`) and named as the node.
GameObject* IncludeTemplate(const std::string& path, const std::string& name, Transform* parent,
                            LoadContext& ctx) {
    // A copy is made in the runtime's asset scene and moved under its parent;
    // a root has none to move under.
    if (!parent)
        ctx.Fail("node '" + name + "': a root node cannot be a template copy");
    if (!templateSource())
        ctx.Fail("node '" + name + "': template=\"" + path + "\" needs the assets module");
    // If a includes b and b includes a, this becomes "a -> b -> " and the message ends in "a -> b
    // -> a".
    std::string chain;
    for (const auto& p : includeChain)
        chain += p + " -> ";
    if (std::find(includeChain.begin(), includeChain.end(), path) != includeChain.end())
        ctx.Fail("node '" + name + "': template include cycle: " + chain + path);
    if (includeChain.size() >= kMaxIncludeDepth)
        ctx.Fail("node '" + name + "': templates included deeper than " +
                 std::to_string(kMaxIncludeDepth) + ": " + chain + path);
    // Listed only while the source runs, since a template's own includes are built inside that
    // call. Every way out must pop it: the list lasts as long as the thread, and a leftover entry
    // would make a later include look like a cycle.
    includeChain.push_back(path);
    std::shared_ptr<const GameObject> original;
    try {
        original = templateSource()(path);
    } catch (const ContentException& e) {
        includeChain.pop_back();
        ctx.Fail("node '" + name + "': " + e.what());
    } catch (...) {
        includeChain.pop_back();
        throw;
    }
    includeChain.pop_back();
    if (!original)
        ctx.Fail("node '" + name + "': template '" + path + "' not found");
    GameObject* go = Instantiate(original.get(), parent, false);
    go->SetName(name);
    return go;
}

}  // namespace

void SceneLoader::SetTemplateSource(TemplateSource source) {
    templateSource() = std::move(source);
}

// Parents are built before their children; scene is used only when parent is null. On an error the
// objects made so far stay, and the caller disposes of them: BuildScene drops its scene,
// LoadTemplateText destroys ctx.root. A nameless node is called "GameObject", or by the template's
// path if it is a copy.
GameObject* SceneLoader::BuildNode(const pugi::xml_node& node, Scene& scene, Transform* parent,
                                   LoadContext& ctx) {
    std::string name = node.attribute("name").as_string("GameObject");
    GameObject* go = nullptr;
    if (auto t = node.attribute("template")) {
        try {
            go = IncludeTemplate(t.value(), node.attribute("name").as_string(t.value()), parent,
                                 ctx);
        } catch (const ContentException& e) {
            RethrowAt(e, node, ctx);
        }
        name = go->name();
    } else {
        go = parent ? GameObject::Create(name, parent) : GameObject::Create(scene, name);
    }
    // Set as soon as the first object exists, so that LoadTemplateText can destroy a half-built
    // tree; later nodes of this context leave it alone.
    if (!ctx.root)
        ctx.root = go;
    try {
        if (auto a = node.attribute("active")) {
            bool v;
            if (!detail::ParseBool(a.value(), v))
                ctx.Fail("node '" + name + "': active is not true or false");
            go->SetActive(v);
        }
    } catch (const ContentException& e) {
        RethrowAt(e, node, ctx);
    }
    if (auto a = node.attribute("layer"))
        go->SetLayer(a.as_int());
    if (auto a = node.attribute("tag"))
        go->SetTag(a.value());

    // On a template copy these elements apply on top of what it brought: a transform element with
    // only a position keeps the template's rotation and scale.
    for (auto child : node.children()) {
        std::string_view tag = child.name();
        if (tag == "node") {
            BuildNode(child, scene, go->transform(), ctx);
            continue;
        }
        try {
            BuildElement(child, *go, name, ctx);
        } catch (const ContentException& e) {
            RethrowAt(e, child, ctx);
        }
    }
    return go;
}

namespace {
// One element of a node other than a child node.
void BuildElement(const pugi::xml_node& child, GameObject& node, const std::string& name,
                  LoadContext& ctx) {
    GameObject* go = &node;
    std::string_view tag = child.name();
    if (tag == "transform") {
        ReadTransform(child, *go->transform(), ctx);
    } else if (tag == "rect") {
        ReadRect(child, *go, name, ctx);
    } else if (tag == "component") {
        std::string type = child.attribute("type").value();
        const ClassInfo* info = ClassRegistry::Instance().FindAny(type);
        if (!info || !info->isComponent || !info->createObject) {
            ctx.Fail("node '" + name + "': unknown component class '" + type + "'");
        }
        Component* c = go->AddComponent(*info);
        // Has no effect on a component that is not a Behaviour. pugixml reads a value starting
        // with 1, t, T, y or Y as true and other text as false.
        if (auto a = child.attribute("enabled")) {
            if (auto* b = dynamic_cast<Behaviour*>(c))
                b->SetEnabled(a.as_bool(true));
        }
        for (auto f : child.children("field")) {
            std::string fname = f.attribute("name").value();
            const FieldInfo* fi = info->FindField(fname);
            try {
                if (!fi || !fi->read)
                    ctx.Fail("node '" + name + "': class '" + type + "' has no field '" + fname +
                             "'");
                fi->read(*c, f, ctx);
            } catch (const ContentException& e) {
                RethrowAt(e, f, ctx);
            }
        }
    } else if (child.type() == pugi::node_element) {
        ctx.Fail("node '" + name + "': unexpected element <" + std::string(tag) + ">");
    }
}
}  // namespace

std::unique_ptr<Scene> SceneLoader::Load(Runtime& rt, const std::string& name) {
    const auto path = SceneFileOrThrow(rt, name);
    std::string text = ReadFileLimited(path);
    pugi::xml_document doc;
    ParseXml(doc, text, path.string(), "scene");
    TextScope scope(text);
    return BuildScene(rt, name, doc, path.string());
}

// A missing scene throws at the call; later failures are logged and done is not called. The worker
// only reads and parses, while objects are made in the posted part because the runtime is main
// thread only.
void SceneLoader::LoadAsync(Runtime& rt, const std::string& name,
                            std::function<void(std::unique_ptr<Scene>)> done) {
    const auto path = SceneFileOrThrow(rt, name);
    Runtime* target = &rt;
    // The runtime joins its workers before it goes, so target outlives the job.
    rt.RunInBackground([target, name, path, done = std::move(done)]() mutable {
        // Shared pointers, because std::function needs a copyable closure and an xml_document
        // cannot be copied.
        auto doc = std::make_shared<pugi::xml_document>();
        auto text = std::make_shared<std::string>();
        std::string error;
        try {
            *text = ReadFileLimited(path);
            ParseXml(*doc, *text, path.string(), "scene");
        } catch (const std::exception& e) {
            error = e.what();
        }
        target->Post([target, name, path, doc, text, error, done = std::move(done)]() mutable {
            if (!error.empty()) {
                Log::Error("scene '" + name + "' failed to load: " + error);
                return;
            }
            try {
                // Opened here and not in the job, since currentText is per thread. The catch below
                // also logs what done throws.
                TextScope scope(*text);
                done(BuildScene(*target, name, *doc, path.string()));
            } catch (const std::exception& e) {
                Log::Error("scene '" + name + "' failed to load: " + e.what());
            }
        });
    });
}

// The asset scene keeps the objects, which are never awoken. The root cannot itself name a
// template, because a copy needs a parent.
GameObject* SceneLoader::LoadTemplateText(Runtime& rt, std::string_view text,
                                          const std::string& sourceName) {
    pugi::xml_document doc;
    auto node = ParseXml(doc, text, sourceName, "node");
    TextScope scope(text);
    LoadContext ctx(sourceName);
    GameObject* root = nullptr;
    try {
        root = BuildNode(node, rt.assetScene(), nullptr, ctx);
        ctx.root = root;
        ctx.RunDeferred();
    } catch (...) {
        // The asset scene outlives a failed load, so a partial tree would stay in it. root is
        // still null when BuildNode throws, hence ctx.root, which is null if no object was made.
        if (ctx.root)
            rt.DestroyImmediate(ctx.root);
        throw;
    }
    return root;
}

GameObject* SceneLoader::LoadTemplate(Runtime& rt, const std::filesystem::path& file,
                                      const std::string& sourceName) {
    // The temporary string lives until the end of this full expression, so the view of it stays
    // valid for the whole build.
    return LoadTemplateText(rt, ReadFileLimited(file), sourceName);
}

}  // namespace ge
