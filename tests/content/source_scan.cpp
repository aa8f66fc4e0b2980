/*
 * Turns C++ sources into tokens and collects the content names they look up, without compiling
 * them. SourceSet maps paths to texts, and Scan hands that map to a Scanner, which tokenizes the
 * files, records declarations and constants, and then walks the tokens for literals and calls it
 * has rules for. A name is worked out from its expression by Evaluate, where a piece that cannot
 * be known becomes the hole "{}". Declarations of all files have to be collected before constants
 * are evaluated, and constants before calls are scanned. Positions are token indexes, so the token
 * lists must stay unchanged once they are built.
 */
#include "source_scan.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <sstream>
#include <tuple>
#include <utility>

namespace contentscan {

namespace {

using Kind = Token::Kind;

// The cast is needed because isalpha is undefined for negative values, and a UTF-8 byte in a plain
// char may be negative.
bool IsIdentStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The value of a literal's body; escapes that names could hold are
// resolved, \u is kept as written (no name uses it).
std::string Unescape(std::string_view body) {
    std::string out;
    for (size_t i = 0; i < body.size(); ++i) {
        // A backslash that ends the body has nothing to escape and is copied like any other
        // character.
        if (body[i] != '\\' || i + 1 == body.size()) {
            out += body[i];
            continue;
        }
        // Steps over the escaped character as well, so a backslash escaped before an n gives a
        // backslash and an n, not a line break.
        const char c = body[++i];
        switch (c) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case '"':
                out += '"';
                break;
            case '\'':
                out += '\'';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                out += '\\';
                out += c;
                break;
        }
    }
    return out;
}

}  // namespace

