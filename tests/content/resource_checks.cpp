/*
 * Compares the names that scanned code looks up with what the content folder holds, and returns
 * one text line per mismatch; an empty result means none was found. Most checks run the same way:
 * Expanded picks the lookups of one kind and fills in their run-time patterns, then each name is
 * tested against the ContentIndex. Child paths and animations first need Owners, which works out
 * the template nodes a class runs on. Lines are gathered in a set, together with the problems
 * Expanded reports, and Sorted turns that into the result.
 */
#include "resource_checks.h"

#include <algorithm>
#include <map>
#include <set>

namespace contentscan {

namespace {

std::string Quote(const std::string& s) {
    return "\"" + s + "\"";
}

// "file:line: <kind> "name" (call)"
std::string At(const Lookup& l) {
    return l.where() + ": " + KindName(l.kind) + " " + Quote(l.name) + " (" + l.call + ")";
}

Problems Sorted(std::set<std::string> lines) {
    return Problems(lines.begin(), lines.end());
}

// Replaces each "{}" with the same value: "Icon_{}_{}" with "3" gives "Icon_3_3". The search
// starts again from the front after each step, so the value must not contain "{}" itself or the
// loop would not end.
std::string Fill(std::string pattern, const std::string& value) {
    for (size_t at = pattern.find("{}"); at != std::string::npos; at = pattern.find("{}"))
        pattern.replace(at, 2, value);
    return pattern;
}

// A template node a class works on.
struct Bound {
    std::string templatePath;
    // Path of names below the template's root; empty means the root itself.
    std::string node;
    bool alternative = false;  // see OwnerTemplate::alternative
    std::string Describe() const { return templatePath + (node.empty() ? "" : " at " + node); }
};

// Resolves a class to the template nodes its code works on, following parents and derived classes
// recursively, and remembers the answer. The input is held by reference and must outlive this
// object. Returned references stay valid while other classes are resolved, because std::map does
// not move its elements on insertion.
class Owners {
public:
    explicit Owners(const CheckInput& in) : in_(in) {}

