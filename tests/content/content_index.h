#pragma once
// What a content folder holds, read as plain files (no runtime): resource
// paths, template trees with their template copies in place, the widget
// path list, the module list, the app meta values, animator states,
// skeleton animations and the keys of every language file.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace contentscan {

struct TemplateNode {
    std::string name;
    // Component type -> its fields (name -> text).
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> components;
    std::vector<std::unique_ptr<TemplateNode>> children;

    // The node at a path of names below this one ("A/B"), trying every
    // child of a repeated name; null when there is none.
    const TemplateNode* Find(const std::string& path) const;
    // This node and every node below it.
    void Walk(const std::function<void(const TemplateNode&)>& visit) const;
};

class ContentIndex {
public:
    // `resources` is a content folder's Resources folder.
    explicit ContentIndex(std::filesystem::path resources);

    // A resource path names a file of any extension ("Textures/UI/panel"
    // for Textures/UI/panel.png, "Prefabs/X" for Prefabs/X.prefab.xml).
    bool HasResource(const std::string& path) const;
    // The template at a resource path, copies included; null when it does
    // not load (the reason in `error`).
    const TemplateNode* Template(const std::string& path, std::string* error = nullptr) const;

    const std::map<std::string, std::string>& widgets() const { return widgets_; }
    const std::set<std::string>& modules() const { return modules_; }
    const std::set<std::string>& metaValues() const { return metaValues_; }
    // Every language file (I18n/Texts/*.txt) by file name, with its keys.
    const std::map<std::string, std::set<std::string>>& languages() const { return languages_; }
    // The states of an animator controller at a resource path.
    std::set<std::string> AnimatorStates(const std::string& path) const;
    // The animations of a skeleton at a resource path.
    std::set<std::string> SkeletonAnimations(const std::string& path) const;

    const std::filesystem::path& resources() const { return resources_; }

private:
    std::unique_ptr<TemplateNode> Build(const std::string& path,
                                        std::vector<std::string>& chain) const;

    std::filesystem::path resources_;
    std::map<std::string, std::string> widgets_;
    std::set<std::string> modules_;
    std::set<std::string> metaValues_;
    std::map<std::string, std::set<std::string>> languages_;
    mutable std::map<std::string, std::set<std::string>> folders_;
    mutable std::map<std::string, std::unique_ptr<TemplateNode>> templates_;
    mutable std::map<std::string, std::string> templateErrors_;
};

// The keys of a language file's text, as the language service reads them:
// a line holding "//" is a comment; the first "=" divides key and value;
// keys are trimmed of ASCII, no-break and ideographic blanks.
std::set<std::string> LanguageKeys(const std::string& text);

}  // namespace contentscan
