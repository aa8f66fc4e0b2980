// Content text read as XML: the one parser every loader goes through, and
// the errors it gives for text that is not XML or has another root.

#include <gtest/gtest.h>

#include "gameengine/core/errors.h"
#include "gameengine/core/xml.h"

namespace {

// Malformed and well-formed texts go through ParseXml, which fills the caller's document and
// returns its root element or throws a ContentException. A syntax error is reported as
// source:line:column, while a wrong root names the source and both elements. The position comes
// from a byte offset, and LineAndColumn is tested on that conversion by itself.
TEST(ParseXml, BadTextNamesTheSourceLineAndColumn) {
    struct Case {
        const char* name;
        const char* text;
        const char* root;
        const char* message;
    };
    const Case cases[] = {
        {"unclosed tag on the third line", "<a>\n  <b>\n  </c>\n</a>", "",
         "Texts/t:3:5: XML error: Start-end tags mismatch"},
        {"a tag cut short", "<a", "", "Texts/t:1:2: XML error: Error parsing start element tag"},
        {"empty text", "", "", "Texts/t:1:1: XML error: No document element found"},
        {"only a comment", "<!-- nothing -->", "", "Texts/t:1:17: XML error: No document element"},
        {"another root", "<values/>", "modules",
         "Texts/t: the root element is <values>, not <modules>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pugi::xml_document doc;
        try {
            ge::ParseXml(doc, c.text, "Texts/t", c.root);
            ADD_FAILURE() << "no error";
        } catch (const ge::ContentException& e) {
            // Only the start of the message is compared, as long as the expected text, so the
            // parser may add more detail after it.
            EXPECT_EQ(std::string(e.what()).substr(0, std::string(c.message).size()), c.message)
                << e.what();
        }
    }
}

TEST(ParseXml, GivesTheRootElementWhateverComesBeforeIt) {
    pugi::xml_document doc;
    pugi::xml_node root = ge::ParseXml(
        doc, "<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<modules><module/></modules>",
        "Texts/t", "modules");
    EXPECT_STREQ(root.name(), "modules");
    EXPECT_TRUE(root.child("module"));
    // Without a root name any root is taken.
    EXPECT_STREQ(ge::ParseXml(doc, "<values/>", "Texts/t").name(), "values");
}

TEST(LineAndColumn, CountsFromOneAndStopsAtTheEnd) {
    const std::string_view text = "ab\ncd\n";
    const std::pair<size_t, std::pair<int, int>> cases[] = {{0, {1, 1}}, {2, {1, 3}}, {3, {2, 1}},
                                                            {5, {2, 3}}, {6, {3, 1}}, {99, {3, 1}}};
    for (auto [offset, expected] : cases)
        EXPECT_EQ(ge::LineAndColumn(text, offset), expected) << offset;
}

}  // namespace