    const std::vector<Bound>& Of(const std::string& owner) {
        if (auto it = resolved_.find(owner); it != resolved_.end())
            return it->second;
        // The class is already being resolved further up the call stack, as when two classes name
        // each other as parent. The empty list ends that loop.
        if (!busy_.insert(owner).second)
            return empty_;
        std::vector<Bound> out;
        auto add = [&](Bound b) {
            // The first entry for a node stays, along with its alternative flag. Scanned bindings
            // are added before the owners table, so a binding outranks an alternative row for the
            // same node.
            for (const Bound& have : out) {
                if (have.templatePath == b.templatePath && have.node == b.node)
                    return;
            }
            out.push_back(std::move(b));
        };
        auto widget = [&](const std::string& name) -> std::string {
            auto it = in_.content.widgets().find(name);
            return it == in_.content.widgets().end() ? std::string() : it->second;
        };
        for (const Binding& b : in_.scan.bindings) {
            if (b.owner != owner)
                continue;
            if (!b.widget.empty()) {
                // A widget name missing from the path list adds nothing here.
                if (std::string path = widget(b.widget); !path.empty())
                    add({path, ""});
            } else {
                // The path is relative to each node of the parent class. A parent at "Panel" with
                // path "Row" gives "Panel/Row"; a parent at the template root gives just "Row".
                for (const Bound& parent : Of(b.parentOwner))
                    add({parent.templatePath,
                         parent.node.empty() ? b.path : parent.node + "/" + b.path});
            }
        }
        // A base class's code runs on the templates of the classes derived from it.
        for (const auto& [derived, bases] : in_.scan.bases) {
            // This runs from base to derived only: a derived class does not receive the templates
            // of its bases.
            if (std::find(bases.begin(), bases.end(), owner) != bases.end()) {
                for (const Bound& b : Of(derived))
                    add(b);
            }
        }
        for (const OwnerTemplate& o : in_.owners) {
            if (o.owner != owner)
                continue;
            // A parent class takes precedence over the row's widget and template path, which are
            // then not read.
            if (!o.parentClass.empty()) {
                for (const Bound& parent : Of(o.parentClass))
                    add({parent.templatePath,
                         parent.node.empty() ? o.node : parent.node + "/" + o.node, o.alternative});
                continue;
            }
            // A widget name is preferred to a direct template path, and one that is not in the
            // list leaves the row without effect.
            const std::string path = o.widget.empty() ? o.templatePath : widget(o.widget);
            if (!path.empty())
                add({path, o.node, o.alternative});
        }
        busy_.erase(owner);
        return resolved_[owner] = std::move(out);
    }

private:
    const CheckInput& in_;
    std::map<std::string, std::vector<Bound>> resolved_;
    std::set<std::string> busy_;
    const std::vector<Bound> empty_;
};

// The node a binding names, or null (the binding's own lookup reports it).
const TemplateNode* NodeOf(const ContentIndex& content, const Bound& b) {
    // A template that does not load and a node that is not in it both end as null, so callers
    // cannot tell them apart.
    const TemplateNode* root = content.Template(b.templatePath);
    if (!root)
        return nullptr;
    return b.node.empty() ? root : root->Find(b.node);
}

// A path the code finds below a node it found first: below any node of
// the subtree, or from the subtree's top when the code starts at its parent.
bool FoundAnywhere(const TemplateNode& top, const std::string& path) {
    bool found = false;
    // Walk goes on after a hit, so the flag is tested first to spare further searches.
    top.Walk([&](const TemplateNode& n) { found = found || n.Find(path); });
    // Find looks only below a node and so cannot match the top's own name. For a top called
    // "Panel", "Panel" alone is a hit, and "Panel/Title" is searched again as "Title".
    if (!found) {
        const std::string first = path.substr(0, path.find('/'));
        if (top.name == first)
            found = first.size() == path.size() || top.Find(path.substr(first.size() + 1));
    }
    return found;
}

}  // namespace

// Returns the lookups of one kind with concrete names, and adds to problems those whose names
// cannot be worked out. Callers must merge problems into their result, or unresolved patterns go
// unreported.
std::vector<Lookup> Expanded(const CheckInput& in, LookupKind kind, Problems& problems) {
    std::vector<Lookup> out;
    std::set<std::string> reported;
    for (const Lookup& l : in.scan.lookups) {
        if (l.kind != kind)
            continue;
        // An exact match of kind and name drops the lookup. This comes before the pattern test, so
        // a pattern can be listed here by its unfilled text and then needs no range.
        if (std::any_of(in.outside.begin(), in.outside.end(),
                        [&](const Outside& o) { return o.kind == kind && o.name == l.name; }))
            continue;
        if (!l.pattern()) {
            out.push_back(l);
            continue;
        }
        // The range is found by the exact pattern text, and the first matching row is used.
        auto range = std::find_if(in.ranges.begin(), in.ranges.end(),
                                  [&](const Range& r) { return r.pattern == l.name; });
        if (range == in.ranges.end()) {
            const std::string line = At(l) + " is built at run time and has no known range";
            // The same line can come up for several lookups; it is reported once.
            if (reported.insert(line).second)
                problems.push_back(line);
            continue;
        }
        const std::vector<std::string> values = range->values(in.scan, in.content);
        // An empty range yields no lookups, so without this line the pattern would pass unchecked.
        if (values.empty())
            problems.push_back(At(l) + ": its range (" + range->why + ") is empty");
        // One copy per value, keeping the call site and owner: "Icon_{}" with the values 1 and 2
        // becomes "Icon_1" and "Icon_2", both reported at the same place.
        for (const std::string& v : values) {
            Lookup filled = l;
            filled.name = Fill(l.name, v);
            out.push_back(std::move(filled));
        }
    }
    return out;
}

Problems CheckResources(const CheckInput& in) {
    Problems problems;
    std::set<std::string> lines;
    for (const Lookup& l : Expanded(in, LookupKind::Resource, problems)) {
        if (!in.content.HasResource(l.name))
            lines.insert(At(l) + ": no file " + (in.content.resources() / l.name).string() + ".*");
    }
    // Expanded fills problems as the loop starts, so they can be merged only from then on.
    lines.insert(problems.begin(), problems.end());
    return Sorted(std::move(lines));
}

Problems CheckWidgets(const CheckInput& in) {
    Problems problems;
    std::set<std::string> lines(problems.begin(), problems.end());
    for (const Lookup& l : Expanded(in, LookupKind::Widget, problems)) {
        auto it = in.content.widgets().find(l.name);
        if (it == in.content.widgets().end()) {
            lines.insert(At(l) + ": not in the widget path list AppMeta/widgets.xml");
            continue;
        }
        // Being listed is not enough: the template at the listed path must load as well. Its error
        // text is set only when Template returns null.
        std::string error;
        if (!in.content.Template(it->second, &error))
            lines.insert(At(l) + ": its template " + it->second + " does not load: " + error);
    }
    lines.insert(problems.begin(), problems.end());
    return Sorted(std::move(lines));
}

Problems CheckChildPaths(const CheckInput& in) {
    Problems problems;
    std::set<std::string> lines;
    Owners owners(in);
    // Taken by value, because the owner and anchor may be rewritten below.
    for (Lookup l : Expanded(in, LookupKind::Child, problems)) {
        // A nested class (a row of a view) works on a node its outer class
        // found: below any node of the outer class's template.
        if (owners.Of(l.owner).empty() && l.owner.find("::") != std::string::npos) {
            l.owner = l.owner.substr(0, l.owner.find("::"));
            l.anchor = Anchor::Anywhere;
        }
        const std::vector<Bound>& bound = owners.Of(l.owner);
        if (bound.empty()) {
            lines.insert(At(l) + ": no template known for " + l.owner + " (bind it with Create<" +
                         l.owner +
                         ">(LoadWidget(...)) or GetChildView, or list it in the owners table)");
            continue;
        }
        // The path is in every template the class is bound to, or else in
        // one of the places it also works in (OwnerTemplate::alternative).
        const auto has = [&](const Bound& b) {
            // A node that cannot be resolved counts as having the path, so one broken binding does
            // not add a line for each path looked up in it.
            const TemplateNode* node = NodeOf(in.content, b);
            return !node || (l.anchor == Anchor::Root ? node->Find(l.name) != nullptr
                                                      : FoundAnywhere(*node, l.name));
        };
        // With ordinary templates T1 and T2 and an alternative T3, a path found only in T1 is
        // reported for T2, while a path found in T3 is not reported at all.
        std::vector<const Bound*> missing;
        bool inAlternative = false;
        for (const Bound& b : bound) {
            if (b.alternative)
                inAlternative = inAlternative || has(b);
            else if (!has(b))
                missing.push_back(&b);
        }
        if (inAlternative)
            continue;
        const bool onlyAlternatives =
            std::all_of(bound.begin(), bound.end(), [](const Bound& b) { return b.alternative; });
        // Alternatives are never added to missing, so a class with nothing else would go
        // unreported. The first one stands for all of them, giving one line instead of one per
        // place; bound is not empty here.
        if (onlyAlternatives)
            missing = {&bound.front()};
        for (const Bound* b : missing)
            lines.insert(At(l) + " of " + l.owner + ": not in " + b->Describe() +
                         (l.anchor == Anchor::Root ? " (looked for below its root)"
                                                   : " (looked for below any of its nodes)"));
    }
    lines.insert(problems.begin(), problems.end());
    return Sorted(std::move(lines));
}

Problems CheckModules(const CheckInput& in) {
    Problems problems;
    std::set<std::string> lines;
    // Names must match the list exactly, including case.
    for (const Lookup& l : Expanded(in, LookupKind::Module, problems)) {
        if (!in.content.modules().count(l.name))
            lines.insert(At(l) + ": not in the module list AppMeta/modules.xml");
    }
    lines.insert(problems.begin(), problems.end());
    return Sorted(std::move(lines));
}

Problems CheckMetaValues(const CheckInput& in) {
    Problems problems;
    std::set<std::string> lines;
    for (const Lookup& l : Expanded(in, LookupKind::MetaValue, problems)) {
        // The index merges the keys of both files into one set, so a key in either is enough.
        if (!in.content.metaValues().count(l.name))
            lines.insert(At(l) + ": no such key in AppMeta/values.xml or AppMeta.asset.xml");
    }
    lines.insert(problems.begin(), problems.end());
    return Sorted(std::move(lines));
}

Problems CheckSounds(const CheckInput& in) {
    Problems problems;
    std::set<std::string> lines;
    std::set<std::string> cached;
    // All cached names are gathered before any played name is tested, so a clip may be cached
    // later in the code than it is played. Both calls add to the same problems list.
    for (const Lookup& l : Expanded(in, LookupKind::SoundCached, problems))
        cached.insert(l.name);
    for (const Lookup& l : Expanded(in, LookupKind::SoundPlayed, problems)) {
        if (!cached.count(l.name))
            lines.insert(At(l) +
                         ": played by name, but nothing caches a clip under it (CacheAudioClip, "
                         "CacheClip or a {\"name\", \"Audios/...\"} row)");
    }
    lines.insert(problems.begin(), problems.end());
    return Sorted(std::move(lines));
}

Problems CheckLanguageKeys(const CheckInput& in) {
    Problems problems;
    std::set<std::string> lines;
    // With no language files the loops below have nothing to compare with and would report
    // nothing, so this case gets its own line.
    if (in.content.languages().empty())
        lines.insert("no language file in " + (in.content.resources() / "I18n/Texts").string());
    for (const Lookup& l : Expanded(in, LookupKind::LanguageKey, problems)) {
        // A key has to be in each language file, and each file that lacks it gives its own line.
        for (const auto& [file, keys] : in.content.languages()) {
            if (!keys.count(l.name))
                lines.insert(At(l) + ": not in I18n/Texts/" + file);
        }
    }
    // The localised texts of the templates name their source text too.
    std::error_code ec;
    const auto prefabs = in.content.resources() / "Prefabs";
    // With ec passed, a missing Prefabs folder gives an empty loop instead of an exception.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(prefabs, ec)) {
        const std::string file = entry.path().filename().string();
        if (!file.ends_with(".prefab.xml"))
            continue;
        // generic_string puts "/" between folders on all platforms, as resource paths need. With
        // the ending cut off, "Prefabs/UI/Shop.prefab.xml" becomes the template path
        // "Prefabs/UI/Shop".
        std::string path =
            std::filesystem::relative(entry.path(), in.content.resources()).generic_string();
        path.resize(path.size() - std::string(".prefab.xml").size());
        const TemplateNode* root = in.content.Template(path);
        if (!root)
            continue;
        // Template trees contain their copies, so a bad id in a shared template is reported for
        // that template and again for those that copy it.
        root->Walk([&](const TemplateNode& n) {
            for (const auto& [type, fields] : n.components) {
                if (!type.starts_with("RareDaros.I18n.I18n") || !type.ends_with("Text"))
                    continue;
                auto id = fields.find("id");
                // A component without an id, or with an empty one, names no key and is passed
                // over.
                if (id == fields.end() || id->second.empty())
                    continue;
                for (const auto& [language, keys] : in.content.languages()) {
                    if (!keys.count(id->second))
                        lines.insert(path + " node " + n.name + ": " + type + " id " +
                                     Quote(id->second) + ": not in I18n/Texts/" + language);
                }
            }
        });
    }
    lines.insert(problems.begin(), problems.end());
    return Sorted(std::move(lines));
}

