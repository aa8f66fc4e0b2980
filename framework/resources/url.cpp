/*
 * Splits one path text into a file name and a streaming flag, and builds a usable path from them
 * on demand. Redirect sets the three members together; rootDirectory is shared by all instances
 * and read at call time, so changing it later changes what RealPath gives for a plain name.
 */
#include "framework/resources/url.h"

#include <filesystem>

#include "framework/managers/res_manager.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"

namespace PirnEngine {

namespace {

std::string Join(const std::string& folder, const std::string& name) {
    return (std::filesystem::path(folder) / name).string();
}

}  // namespace

bool Url::IsUrl(std::string_view packageFilePath) {
    // "a.txt" has an empty parent and gives false; "dir/a.txt" gives true.
    return !std::filesystem::path(packageFilePath).parent_path().empty();
}

void Url::Redirect(const std::string& url) {
    m_urlContent = url;
    if (IsUrl(url)) {
        const std::string& streaming = ResManager::StreamingPath();
        // Searching for an empty text succeeds at position 0, so without the first test an unset
        // streaming folder would flag every full path.
        m_isStreamingAsset = !streaming.empty() && url.find(streaming) != std::string::npos;
        // Only the last extension goes: "dir/a.b.c" gives "a.b".
        m_fileName = std::filesystem::path(url).stem().string();
    } else {
        m_isStreamingAsset = false;
        m_fileName = url;
    }
}

std::string Url::RealPath() const {
    if (m_urlContent.empty())
        throw ge::NullReferenceException("filePath");
    if (m_isStreamingAsset || IsUrl(m_urlContent))
        return m_urlContent;
    if (rootDirectory.empty())
        return m_fileName;
    return Join(rootDirectory, m_fileName);
}

std::string Url::ToString() const {
    // Throws for empty content too, because it calls RealPath.
    return ge::Format("[Url: IsStreamingAsset={0}, FileName={1}, RealPath={2}]", m_isStreamingAsset,
                      m_fileName, RealPath());
}

std::string Url::ConvertRealPath(const std::string& packageFilePath) {
    if (packageFilePath.empty())
        return packageFilePath;
    return Join(rootDirectory, std::filesystem::path(packageFilePath).filename().string());
}

}  // namespace PirnEngine
