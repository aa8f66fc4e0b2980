#pragma once
// The checks of the names the code looks up (source_scan.h) against a
// content folder (content_index.h). Each returns one line per problem:
// what was looked for, the name, and where the code looks it up.

#include <functional>
#include <string>
#include <vector>

#include "content_index.h"
#include "source_scan.h"

namespace contentscan {

// A name the code builds at run time from pieces, and the values the
// holes take. Patterns without a range are problems of their own, so a
// new run-time name cannot slip past the checks.
struct Range {
    std::string pattern;  // holes written "{}"
    std::string why;      // where the values come from
    std::function<std::vector<std::string>(const ScanResult&, const ContentIndex&)> values;
};

// The template a class works on when the scanner cannot learn it (a class
// handed a node rather than a widget): a widget, a template or another
// class's templates, and the node below it.
struct OwnerTemplate {
    std::string owner;
    std::string widget;        // a widget of the widget path list, or
    std::string templatePath;  // a template by resource path, or
    std::string parentClass;   // wherever that class works
    std::string node;          // below it, "" for its root
    // A place the class also works in: a path found there need not be in
    // the class's other templates (the level module finds the aiming dot it
    // placed in the bubble container).
    bool alternative = false;
};

// A name the code asks for that lives outside the game on purpose (a
// module only a level editor would add).
struct Outside {
    LookupKind kind;
    std::string name;
    std::string why;
};

struct CheckInput {
    const ScanResult& scan;
    const ContentIndex& content;
    const std::vector<Range>& ranges;
    const std::vector<OwnerTemplate>& owners;
    const std::vector<Outside>& outside;
};

using Problems = std::vector<std::string>;

// Each lookup of `kind` with its patterns filled in; an unknown pattern
// adds a problem.
std::vector<Lookup> Expanded(const CheckInput& in, LookupKind kind, Problems& problems);

Problems CheckResources(const CheckInput& in);
Problems CheckWidgets(const CheckInput& in);
Problems CheckChildPaths(const CheckInput& in);
Problems CheckModules(const CheckInput& in);
Problems CheckMetaValues(const CheckInput& in);
Problems CheckSounds(const CheckInput& in);
Problems CheckLanguageKeys(const CheckInput& in);
Problems CheckEffectCodes(const CheckInput& in);
Problems CheckAnimations(const CheckInput& in);

// A path the code builds from a template's field ("glyphs" + a digit):
// every template's component of `type` with the field set names, with each
// suffix, a resource.
struct FieldPath {
    std::string type;
    std::string field;
    std::vector<std::string> suffixes;
    std::string why;
};
Problems CheckFieldPaths(const ContentIndex& content, const std::vector<FieldPath>& rows);

}  // namespace contentscan
