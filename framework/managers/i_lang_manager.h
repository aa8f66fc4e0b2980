#pragma once
// The numeric language table: texts by integer id, read from a numeric
// language text. Independent of the key-value localisation of the UI.
// Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/interfaces.h"

namespace PirnEngine {

class ILangManager : public IRuntimeManager {
public:
    // The text of the id; an absent id logs an error and gives nullopt.
    virtual std::optional<std::string> GetValue(int key) = 0;
    virtual void LoadLangs(const std::vector<uint8_t>& bytes) = 0;
    virtual void LoadLangs(std::string_view content) = 0;
    virtual void Clear() = 0;
};

}  // namespace PirnEngine
