// libFuzzer entry: any input must either parse or throw ContentException;
// anything else (a crash, a sanitizer report, another exception) is a bug.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gameengine/assets/bundle_format.h"
#include "gameengine/core/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        auto image = ge::bundle::Parse(bytes, size % 2 ? 1u : 0u, "fuzz");
        for (auto& entry : image.entries) {
            try {
                auto payload = ge::bundle::Payload(image, entry, "fuzz");
                if (entry.kind == ge::bundle::kManifestKind)
                    ge::bundle::ParseManifest(payload, "fuzz");
            } catch (const ge::ContentException&) {
            }
        }
    } catch (const ge::ContentException&) {
    }
    try {
        ge::bundle::ParseManifest(bytes, "fuzz");
    } catch (const ge::ContentException&) {
    }
    return 0;
}
