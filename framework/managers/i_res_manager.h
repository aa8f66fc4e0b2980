#pragma once
// The resource manager: application folders, built-in resources, asset
// packages and their manifest, cipher and MD5 helpers. The engine needs only
// the release of the asset packages so far; the rest comes with the resource
// manager itself.

#include "framework/core/interfaces.h"

namespace PirnEngine {

class IResManager : public IRuntimeManager {
public:
    // Empties the table of loaded asset packages.
    virtual void ReleaseAssetPackages() = 0;
};

}  // namespace PirnEngine
