#pragma once
// TimeUtil: one request for the current time, to one of the four addresses
// of the app meta taken in turn, read from the answer's "Date" header.
//
// The header is outside input: it must be exactly the fixed date form
// ("Sun, 06 Nov 1994 08:49:37 GMT"), every piece in range; anything else is
// a failed fetch. An answer with an error status still counts when its Date
// is good (a server's clock is right whatever page it refuses).
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gameengine/core/delegate.h"
#include "gameengine/core/routine.h"
#include "net/plugin/net_hotfixed_object.h"

namespace PirnEngine {
class HttpRequest;
}

namespace RareDaros::Quillory::Common {

class TimeUtil : public PirnEngine::NetHotfixedObject {
public:
    // (code, ticks): 1 with the network time in local ticks, 0 with 0.
    using Callback = ge::Action<int, int64_t>;

    // Which address the next request uses (0..3).
    static inline int useIndex = 0;
    // The request's time limit.
    static constexpr int kTimeOutMs = 3000;

    // Reads the address for useIndex, advances it, and starts the request
    // routine on the framework's host. The callback comes exactly once: a
    // failure at once (also when no request could be made), a success at
    // the bus's next update.
    void GetNetTime(Callback onGetCallback);

    // The Date header as local ticks, or none when it is not exactly the
    // fixed date form with every piece in range.
    static std::optional<int64_t> ParseDate(std::string_view header);

private:
    ge::Routine StartRequest(std::shared_ptr<PirnEngine::HttpRequest> request,
                             Callback onGetCallback);
};

}  // namespace RareDaros::Quillory::Common
