// Asset packages over bundles written by the bundle writer: the reference
// count, disposal, the default and development package managers, the three
// package kinds' lookups, the asset cache and the atlas.

#include <gtest/gtest.h>

#include <fstream>

#include "framework/packages/asset_package.h"
#include "framework/packages/asset_package_dev.h"
#include "framework/packages/assets.h"
#include "framework/packages/atlas.h"
#include "gameengine/assets/asset_bundle.h"
#include "gameengine/assets/bundle_writer.h"
#include "gameengine/core/api.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/testing/testing.h"

namespace fwtest {

// Tests asset packages from bundle files on disk up to the static Assets functions. WriteBuild
// writes three small bundles, AssetPackage opens one of them, and Assets adds a cache and a
// replaceable package manager that also loads what a bundle depends on. Cache and manager outlive
// a test, so the fixture resets them before and after. Fruit and Apple, a base and a derived type,
// tell lookup by exact type from lookup by kind. DevManagerHost swaps in a manager that serves
// packages loaded as assets instead of opening bundle files.
class Fruit : public ge::Object {};
class Apple : public Fruit {};

GE_REGISTER(Fruit, "Tests.Packages.Fruit");
GE_REGISTER(Apple, "Tests.Packages.Apple").Base<Fruit>();

}  // namespace fwtest

namespace {

using namespace PirnEngine;
using fwtest::Apple;
using fwtest::Fruit;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

class Packages : public ::testing::Test {
protected:
    // Starts from a fresh state even if something before this fixture used Assets.
    void SetUp() override { Assets::Reset(); }
    // Clean disposes what is still cached, and throws at a package that cannot be disposed. A test
    // that caches such a package has to remove it before it ends.
    void TearDown() override {
        Assets::Clean();
        Assets::Reset();
    }

    // The build: main.ab needs a.ab and b.ab, in that order; files under
    // their bundle names in `folder`.
    fs::path WriteBuild(bool hashedNames = false) {
        // A definition holds the bundle's name, its assets as name, kind and content, and the
        // bundles it needs. The order of the assets counts too: a lookup without a name returns
        // the first match.
        std::vector<ge::BundleDef> defs = {
            {"a.ab", {{"a.txt", "text", "alpha"}}, {}},
            {"b.ab", {{"b.txt", "text", "beta"}}, {}},
            {"main.ab",
             {{"m.txt", "text", "main"}, {"more.txt", "text", "more"}},
             {"a.ab", "b.ab"}},
        };
        // The name given here is also the name of the manifest file, which the manager test loads
        // as "build".
        ge::BundleBuildOptions options{"build"};
        options.hashedNames = hashedNames;
        ge::WriteBundleSet(defs, folder, options);
        return folder;
    }
    std::string File(const std::string& name) const { return (folder / name).string(); }
    // Reads the order of loading from the log, as bare file names. The prefix is 18 characters
    // long, so "LoadAssetPackage: x/a.ab" becomes "a.ab".
    Lines LoadLines() {
        Lines out;
        for (const std::string& l : world.log().lines()) {
            if (l.rfind("LoadAssetPackage: ", 0) == 0)
                out.push_back(fs::path(l.substr(18)).filename().string());
        }
        return out;
    }

