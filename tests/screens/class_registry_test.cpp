// Every class registered by any layer (this binary links them all): each
// declared base is a registered class, and each registered C++ base is
// declared, so no class loses the fields it inherits.

#include <gtest/gtest.h>

#include "gameengine/core/class_registry.h"

namespace {

TEST(ClassRegistryOfEveryLayer, EveryBaseIsRegisteredAndDeclared) {
    const ge::ClassRegistry& registry = ge::ClassRegistry::Instance();
    // Some of every layer, so a layer that was not linked whole shows here.
    for (const char* name :
         {"ge.Button", "PirnEngine.Engine", "PirnEngine.ListWidget", "PirnEngine.NetworkPlugin",
          "PirnEngine.NativeManager", "RareDaros.Quillory.Login.LoginModule",
          "RareDaros.Quillory.Loading.LoadingModule", "RareDaros.Quillory.Hall.HallModule",
          "RareDaros.Quillory.Guide.GuideModule"})
        EXPECT_TRUE(registry.Find(name)) << name;
    std::string faults;
    for (const std::string& f : registry.CheckBases())
        faults += f + "\n";
    EXPECT_EQ(faults, "");
}

}  // namespace