// Compares the scan with itself and does not read the content folder. It also bypasses Expanded,
// so outside entries and ranges have no effect and names are compared as written.
Problems CheckEffectCodes(const CheckInput& in) {
    Problems problems;
    std::set<std::string> served;
    for (const Lookup& l : in.scan.lookups) {
        if (l.kind == LookupKind::EffectCodeServed)
            served.insert(l.name);
    }
    std::set<std::string> lines;
    for (const Lookup& l : in.scan.lookups) {
        if (l.kind == LookupKind::EffectCodeUsed && !served.count(l.name))
            lines.insert(At(l) + ": the effect controller has no player for it");
    }
    return Sorted(std::move(lines));
}

Problems CheckAnimations(const CheckInput& in) {
    Problems problems;
    std::set<std::string> lines;
    Owners owners(in);
    // Both kinds take the same route; the kind decides which component field names the source file
    // and which reader opens it.
    for (LookupKind kind : {LookupKind::AnimatorState, LookupKind::SkeletonAnimation}) {
        for (Lookup l : Expanded(in, kind, problems)) {
            // The anchor needs no change here, because the whole subtree is searched in any case.
            if (owners.Of(l.owner).empty() && l.owner.find("::") != std::string::npos)
                l.owner = l.owner.substr(0, l.owner.find("::"));
            const std::vector<Bound>& bound = owners.Of(l.owner);
            if (bound.empty()) {
                lines.insert(At(l) + ": no template known for " + l.owner);
                continue;
            }
            // Each node the class is bound to must offer the name; alternatives get no special
            // treatment here.
            for (const Bound& b : bound) {
                const TemplateNode* node = NodeOf(in.content, b);
                if (!node)
                    continue;
                std::set<std::string> names;
                std::set<std::string> sources;
                node->Walk([&](const TemplateNode& n) {
                    for (const auto& [type, fields] : n.components) {
                        const bool animator = kind == LookupKind::AnimatorState;
                        // Components are recognised by having this field, whatever their type.
                        auto f = fields.find(animator ? "controller" : "skeletonDataAsset");
                        if (f == fields.end())
                            continue;
                        sources.insert(f->second);
                        auto more = animator ? in.content.AnimatorStates(f->second)
                                             : in.content.SkeletonAnimations(f->second);
                        // Names from all sources below the node are pooled, so it is enough that
                        // one of them has the name.
                        names.insert(more.begin(), more.end());
                    }
                });
                if (!names.count(l.name)) {
                    std::string from;
                    // Listing the files that were searched shows whether the name is wrong or the
                    // wrong file is attached.
                    for (const auto& s : sources)
                        from += (from.empty() ? "" : ", ") + s;
                    lines.insert(At(l) + " of " + l.owner + ": not in " + b.Describe() + " (" +
                                 (from.empty() ? "it has none" : "it has " + from) + ")");
                }
            }
        }
    }
    lines.insert(problems.begin(), problems.end());
    return Sorted(std::move(lines));
}

