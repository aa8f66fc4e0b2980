/*
 * Reads a whole file into a string, checking its size first so that no buffer is allocated for one
 * over the limit.
 */
#include "gameengine/core/file_io.h"

#include <fstream>

#include "gameengine/core/errors.h"

namespace ge {

std::string ReadFileLimited(const std::filesystem::path& file, size_t maxBytes) {
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    if (ec)
        throw ContentException(file.string() + ": cannot read: " + ec.message());
    if (size > maxBytes)
        throw ContentException(file.string() + ": file too large");
    std::ifstream in(file, std::ios::binary);
    std::string bytes(static_cast<size_t>(size), '\0');
    // A failed open also ends here, as does a file that shrank after it was measured.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) {
        throw ContentException(file.string() + ": cannot read");
    }
    return bytes;
}

}  // namespace ge