// Splits a source into identifiers, strings, numbers and punctuation, each with its line. Comments
// and blanks are dropped, and a directive leaves no token. Keywords come out as identifiers, so
// later steps compare their text.
TokenizedFile Tokenize(std::string_view s) {
    TokenizedFile out;
    int line = 1;
    // True until the first token of a line. Blanks do not clear it, so an indented # still starts
    // a directive.
    bool lineStart = true;
    size_t i = 0;
    auto push = [&](Kind kind, std::string text) {
        // Adjacent literals are one literal, as the compiler joins them.
        if (kind == Kind::String && !out.tokens.empty() && out.tokens.back().kind == Kind::String) {
            // The joined literal keeps the line of its first part, which is the line a lookup then
            // reports.
            out.tokens.back().text += text;
            return;
        }
        out.tokens.push_back(Token{kind, std::move(text), line});
    };
    while (i < s.size()) {
        const char c = s[i];
        // Tested before the other blanks because a line break also advances the line count and
        // allows a directive again.
        if (c == '\n') {
            ++line;
            lineStart = true;
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            // Stops on the line break without taking it, so the branch above counts the line.
            while (i < s.size() && s[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            i += 2;
            while (i + 1 < s.size() && !(s[i] == '*' && s[i + 1] == '/')) {
                // Line breaks inside the comment are counted here, or every token after it would
                // report too small a line.
                if (s[i] == '\n')
                    ++line;
                ++i;
            }
            // Steps over the closing mark. For a comment that is not closed this ends up past the
            // end of the text, which ends the outer loop.
            i += 2;
            continue;
        }
        if (c == '#' && lineStart) {
            // A directive: only the quoted includes matter.
            size_t end = i;
            while (end < s.size() && s[end] != '\n')
                ++end;
            std::string_view directive = s.substr(i, end - i);
            // An include in angle brackets has no quote and is left out, so `includes` lists just
            // the paths written in quotes.
            const size_t open = directive.find('"');
            if (directive.find("include") != std::string_view::npos &&
                open != std::string_view::npos) {
                const size_t close = directive.find('"', open + 1);
                if (close != std::string_view::npos)
                    out.includes.emplace_back(directive.substr(open + 1, close - open - 1));
            }
            i = end;
            continue;
        }
        lineStart = false;
        // Raw literals: R"delim( ... )delim", with any prefix.
        if (c == 'R' || ((c == 'u' || c == 'U' || c == 'L') && i + 1 < s.size())) {
            // p moves over an encoding prefix to what it belongs to: the R of a raw literal, a
            // plain quote, or the rest of a name such as `user`, which falls through to the
            // identifier branch.
            size_t p = i;
            if (s.substr(p, 2) == "u8")
                p += 2;
            else if (s[p] == 'u' || s[p] == 'U' || s[p] == 'L')
                ++p;
            if (p < s.size() && s[p] == 'R' && p + 1 < s.size() && s[p + 1] == '"') {
                const size_t open = s.find('(', p + 2);
                if (open != std::string_view::npos) {
                    // The end mark repeats the delimiter: R"x( is closed by )x", so a bare )" in
                    // the body does not end the literal.
                    const std::string close =
                        ")" + std::string(s.substr(p + 2, open - p - 2)) + "\"";
                    const size_t end = s.find(close, open + 1);
                    // A raw literal without its end mark takes the rest of the text; the step over
                    // the mark then goes past the end and stops the loop.
                    const size_t stop = end == std::string_view::npos ? s.size() : end;
                    std::string body(s.substr(open + 1, stop - open - 1));
                    // The token gets the line the literal opens on, so it is saved before the
                    // body's line breaks are added.
                    const int startLine = line;
                    line += static_cast<int>(std::count(body.begin(), body.end(), '\n'));
                    out.tokens.push_back(Token{Kind::String, std::move(body), startLine});
                    i = stop + close.size();
                    continue;
                }
            }
            if (p < s.size() && s[p] == '"' && p != i) {
                // Only the prefix is dropped: the next turn starts at the quote, and L"x" gives
                // the same token as "x".
                i = p;  // a prefixed ordinary literal
                continue;
            }
        }
        if (c == '"' || c == '\'') {
            size_t j = i + 1;
            // A line break ends the literal too, so a stray quote spoils one line and not the rest
            // of the file.
            while (j < s.size() && s[j] != c && s[j] != '\n') {
                // The character after a backslash is skipped with it, so an escaped quote does not
                // end the literal.
                if (s[j] == '\\')
                    ++j;
                ++j;
            }
            // A character literal is stored as a number with its quotes on, so '{' is not mistaken
            // for a bracket nor for a name to look up.
            if (c == '"')
                push(Kind::String, Unescape(s.substr(i + 1, j - i - 1)));
            else
                push(Kind::Number, std::string(s.substr(i, j - i + 1)));
            i = j + 1;
            continue;
        }
        if (IsIdentStart(c)) {
            size_t j = i;
            while (j < s.size() && IsIdentChar(s[j]))
                ++j;
            push(Kind::Identifier, std::string(s.substr(i, j - i)));
            i = j;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t j = i;
            // Letters, dots and digit separators belong to the number, so 0x1F, 1.5f and 1'000 are
            // one token each.
            while (j < s.size() && (IsIdentChar(s[j]) || s[j] == '.' || s[j] == '\''))
                ++j;
            push(Kind::Number, std::string(s.substr(i, j - i)));
            i = j;
            continue;
        }
        // Pairs are tried before single characters. Joined "::" and "->" let later steps look back
        // one token, and the > of "->" is not counted as a closing angle. ">>" is not listed, so
        // the end of A<B<C>> comes out as two closers.
        for (std::string_view op : {"::", "->", "==", "!=", "<=", ">=", "&&", "||", "+=", "++"}) {
            if (s.substr(i, op.size()) == op) {
                push(Kind::Punct, std::string(op));
                i += op.size();
                // A continue would go on with the list of operators instead of the next character.
                goto next;
            }
        }
        push(Kind::Punct, std::string(1, c));
        ++i;
    next:;
    }
    return out;
}

// The words name a kind in messages. There is no default case, so compilers that warn about
// unhandled enumerators point here when a kind is added.
const char* KindName(LookupKind kind) {
    switch (kind) {
        case LookupKind::Resource:
            return "resource";
        case LookupKind::Widget:
            return "widget";
        case LookupKind::Child:
            return "child path";
        case LookupKind::Module:
            return "module";
        case LookupKind::MetaValue:
            return "app meta value";
        case LookupKind::SoundPlayed:
            return "sound played";
        case LookupKind::SoundCached:
            return "sound cached";
        case LookupKind::LanguageKey:
            return "language key";
        case LookupKind::EffectCodeUsed:
            return "effect code";
        case LookupKind::EffectCodeServed:
            return "effect code served";
        case LookupKind::AnimatorState:
            return "animator state";
        case LookupKind::SkeletonAnimation:
            return "skeleton animation";
    }
    return "?";
}

// Finds the class a file is about from its name. The words of the stem are tried together and then
// with the last ones left off: sign_view_rows.cpp belongs to SignView when SignViewRows is not a
// class. Case is ignored, and the class's own spelling is returned.
std::string OwnerOfFile(const std::string& path, const std::set<std::string>& classes) {
    std::string stem = std::filesystem::path(path).stem().string();
    std::vector<std::string> words;
    std::stringstream in(stem);
    for (std::string w; std::getline(in, w, '_');) {
        // Two underscores in a row give an empty word, which has no first letter to raise.
        if (!w.empty()) {
            w[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
            words.push_back(w);
        }
    }
    std::string whole;
    for (const auto& w : words)
        whole += w;
    const auto lower = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    // The longest run of words goes first, so a file is given to the most specific class its name
    // fits.
    for (size_t n = words.size(); n > 0; --n) {
        std::string name;
        for (size_t k = 0; k < n; ++k)
            name += words[k];
        // ui_effect_module.cpp holds UIEffectModule.
        for (const std::string& cls : classes) {
            if (lower(cls) == lower(name))
                return cls;
        }
    }
    // Without a matching class the joined words are the answer, fx.cpp giving Fx. A hand-written
    // owner row can still refer to that name.
    return whole;
}

// The path is the key, so adding it again replaces the text. It must be spelled as the quoted
// includes spell it, or the scanner cannot follow them to this file.
void SourceSet::Add(std::string path, std::string text) {
    files_[std::move(path)] = std::move(text);
}

SourceSet SourceSet::FromFolders(const std::filesystem::path& root,
                                 const std::vector<std::string>& folders) {
    SourceSet set;
    for (const std::string& folder : folders) {
        // Throws when the folder does not exist, so a wrong root stops the scan instead of giving
        // an empty one.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            // Paths are made relative to the root with forward slashes on every platform, which is
            // the form the includes and the reports use.
            set.Add(std::filesystem::relative(entry.path(), root).generic_string(), text.str());
        }
    }
    return set;
}

namespace {

// The root folders of resource paths, as the code writes them.
constexpr std::string_view kResourceRoots[] = {"Textures/",   "Prefabs/", "Audios/",
                                               "Animations/", "Figures/", "LevelData/",
                                               "I18n/",       "Fonts/",   "Scenes/"};

// Decides by shape whether a literal is worth treating as a path: it starts with one of the root
// folders, has at most 200 bytes and holds nothing but characters found in names.
bool LooksLikeResourcePath(const std::string& s) {
    bool rooted = false;
    for (std::string_view root : kResourceRoots)
        rooted = rooted || s.starts_with(root);
    if (!rooted || s.size() > 200)
        return false;
    // Messages that start with a path ("LevelData/passType: ...") are not looked up.
    return std::all_of(s.begin(), s.end(), [](char c) {
        // Braces pass because a path may be a format string, and bytes from 0x80 on because names
        // may be written in UTF-8.
        return IsIdentChar(c) || c == '/' || c == ' ' || c == '.' || c == '-' || c == '(' ||
               c == ')' || c == '{' || c == '}' || static_cast<unsigned char>(c) >= 0x80;
    });
}

// Placeholders of a composite format ("{0}", "{1:D2}") as holes.
std::string FormatToPattern(const std::string& s) {
    // "game_{0}" becomes "game_{}". A brace without a digit after it is copied, so a finished
    // pattern comes through unchanged.
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '{' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
            const size_t close = s.find('}', i);
            if (close != std::string::npos) {
                out += "{}";
                // The loop's own step then moves past the closing brace.
                i = close;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Names known under an identifier. It serves string constants and also functions that return
// literals, where the position is that of the function's name.
struct Constant {
    std::string file;
    size_t position = 0;  // token index of the declaration in its file
    // One entry for a plain string, several for a list or for the two sides of a conditional.
    std::vector<std::string> values;
};

// A source with its tokens. Everything the scanner remembers about a place is an index into these
// tokens.
struct FileScan {
    std::string path;
    TokenizedFile tf;
};

// Compares syntax, not text: a string literal is refused, so "{" or "const" inside quotes does not
// count as a bracket or a keyword.
bool Is(const Token& t, std::string_view text) {
    return t.kind != Kind::String && t.text == text;
}

// The index of the token that closes the bracket opened at `open`.
size_t Matching(const std::vector<Token>& t, size_t open) {
    // One kind of bracket is counted and the others are passed over. Without a partner the result
    // is t.size(), which callers have to test or clamp before they index with it.
    const std::string o = t[open].text;
    const std::string c = o == "(" ? ")" : o == "[" ? "]" : o == "{" ? "}" : ">";
    int depth = 0;
    // An opening < may be a comparison. In `i < n; ++i` the semicolon is met before any >, and the
    // search gives up with t.size().
    for (size_t i = open; i < t.size(); ++i) {
        if (t[i].kind != Kind::Punct)
            continue;
        if (t[i].text == o)
            ++depth;
        else if (t[i].text == c && --depth == 0)
            return i;
        else if (o == "<" && (t[i].text == ";" || t[i].text == "{"))
            return t.size();
    }
    return t.size();
}

// The opening bracket of the one that closes at `close`.
size_t MatchingBack(const std::vector<Token>& t, size_t close) {
    const std::string c = t[close].text;
    const std::string o = c == ")" ? "(" : c == "]" ? "[" : "{";
    int depth = 0;
    // Starts on the closing bracket itself, which brings the depth to 1. Testing before the
    // decrement lets the unsigned index reach 0 without wrapping.
    for (size_t i = close + 1; i-- > 0;) {
        if (t[i].kind != Kind::Punct)
            continue;
        if (t[i].text == c)
            ++depth;
        else if (t[i].text == o && --depth == 0)
            return i;
    }
    return t.size();
}

// Top-level pieces of [b, e) split at `sep`.
std::vector<std::pair<size_t, size_t>> Split(const std::vector<Token>& t, size_t b, size_t e,
                                             std::string_view sep) {
    // The pieces are index ranges without the separator. Separators inside (), [] or {} do not
    // split, so `a, g(b, c)` has two pieces.
    std::vector<std::pair<size_t, size_t>> parts;
    int depth = 0;
    size_t start = b;
    for (size_t i = b; i < e; ++i) {
        if (t[i].kind != Kind::Punct)
            continue;
        const std::string& x = t[i].text;
        if (x == "(" || x == "[" || x == "{")
            ++depth;
        else if (x == ")" || x == "]" || x == "}")
            --depth;
        else if (depth == 0 && x == sep) {
            parts.emplace_back(start, i);
            start = i + 1;
        }
    }
    // The last piece is added even when it is empty, so the result has at least one entry. Callers
    // read the first without a test, and a call without arguments shows up as one empty range.
    parts.emplace_back(start, e);
    return parts;
}

// Does one scan over a set of files. The constructor gathers what is declared, Run finds the
// lookups. Run moves the result out at the end, so a Scanner is meant for one run.
class Scanner {
    // A constant whose value waits until all files are read. The value is the token range [b, e)
    // of `file`, and `position` decides which declarations it can see.
    struct PendingConstant {
        std::string file;
        size_t position;
        std::string name;
        size_t b, e;
    };

public:
    // Each step goes over all files before the next begins, since a name may be declared in a file
    // that comes later in path order. All files must be loaded before constants are evaluated,
    // because Visible caches the includes it could follow.
    explicit Scanner(const std::map<std::string, std::string>& files) {
        for (const auto& [path, text] : files)
            files_[path] = FileScan{path, Tokenize(text)};
        for (const auto& [path, f] : files_)
            CollectDeclarations(f);
        for (const auto& [path, f] : files_)
            CollectConstants(f);
        EvaluateConstants();
    }

    ScanResult Run() {
        // Member views come first: a file may call a view through a member that another file of
        // the same owner assigns.
        for (const auto& [path, f] : files_)
            ScanMembers(f);
        // A function or lambda that hands its parameter to a lookup is a
        // lookup too ("wire(path, ...)" calling SetButtonListener(path, ...)):
        // scan again until no new one is learned.
        for (int pass = 0; pass < 4; ++pass) {
            // Wrappers are kept from pass to pass while the results start over, or each pass would
            // add the same lookups again. A wrapper found in one pass turns its callers into
            // lookups in the next, and a wrapper around a wrapper may take one more; four passes
            // are the limit.
            const size_t known = wrappers_.size();
            result_ = ScanResult{};
            viaWrapper_.clear();
            calledWrappers_.clear();
            for (const auto& [path, f] : files_)
                ScanFile(f);
            if (wrappers_.size() == known)
                break;
        }
        // Drop the patterns whose wrapper's callers name them.
        std::set<size_t> drop;
        // A lookup inside a wrapper has a hole where the parameter goes. Once some caller supplies
        // a name, the filled paths stand in the result and the pattern would be a needless
        // problem.
        for (const auto& [first, w] : viaWrapper_) {
            if (!calledWrappers_.count(w))
                continue;
            // One call may have added several lookups in a row. They share file and line, so the
            // run ends at another file, another line or a name without a hole.
            for (size_t k = first; k < result_.lookups.size(); ++k) {
                const Lookup& l = result_.lookups[k];
                if (l.file != w.file || !l.pattern())
                    break;
                drop.insert(k);
                if (k + 1 < result_.lookups.size() && result_.lookups[k + 1].line != l.line)
                    break;
            }
        }
        // Removal waits until all indexes are collected, since viaWrapper_ holds positions in the
        // unshortened list.
        std::vector<Lookup> kept;
        for (size_t k = 0; k < result_.lookups.size(); ++k) {
            if (!drop.count(k))
                kept.push_back(std::move(result_.lookups[k]));
        }
        result_.lookups = std::move(kept);
        result_.classes = classes_;
        result_.bases = bases_;
        for (const auto& [name, values] : ints_)
            result_.ints[name] = values.front().second;
        return std::move(result_);
    }

private:
    // ---- declarations

    void CollectDeclarations(const FileScan& f) {
        const auto& t = f.tf.tokens;
        // Looks for three things at each token: a class with its bases, a struct with its fields,
        // and a function that returns nothing but literals. The bound leaves room for the two
        // tokens read ahead.
        for (size_t i = 0; i + 2 < t.size(); ++i) {
            // The name must be followed by a body, a base list or `final`, so a forward
            // declaration does not add a class.
            if ((Is(t[i], "class") || Is(t[i], "struct")) && t[i + 1].kind == Kind::Identifier &&
                (Is(t[i + 2], "{") || Is(t[i + 2], ":") || Is(t[i + 2], "final"))) {
                classes_.insert(t[i + 1].text);
                // class A final : public B, public C {: the last name of each base.
                size_t k = i + 2;
                if (Is(t[k], "final"))
                    ++k;
                if (Is(t[k], ":")) {
                    std::string base;
                    // The last identifier before a comma or the brace is the base's name, so
                    // `public ui::Base<Row>` gives Base: qualifiers are overwritten and template
                    // arguments skipped.
                    for (++k; k < t.size() && !Is(t[k], "{") && !Is(t[k], ";"); ++k) {
                        if (Is(t[k], ",")) {
                            if (!base.empty())
                                bases_[t[i + 1].text].push_back(base);
                            base.clear();
                        } else if (t[k].kind == Kind::Identifier && !Is(t[k], "public") &&
                                   !Is(t[k], "protected") && !Is(t[k], "private") &&
                                   !Is(t[k], "virtual")) {
                            base = t[k].text;
                        } else if (Is(t[k], "<")) {
                            // Without a partner Matching returns the size. Clamped to the last
                            // token, the loop's step then ends the walk.
                            k = std::min(Matching(t, k), t.size() - 1);
                        }
                    }
                    if (!base.empty())
                        bases_[t[i + 1].text].push_back(base);
                }
            }
            // struct Row { const char* widget; const char* module; }: the field order.
            if (Is(t[i], "struct") && t[i + 1].kind == Kind::Identifier && Is(t[i + 2], "{")) {
                // Field names are kept in the order of declaration, because a table row gives its
                // values by place and RowFieldValues turns a field's name into that place.
                const size_t close = Matching(t, i + 2);
                std::vector<std::string> fields;
                // One member declaration at a time: its name is the last
                // name before an initialiser; functions and statics are not
                // fields of an aggregate row.
                std::string name;
                // `field` turns false for a member that is no data field, and `named` turns true
                // once the name is complete, so identifiers in an initialiser do not replace it.
                // For `const char* widget = kNone;` the name goes from const to char to widget and
                // stays there.
                bool field = true, named = false;
                int depth = 0;
                for (size_t k = i + 3; k < close && k < t.size(); ++k) {
                    // True on the first token of a declaration, the one place where static, using
                    // or a nested type can rule the member out.
                    const bool start = name.empty() && !named;
                    if (Is(t[k], "(") || Is(t[k], "{") || Is(t[k], "[")) {
                        // An opening parenthesis at the top level marks a function. A brace or a
                        // square bracket just ends the name, so `int n{0};` and `int a[3];` still
                        // give n and a.
                        field = field && !(depth == 0 && Is(t[k], "("));
                        named = named || depth == 0;
                        ++depth;
                    } else if (Is(t[k], ")") || Is(t[k], "}") || Is(t[k], "]")) {
                        --depth;
                    } else if (depth == 0 && Is(t[k], ";")) {
                        if (field && !name.empty())
                            fields.push_back(name);
                        name.clear();
                        field = true;
                        named = false;
                    } else if (depth == 0 && Is(t[k], "=")) {
                        named = true;
                    } else if (depth == 0 && !named && t[k].kind == Kind::Identifier) {
                        if (start &&
                            (Is(t[k], "static") || Is(t[k], "using") || Is(t[k], "friend") ||
                             Is(t[k], "enum") || Is(t[k], "struct") || Is(t[k], "class")))
                            field = false;
                        name = t[k].text;
                    }
                }
                structFields_[t[i + 1].text] = fields;
            }
            // Name(...) [const] [override] [final] [noexcept] { return "a"; } or
            // { return c ? "a" : "b"; }: the names it returns.
            if (t[i].kind == Kind::Identifier && Is(t[i + 1], "(")) {
                // Steps over the parameters and the words that may follow them. If the parenthesis
                // has no partner this lies past the end, which the tests below catch.
                size_t j = Matching(t, i + 1) + 1;
                while (j < t.size() && (Is(t[j], "const") || Is(t[j], "override") ||
                                        Is(t[j], "final") || Is(t[j], "noexcept")))
                    ++j;
                if (j + 2 < t.size() && Is(t[j], "{") && Is(t[j + 1], "return")) {
                    const size_t end = Matching(t, j);
                    std::vector<std::string> names;
                    // The body must be a single return statement: it has to end in a semicolon,
                    // and a further semicolon, a + or a call inside rules it out. `return won ?
                    // "Win" : "Lose";` gives both names.
                    bool plain = end < t.size() && Is(t[end - 1], ";");
                    for (size_t k = j + 2; plain && k + 1 < end; ++k) {
                        if (t[k].kind == Kind::String)
                            names.push_back(t[k].text);
                        else if (Is(t[k], ";") || Is(t[k], "+") || Is(t[k], "("))
                            plain = false;
                    }
                    if (plain && !names.empty())
                        returns_[t[i].text].push_back(Constant{f.path, i, names});
                }
            }
        }
    }

    // const/constexpr NAME = expr; NAME[] = {"a", ...}; NAME = {"a", ...};
    void CollectConstants(const FileScan& f) {
        const auto& t = f.tf.tokens;
        // The first token of the current statement. The const or constexpr that makes a name a
        // constant is searched between here and the name.
        size_t statement = 0;
        for (size_t i = 0; i < t.size(); ++i) {
            // Braces start a statement as well, so the const of an enclosing declaration does not
            // reach into a body.
            if (Is(t[i], ";") || Is(t[i], "{") || Is(t[i], "}")) {
                statement = i + 1;
                continue;
            }
            if (t[i].kind != Kind::Identifier || i + 1 >= t.size())
                continue;
            size_t eq = i + 1;
            // For an array the equals sign or the brace comes after the closing square bracket.
            if (Is(t[eq], "[")) {
                eq = Matching(t, eq) + 1;
                if (eq >= t.size())
                    continue;
            }
            if (!Is(t[eq], "=") && !Is(t[eq], "{"))
                continue;
            bool isConst = false;
            for (size_t k = statement; k < i; ++k)
                isConst = isConst || Is(t[k], "const") || Is(t[k], "constexpr");
            if (!isConst)
                continue;
            // const int kCount = 3;
            if (Is(t[eq], "=") && eq + 2 < t.size() && t[eq + 1].kind == Kind::Number &&
                Is(t[eq + 2], ";")) {
                try {
                    ints_[t[i].text].emplace_back(f.path, std::stoi(t[eq + 1].text));
                } catch (const std::exception&) {
                }
            }
            size_t b = Is(t[eq], "=") ? eq + 1 : eq;
            size_t e = b;
            // A braced value covers both its braces, which is how the evaluation tells a list from
            // an expression.
            if (b < t.size() && Is(t[b], "{")) {
                e = Matching(t, b) + 1;
            } else {
                while (e < t.size() && !Is(t[e], ";") && !Is(t[e], "{"))
                    ++e;
            }
            // The value is not worked out yet, since it may name constants, functions or row types
            // from files that have not been read.
            pendingConstants_.push_back({f.path, i, t[i].text, b, std::min(e, t.size())});
        }
    }

    // Twice, so that a constant may be made of one declared after it.
    void EvaluateConstants() {
        {
            for (int pass = 0; pass < 2; ++pass) {
                constants_.clear();
                for (const auto& p : pendingConstants_) {
                    const auto& pt = files_.at(p.file).tf.tokens;
                    std::vector<std::string> values;
                    // Rows are collected in the first pass alone, or each table would be stored
                    // twice.
                    if (Is(pt[p.b], "{") && pass == 0)
                        CollectRows(p);
                    if (Is(pt[p.b], "{")) {
                        // A list of names: every element a literal.
                        const size_t close = std::min(Matching(pt, p.b), pt.size());
                        // An empty list has no names, so it starts as false.
                        bool allStrings = close > p.b + 1;
                        for (const auto& [eb, ee] : Split(pt, p.b + 1, close, ",")) {
                            // An element counts when it is a single token: a literal, or the name
                            // of a constant whose names are then copied in. Any other element
                            // makes the whole list unusable, while the empty piece after a
                            // trailing comma is passed over.
                            if (ee == eb + 1 && pt[eb].kind == Kind::String) {
                                values.push_back(pt[eb].text);
                            } else if (ee == eb + 1 && pt[eb].kind == Kind::Identifier &&
                                       ConstantValues(files_.at(p.file), pt[eb].text, p.position)) {
                                // {kLifeWidget, kCoinWidget}: names of other constants.
                                const auto copy =
                                    *ConstantValues(files_.at(p.file), pt[eb].text, p.position);
                                values.insert(values.end(), copy.begin(), copy.end());
                            } else if (ee > eb) {
                                allStrings = false;
                            }
                        }
                        if (!allStrings)
                            values.clear();
                    } else {
                        // Evaluated as seen from the constant's own position, so in its own file
                        // it can refer to constants declared above it.
                        values = Evaluate(files_.at(p.file), p.b, p.e, p.position).names;
                    }
                    // Constants without a known name are not stored, so finding one means it has
                    // values.
                    if (!values.empty())
                        constants_[p.name].push_back(Constant{p.file, p.position, values});
                }
            }
        }
    }

    // A table of rows (constexpr Row kRows[] = {{"a", "b"}, ...}): the row
    // type and each row's elements (a literal, or "" for anything else).
    struct Table {
        std::string file;
        std::string type;
        // Anything but a literal is kept as an empty string to hold its place; dropping it would
        // shift the later columns under the wrong field.
        std::vector<std::vector<std::string>> rows;
    };

    void CollectRows(const PendingConstant& p) {
        const auto& t = files_.at(p.file).tf.tokens;
        Table table{p.file, {}, {}};
        // Walks back from the value to the start of the statement. The nearest identifier that
        // names a known struct is the row type; words such as constexpr and the table's own name
        // are passed.
        for (size_t k = p.b; k-- > 0;) {
            if (Is(t[k], ";") || Is(t[k], "{") || Is(t[k], "}"))
                break;
            if (t[k].kind == Kind::Identifier && structFields_.count(t[k].text) &&
                table.type.empty())
                table.type = t[k].text;
        }
        if (table.type.empty())
            return;
        const size_t close = std::min(Matching(t, p.b), t.size());
        // Rows are the braces with no brace inside. {{"a", "b"}, {"c", 3}} gives the rows (a, b)
        // and (c, empty).
        for (size_t k = p.b + 1; k < close; ++k) {
            if (!Is(t[k], "{"))
                continue;
            const size_t end = Matching(t, k);
            bool inner = true;
            for (size_t m = k + 1; m < end; ++m)
                inner = inner && !Is(t[m], "{");
            if (!inner)
                continue;
            std::vector<std::string> row;
            for (const auto& [eb, ee] : Split(t, k + 1, end, ","))
                row.push_back(ee == eb + 1 && t[eb].kind == Kind::String ? t[eb].text : "");
            table.rows.push_back(std::move(row));
            // Continues behind the row that was just read.
            k = end;
        }
        tables_[p.name].push_back(std::move(table));
    }

    // row.field inside `for (const Row& row : kRows)`: the field of every row.
    std::optional<std::vector<std::string>> RowFieldValues(const FileScan& file,
                                                           const std::string& var,
                                                           const std::string& field, size_t at) {
        // With rows (Bag, Shop) and (Map, Hall) of a struct with the fields widget and module,
        // row.module gives Shop and Hall. The search walks back from the use to a for whose head
        // reads `row : kRows`.
        const auto& t = file.tf.tokens;
        for (size_t f = at; f-- > 0;) {
            if (!Is(t[f], "for") || f + 1 >= t.size() || !Is(t[f + 1], "("))
                continue;
            const size_t headEnd = Matching(t, f + 1);
            // The head must close before the use; a for whose head still holds the use is passed.
            if (headEnd >= t.size() || headEnd > at)
                continue;
            for (size_t k = f + 2; k + 2 <= headEnd; ++k) {
                if (!Is(t[k], var) || !Is(t[k + 1], ":") || t[k + 2].kind != Kind::Identifier)
                    continue;
                auto tables = tables_.find(t[k + 2].text);
                if (tables == tables_.end())
                    return std::nullopt;
                for (const Table& table : tables->second) {
                    // A table of the same name in a file this one does not include is another
                    // table.
                    if (!Visible(file.path).count(table.file))
                        continue;
                    const auto& fields = structFields_[table.type];
                    const auto index = std::find(fields.begin(), fields.end(), field);
                    if (index == fields.end())
                        return std::nullopt;
                    std::vector<std::string> values;
                    for (const auto& row : table.rows) {
                        const size_t n = static_cast<size_t>(index - fields.begin());
                        // Rows may be shorter than the struct, and a cell that was no literal is
                        // empty; both add no name.
                        if (n < row.size() && !row[n].empty())
                            values.push_back(row[n]);
                    }
                    if (!values.empty())
                        return values;
                }
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    // Files whose declarations code in `file` sees: itself and the project
    // headers it includes, transitively.
    const std::set<std::string>& Visible(const std::string& file) {
        // The answer is cached for each file, as it is asked for at nearly every name. The
        // reference stays valid because a map does not move its entries when others are added.
        auto it = visible_.find(file);
        if (it != visible_.end())
            return it->second;
        std::set<std::string> seen;
        std::vector<std::string> todo = {file};
        while (!todo.empty()) {
            std::string f = todo.back();
            todo.pop_back();
            // A file already seen is not opened again, which ends the walk when headers include
            // each other.
            if (!seen.insert(f).second)
                continue;
            auto found = files_.find(f);
            // An include outside the scanned files stays in the set but leads no further.
            if (found == files_.end())
                continue;
            for (const std::string& inc : found->second.tf.includes)
                todo.push_back(inc);
        }
        return visible_[file] = std::move(seen);
    }

    // ---- expressions

    // While a wrapper is learned, its parameter evaluates to this marker.
    static constexpr std::string_view kParameter = "\x01";
    // Empty except while ScanCall tests whether a function is a wrapper. Piece then gives the
    // marker for this identifier instead of looking it up.
    std::string parameter_;

    // The result of an expression. `names` holds one entry for each value it can take; when no
    // piece was known it is empty, not a lone hole.
    struct Value {
        std::vector<std::string> names;
        bool resolved = false;  // some piece was a literal or a known name
    };

    // The values of the constant `name` seen at token `at` of `file`: the
    // nearest declaration before it in the file, else every one in the
    // headers it includes.
    const std::vector<std::string>* ConstantValues(const FileScan& file, const std::string& name,
                                                   size_t at) {
        auto it = constants_.find(name);
        if (it == constants_.end())
            return nullptr;
        const Constant* best = nullptr;
        // In the same file the last declaration above the use wins, so two functions may each have
        // a local constant of the same name.
        for (const Constant& c : it->second) {
            if (c.file == file.path && c.position < at &&
                (!best || best->file != file.path || c.position > best->position))
                best = &c;
        }
        if (best)
            return &best->values;
        const auto& visible = Visible(file.path);
        // scratch_ is shared by all calls, so a returned pointer may change with the next one; a
        // caller that goes on evaluating has to copy the values first.
        scratch_.clear();
        for (const Constant& c : it->second) {
            // A constant of the same file declared below the use is not visible there and is left
            // out.
            if (c.file != file.path && visible.count(c.file))
                scratch_.insert(scratch_.end(), c.values.begin(), c.values.end());
        }
        return scratch_.empty() ? nullptr : &scratch_;
    }

    // What a call of `function` made in `file` returns: its definitions in
    // the file's own header pair (a class's override beside its module),
    // else in every file it sees.
    std::vector<std::string> Returned(const FileScan& file, const std::string& function) {
        // Functions are known by name alone, so several classes may define the same one. Those in
        // the file's own header and source are preferred, view.h for view.cpp, and the others
        // serve when there are none.
        auto it = returns_.find(function);
        if (it == returns_.end())
            return {};
        // Just the extension is removed. The folder stays, so files of the same name in two
        // folders are not a pair.
        const auto stem = [](const std::string& path) {
            return std::filesystem::path(path).replace_extension().string();
        };
        std::vector<std::string> own, seen;
        const auto& visible = Visible(file.path);
        for (const Constant& c : it->second) {
            if (stem(c.file) == stem(file.path))
                own.insert(own.end(), c.values.begin(), c.values.end());
            else if (visible.count(c.file))
                seen.insert(seen.end(), c.values.begin(), c.values.end());
        }
        return own.empty() ? seen : own;
    }

    // ge::Format("a{0}b", i): each placeholder takes its argument's values
    // when they are known (a counted loop's variable), else stays a hole.
    std::vector<std::string> Formatted(const FileScan& file, const std::string& format,
                                       const std::vector<std::pair<size_t, size_t>>& args,
                                       size_t at) {
        // Starts with one empty text and extends every text by every value of the next piece.
        // "a{0}_{1}" with 1 and 2 for the first argument and an unknown second one gives a1_{} and
        // a2_{}.
        std::vector<std::string> out = {""};
        for (size_t i = 0; i < format.size(); ++i) {
            std::vector<std::string> piece = {std::string(1, format[i])};
            if (format[i] == '{' && i + 1 < format.size() &&
                std::isdigit(static_cast<unsigned char>(format[i + 1]))) {
                const size_t close = format.find('}', i);
                if (close != std::string::npos) {
                    // args[0] is the format itself, so the placeholder {0} takes args[1].
                    const size_t n = static_cast<size_t>(format[i + 1] - '0') + 1;
                    piece = {"{}"};
                    if (n < args.size()) {
                        const auto& t = file.tf.tokens;
                        std::optional<std::vector<std::string>> loop;
                        if (args[n].second == args[n].first + 1 &&
                            t[args[n].first].kind == Kind::Identifier)
                            loop = LoopValues(file, t[args[n].first].text, at);
                        Value v = Evaluate(file, args[n].first, args[n].second, at);
                        // The loop's values come first because Evaluate leaves a bare counter as a
                        // hole: elsewhere a number has to pass through to_string to become text.
                        if (loop)
                            piece = *loop;
                        else if (v.resolved)
                            piece = v.names;
                    }
                    i = close;
                }
            }
            // Two texts so far and three values make six.
            std::vector<std::string> joined;
            for (const auto& left : out) {
                for (const auto& right : piece)
                    joined.push_back(left + right);
            }
            out = std::move(joined);
        }
        return out;
    }

    // Works out the values a string expression in the token range [b, e) can take. `at` is the
    // place of use and decides which constants and loops are in view. "Textures/UI/p" +
    // std::to_string(n) with an unknown n gives "Textures/UI/p{}".
    Value Evaluate(const FileScan& file, size_t b, size_t e, size_t at) {
        const auto& t = file.tf.tokens;
        Value v;
        if (b >= e)
            return v;
        // c ? "a" : "b" names each literal.
        for (size_t i = b; i < e; ++i) {
            if (Is(t[i], "?")) {
                // Starts at the question mark, so a literal compared in the condition is not taken
                // for a result.
                for (size_t k = i; k < e; ++k) {
                    if (t[k].kind == Kind::String)
                        v.names.push_back(t[k].text);
                }
                v.resolved = !v.names.empty();
                return v;
            }
        }
        // A single empty text is the start of the product; with an empty list the joins below
        // would produce nothing.
        v.names = {""};
        for (const auto& [pb, pe] : Split(t, b, e, "+")) {
            std::vector<std::string> piece = Piece(file, pb, pe, at, v.resolved);
            std::vector<std::string> joined;
            for (const auto& left : v.names) {
                for (const auto& right : piece)
                    joined.push_back(left + right);
            }
            v.names = std::move(joined);
        }
        // Different combinations can give the same text, and each name should be reported once.
        std::sort(v.names.begin(), v.names.end());
        v.names.erase(std::unique(v.names.begin(), v.names.end()), v.names.end());
        // If no piece was known, the text is made of holes and would say nothing about the name.
        // Empty names tell the caller that the expression was not followed.
        if (!v.resolved)
            v.names.clear();
        return v;
    }

    // The values of one operand of a +. `resolved` is shared by all operands and is set but not
    // cleared here, so one known piece is enough to make the whole a usable pattern.
    std::vector<std::string> Piece(const FileScan& file, size_t b, size_t e, size_t at,
                                   bool& resolved) {
        const auto& t = file.tf.tokens;
        // Drop qualifiers: std::string(...), ge::Format(...), Cls::kName.
        while (b + 1 < e && t[b].kind == Kind::Identifier && Is(t[b + 1], "::"))
            b += 2;
        if (b + 1 == e && t[b].kind == Kind::String) {
            resolved = true;
            return {t[b].text};
        }
        if (b < e && t[b].kind == Kind::Identifier) {
            const std::string& id = t[b].text;
            const bool call = b + 1 < e && Is(t[b + 1], "(");
            const size_t close = call ? Matching(t, b + 1) : t.size();
            // The call has to be the whole operand; in f(x).g() more tokens follow the parenthesis
            // and the result of f is not the value.
            if (call && close + 1 == e) {
                if (id == "string" || id == "string_view")
                    return Piece(file, b + 2, close, at, resolved);
                if (id == "Format") {
                    auto args = Split(t, b + 2, close, ",");
                    Value first = Evaluate(file, args[0].first, args[0].second, at);
                    // With an unknown format the placeholders cannot be found, and the call goes
                    // on to the tests below.
                    if (first.resolved) {
                        resolved = true;
                        std::vector<std::string> out;
                        for (const auto& n : first.names) {
                            for (auto& filled : Formatted(file, n, args, at))
                                out.push_back(std::move(filled));
                        }
                        return out;
                    }
                }
                if (auto names = Returned(file, id); !names.empty()) {
                    resolved = true;
                    return names;
                }
            }
            // std::to_string(i) of a counted loop: every value of i.
            if (call && close + 1 == e && id == "to_string" && close == b + 3 &&
                t[b + 2].kind == Kind::Identifier) {
                // The argument must be the counter by itself: i + 1 would need arithmetic and
                // stays a hole.
                if (auto values = LoopValues(file, t[b + 2].text, at)) {
                    resolved = true;
                    return *values;
                }
            }
            // row.field of a loop over a table of rows
            if (b + 3 == e && Is(t[b + 1], ".") && t[b + 2].kind == Kind::Identifier) {
                if (auto values = RowFieldValues(file, id, t[b + 2].text, at)) {
                    resolved = true;
                    return *values;
                }
            }
            // Tested before the constants, so a parameter that shares its name with a constant
            // still gives the marker.
            if (b + 1 == e && !parameter_.empty() && id == parameter_) {
                resolved = true;
                return {std::string(kParameter)};
            }
            // kName or kNames[i]
            const bool indexed = b + 1 < e && Is(t[b + 1], "[") && Matching(t, b + 1) + 1 == e;
            if (b + 1 == e || indexed) {
                // The index of kNames[i] is not looked at: each name in the list may be asked for,
                // so each has to exist.
                if (const auto* values = ConstantValues(file, id, at)) {
                    resolved = true;
                    return *values;
                }
                if (auto values = LoopValues(file, id, at); values && !indexed) {
                    if (!std::isdigit(static_cast<unsigned char>(values->front()[0]))) {
                        resolved = true;
                        return *values;
                    }
                }
            }
        }
        // Unknown, and `resolved` stays as it was.
        return {"{}"};
    }

    // A number, or an int constant as `file` sees it (its own header pair
    // first: two views may both have a kPackCount).
    std::optional<int> IntValue(const FileScan& file, const Token& token) {
        if (token.kind == Kind::Number) {
            // stoi throws for a character literal, which is stored as a number token, and for a
            // value too large for an int. Both mean there is no usable number.
            try {
                return std::stoi(token.text);
            } catch (const std::exception&) {
                return std::nullopt;
            }
        }
        auto it = ints_.find(token.text);
        if (it == ints_.end())
            return std::nullopt;
        const auto stem = [](const std::string& path) {
            return std::filesystem::path(path).replace_extension().string();
        };
        std::optional<int> seen;
        for (const auto& [declaredIn, value] : it->second) {
            // The file's own pair settles the value at once, while a visible header is remembered
            // and used if the pair has none.
            if (stem(declaredIn) == stem(file.path))
                return value;
            if (!seen && Visible(file.path).count(declaredIn))
                seen = value;
        }
        return seen;
    }

    // The values `var` takes in the loop `for (int var = A; var < B; ++var)`
    // (or <=) whose body holds token `at`, A and B numbers or int constants.
    std::optional<std::vector<std::string>> LoopValues(const FileScan& file, const std::string& var,
                                                       size_t at) {
        const auto& t = file.tf.tokens;
        // Goes back from the use over the for loops before it and skips those whose body does not
        // hold the use.
        for (size_t f = at; f-- > 0;) {
            if (!Is(t[f], "for") || f + 10 >= t.size() || !Is(t[f + 1], "("))
                continue;
            const size_t headEnd = Matching(t, f + 1);
            // A use inside the head itself is not in the body yet.
            if (headEnd >= t.size() || headEnd > at)
                continue;
            // The body: a block or one statement.
            size_t bodyEnd = headEnd + 1;
            // A body without braces ends at its first semicolon.
            if (bodyEnd < t.size() && Is(t[bodyEnd], "{")) {
                bodyEnd = Matching(t, bodyEnd);
            } else {
                while (bodyEnd < t.size() && !Is(t[bodyEnd], ";"))
                    ++bodyEnd;
            }
            // This loop ended before the use, so a variable of the same name there is another one.
            if (at > bodyEnd)
                continue;
            // for (const char* var : {"a", "b"}): the listed names.
            for (size_t k = f + 2; k + 2 < headEnd; ++k) {
                if (Is(t[k], var) && Is(t[k + 1], ":") && Is(t[k + 2], "{")) {
                    std::vector<std::string> values;
                    for (size_t m = k + 3; m < headEnd; ++m) {
                        if (t[m].kind == Kind::String || t[m].kind == Kind::Number)
                            values.push_back(t[m].text);
                    }
                    if (values.empty())
                        return std::nullopt;
                    return values;
                }
            }
            // for (const char* var : kNames): the constant's names.
            for (size_t k = f + 2; k + 3 == headEnd; ++k) {
                if (Is(t[k], var) && Is(t[k + 1], ":") && t[k + 2].kind == Kind::Identifier) {
                    if (const auto* values = ConstantValues(file, t[k + 2].text, at))
                        return *values;
                }
            }
            // int var = A ; var < B ;
            const size_t h = f + 2;
            // The head is matched token by token: the first bound is at h + 3 and the second at h
            // + 7, one token each. With `i < kCount - 1` no semicolon stands at h + 8, and the
            // loop is not followed.
            if (!Is(t[h], "int") || !Is(t[h + 1], var) || !Is(t[h + 2], "=") ||
                !Is(t[h + 4], ";") || !Is(t[h + 5], var) ||
                !(Is(t[h + 6], "<") || Is(t[h + 6], "<=")) || !Is(t[h + 8], ";"))
                return std::nullopt;
            auto from = IntValue(file, t[h + 3]);
            auto to = IntValue(file, t[h + 7]);
            // A limit on the span, so that a loop over a large range does not turn into thousands
            // of names.
            if (!from || !to || *to - *from > 1000)
                return std::nullopt;
            // From 1 with `< 4` the values are 1, 2, 3; with `<= 4` the 4 belongs to them.
            const int last = Is(t[h + 6], "<=") ? *to : *to - 1;
            std::vector<std::string> values;
            for (int v = *from; v <= last; ++v)
                values.push_back(std::to_string(v));
            return values;
        }
        return std::nullopt;
    }

    // The argument `index` of the call whose "(" is at `open`.
    std::optional<std::pair<size_t, size_t>> Argument(const std::vector<Token>& t, size_t open,
                                                      size_t index) {
        const size_t close = Matching(t, open);
        if (close >= t.size())
            return std::nullopt;
        // A call without arguments gives one empty range, which is refused here together with an
        // index past the last argument.
        auto args = Split(t, open + 1, close, ",");
        if (index >= args.size() || args[index].first == args[index].second)
            return std::nullopt;
        return args[index];
    }

    // ---- members and receivers

    // The identifier a call at `name` is made on ("node" in node->Find(...),
    // "transform" in transform()->Find(...)); empty without one. `rootChain`
    // tells whether the receiver is the first link of the chain.
    std::string Receiver(const std::vector<Token>& t, size_t name, bool& rootChain,
                         bool& thisCall) {
        rootChain = false;
        thisCall = false;
        // A call after "::" or at the start of a statement has no receiver.
        if (name == 0 || !(Is(t[name - 1], "->") || Is(t[name - 1], ".")))
            return {};
        // When the name is the second token this wraps round to a huge index, which the next test
        // catches.
        size_t r = name - 2;
        if (r >= t.size())
            return {};
        // For transform()->Find the receiver is the word before the parentheses, so the call's
        // arguments are skipped backwards.
        if (Is(t[r], ")")) {
            const size_t open = MatchingBack(t, r);
            if (open == 0 || open >= t.size())
                return {};
            r = open - 1;
        }
        if (t[r].kind != Kind::Identifier)
            return {};
        if (t[r].text == "this") {
            // this->Find(...) is a call on the object itself: it is reported through the flag,
            // with no receiver name.
            thisCall = true;
            return {};
        }
        // In transform()->Find the transform is the first link; in item->transform()->Find it
        // belongs to the item, and the path starts somewhere else.
        rootChain = r == 0 || !(Is(t[r - 1], "->") || Is(t[r - 1], ".") || Is(t[r - 1], "::"));
        return t[r].text;
    }

    // The variable a statement assigns to ("m_view" in m_view = ...Create<...>).
    std::string AssignedTo(const std::vector<Token>& t, size_t at) {
        // Searches back to the start of the statement, so an assignment in an earlier statement is
        // not taken.
        for (size_t i = at; i-- > 0;) {
            if (Is(t[i], ";") || Is(t[i], "{") || Is(t[i], "}"))
                return {};
            if (Is(t[i], "=") && i > 0 && t[i - 1].kind == Kind::Identifier)
                return t[i - 1].text;
        }
        return {};
    }

    // The class T of Name<T>( at `name`, and the index of its "(".
    std::optional<std::pair<std::string, size_t>> TemplateArgument(const std::vector<Token>& t,
                                                                   size_t name) {
        // Used for Create<Cls>(...) and GetChildView<Cls>(...). Without a closing angle directly
        // followed by a parenthesis there is no answer, which also covers a comparison with <.
        if (name + 1 >= t.size() || !Is(t[name + 1], "<"))
            return std::nullopt;
        const size_t close = Matching(t, name + 1);
        if (close + 1 >= t.size() || !Is(t[close + 1], "("))
            return std::nullopt;
        std::string cls;
        for (size_t k = name + 2; k < close; ++k) {
            // The last identifier wins, so Create<Game::View> gives View.
            if (t[k].kind == Kind::Identifier)
                cls = t[k].text;
        }
        return std::make_pair(cls, close + 1);
    }

    // Views the code keeps in members: m_view = ...Create<Cls>(...) or
    // m_view = parent->GetChildView<Cls>(...).
    void ScanMembers(const FileScan& f) {
        const auto& t = f.tf.tokens;
        const std::string owner = FileOwner(f.path);
        for (size_t i = 0; i < t.size(); ++i) {
            if (!Is(t[i], "Create") && !Is(t[i], "GetChildView"))
                continue;
            auto targ = TemplateArgument(t, i);
            if (!targ)
                continue;
            // Calls whose result is not assigned are passed. The rest are stored under the owner
            // of the file, which ScanCall falls back to when the owner of the body has no such
            // member.
            const std::string member = AssignedTo(t, i);
            if (!member.empty())
                members_[owner][member] = targ->first;
        }
    }

    // Needs the complete set of classes and caches what it finds, so it must not be asked before
    // the constructor has gone through all declarations.
    const std::string& FileOwner(const std::string& path) {
        auto it = fileOwners_.find(path);
        if (it == fileOwners_.end())
            it = fileOwners_.emplace(path, OwnerOfFile(path, classes_)).first;
        return it->second;
    }

    std::string ClassOfMember(const std::string& owner, const std::string& member) {
        auto o = members_.find(owner);
        if (o == members_.end())
            return {};
        auto m = o->second.find(member);
        return m == o->second.end() ? std::string() : m->second;
    }

    // ---- lookups

    void Add(LookupKind kind, const FileScan& f, size_t at, const std::string& call,
             const std::vector<std::string>& names, const std::string& owner = {},
             Anchor anchor = Anchor::Anywhere) {
        // An expression with several values gives several lookups in a row with the same file and
        // line. Run depends on that when it drops the patterns of a wrapper.
        for (const std::string& n : names) {
            Lookup l;
            l.kind = kind;
            l.name = n;
            l.file = f.path;
            l.line = f.tf.tokens[at].line;
            l.call = call;
            l.owner = owner;
            l.anchor = anchor;
            result_.lookups.push_back(std::move(l));
        }
    }

    // The bodies of the member functions a file defines (Cls::Method(...) {
    // or Outer::Inner::Method), with the class whose members they are.
    struct Body {
        // Tokens from the start of the qualified name up to the closing brace.
        size_t begin, end;
        std::string owner;
    };
    // The bodies come out in file order and do not overlap, which ScanFile needs to find the one
    // around a token with a single moving index.
    std::vector<Body> Bodies(const std::vector<Token>& t) {
        std::vector<Body> bodies;
        for (size_t i = 0; i + 3 < t.size(); ++i) {
            if (t[i].kind != Kind::Identifier || !Is(t[i + 1], "::") ||
                (i > 0 && Is(t[i - 1], "::")))
                continue;
            std::vector<std::string> chain = {t[i].text};
            size_t k = i + 1;
            // Reads the whole chain Outer::Inner::Method. The last link is the function, so at
            // least two are needed.
            while (k + 1 < t.size() && Is(t[k], "::") && t[k + 1].kind == Kind::Identifier) {
                chain.push_back(t[k + 1].text);
                k += 2;
            }
            if (k >= t.size() || !Is(t[k], "(") || chain.size() < 2)
                continue;
            size_t after = Matching(t, k) + 1;
            while (after < t.size() &&
                   (Is(t[after], "const") || Is(t[after], "override") || Is(t[after], "noexcept")))
                ++after;
            // A call such as Cls::Make(x); has the same start but is followed by something else
            // than a body or an initialiser list.
            if (after >= t.size() || !(Is(t[after], "{") || Is(t[after], ":")))
                continue;
            if (Is(t[after], ":")) {
                // An initialiser list: the body's brace follows a ')' or a '}'.
                int depth = 0;
                // In `A::A() : m_a{1}, m_b(2) {` the first brace follows a name and is an
                // initialiser, which is skipped; the last follows a parenthesis and opens the
                // body.
                for (++after; after < t.size(); ++after) {
                    if (Is(t[after], "("))
                        ++depth;
                    else if (Is(t[after], ")"))
                        --depth;
                    else if (Is(t[after], "{") && depth == 0 &&
                             (Is(t[after - 1], ")") || Is(t[after - 1], "}")))
                        break;
                    else if (Is(t[after], "{") && depth == 0)
                        after = Matching(t, after);
                    else if (Is(t[after], ";"))
                        break;
                }
                if (after >= t.size() || !Is(t[after], "{"))
                    continue;
            }
            // Outer::Inner::Method: the innermost class that is a class.
            std::string owner;
            // Links that are not known classes, such as namespaces, are left out. When no link is
            // a class the function has no owner and is not listed.
            for (size_t c = 0; c + 1 < chain.size(); ++c) {
                if (classes_.count(chain[c]))
                    owner = owner.empty() ? chain[c] : owner + "::" + chain[c];
            }
            if (owner.empty())
                continue;
            const size_t end = Matching(t, after);
            bodies.push_back(Body{i, end, owner});  // the initialiser list too
            // Continues behind the body, so a qualified call inside it is not examined as a
            // definition.
            i = end < t.size() ? end : i;
        }
        return bodies;
    }

    // Adds the lookups of one file. Literals and calls are looked at separately, so the path in
    // Load("Textures/...") is found although Load has no rule.
    void ScanFile(const FileScan& f) {
        const auto& t = f.tf.tokens;
        const std::string fileOwner = FileOwner(f.path);
        const std::vector<Body> bodies = Bodies(t);
        size_t nextBody = 0;
        std::string owner = fileOwner;
        // A file with a row {EffectType::X, "Name"} is a player of effects, and the codes in it
        // count as served. This is settled before the main walk, since a code may stand above the
        // first row.
        bool servesEffects = false;
        for (size_t i = 0; i + 5 < t.size(); ++i) {
            if (Is(t[i], "{") && Is(t[i + 1], "EffectType") && Is(t[i + 2], "::") &&
                Is(t[i + 4], ",") && t[i + 5].kind == Kind::String)
                servesEffects = true;
        }
        for (size_t i = 0; i < t.size(); ++i) {
            // Bodies that end before this token are done. Between two bodies the owner is the
            // class the file is named after.
            while (nextBody < bodies.size() && bodies[nextBody].end < i)
                ++nextBody;
            owner = nextBody < bodies.size() && bodies[nextBody].begin <= i ? bodies[nextBody].owner
                                                                            : fileOwner;
            if (t[i].kind == Kind::String) {
                ScanLiteral(f, i);
                continue;
            }
            if (t[i].kind != Kind::Identifier)
                continue;
            if (t[i].text == "EffectType" && i + 2 < t.size() && Is(t[i + 1], "::") &&
                t[i + 2].kind == Kind::Identifier) {
                Add(servesEffects ? LookupKind::EffectCodeServed : LookupKind::EffectCodeUsed, f, i,
                    "EffectType::" + t[i + 2].text, {t[i + 2].text});
                // {EffectType::X, "Template"}: the player's template below the container.
                if (servesEffects && i > 0 && Is(t[i - 1], "{") && i + 4 < t.size() &&
                    Is(t[i + 3], ",") && t[i + 4].kind == Kind::String) {
                    // The same row is also a child path. {EffectType::Boom, "Close"} in
                    // game/fx.cpp serves Boom and asks for the child Close of Fx.
                    Add(LookupKind::Child, f, i + 4, "EffectType::" + t[i + 2].text,
                        {t[i + 4].text}, owner, Anchor::Root);
                }
                continue;
            }
            ScanCall(f, i, owner);
        }
    }

    // A literal that is a resource path, a sound cache row or a name list.
    void ScanLiteral(const FileScan& f, size_t i) {
        // One literal may count more than once: in {"shot", "Audios/gameSound/shot"} the first is
        // a cached sound, and the second is checked as a path when its own turn comes.
        const auto& t = f.tf.tokens;
        // {"name", "Audios/..."}: a sound cached under a name.
        if (i > 0 && Is(t[i - 1], "{") && i + 3 < t.size() && Is(t[i + 1], ",") &&
            t[i + 2].kind == Kind::String && Is(t[i + 3], "}") &&
            t[i + 2].text.starts_with("Audios/")) {
            Add(LookupKind::SoundCached, f, i, "sound table", {t[i].text});
        }
        // Rows of a name table: {1, "Name"} or {"Name", {...}}.
        if (i >= 3 && Is(t[i - 1], ",") && t[i - 2].kind == Kind::Number && Is(t[i - 3], "{") &&
            i + 1 < t.size() && Is(t[i + 1], "}"))
            result_.tableNames[f.path].push_back(t[i].text);
        if (i >= 1 && Is(t[i - 1], "{") && i + 2 < t.size() && Is(t[i + 1], ",") &&
            Is(t[i + 2], "{"))
            result_.tableNames[f.path].push_back(t[i].text);
        // The rest applies to paths; a literal of any other shape has been handled by now.
        if (!LooksLikeResourcePath(t[i].text))
            return;
        // The expression the literal is a piece of.
        size_t b = i;
        int depth = 0;
        while (b > 0) {
            const Token& p = t[b - 1];
            if (p.kind == Kind::Punct) {
                if (p.text == ")" || p.text == "]")
                    ++depth;
                else if (p.text == "(" || p.text == "[" || p.text == "{") {
                    if (depth == 0)
                        break;
                    --depth;
                } else if (depth == 0 && (p.text == "," || p.text == "=" || p.text == ";" ||
                                          p.text == "}" || p.text == "?" || p.text == ":"))
                    break;
            } else if (depth == 0 && Is(p, "return")) {
                break;
            }
            --b;
        }
        // The same in the other direction. In Load("Textures/UI/p" + std::to_string(n)) the end is
        // the parenthesis that closes Load, while those of to_string are passed by depth. A side
        // of a conditional is taken by itself.
        size_t e = i + 1;
        depth = 0;
        while (e < t.size()) {
            const Token& n = t[e];
            if (n.kind == Kind::Punct) {
                if (n.text == "(" || n.text == "[" || n.text == "{")
                    ++depth;
                else if (n.text == ")" || n.text == "]" || n.text == "}") {
                    if (depth == 0)
                        break;
                    --depth;
                } else if (depth == 0 &&
                           (n.text == "," || n.text == ";" || n.text == "?" || n.text == ":"))
                    break;
            }
            ++e;
        }
        std::vector<std::string> names;
        // Keeps the values that contain this literal or a hole.
        for (const std::string& n : Evaluate(f, b, e, i).names) {
            if (n.find(t[i].text) != std::string::npos || n.find("{}") != std::string::npos)
                names.push_back(FormatToPattern(n));
        }
        // When nothing usable came out, the literal itself is checked, with its placeholders as
        // holes.
        if (names.empty())
            names.push_back(FormatToPattern(t[i].text));
        // A literal that ends a folder or a name's stem is the start of a
        // path the code completes elsewhere ("Textures/Hall/Map/" + name).
        for (std::string& n : names) {
            // "Textures/Hall/Map/" becomes "Textures/Hall/Map/{}", which a range can then fill
            // with the names that are asked for.
            if (n.ends_with("/") || n.ends_with("_"))
                n += "{}";
        }
        Add(LookupKind::Resource, f, i, "resource path", names);
    }

    // Which argument of a call, counted from 0, holds the name, and what kind of name it is.
    struct CallRule {
        std::string_view name;
        size_t argument;
        LookupKind kind;
    };

    // A wrapper learned in a file: calls of `name` in that file (or its
    // header pair) look up their argument `argument` as `kind`.
    struct Wrapper {
        std::string file;
        std::string name;
        size_t argument;
        LookupKind kind;
        std::vector<std::string> patterns;  // the marker stands for the argument
        // Kind and patterns take no part, so the set keeps one wrapper for a file, name and
        // argument, the first one learned. The growth of the set therefore means a new wrapper,
        // which is what Run tests.
        bool operator<(const Wrapper& o) const {
            return std::tie(file, name, argument) < std::tie(o.file, o.name, o.argument);
        }
    };

    // The function or lambda whose body holds token `at`, when `id` is one
    // of its parameters: its name and the parameter's index.
    std::optional<std::pair<std::string, size_t>> ParameterOf(const std::vector<Token>& t,
                                                              const std::string& id, size_t at) {
        // Counts the closing braces met on the way back, so blocks that ended before `at` are not
        // taken for enclosing ones.
        int depth = 0;
        for (size_t k = at; k-- > 0;) {
            if (Is(t[k], "}")) {
                ++depth;
                continue;
            }
            if (!Is(t[k], "{"))
                continue;
            if (depth > 0) {
                --depth;
                continue;
            }
            // An enclosing block: a body when a parameter list closes before it.
            size_t close = k;
            // The words between the parameter list and the brace are skipped to reach the closing
            // parenthesis.
            while (close > 0 && (Is(t[close - 1], "const") || Is(t[close - 1], "override") ||
                                 Is(t[close - 1], "mutable") || Is(t[close - 1], "noexcept")))
                --close;
            // A plain block, a class or a namespace has no parameter list, and the search goes on
            // outwards.
            if (close == 0 || !Is(t[close - 1], ")"))
                continue;
            const size_t open = MatchingBack(t, close - 1);
            if (open == 0 || open >= t.size())
                continue;
            std::string name;
            if (t[open - 1].kind == Kind::Identifier)
                name = t[open - 1].text;
            else if (Is(t[open - 1], "]")) {
                // auto name = [captures](params) {
                const size_t capture = MatchingBack(t, open - 1);
                if (capture >= 2 && capture < t.size() && Is(t[capture - 1], "=") &&
                    t[capture - 2].kind == Kind::Identifier)
                    name = t[capture - 2].text;
            }
            // The head of a control statement looks like a parameter list but is none. A lambda
            // without a name is passed too, so a parameter of the function around it is still
            // found.
            if (name.empty() || name == "if" || name == "for" || name == "while" ||
                name == "switch" || name == "catch")
                continue;
            const auto params = Split(t, open + 1, close - 1, ",");
            for (size_t p = 0; p < params.size(); ++p) {
                std::string last;
                // The parameter's name is the last identifier before a default value: `const
                // std::string& path = kRoot` gives path.
                for (size_t m = params[p].first; m < params[p].second && !Is(t[m], "="); ++m) {
                    if (t[m].kind == Kind::Identifier)
                        last = t[m].text;
                }
                if (last == id)
                    return std::make_pair(name, p);
            }
            // The nearest named function decides. If `id` is not one of its parameters, functions
            // further out are not tried.
            return std::nullopt;
        }
        return std::nullopt;
    }

    // Handles one identifier that may be a call with a rule. It finds the name argument, evaluates
    // it, learns the enclosing function as a wrapper if the name comes from a parameter, and adds
    // the lookups with the class and the node they start from.
    void ScanCall(const FileScan& f, size_t i, const std::string& owner) {
        static const CallRule kRules[] = {
            {"LoadWidget", 0, LookupKind::Widget},
            {"LoadWidgetAsync", 0, LookupKind::Widget},
            {"UnloadWidget", 0, LookupKind::Widget},
            {"IsWidgetActive", 0, LookupKind::Widget},
            {"CreateModuleWakeUpEvent", 0, LookupKind::Module},
            {"CreateModuleSleepEvent", 0, LookupKind::Module},
            {"CreateModuleLoadEvent", 0, LookupKind::Module},
            {"GetMetaValue", 0, LookupKind::MetaValue},
            {"PlaySfx", 0, LookupKind::SoundPlayed},
            {"PlayBgm", 0, LookupKind::SoundPlayed},
            {"PlaySound", 0, LookupKind::SoundPlayed},
            {"PlaySoundWithoutOverlay", 0, LookupKind::SoundPlayed},
            {"PlaySfxWithoutOverlay", 0, LookupKind::SoundPlayed},
            {"CacheAudioClip", 0, LookupKind::SoundCached},
            {"CacheClip", 0, LookupKind::SoundCached},
            {"GetValue", 0, LookupKind::LanguageKey},
            {"FindText", 0, LookupKind::Child},
            {"FindButton", 0, LookupKind::Child},
            {"FindChild", 0, LookupKind::Child},
            {"SetButtonListener", 0, LookupKind::Child},
            {"AddButtonListener", 0, LookupKind::Child},
            {"SetText", 0, LookupKind::Child},
            {"ChildComponent", 0, LookupKind::Child},
            {"NeedChild", 0, LookupKind::Child},
            {"NeedComponent", 0, LookupKind::Child},
            {"Child", 0, LookupKind::Child},
            {"GetChildView", 0, LookupKind::Child},
            {"Find", 0, LookupKind::Child},
            {"Template", 1, LookupKind::Child},
            {"Node", 1, LookupKind::Child},
            {"Play", 0, LookupKind::AnimatorState},
            {"SetAnimation", 1, LookupKind::SkeletonAnimation},
        };
        const auto& t = f.tf.tokens;
        const CallRule* rule = nullptr;
        for (const CallRule& r : kRules) {
            if (t[i].text == r.name)
                rule = &r;
        }
        CallRule learned;
        const Wrapper* wrapper = nullptr;
        // The table goes first, so a function named like a rule is handled by the rule. A learned
        // wrapper counts in its own file and the header or source beside it.
        if (!rule) {
            const auto stem = std::filesystem::path(f.path).replace_extension().string();
            for (const Wrapper& w : wrappers_) {
                if (w.name == t[i].text &&
                    std::filesystem::path(w.file).replace_extension().string() == stem) {
                    // The rule views the wrapper's name and `wrapper` points into the set. Both
                    // stay valid when more wrappers are inserted below, since a set does not move
                    // its elements.
                    learned = CallRule{w.name, w.argument, w.kind};
                    rule = &learned;
                    wrapper = &w;
                }
            }
        }
        if (!rule)
            return;
        size_t open = i + 1;
        std::string templateClass;
        // With Name<T>(...) the parenthesis comes after the template argument.
        if (auto targ = TemplateArgument(t, i)) {
            templateClass = targ->first;
            open = targ->second;
        }
        if (open >= t.size() || !Is(t[open], "("))
            return;
        bool rootChain = false;
        bool thisCall = false;
        const std::string receiver = Receiver(t, i, rootChain, thisCall);
        // True for a call on the object itself, written with or without this->. A call after "::"
        // belongs to the class named there.
        const bool implicit = receiver.empty() && (thisCall || i == 0 || !Is(t[i - 1], "::"));
        const std::string qualifier = i >= 2 && Is(t[i - 1], "::") ? t[i - 2].text : "";

        // Create<Cls>(LoadWidget(name)) binds a view to a widget.
        if (rule->kind == LookupKind::Widget && i >= 3 && Is(t[i - 1], "(") && Is(t[i - 2], ">")) {
            // For Create<PanelView>(LoadWidget("PanelView")) this walks back from LoadWidget to
            // the opening angle, whose left neighbour must be Create.
            const size_t lt = [&] {
                for (size_t k = i - 2; k-- > 0;) {
                    if (Is(t[k], "<"))
                        return k;
                }
                return t.size();
            }();
            if (lt > 0 && lt < t.size() && Is(t[lt - 1], "Create")) {
                auto arg = Argument(t, open, 0);
                if (arg) {
                    // Create<Game::View>: the last name is the class.
                    std::string cls;
                    for (size_t k = lt + 1; k < i - 2; ++k) {
                        if (t[k].kind == Kind::Identifier)
                            cls = t[k].text;
                    }
                    // The binding tells which widget's template the child paths of the class are
                    // to be searched in.
                    for (const auto& w : Evaluate(f, arg->first, arg->second, i).names)
                        result_.bindings.push_back(Binding{cls, w, {}, {}, f.path, t[i].line});
                }
            }
        }

        size_t argument = rule->argument;
        auto arg = Argument(t, open, argument);
        if (!arg)
            return;
        Value value = Evaluate(f, arg->first, arg->second, i);
        // Child(root, "path"): a helper handed the node to start from.
        if (value.names.empty() && rule->kind == LookupKind::Child && argument == 0) {
            if (auto second = Argument(t, open, 1)) {
                Value v = Evaluate(f, second->first, second->second, i);
                if (!v.names.empty()) {
                    // Recorded because the argument in front is now the start node, and the anchor
                    // below is chosen from it.
                    argument = 1;
                    arg = second;
                    value = std::move(v);
                }
            }
        }
        // A parameter of the enclosing function in the argument: that
        // function is a wrapper of this lookup.
        if (value.names.empty() || value.names.front().find("{}") != std::string::npos) {
            // Looks at the identifiers of the argument for one that is a parameter of the
            // enclosing function, and stops at the first.
            for (size_t k = arg->first; k < arg->second; ++k) {
                if (t[k].kind != Kind::Identifier)
                    continue;
                auto param = ParameterOf(t, t[k].text, i);
                // A function that forwards to another of the same name is not learned, as its name
                // already has a rule.
                if (!param || param->first == t[i].text)
                    continue;
                // The same argument is evaluated once more with the marker in place of the
                // parameter. The parameter is cleared at once, so no later expression sees the
                // marker.
                parameter_ = t[k].text;
                Value marked = Evaluate(f, arg->first, arg->second, i);
                parameter_.clear();
                // Usable as a wrapper only when each value has the marker and no other hole;
                // otherwise a caller's name would not complete the path.
                const bool whole = !marked.names.empty() &&
                                   std::none_of(marked.names.begin(), marked.names.end(),
                                                [](const std::string& n) {
                                                    return n.find("{}") != std::string::npos ||
                                                           n.find(kParameter) == std::string::npos;
                                                });
                if (whole) {
                    // A function that looks up "Content/" + name is kept with the pattern
                    // "Content/" and the marker, to be filled by its callers.
                    const Wrapper w{f.path, param->first, param->second, rule->kind, marked.names};
                    wrappers_.insert(w);
                    if (value.names.empty())
                        return;  // a plain forward: its callers are the lookups
                    // A name built from the parameter stays a lookup of its
                    // own unless some caller of the wrapper names it.
                    viaWrapper_.emplace_back(result_.lookups.size(), w);
                }
                break;
            }
        }
        // Tells Run that this wrapper has a caller with a known name, so its own pattern can go.
        if (wrapper && !value.names.empty())
            calledWrappers_.insert(*wrapper);
        if (wrapper && !value.names.empty()) {
            // The wrapper's own pieces around the argument.
            std::vector<std::string> filled;
            // Puts each name into each pattern: "Content/" with the marker and the name Close give
            // Content/Close. The marker is there because no pattern is learned without it.
            for (const std::string& pattern : wrapper->patterns) {
                for (const std::string& n : value.names) {
                    std::string out = pattern;
                    out.replace(out.find(kParameter), kParameter.size(), n);
                    filled.push_back(out);
                }
            }
            value.names = std::move(filled);
        }
        if (value.names.empty()) {
            std::string expr;
            for (size_t k = arg->first; k < arg->second; ++k)
                expr += t[k].text;
            // Calls whose name could not be worked out are listed with the text of the argument,
            // so they are not lost silently.
            result_.unfollowed.push_back(f.path + ":" + std::to_string(t[i].line) + " " +
                                         t[i].text + "(" + expr + ")");
            return;
        }
        const std::string call = (receiver.empty() ? "" : receiver + "->") + t[i].text;

        switch (rule->kind) {
            case LookupKind::LanguageKey:
                // GetValue is a common name; a call counts as a language key just when I18n stands
                // before the "::".
                if (qualifier != "I18n")
                    return;
                break;
            case LookupKind::AnimatorState:
                // A Play without a receiver is a function of the class itself and not an
                // animator's.
                if (receiver.empty())
                    return;
                break;
            case LookupKind::Child: {
                // A bare Find or one on Instance() is not a search below a node.
                if (t[i].text == "Find" && (receiver == "Instance" || receiver.empty()))
                    return;
                // The class whose template is searched. It starts as the owner of the code and
                // changes when the call is made on a view of another class.
                std::string where = owner;
                Anchor anchor = Anchor::Anywhere;
                if (t[i].text == "Template") {
                    anchor = Anchor::Root;  // Template(container, "name"): its child
                } else if (argument == 1) {
                    // Node(root, "path"): from the view itself, or from a node it found.
                    auto first = Argument(t, open, 0);
                    // The tokens of the first argument are joined without blanks, which makes
                    // `*this` and `transform()` easy to compare. From any other node the path may
                    // start anywhere in the template.
                    std::string from;
                    for (size_t k = first ? first->first : 0; first && k < first->second; ++k)
                        from += t[k].text;
                    if (from == "*this" || from == "this" || from == "transform()")
                        anchor = Anchor::Root;
                } else if (implicit && receiver.empty()) {
                    anchor = Anchor::Root;
                } else if (!receiver.empty()) {
                    // In m_view->FindText("Title") the path belongs to the class of m_view.
                    // Members are stored under the file's owner, so that is tried when the owner
                    // of the body, perhaps a nested class, has none.
                    std::string viewClass = ClassOfMember(owner, receiver);
                    if (viewClass.empty())
                        viewClass = ClassOfMember(FileOwner(f.path), receiver);
                    if (!viewClass.empty()) {
                        where = viewClass;
                        // The call is made on the view itself, so the path starts at the root of
                        // its template.
                        anchor = Anchor::Root;
                    } else if (receiver == "transform" && rootChain && Is(t[i - 2], ")")) {
                        anchor = Anchor::Root;
                    } else if (t[i].text == "SetText") {
                        return;  // a text component's own SetText
                    }
                }
                // A child view works below the node it is created for. The binding records its
                // class with the parent class and the path, so its own child paths can be checked
                // there.
                if (t[i].text == "GetChildView") {
                    for (const auto& p : value.names)
                        result_.bindings.push_back(
                            Binding{templateClass, {}, where, p, f.path, t[i].line});
                }
                // Added here and not at the end, since the owner may differ from that of the
                // surrounding code.
                Add(LookupKind::Child, f, i, call, value.names, where, anchor);
                return;
            }
            default:
                break;
        }
        // The remaining kinds are names of the whole program, or belong to the class whose code
        // makes the call.
        Add(rule->kind, f, i, call, value.names, owner);
    }

    // Filled in the constructor and not changed after it. Being a map, it is walked in path order,
    // which makes the order of the results repeatable.
    std::map<std::string, FileScan> files_;
    std::set<std::string> classes_;
    std::map<std::string, std::vector<Constant>> returns_;
    // Each int constant with the files that declare it, since two files may use one name for
    // different values.
    std::map<std::string, std::vector<std::pair<std::string, int>>> ints_;
    std::map<std::string, std::vector<std::string>> bases_;
    std::map<std::string, std::vector<std::string>> structFields_;
    std::map<std::string, std::vector<Table>> tables_;
    std::map<std::string, std::string> fileOwners_;
    // Grows from pass to pass of Run, while the two members after it are emptied before each pass.
    std::set<Wrapper> wrappers_;
    std::vector<std::pair<size_t, Wrapper>> viaWrapper_;  // first lookup of a call
    std::set<Wrapper> calledWrappers_;
    // Ranges waiting for EvaluateConstants, in path order and then in the order of declaration.
    std::vector<PendingConstant> pendingConstants_;
    std::map<std::string, std::vector<Constant>> constants_;
    std::map<std::string, std::set<std::string>> visible_;
    // Owner class, then member name, then the class of the view kept in it.
    std::map<std::string, std::map<std::string, std::string>> members_;
    std::vector<std::string> scratch_;
    ScanResult result_;
};

}  // namespace

// Each call builds a new Scanner, so the set stays unchanged and can be scanned again after more
// files are added.
ScanResult SourceSet::Scan() const {
    return Scanner(files_).Run();
}

}  // namespace contentscan
