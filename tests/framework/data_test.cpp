// The data cache, the numeric language table and the object pool.

#include <gtest/gtest.h>

#include "framework/data/object_pool.h"
#include "framework/log/log_util.h"
#include "framework/managers/data_cacher.h"
#include "framework/managers/lang_manager.h"
#include "support.h"

namespace {

using namespace PirnEngine;
using namespace fwtest;

// Makes cached values comparable as text: an empty any gives (null), a string its contents,
// another type a question mark. The pointer form of any_cast returns null for a wrong type instead
// of throwing.
std::string Text(const std::any& value) {
    if (!value.has_value())
        return "(null)";
    const auto* s = std::any_cast<std::string>(&value);
    return s ? *s : "?";
}

TEST(DataCacher, CacheFindDequeue) {
    EngineWorld w;
    w.Start();
    // The slot holds an interface, so a cast is needed to reach the class. Start has already
    // loaded this cache, which is what gives it a table.
    auto* cache = dynamic_cast<DataCacher*>(InternalGobalDefine::dataCacher.load());
    ASSERT_TRUE(cache);
    // The result tells whether the key was already held: false for the first value, true when the
    // second replaces it, and false again further down once the key has been dequeued.
    EXPECT_FALSE(cache->CacheData("netTime", std::string("1")));
    EXPECT_TRUE(cache->CacheData("netTime", std::string("2")));
    EXPECT_EQ(Text(cache->FindCachedData("netTime")), "2");
    EXPECT_EQ(Text(cache->FindCachedData("NetTime")), "(null)");  // exact keys
    // An empty value is accepted without an error, but looking it up gives the same result as a
    // key that was not cached.
    EXPECT_FALSE(cache->CacheData("realTime", std::any()));
    EXPECT_EQ(Text(cache->FindCachedData("realTime")), "(null)");
    EXPECT_EQ(Text(cache->DequeueCachedData("netTime")), "2");
    EXPECT_EQ(Text(cache->DequeueCachedData("netTime")), "(null)");
    EXPECT_FALSE(cache->CacheData("netTime", std::string("3")));

    cache->Load(nullptr, {});  // a new table
    EXPECT_EQ(Text(cache->FindCachedData("realTime")), "(null)");
    cache->CacheData("k", std::string("v"));
    // An unloaded cache still answers a lookup with an empty value, unlike one that has not been
    // loaded yet, which throws.
    cache->UnLoad();
    EXPECT_EQ(Text(cache->FindCachedData("k")), "(null)");
}

TEST(DataCacher, BeforeLoadIsANullReference) {
    ge::testing::World world;
    // Adding the component does not load it; here no engine calls Load, so there is no table for
    // the three calls to use.
    auto* cache = ge::GameObject::Create("c")->AddComponent<DataCacher>();
    EXPECT_THROW(cache->CacheData("k", 1), ge::NullReferenceException);
    EXPECT_THROW(cache->FindCachedData("k"), ge::NullReferenceException);
    EXPECT_THROW(cache->DequeueCachedData("k"), ge::NullReferenceException);
}

TEST(LangManager, NumericLanguageText) {
    struct Case {
        const char* name;
        std::string text;
        std::map<int, std::string> table;  // after the load
        const char* error;                 // "" when none
    };
    // The first line must contain the word lang. The other lines are trimmed, skipped if they
    // start with two slashes, and split at each ampersand; field 0 is the id and field 2 the text.
    // So 12&&Hello splits into 12, an empty field and Hello, 7&&A&B yields A, and 2&two has no
    // field 2. Trimming the line and not the field is why the text of id 8 keeps its leading space
    // and loses the trailing one.
    const Case cases[] = {
        {"CRLF lines, a comment, an id with two texts",
         "lang header\r\n// a comment\r\n12&&Hello\r\n7&&A&B",
         {{7, "A"}, {12, "Hello"}},
         ""},
        {"single ampersands: field 2 is the text",
         "#lang\n7&a&b\n8&& spaced ",
         {{7, "b"}, {8, " spaced"}},
         ""},
        {"signed and padded ids; a later id replaces",
         "lang\n  -3 &&minus\n+4&&plus\n4&&again\n\t// indented comment",
         {{-3, "minus"}, {4, "again"}},
         ""},
        {"a last line feed gives an empty line: a parse error after the rest",
         "lang\n1&&one\n2&&two\n",
         {{1, "one"}, {2, "two"}},
         "Input string was not in a correct format."},
        {"an id that is not a number stops there",
         "lang\n1&&one\nx&&two\n3&&three",
         {{1, "one"}},
         "Input string was not in a correct format."},
        {"fewer than three fields stops there",
         "lang\n1&&one\n2&two\n3&&three",
         {{1, "one"}},
         "Index was outside the bounds of the array."},
        {"the word anywhere in the header", "my-language-file\n1&&one", {{1, "one"}}, ""},
        {"a header without the word: an error, the table emptied",
         "header\n1&&one",
         {},
         "Lang string content is not correct!"},
        {"an empty text", "", {}, "Lang string content is not correct!"},
    };
    LangManager lang;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Id 99 is in none of the expected tables, so it shows up if a load merges into the old
        // table instead of replacing it, also when that load throws.
        lang.LoadLangs("lang\n99&&left over");
        std::string error;
        try {
            lang.LoadLangs(c.text);
        } catch (const ge::Exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
        // Compared after an error too: the entries read before the bad line stay, those behind it
        // are not reached.
        EXPECT_EQ(LangManager::langValues(), c.table);
    }
    // The table is static and would otherwise carry over into later tests.
    lang.Clear();
}

TEST(LangManager, LookUpAndLifetime) {
    ge::testing::World world;
    LangManager first;
    first.LoadLangs("lang\n12&&Hello");
    LangManager second;  // the table is shared by every instance
    EXPECT_EQ(second.GetValue(12), std::optional<std::string>("Hello"));
    EXPECT_EQ(second.GetValue(13), std::nullopt);
    // One error for two lookups: the key that was found logs nothing.
    EXPECT_EQ(world.log().Count(ge::LogLevel::Error), 1u);
    EXPECT_TRUE(world.log().Contains("Language - Could not find lang value for key: 13!"));
    second.LoadLangs(std::vector<uint8_t>{'x'});  // does nothing
    EXPECT_EQ(first.GetValue(12), std::optional<std::string>("Hello"));
    // Unloading through one instance empties the table for the other as well.
    second.UnLoad();
    EXPECT_TRUE(LangManager::langValues().empty());
}

struct Item {
    int id;
};

class ObjectPoolTest : public ::testing::Test {
protected:
    // Both callbacks use members declared after the pool, so they may run only once the fixture is
    // complete; a pool that made items in its constructor would reach them too early. The factory
    // numbers the items 1, 2, 3 in the order they are made.
    ObjectPool<Item> pool{[this] { return std::make_shared<Item>(Item{++made}); },
                          [this](const std::shared_ptr<Item>& i) { released.push_back(i->id); }};
    int made = 0;
    std::vector<int> released;
};

TEST_F(ObjectPoolTest, CountsAndReuse) {
    ge::LogCapture log;
    auto a = pool.Get();
    auto b = pool.Get();
    EXPECT_EQ(pool.countAll(), 2);
    EXPECT_EQ(pool.countActive(), 2);
    pool.Release(a);
    EXPECT_EQ(pool.countInactive(), 1);
    EXPECT_EQ(pool.countActive(), 1);
    EXPECT_EQ(pool.Get(), a);  // the top item comes back, no factory call
    EXPECT_EQ(pool.countAll(), 2);
    // The stack is last in, first out: b goes back before a, so a ends up on top. With the earlier
    // release of a, the callback has seen 1, 2, 1.
    pool.Release(b);
    pool.Release(a);
    EXPECT_EQ(pool.GetStack().top(), a);
    EXPECT_EQ(released, (std::vector<int>{1, 2, 1}));  // on every release, none on Get
    pool.Clean();
    EXPECT_EQ(pool.countInactive(), 0);
    // The active count is the total less the inactive ones. Clean drops the stacked items but
    // leaves the total at 2, so both now count as active, and the next Get has to make item 3.
    EXPECT_EQ(pool.countActive(), 2);
    EXPECT_EQ(pool.Get()->id, 3);
    EXPECT_EQ(log.Count(ge::LogLevel::Error), 0u);
}

// An item released again, whether it is still on top or deeper: every build
// logs the error line and runs the callback, and the stack keeps one copy,
// so two users are never handed the same item.
TEST_F(ObjectPoolTest, ReleasingAnItemAgainLogsAndKeepsOneCopy) {
    struct Case {
        const char* name;
        bool releaseAnotherBetween;
    };
    for (const Case& c : {Case{"on top", false}, Case{"deeper", true}}) {
        SCOPED_TRACE(c.name);
        ObjectPool<Item> p{[this] { return std::make_shared<Item>(Item{++made}); },
                           [this](const std::shared_ptr<Item>& i) { released.push_back(i->id); }};
        released.clear();
        ge::LogCapture log;
        auto a = p.Get();
        auto b = p.Get();
        p.Release(a);
        if (c.releaseAnotherBetween)
            p.Release(b);
        // One item when a is still on top, two when b lies above it; the second release must not
        // change this.
        const int inactive = p.countInactive();
        p.Release(a);
        EXPECT_EQ(log.Count(ge::LogLevel::Error), 1u);
        EXPECT_TRUE(log.Contains(
            "Internal error. Trying to destroy object that is already released to pool."));
        EXPECT_EQ(released.back(), a->id) << "the callback runs for the second release too";
        EXPECT_EQ(p.countInactive(), inactive);
        // Everything on the stack, then a new item: all different.
        std::vector<std::shared_ptr<Item>> handedOut;
        // One Get more than the stack holds: with two inactive items, three calls give both of
        // them and a new one. A second copy of a on the stack would come out twice and fail the
        // comparison of pairs.
        for (int i = 0; i <= inactive; ++i)
            handedOut.push_back(p.Get());
        for (size_t i = 0; i < handedOut.size(); ++i)
            for (size_t j = i + 1; j < handedOut.size(); ++j)
                EXPECT_NE(handedOut[i], handedOut[j]) << i << " and " << j;
        // The pool took the item back once; after a Get it can go back again.
        p.Release(a);
        // Still the one error from before, since a had been handed out again and this release is a
        // regular one.
        EXPECT_EQ(log.Count(ge::LogLevel::Error), 1u);
    }
}

}  // namespace
