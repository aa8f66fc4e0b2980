#pragma once
// Percent-encoding (RFC 3986) of text that goes into an HTTP address.

#include <string>
#include <string_view>

namespace PirnEngine {

// Encodes every byte but the unreserved characters (A-Z a-z 0-9 - . _ ~):
// for a query field's name or value, so that "&", "=", "#", spaces and
// non-ASCII text stay data.
std::string PercentEncodeComponent(std::string_view text);

// Encodes only what cannot stand in a query as it is: spaces, "#", quotes,
// brackets, other ASCII punctuation outside the query set, control bytes,
// non-ASCII bytes, and a "%" that does not start an escape. The query's own
// structure ("?", "&", "=", "/", ":", ...) and existing escapes are kept,
// so "?a=1&b=x" is unchanged. For caller-built query text.
std::string PercentEncodeQueryText(std::string_view text);

}  // namespace PirnEngine