// Checks files whose names are made from a template field plus a suffix. A field holding
// "Textures/UI/card" with the suffix "_gray" needs a file "Textures/UI/card_gray" of any
// extension. A row with no suffixes checks nothing.
Problems CheckFieldPaths(const ContentIndex& content, const std::vector<FieldPath>& rows) {
    std::set<std::string> lines;
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(content.resources() / "Prefabs", ec)) {
        std::string path =
            std::filesystem::relative(entry.path(), content.resources()).generic_string();
        if (!path.ends_with(".prefab.xml"))
            continue;
        path.resize(path.size() - std::string(".prefab.xml").size());
        const TemplateNode* root = content.Template(path);
        if (!root)
            continue;
        root->Walk([&](const TemplateNode& n) {
            for (const auto& [type, fields] : n.components) {
                for (const FieldPath& row : rows) {
                    auto f = fields.find(row.field);
                    // Type and field must both match the row; an empty field names no file and is
                    // skipped.
                    if (type != row.type || f == fields.end() || f->second.empty())
                        continue;
                    // Each suffix is tested on its own, so one field can give several lines.
                    for (const std::string& suffix : row.suffixes) {
                        if (!content.HasResource(f->second + suffix))
                            lines.insert(path + " node " + n.name + ": " + type + "." + row.field +
                                         " " + Quote(f->second) + " + " + Quote(suffix) + " (" +
                                         row.why + "): no file " +
                                         (content.resources() / (f->second + suffix)).string() +
                                         ".*");
                    }
                }
            }
        });
    }
    return Sorted(std::move(lines));
}

}  // namespace contentscan
