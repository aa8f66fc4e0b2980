#pragma once
// One redirected package path of the resource manager (ResManager::RedirectUrl).
//
// A content with a directory part is a full path: it is its own real path,
// and it counts as a streaming asset when it contains the resource manager's
// streaming folder. A plain name is resolved against rootDirectory, which
// every manifest load sets to the folder of the manifest. Main thread only.

#include <string>
#include <string_view>

namespace PirnEngine {

class Url {
public:
    explicit Url(const std::string& filePath) { Redirect(filePath); }

    // Stores the text as the content and derives the flag and file name.
    void Redirect(const std::string& url);

    bool IsStreamingAsset() const { return m_isStreamingAsset; }
    // The last segment without extension for a full path; the content itself
    // for a plain name.
    const std::string& FileName() const { return m_fileName; }
    const std::string& content() const { return m_urlContent; }
    // No content: ge::NullReferenceException naming "filePath". A full path
    // (or a streaming asset): the content; a plain name: the file name, or
    // rootDirectory joined with it by '/' when rootDirectory is set.
    std::string RealPath() const;
    // "[Url: IsStreamingAsset={0}, FileName={1}, RealPath={2}]" (True/False).
    std::string ToString() const;

    // Whether the path has a non-empty directory part.
    static bool IsUrl(std::string_view packageFilePath);
    static void SetRootDirectory(std::string path) { rootDirectory = std::move(path); }
    // Empty stays empty; otherwise rootDirectory joined with the last segment.
    static std::string ConvertRealPath(const std::string& packageFilePath);

    static inline std::string rootDirectory;

private:
    bool m_isStreamingAsset = false;
    std::string m_fileName;
    std::string m_urlContent;
};

}  // namespace PirnEngine
