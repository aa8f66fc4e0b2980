/*
 * Reads the XML and text files of a content folder and answers questions about them, from memory
 * where it can. The constructor loads the widget, module, meta value and language lists; folder
 * listings and template trees are read on first request and kept in mutable maps, so later changes
 * to those are not noticed. Animator and skeleton files are read again at each call. The const
 * methods fill the maps without a lock, so threads sharing one index must take turns.
 */
#include "content_index.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <pugixml.hpp>

namespace contentscan {

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file. Binary mode keeps
// line ends as they are; LanguageKeys drops the '\r' itself.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// "A/B" gives two parts. An empty path gives none, which makes Find return the node it was called
// on.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::stringstream in(path);
    for (std::string p; std::getline(in, p, '/');)
        parts.push_back(p);
    return parts;
}

const TemplateNode* FindFrom(const TemplateNode& node, const std::vector<std::string>& parts,
                             size_t at) {
    // All parts are matched, so the node reached is the answer.
    if (at == parts.size())
        return &node;
    for (const auto& child : node.children) {
        if (child->name != parts[at])
            continue;
        // Siblings may share a name, so a dead end below one match goes on to the next: with two
        // children "A" of which only the second holds "B", "A/B" is still found.
        if (const TemplateNode* found = FindFrom(*child, parts, at + 1))
            return found;
    }
    return nullptr;
}

// Blanks the language files may pad with: ASCII, U+00A0 and U+3000.
size_t BlankAt(std::string_view s, size_t i) {
    // i must be below s.size(), since s[i] is read directly. The result is the blank's width in
    // bytes, 0 for none; substr stops at the end, so a cut-off sequence just does not match.
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n')
        return 1;
    if (s.substr(i, 2) == "\xC2\xA0")
        return 2;
    if (s.substr(i, 3) == "\xE3\x80\x80")
        return 3;
    return 0;
}

std::string Trim(std::string_view s) {
    while (!s.empty() && BlankAt(s, 0))
        s.remove_prefix(BlankAt(s, 0));
    // From the back the width of the last character is unknown, so 1, 2 and 3 bytes are tried and
    // the blank found must be exactly that wide. In "a b", width 2 lands on the space, but BlankAt
    // gives 1 there, so the "b" stays.
    for (bool again = true; again && !s.empty();) {
        again = false;
        for (size_t width : {1u, 2u, 3u}) {
            if (s.size() >= width && BlankAt(s, s.size() - width) == width) {
                s.remove_suffix(width);
                again = true;
                break;
            }
        }
    }
    return std::string(s);
}

}  // namespace

const TemplateNode* TemplateNode::Find(const std::string& path) const {
    return FindFrom(*this, SplitPath(path), 0);
}

// Parents come before their children, and the callback has no way to stop the walk early.
void TemplateNode::Walk(const std::function<void(const TemplateNode&)>& visit) const {
    visit(*this);
    for (const auto& child : children)
        child->Walk(visit);
}

std::set<std::string> LanguageKeys(const std::string& text) {
    std::set<std::string> keys;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        // The mark counts anywhere in the line, so "a=b // c" yields no key at all.
        if (line.find("//") != std::string::npos)
            continue;
        const size_t eq = line.find('=');
        // A line that starts with "=" has no key; "a=b=c" gives "a".
        if (eq != std::string::npos && eq > 0)
            keys.insert(Trim(std::string_view(line).substr(0, eq)));
    }
    return keys;
}

ContentIndex::ContentIndex(std::filesystem::path resources) : resources_(std::move(resources)) {
    pugi::xml_document doc;
    // load_file resets the document, so one doc serves all the files in turn. A file that does not
    // load leaves its list empty without an error. A repeated prefab name keeps the last path.
    if (doc.load_file((resources_ / "AppMeta/widgets.xml").c_str())) {
        for (pugi::xml_node p : doc.document_element().children("prefab"))
            widgets_[p.attribute("name").value()] = p.attribute("path").value();
    }
    if (doc.load_file((resources_ / "AppMeta/modules.xml").c_str())) {
        for (pugi::xml_node m : doc.document_element().children("module"))
            modules_.insert(m.attribute("module").value());
    }
    if (doc.load_file((resources_ / "AppMeta/values.xml").c_str())) {
        for (pugi::xml_node v : doc.document_element().children("value"))
            metaValues_.insert(v.attribute("key").value());
    }
    // The app meta's own values, beside the value text.
    if (doc.load_file((resources_ / "AppMeta.asset.xml").c_str())) {
        for (pugi::xpath_node key : doc.select_nodes("//field[@name='m_key']"))
            metaValues_.insert(key.node().text().get());
    }
    const auto texts = resources_ / "I18n/Texts";
    // directory_iterator throws on a missing folder when it gets no error_code, so the folder is
    // tested first.
    if (std::filesystem::is_directory(texts)) {
        for (const auto& entry : std::filesystem::directory_iterator(texts)) {
            if (entry.path().extension() == ".txt")
                languages_[entry.path().filename().string()] = LanguageKeys(ReadFile(entry.path()));
        }
    }
}

