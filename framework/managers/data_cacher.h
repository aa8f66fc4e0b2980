#pragma once
// The data cache (IDataCacher): the engine makes one at start-up and stores
// it in the locator as dataCacher. The table exists from Load until the
// engine unloads its managers; an operation before Load throws
// ge::NullReferenceException. Keys compare as exact strings. Main thread only.

#include <any>
#include <map>
#include <memory>
#include <string>

#include "framework/core/gobject.h"
#include "framework/managers/i_data_cacher.h"

namespace PirnEngine {

class DataCacher final : public GBehavior, public IDataCacher {
public:
    // Makes a new empty table, dropping any earlier one.
    void Load(ge::Behaviour* rootBehavior, const Senders& senders) override;
    // Empties the table.
    void UnLoad() override;

    bool CacheData(const std::string& key, std::any value) override;
    std::any FindCachedData(const std::string& key) override;
    std::any DequeueCachedData(const std::string& key) override;

private:
    std::map<std::string, std::any>& Table();

    std::unique_ptr<std::map<std::string, std::any>> m_datas;
};

}  // namespace PirnEngine
