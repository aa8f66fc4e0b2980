#pragma once
// The numeric language table (ILangManager): the engine makes one at
// start-up and stores it in the locator as lang. The table is static, shared
// by every instance, and keeps its texts until Clear, UnLoad or the next
// LoadLangs. Main thread only.
//
// Numeric language text (LoadLangs(string)): lines separated by line feeds.
// - Line 1 is a header that must contain "lang"; the rest of it is ignored.
// - Every further line is trimmed of white space at both ends (a carriage
//   return included); one that then begins with "//" is a comment.
// - Any other line is split at every '&' into fields: field 0 is the id (a
//   decimal integer, white space around and a sign allowed), field 2 the
//   text, unchanged. So "12&&Hello" gives 12 -> "Hello", "7&&A&B" gives 7 ->
//   "A" and "7&a&b" gives 7 -> "b". A later line with the same id replaces
//   the earlier text.
// Errors (ge::SystemException, or ge::FormatException for the id):
// - a header without "lang" (an empty text included): "Lang string content
//   is not correct!", thrown after the table was emptied;
// - a line that is empty after trimming, whose id is not an integer, or
//   with fewer than three fields: reading stops at that line and the texts
//   of the lines before it stay. A text ending in a line feed therefore ends
//   in such an empty line.

#include <map>

#include "framework/core/gobject.h"
#include "framework/managers/i_lang_manager.h"

namespace PirnEngine {

class LangManager final : public GObject, public ILangManager {
public:
    // Nothing: the table starts empty.
    void Load(ge::Behaviour*, const Senders&) override {}
    // Empties the table.
    void UnLoad() override { Clear(); }

    // An absent id logs "Language - Could not find lang value for key: {0}!"
    // through LogUtil and gives nullopt.
    std::optional<std::string> GetValue(int key) override;
    // Does nothing.
    void LoadLangs(const std::vector<uint8_t>& bytes) override;
    // Empties the table, then reads the text.
    void LoadLangs(std::string_view content) override;
    void Clear() override { m_langValues.clear(); }

    // Test door: the table as it stands.
    static const std::map<int, std::string>& langValues() { return m_langValues; }

private:
    static inline std::map<int, std::string> m_langValues;
};

}  // namespace PirnEngine
