/*
 * Parses content text with pugixml and turns its byte offsets into line and column for error
 * messages. The returned node points into doc, so doc must outlive it.
 */
#include "gameengine/core/xml.h"

#include <algorithm>

#include "gameengine/core/errors.h"

namespace ge {

std::pair<int, int> LineAndColumn(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    int line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return {line, static_cast<int>(offset - lineStart) + 1};
}

pugi::xml_node ParseXml(pugi::xml_document& doc, std::string_view text, const std::string& source,
                        std::string_view rootName) {
    auto res = doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!res) {
        // A negative offset would become huge as size_t and be reported at the text's end, so it
        // is raised to 0.
        auto [line, column] =
            LineAndColumn(text, static_cast<size_t>(std::max<ptrdiff_t>(0, res.offset)));
        throw ContentException(source + ":" + std::to_string(line) + ":" + std::to_string(column) +
                               ": XML error: " + res.description());
    }
    pugi::xml_node root = doc.document_element();
    if (!rootName.empty() && root.name() != rootName) {
        throw ContentException(source + ": the root element is <" + root.name() + ">, not <" +
                               std::string(rootName) + ">");
    }
    return root;
}

}  // namespace ge
