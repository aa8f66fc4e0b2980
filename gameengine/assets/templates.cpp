#include "gameengine/assets/templates.h"
#include "gameengine/core/file_io.h"

#include <fstream>

#include "gameengine/assets/resources.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/runtime.h"
#include "gameengine/core/scene_loader.h"

namespace ge {
namespace {

constexpr const char* kExtension = ".prefab.xml";

struct TemplateText {
    std::string source;  // the file, for messages
    std::string text;
};

// The template is owned by the asset scene; the pointer's last holder
// destroys it there.
std::shared_ptr<GameObject> Own(GameObject* root) {
    Handle<GameObject> handle(root);
    return std::shared_ptr<GameObject>(root, [handle](GameObject*) {
        if (GameObject* g = handle.get())
            g->runtime().DestroyImmediate(g);
    });
}

std::shared_ptr<GameObject> Build(const TemplateText& t) {
    return Own(SceneLoader::LoadTemplateText(Runtime::Require(), t.text, t.source));
}

const bool registered = [] {
    ResourceLoader l;
    l.extensions = {kExtension};
    l.read = [](const std::filesystem::path& file) -> std::any {
        return TemplateText{file.string(), ReadFileLimited(file)};
    };
    l.make = [](std::any&& data, const std::string& path) -> std::shared_ptr<void> {
        TemplateText t = std::any_cast<TemplateText>(std::move(data));
        if (t.source.empty())
            t.source = path;  // from a bundle: its entry name
        return Build(t);
    };
    l.kinds = {"template"};
    l.readBytes = [](std::string bytes) -> std::any { return TemplateText{"", std::move(bytes)}; };
    Resources::RegisterLoader<GameObject>(std::move(l));
    SceneLoader::SetTemplateSource(
        [](const std::string& path) -> std::shared_ptr<const GameObject> {
            return LoadTemplate(path);
        });
    return true;
}();

}  // namespace

std::shared_ptr<GameObject> LoadTemplate(std::string_view path) {
    Runtime& rt = Runtime::Require();
    auto file = Resources::Locate(typeid(GameObject), path);
    if (file.empty())
        throw ContentException("template '" + std::string(path) + "' not found: no file " +
                               (rt.resourcesPath() / std::string(path)).string() + kExtension);
    // Through Resources so the cache is shared with Resources::Load.
    if (auto cached = Resources::Load<GameObject>(path))
        return cached;
    // Loading failed and was logged; build it again for the exception.
    return Build({file.string(), ReadFileLimited(file)});
}

}  // namespace ge