    ge::testing::World world;
    // Initialised from world, so it must stay declared after it.
    fs::path folder = world.folder() / "bundles";
};

TEST_F(Packages, ReferenceCount) {
    WriteBuild();
    struct Case {
        const char* name;
        std::string steps;  // U: Use, R: AutoRelease
        bool alive;
    };
    const Case cases[] = {
        {"Use, Use, AutoRelease: still loaded", "UUR", true},
        {"one more AutoRelease disposes it", "UURR", false},
        {"AutoRelease of a fresh package disposes it at once", "R", false},
        {"no calls: loaded", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<AssetPackage> package = AssetPackage::LoadAssetPackage(File("a.ab"), 0, 0);
        ASSERT_TRUE(package);
        EXPECT_EQ(package->refCount(), 0);
        // From here the cache keeps the package alive; without it, dropping the local pointer
        // below would destroy the package before the first step.
        Assets::CacheAsset(package);
        std::shared_ptr<ge::TextAsset> text = package->LoadAsset<ge::TextAsset>("a");
        ASSERT_TRUE(text);
        // Held apart from the package, so its state can still be asked after the package is gone.
        std::shared_ptr<ge::AssetBundle> bundle = package->assetBundle();
        std::weak_ptr<AssetPackage> watch = package;
        package.reset();  // the cache holds it now
        // A raw pointer on purpose: a shared one would keep the package alive and watch could not
        // expire. It is valid while the cache holds the package, so no step may follow the one
        // that disposes it.
        AssetPackage* p = watch.lock().get();
        // UURR counts 1, 2, 1, 0 and disposes at the last step; UUR stops at 1 and stays loaded. A
        // lone R starts from 0 and disposes at once, so a fresh package needs a Use before its
        // first AutoRelease if it is to survive.
        for (char step : c.steps)
            step == 'U' ? p->Use() : p->AutoRelease();
        EXPECT_EQ(bundle->loaded(), c.alive);
        EXPECT_EQ(text->loaded(), c.alive);  // unloaded with everything loaded from it
        EXPECT_EQ(Assets::FindAsset("a.ab") != nullptr, c.alive);
        EXPECT_EQ(watch.expired(), !c.alive);  // the cache let it go
        // Rows that end alive leave the bundle open; it is closed here, as the next row loads the
        // same file again.
        if (c.alive)
            Assets::Clean();
        EXPECT_TRUE(ge::AssetBundle::GetAllLoadedAssetBundles().empty());
    }
}

TEST_F(Packages, DisposeTwiceUnloadsOnce) {
    WriteBuild();
    auto package = AssetPackage::LoadAssetPackage(File("main.ab"), 0, 0);
    ASSERT_TRUE(package);
    EXPECT_EQ(package->name(), "main.ab");
    EXPECT_EQ(package->GetAllAssetNames(), (Lines{"m.txt", "more.txt"}));
    EXPECT_EQ(package->LoadAllAssets<ge::TextAsset>().size(), 2u);
    // Without a name the first asset of the type is taken: m.txt, whose text is "main".
    EXPECT_EQ(package->LoadAsset<ge::TextAsset>()->text(), "main");
    EXPECT_EQ(package->LoadAsset("more").As<ge::TextAsset>()->text(), "more");
    EXPECT_FALSE(package->isScenePackage());
    package->Dispose();
    // Cleared between the two calls, so the error count covers the second Dispose and the lookups
    // after it. A disposed package answers with empty results instead of throwing.
    world.log().Clear();
    package->Dispose();
    EXPECT_EQ(package->name(), "");
    EXPECT_FALSE(package->LoadAsset<ge::TextAsset>("m"));
    EXPECT_TRUE(package->GetAllAssetNames().empty());
    EXPECT_EQ(world.log().Count(ge::LogLevel::Error), 0u);
}

TEST_F(Packages, UnreadableFilesAreLoggedNotFatal) {
    WriteBuild();
    const fs::path cut = folder / "cut.ab";
    fs::copy_file(folder / "main.ab", cut);
    // A valid bundle short of its last 7 bytes, to tell a damaged file from one that was no bundle
    // to begin with.
    fs::resize_file(cut, fs::file_size(cut) - 7);
    std::ofstream(folder / "junk.ab") << "not a bundle at all";
    for (const char* name : {"cut.ab", "junk.ab", "missing.ab"}) {
        SCOPED_TRACE(name);
        world.log().Clear();
        EXPECT_EQ(AssetPackage::LoadAssetPackage(File(name), 0, 0), nullptr);
        EXPECT_TRUE(
            world.log().Contains("AssetPackage: " + File(name) + " loaded failed! error: "));
        EXPECT_EQ(Assets::LoadAssetPackage(File(name)), nullptr);
        EXPECT_TRUE(Assets::packageManager().unloadAssetPackage(fs::path(name).stem().string(),
                                                                true) == false);
    }
    // A crc that does not match the body.
    EXPECT_EQ(AssetPackage::LoadAssetPackage(File("a.ab"), 12345, 0), nullptr);
    // A null bundle is the caller's mistake and throws, while a file that cannot be read gives
    // null and a log line.
    EXPECT_THROW(AssetPackage::LoadAssetPackage(std::shared_ptr<ge::AssetBundle>()),
                 ge::SystemException);
}

TEST_F(Packages, DefaultManagerLoadsDependenciesFirst) {
    for (bool hashed : {false, true}) {
        SCOPED_TRACE(hashed ? "hashed file names" : "bundle names");
        // Removes the first round's files, so a load by plain bundle name in the hashed round
        // cannot succeed on a leftover.
        fs::remove_all(folder);
        WriteBuild(hashed);
        auto file = [&](const char* n) {
            return File(hashed ? ge::bundle::HashedFileName(n) : std::string(n));
        };
        // Must come before main.ab is loaded, because the dependencies are known from the
        // manifest.
        ASSERT_TRUE(Assets::LoadAssetPackagesManifest(file("build")));
        ASSERT_TRUE(Assets::GetAssetPackageDependencies("main.ab"));
        EXPECT_EQ(*Assets::GetAssetPackageDependencies("main.ab"), (Lines{"a.ab", "b.ab"}));
        // A bundle that needs nothing gives null, not an empty list, so callers have to check
        // before they dereference.
        EXPECT_EQ(Assets::GetAssetPackageDependencies("a.ab"), nullptr);
        world.log().Clear();
        auto main = Assets::LoadAssetPackage(file("main.ab"));
        ASSERT_TRUE(main);
        EXPECT_EQ(LoadLines(), (Lines{fs::path(file("a.ab")).filename().string(),
                                      fs::path(file("b.ab")).filename().string(),
                                      fs::path(file("main.ab")).filename().string()}));
        // The cast is to a reference: it throws std::bad_cast if another manager is installed.
        auto& manager = dynamic_cast<Assets::DefaultAssetPackageManager&>(Assets::packageManager());
        // The two dependencies are stored as packages of their own, next to main.ab.
        EXPECT_EQ(manager.packages().size(), 3u);
        world.log().Clear();
        EXPECT_EQ(Assets::LoadAssetPackage(file("main.ab")), main);  // stored: nothing loads
        EXPECT_TRUE(LoadLines().empty());

        EXPECT_TRUE(Assets::UnloadAssetPackage(main, true));
        // The package is no longer stored, so a second unload reports false instead of failing; so
        // does an empty name.
        EXPECT_FALSE(Assets::UnloadAssetPackage(main, true));
        EXPECT_FALSE(Assets::UnloadAssetPackage("", true));
        // Unloading main.ab leaves its dependencies loaded: 3 - 1 = 2.
        EXPECT_EQ(manager.packages().size(), 2u);
        Assets::UnloadAllAssetPackages(true);
        EXPECT_TRUE(manager.packages().empty());
        // No bundle may stay open, the one that held the manifest included.
        EXPECT_TRUE(ge::AssetBundle::GetAllLoadedAssetBundles().empty());
        EXPECT_EQ(Assets::LoadAssetPackage(""), nullptr);
        EXPECT_THROW(Assets::LoadAssetPackageAsync(file("a.ab"), nullptr, 0, 0),
                     ge::NotImplementedException);
    }
    // A bundle without the manifest asset, and no file at all.
    EXPECT_FALSE(Assets::LoadAssetPackagesManifest(File(ge::bundle::HashedFileName("a.ab"))));
    // The rejected bundle has been closed again.
    EXPECT_TRUE(ge::AssetBundle::GetAllLoadedAssetBundles().empty());
    // A missing file throws, whereas a readable bundle without a manifest gives false.
    EXPECT_THROW(Assets::LoadAssetPackagesManifest(File("none")), ge::SystemException);
}

TEST_F(Packages, LookupsByExactTypeOrByKind) {
    auto apple = std::make_shared<Apple>();
    auto text = std::make_shared<ge::TextAsset>("note", "hello");
    auto dev = std::make_shared<AssetPackageDev>();
    dev->SetName("dev");
    dev->AddObjectLink(AssetObject::Of<Apple>("apple", apple));
    // The same object under a second name is dropped: three links make two assets, and the first
    // name stays.
    dev->AddObjectLink(AssetObject::Of<Apple>("same again", apple));
    dev->AddObjectLink(AssetObject::Of<ge::TextAsset>("note", text));
    EXPECT_EQ(dev->assets().size(), 2u);
    EXPECT_EQ(dev->ToString(), "name: dev assets count: 2");
    EXPECT_EQ(dev->LoadAsset<Apple>("apple"), apple);
    EXPECT_EQ(dev->LoadAsset<Fruit>("apple"), nullptr);  // exact type only
    EXPECT_TRUE(dev->LoadAllAssets<Fruit>().empty());
    EXPECT_EQ(dev->LoadAllAssets<Apple>().size(), 1u);
    // Without a name the type decides: apple comes first but is passed over.
    EXPECT_EQ(dev->LoadAsset<ge::TextAsset>(), text);
    EXPECT_EQ(dev->LoadAsset("note").As<ge::TextAsset>(), text);
    EXPECT_EQ(dev->GetAllAssetNames(), (Lines{"apple", "note"}));
    EXPECT_TRUE(dev->GetAllScenePaths().empty());

    auto serial = std::make_shared<SerializableAssetPackage>();
    serial->AddObjectLink(AssetObject::Of<Apple>("apple", apple));
    // Compared as raw Fruit pointers, since the lookup returns a Fruit and the test holds an
    // Apple.
    EXPECT_EQ(serial->LoadAsset<Fruit>("apple").get(),
              static_cast<Fruit*>(apple.get()));  // by kind
    EXPECT_EQ(serial->LoadAsset<ge::TextAsset>("apple"), nullptr);
    EXPECT_EQ(serial->LoadAsset("apple").As<Apple>(), apple);
    EXPECT_THROW(serial->LoadAllAssets<Apple>(), ge::NotImplementedException);
    EXPECT_THROW(serial->LoadAsset<Apple>(), ge::NotImplementedException);
    EXPECT_THROW(serial->GetAllAssetNames(), ge::NotImplementedException);
    // Because this kind cannot be disposed, the cache test uses it to make Clean fail.
    EXPECT_THROW(serial->Dispose(), ge::NotImplementedException);
}

TEST_F(Packages, TheCache) {
    auto dev = std::make_shared<AssetPackageDev>();
    dev->SetName("dev");
    Assets::CacheAsset(dev);
    try {
        // Caching the same package twice is refused, and the message carries the text of its
        // ToString.
        Assets::CacheAsset(dev);
        ADD_FAILURE();
    } catch (const ge::SystemException& e) {
        EXPECT_STREQ(e.what(), "Asset: name: dev assets count: 0 is exists!");
    }
    EXPECT_THROW(Assets::CacheAsset(nullptr), ge::ArgumentException);
    EXPECT_THROW(Assets::RemoveAsset(nullptr), ge::ArgumentException);

    // Clean stops at a package that cannot be disposed: those before it are gone.
    auto serial = std::make_shared<SerializableAssetPackage>();
    // Sorts after "dev" and is cached after it, so Clean reaches dev first by name as well as by
    // age.
    serial->SetName("z-serial");
    Assets::CacheAsset(serial);
    EXPECT_THROW(Assets::Clean(), ge::NotImplementedException);
    EXPECT_FALSE(Assets::FindAsset("dev"));
    EXPECT_TRUE(Assets::FindAsset("z-serial"));
    // Takes the package out without disposing it; otherwise Clean would throw again, here and in
    // TearDown.
    Assets::RemoveAsset(serial.get());
    EXPECT_NO_THROW(Assets::Clean());
}

class DevManagerHost : public Packages {
protected:
    // Writes two development packages as assets, loads them and hands them to the component. When
    // it returns, the component is the manager that Assets uses.
    DevAssetPackageManager* Install() {
        auto* m = ge::GameObject::Create("dev")->AddComponent<DevAssetPackageManager>();
        for (const char* n : {"ui.ab", "fx.ab"}) {
            world.WriteContent(std::string("Resources/Dev/") + n + ".asset.xml",
                               std::string("<asset type=\"PirnEngine.AssetPackageDev\">"
                                           "<field name=\"m_name\">") +
                                   n + "</field><field name=\"m_bundleName0\">" + n +
                                   "</field></asset>");
            m->m_packages.push_back(ge::Resources::Load<AssetPackageDev>(std::string("Dev/") + n));
        }
        return m;
    }
};

TEST_F(DevManagerHost, ServesDevelopmentPackagesByFileName) {
    DevAssetPackageManager* m = Install();
    // The cast to the interface makes both sides the same pointer type, as the component has other
    // bases too.
    EXPECT_EQ(&Assets::packageManager(), static_cast<IAssetPackageManagerBrige*>(m));
    auto ui = Assets::LoadAssetPackage("any/folder/ui.ab");
    ASSERT_TRUE(ui);
    // Folder and numbers make no difference: the file name alone picks the package.
    EXPECT_EQ(Assets::LoadAssetPackage("elsewhere/ui.ab", 1, 2), ui);
    EXPECT_EQ(Assets::LoadAssetPackage("ui"), nullptr);  // the name with extension counts
    bool called = false;
    Assets::LoadAssetPackageAsync(
        "ui.ab", [&](auto) { called = true; }, 0, 0);
    // The asynchronous load has not called back by the time it returns, and the test does not wait
    // for it.
    EXPECT_FALSE(called);
    EXPECT_TRUE(Assets::UnloadAssetPackage(ui, false));
    // Unloading takes the package off the manager's list, and a later load does not bring it back.
    EXPECT_EQ(Assets::LoadAssetPackage("ui.ab"), nullptr);
    EXPECT_TRUE(Assets::UnloadAssetPackage("x/fx.ab", true));
    EXPECT_FALSE(Assets::UnloadAssetPackage("x/fx.ab", true));
    // Destroyed while installed: a default manager takes its place.
    ge::DestroyImmediate(m->gameObject());
    EXPECT_TRUE(dynamic_cast<Assets::DefaultAssetPackageManager*>(&Assets::packageManager()));
}

TEST(Atlas, SpritesByName) {
    ge::testing::World world;
    auto texture = ge::Texture::Create(8, 8);
    Atlas atlas;
    // Nothing to split yet. The lookups below still find the sprites added afterwards, so this
    // early call fixes nothing for good.
    EXPECT_FALSE(atlas.SplitSprites());
    for (const char* n : {"coin", "heart", "coin"}) {
        auto sprite = ge::Sprite::Create(texture);
        sprite->SetName(n);
        // The index is the list's size before the push: 0, 1, 2.
        atlas.spriteRefs().push_back({static_cast<int>(atlas.spriteRefs().size()), sprite});
    }
    auto lastCoin = atlas.spriteRefs()[2].sprite;
    EXPECT_EQ(atlas.LoadSprite("coin"), lastCoin);  // a later equal name replaces
    // The result keeps the length and order of the request, with null in the place of the unknown
    // star.
    auto got = atlas.LoadSprites({"heart", "star", "coin"});
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(got[0]);
    EXPECT_FALSE(got[1]);
    EXPECT_EQ(got[2], lastCoin);
    EXPECT_TRUE(atlas.IsHas("heart"));
    EXPECT_FALSE(atlas.IsHas("star"));
    EXPECT_EQ(atlas.SpriteKeys(), (Lines{"coin", "heart"}));
}

}  // namespace
