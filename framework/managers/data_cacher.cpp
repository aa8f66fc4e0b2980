/*
 * Keeps values of any type in one map, which Load creates and the keyed operations reach through
 * Table(), so a missing map throws instead of being dereferenced.
 */
#include "framework/managers/data_cacher.h"

#include "gameengine/core/class_registry.h"
#include "gameengine/core/errors.h"

namespace PirnEngine {

GE_REGISTER(DataCacher, "PirnEngine.DataCacher");

void DataCacher::Load(ge::Behaviour*, const Senders&) {
    m_datas = std::make_unique<std::map<std::string, std::any>>();
}

void DataCacher::UnLoad() {
    // The map itself survives, so later calls find an empty table and don't throw.
    if (m_datas)
        m_datas->clear();
}

std::map<std::string, std::any>& DataCacher::Table() {
    if (!m_datas)
        throw ge::NullReferenceException("m_datas");
    return *m_datas;
}

bool DataCacher::CacheData(const std::string& key, std::any value) {
    auto& table = Table();
    // Caching a new key returns false; caching it again returns true and overwrites the value.
    auto [it, added] = table.try_emplace(key);
    it->second = std::move(value);
    return !added;
}

std::any DataCacher::FindCachedData(const std::string& key) {
    auto& table = Table();
    auto it = table.find(key);
    return it == table.end() ? std::any() : it->second;
}

std::any DataCacher::DequeueCachedData(const std::string& key) {
    auto& table = Table();
    auto it = table.find(key);
    if (it == table.end())
        return {};
    // The value is moved out first because erase destroys the entry.
    std::any value = std::move(it->second);
    table.erase(it);
    return value;
}

}  // namespace PirnEngine
