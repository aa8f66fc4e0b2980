#pragma once
// The data cache: an in-memory table from string keys to values that all
// modules share for the length of a run (the game keeps its network time
// there). Nothing is persisted. Main thread only.

#include <any>
#include <string>

#include "framework/core/interfaces.h"

namespace PirnEngine {

class IDataCacher : public IRuntimeManager {
public:
    // Whether the key was present before; the value then replaces any
    // earlier one. An empty std::any stands for a null value.
    virtual bool CacheData(const std::string& key, std::any value) = 0;
    // The value under the key, or an empty std::any.
    virtual std::any FindCachedData(const std::string& key) = 0;
    // Removes the key and returns its value; an empty std::any when absent.
    virtual std::any DequeueCachedData(const std::string& key) = 0;
};

}  // namespace PirnEngine
