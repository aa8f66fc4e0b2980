// The class registry's bases: named by C++ type, looked up when read, and
// checked for base types nobody registered and bases a class did not declare.

#include <gtest/gtest.h>

#include "gameengine/core/class_registry.h"

namespace registrytest {

struct Root : ge::Behaviour {
    int m_root = 0;
};
struct Mid : Root {
    int m_mid = 0;
};
struct Leaf : Mid {
    int m_leaf = 0;
};
struct Unlisted : ge::Behaviour {};
// Declares a base that has no registration.
struct Orphan : Unlisted {};
// Derives from registered classes but declares none of them.
struct Forgetful : Mid {};
struct Plain {
    int value = 0;
};
struct PlainChild : Plain {};

std::vector<std::string> Names(const std::vector<const ge::FieldInfo*>& fields) {
    std::vector<std::string> out;
    for (const ge::FieldInfo* f : fields)
        out.push_back(f->name);
    return out;
}

TEST(ClassRegistryBases, FieldsAndNamesComeThroughBasesRegisteredInAnyOrder) {
    ge::ClassRegistry reg;
    // Leaf first: its base is looked up when read, not when registered.
    ge::ClassBuilder<Leaf>("T.Leaf", reg).Base<Mid>().Field("m_leaf", &Leaf::m_leaf);
    ge::ClassBuilder<Mid>("T.Mid", reg).Base<Root>().Field("m_mid", &Mid::m_mid);
    ge::ClassBuilder<Root>("T.Root", reg).Implements("T.IRoot").Field("m_root", &Root::m_root);
    const ge::ClassInfo* leaf = reg.Find("T.Leaf");
    ASSERT_TRUE(leaf);
    EXPECT_EQ(Names(leaf->AllFields()), (std::vector<std::string>{"m_root", "m_mid", "m_leaf"}));
    EXPECT_TRUE(leaf->FindField("m_root"));
    for (const char* name : {"T.Leaf", "Mid", "T.Root", "IRoot", "T.IRoot"})
        EXPECT_TRUE(leaf->DerivesFrom(name)) << name;
    EXPECT_FALSE(leaf->DerivesFrom("T.Orphan"));
    EXPECT_FALSE(reg.Find("T.Root")->DerivesFrom("T.Mid"));
    EXPECT_TRUE(reg.CheckBases().empty());
}

TEST(ClassRegistryBases, TheCheckNamesEachClassWhoseBasesAreWrong) {
    ge::ClassRegistry reg;
    ge::ClassBuilder<Root>("T.Root", reg);
    ge::ClassBuilder<Mid>("T.Mid", reg).Base<Root>();
    ge::ClassBuilder<Orphan>("T.Orphan", reg).Base<Unlisted>();
    ge::ClassBuilder<Forgetful>("T.Forgetful", reg);
    ge::ClassBuilder<Plain>("T.Plain", reg);
    ge::ClassBuilder<PlainChild>("T.PlainChild", reg);
    EXPECT_EQ(reg.CheckBases(),
              (std::vector<std::string>{
                  // Only the nearest missing base: declaring it brings T.Root.
                  "T.Forgetful: derives from registered T.Mid but does not declare it as a base",
                  "T.Orphan: base registrytest::Unlisted is not registered",
                  "T.PlainChild: derives from registered T.Plain but does not declare it as a base",
              }));
    // Such a base gives nothing, and the class keeps its own fields only.
    EXPECT_TRUE(reg.Find("T.Orphan")->Bases().empty());
}

}  // namespace registrytest
