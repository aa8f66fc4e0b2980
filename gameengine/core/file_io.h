#pragma once
// Reading content files whole, with a size limit so a corrupt or hostile file
// cannot exhaust memory. Safe from any thread.

#include <cstddef>
#include <filesystem>
#include <string>

namespace ge {

inline constexpr size_t kMaxContentFileBytes = 64u << 20;

// The file's bytes. Throws ContentException naming the file when it cannot
// be read or is larger than maxBytes.
std::string ReadFileLimited(const std::filesystem::path& file,
                            size_t maxBytes = kMaxContentFileBytes);

}  // namespace ge
