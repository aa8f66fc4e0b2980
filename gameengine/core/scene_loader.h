#pragma once
// Scene files and templates: XML trees of nodes with a transform and
// components whose registered fields are set by name.
//
//   <scene>
//     <node name="Engine" active="true" layer="0" tag="Untagged">
//       <transform position="0 0 0" rotation="0 0 0" scale="1 1 1"/>
//       <component type="PirnEngine.Engine" enabled="true">
//         <field name="m_enableLog">true</field>
//       </component>
//       <node name="child"> ... </node>
//     </node>
//   </scene>
//
// A template file has one <node> as its root element. A component whose
// class derives from the transform replaces the node's transform; <rect .../>
// gives a node a rect transform (gameengine/assets/README.md). Errors name
// the file and the line ("file:LINE"; XML errors "file:LINE:COL").
//
// A node below the root may be a copy of another template:
//   <node name="MenuView" template="Prefabs/Game/MenuView" active="false">
//     <rect anchoredPosition="0 -40"/>   (the copy's own elements, as usual)
//   </node>
// The copy takes the node's name (the template's path when it has none); the
// node's attributes and elements then apply to it as to any node, and its
// child nodes are added after the template's. A template that includes
// itself, directly or through others, is an error naming the chain.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "gameengine/core/file_io.h"

namespace ge {

class GameObject;
class Runtime;
class Scene;
class Transform;
class LoadContext;

class SceneLoader {
public:
    // Builds the named scene, not live yet. Throws ArgumentException for a
    // missing scene, ContentException for a malformed one.
    static std::unique_ptr<Scene> Load(Runtime& rt, const std::string& name);
    // Reads and parses on a worker thread; builds on the main thread and
    // hands the scene to `done` there. Errors are logged and the load is dropped.
    static void LoadAsync(Runtime& rt, const std::string& name,
                          std::function<void(std::unique_ptr<Scene>)> done);

    // Builds the tree of one <node> element under `parent` (or as a root of
    // `scene`). References by path resolve against ctx.root.
    static GameObject* BuildNode(const pugi::xml_node& node, Scene& scene, Transform* parent,
                                 LoadContext& ctx);
    // Parses a template file (root element <node>) into a tree kept in the
    // runtime's asset scene. Throws ContentException naming the file.
    static GameObject* LoadTemplate(Runtime& rt, const std::filesystem::path& file,
                                    const std::string& sourceName);
    // The same from text already read.
    static GameObject* LoadTemplateText(Runtime& rt, std::string_view text,
                                        const std::string& sourceName);

    // Where template="path" copies come from (set by the assets module):
    // the template, or null when there is none. Main thread only.
    using TemplateSource = std::function<std::shared_ptr<const GameObject>(const std::string&)>;
    static void SetTemplateSource(TemplateSource source);

    // Content files are limited in size so a corrupt one cannot eat memory.
    static constexpr size_t kMaxFileBytes = kMaxContentFileBytes;
};

}  // namespace ge
