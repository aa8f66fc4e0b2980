#pragma once
// A scanner of the game's C++ sources for the names they look up in the
// content: resource paths, widget names, child paths of templates, module
// names, app-meta keys, sound names, language keys, effect codes and the
// names of animator states and skeleton animations.
//
// It reads tokens, not text: comments are skipped, adjacent literals are
// joined, and an argument is evaluated as the code builds it:
//   "a"                          the name a
//   kName / kNames[i]            the constant (or every entry of the array)
//                                declared with const/constexpr in the file
//                                or in a project header it includes
//   Func()                       every literal a definition of Func returns
//                                (`Func() ... { return "a"; }`)
//   "a" + expr + "b"             the pattern a{}b (expr unknown)
//   ge::Format("a{0}", expr)     the pattern a{}
//   c ? "a" : "b"                both names
// A pattern's holes are filled by the test from their known ranges. An
// argument that is a bare variable the scanner cannot follow (a parameter a
// wrapper passes on) is not a lookup of its own: the wrapper's callers are.
//
// Everything here is plain data; the test decides what each kind must match.

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace contentscan {

struct Token {
    enum class Kind { Identifier, String, Number, Punct };
    Kind kind = Kind::Punct;
    std::string text;  // a string's value, without quotes, escapes resolved
    int line = 0;
};

struct TokenizedFile {
    std::vector<Token> tokens;
    std::vector<std::string> includes;  // the "quoted" includes, as written
};

TokenizedFile Tokenize(std::string_view source);

enum class LookupKind {
    Resource,          // a resource path ("Textures/...")
    Widget,            // a widget name of the widget path list
    Child,             // a node path below the template a class works on
    Module,            // a module name of the module list
    MetaValue,         // a key of the app meta values
    SoundPlayed,       // a sound played by its cached name
    SoundCached,       // a name a sound is cached under
    LanguageKey,       // a key of every language file
    EffectCodeUsed,    // EffectType::X asked for
    EffectCodeServed,  // EffectType::X the effect controller has a player for
    AnimatorState,     // a state of an animator controller of the class's template
    SkeletonAnimation  // an animation of a skeleton of the class's template
};

const char* KindName(LookupKind kind);

// Where a child path starts: at the node the class is bound to, or at a
// node the code found first (any node of the class's template).
enum class Anchor { Root, Anywhere };

struct Lookup {
    LookupKind kind = LookupKind::Resource;
    std::string name;  // holes of a pattern are written "{}"
    std::string file;  // relative to the source root
    int line = 0;
    std::string call;  // the call that looks it up
    // The class whose template a child path is in: the class of the member
    // function that looks it up ("Outer::Inner" for a nested class), else
    // the file's class.
    std::string owner;
    Anchor anchor = Anchor::Anywhere;  // for Child
    bool pattern() const { return name.find("{}") != std::string::npos; }
    std::string where() const { return file + ":" + std::to_string(line); }
};

// A view class bound to a widget (`Create<Cls>(LoadWidget(name))`), or to a
// node of its parent's template (`parent->GetChildView<Cls>("path")`).
struct Binding {
    std::string owner;
    std::string widget;       // set for a widget binding
    std::string parentOwner;  // set for a child-view binding
    std::string path;         // the child view's node path below the parent
    std::string file;
    int line = 0;
};

struct ScanResult {
    std::vector<Lookup> lookups;
    std::vector<Binding> bindings;
    std::set<std::string> classes;  // every class defined in the sources
    // By file, the names of its name tables' rows ({1, "Name"}, {"Name", {...}}).
    std::map<std::string, std::vector<std::string>> tableNames;
    // Integer constants by name (const int kCount = 3).
    std::map<std::string, int> ints;
    // By class, the classes it derives from (their code works on its template).
    std::map<std::string, std::vector<std::string>> bases;
    // Lookup calls whose argument the scanner does not follow (a parameter a
    // wrapper passes on), as "file:line Call(argument)", for a reader.
    std::vector<std::string> unfollowed;
};

// A source file by its path relative to the root (the includes are resolved
// against the root, as the project writes them).
class SourceSet {
public:
    void Add(std::string path, std::string text);
    // Every .h and .cpp below root/<folder> for each folder.
    static SourceSet FromFolders(const std::filesystem::path& root,
                                 const std::vector<std::string>& folders);
    ScanResult Scan() const;

private:
    std::map<std::string, std::string> files_;
};

// The class a file's code belongs to, from its name: the longest leading
// run of its words that names a class ("game_module_turn.cpp" ->
// "GameModule"); else the whole name in PascalCase.
std::string OwnerOfFile(const std::string& path, const std::set<std::string>& classes);

}  // namespace contentscan
