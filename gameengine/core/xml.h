#pragma once
// Content text read as XML: scenes, templates, clips, configuration texts,
// level files. One parser setting and one form of error for all of them.

#include <string>
#include <string_view>
#include <utility>

#include <pugixml.hpp>

namespace ge {

// Parses UTF-8 `text` into doc and returns its root element. `source` names
// the file or asset in errors. Throws ContentException
//   "<source>:<line>:<column>: XML error: <what pugixml found>"
// for text that is not well-formed XML (empty text included), and
//   "<source>: the root element is <found>, not <rootName>"
// when rootName is given and the root element has another name.
pugi::xml_node ParseXml(pugi::xml_document& doc, std::string_view text, const std::string& source,
                        std::string_view rootName = {});

// 1-based line and column of a byte offset into text (clamped to its end).
std::pair<int, int> LineAndColumn(std::string_view text, size_t offset);

}  // namespace ge