bool ContentIndex::HasResource(const std::string& path) const {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    auto it = folders_.find(folder);
    // A folder is listed once. One that is missing only sets ec and is remembered as an empty set.
    if (it == folders_.end()) {
        std::set<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(resources_ / folder, ec)) {
            if (!entry.is_directory())
                names.insert(entry.path().filename().string());
        }
        it = folders_.emplace(folder, std::move(names)).first;
    }
    // The first file after `base.` in order is one of base's when any is.
    auto next = it->second.lower_bound(base + ".");
    // The dot closes the base name: for "panel" the search starts at "panel.", so "panel.png"
    // matches and "panel2.png" does not.
    return next != it->second.end() && next->starts_with(base + ".");
}

std::unique_ptr<TemplateNode> ContentIndex::Build(const std::string& path,
                                                  std::vector<std::string>& chain) const {
    const auto file = resources_ / (path + ".prefab.xml");
    pugi::xml_document doc;
    if (!doc.load_file(file.c_str())) {
        templateErrors_[path] = "no template " + file.string();
        return nullptr;
    }
    // The chain holds only the paths being built right now. A copying B copying A stops at the
    // second A, while B copied twice side by side is fine, because each path is popped when done.
    if (std::find(chain.begin(), chain.end(), path) != chain.end()) {
        templateErrors_[path] = "template includes itself: " + path;
        return nullptr;
    }
    chain.push_back(path);
    std::function<std::unique_ptr<TemplateNode>(pugi::xml_node)> node =
        [&](pugi::xml_node xml) -> std::unique_ptr<TemplateNode> {
        std::unique_ptr<TemplateNode> out;
        if (const char* copied = xml.attribute("template").value(); *copied) {
            // Copies are built afresh, not taken from templates_, because the copying node renames
            // and extends what it gets.
            out = Build(copied, chain);
            // A failed copy leaves an empty node so the tree around it is still built; the error
            // is kept under the copied path.
            if (!out)
                out = std::make_unique<TemplateNode>();
            out->name = copied;
        } else {
            out = std::make_unique<TemplateNode>();
        }
        if (pugi::xml_attribute name = xml.attribute("name"))
            out->name = name.value();
        for (pugi::xml_node c : xml.children("component")) {
            std::map<std::string, std::string> fields;
            for (pugi::xml_node field : c.children("field"))
                fields[field.attribute("name").value()] = field.text().get();
            // Added after the copied components without merging, so a type present in both appears
            // twice.
            out->components.emplace_back(c.attribute("type").value(), std::move(fields));
        }
        for (pugi::xml_node c : xml.children("node"))
            out->children.push_back(node(c));
        return out;
    };
    auto root = node(doc.document_element());
    chain.pop_back();
    return root;
}

const TemplateNode* ContentIndex::Template(const std::string& path, std::string* error) const {
    auto it = templates_.find(path);
    // A null result is kept too, so a failed load is not tried again.
    if (it == templates_.end()) {
        std::vector<std::string> chain;
        it = templates_.emplace(path, Build(path, chain)).first;
    }
    if (!it->second && error)
        *error = templateErrors_[path];
    return it->second.get();
}

std::set<std::string> ContentIndex::AnimatorStates(const std::string& path) const {
    std::set<std::string> states;
    pugi::xml_document doc;
    // A file that does not load gives an empty set; only states directly below the root element
    // count.
    if (doc.load_file((resources_ / (path + ".controller.xml")).c_str())) {
        for (pugi::xml_node s : doc.document_element().children("state"))
            states.insert(s.attribute("name").value());
    }
    return states;
}

std::set<std::string> ContentIndex::SkeletonAnimations(const std::string& path) const {
    std::set<std::string> names;
    pugi::xml_document doc;
    if (doc.load_file((resources_ / (path + ".skel.xml")).c_str())) {
        for (pugi::xml_node a : doc.document_element().children("animation"))
            names.insert(a.attribute("name").value());
    }
    return names;
}

}  // namespace contentscan
