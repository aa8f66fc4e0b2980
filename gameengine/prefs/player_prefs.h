#pragma once
// The static facade over the current runtime's preference store (a SQLite
// file in the persistent data folder). The store is a service of the
// runtime, so the core knows nothing of preferences. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "gameengine/core/runtime.h"
#include "gameengine/prefs/preference_store.h"

namespace ge {

class PlayerPrefs {
public:
    static int GetInt(std::string_view key, int defaultValue = 0) {
        return Store().GetInt(key, defaultValue);
    }
    static void SetInt(std::string_view key, int value) { Store().SetInt(key, value); }
    static float GetFloat(std::string_view key, float defaultValue = 0) {
        return Store().GetFloat(key, defaultValue);
    }
    static void SetFloat(std::string_view key, float value) { Store().SetFloat(key, value); }
    static std::string GetString(std::string_view key, std::string_view defaultValue = "") {
        return Store().GetString(key, defaultValue);
    }
    static void SetString(std::string_view key, std::string_view value) {
        Store().SetString(key, value);
    }
    static bool HasKey(std::string_view key) { return Store().HasKey(key); }
    static void DeleteKey(std::string_view key) { Store().DeleteKey(key); }
    static void DeleteAll() { Store().DeleteAll(); }
    static void Save() { Store().Save(); }
    // Writes that belong together: all of them land, or none (see
    // PreferenceStore::Batch).
    static void Batch(const std::function<void()>& body) { Store().Batch(body); }

    // The current runtime's store, opened on first use in its persistent
    // data folder and closed with the runtime's services.
    static PreferenceStore& Store() {
        Runtime& rt = Runtime::Require();
        Slot& slot = rt.Service<Slot>();
        if (!slot.store)
            slot.store =
                std::make_unique<PreferenceStore>(rt.persistentDataPath() / "prefs.sqlite3");
        return *slot.store;
    }

private:
    struct Slot {
        std::unique_ptr<PreferenceStore> store;
    };
};

}  // namespace ge
