// The shipped widget path list: every listed widget loads as a template
// with its content node. Widget templates carry components of every layer
// (a game screen's effects, a map's items), so the check runs in this
// binary, which links them all.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include <pugixml.hpp>

#include "framework/meta/app_meta.h"
#include "gameengine/assets/resources.h"
#include "gameengine/core/game_object.h"
#include "gameengine/testing/testing.h"
#include "ui/widgets/base_widget.h"

namespace {

using namespace PirnEngine;

TEST(ShippedUiContent, EveryListedWidgetLoadsAsATemplate) {
    ge::testing::World world(
        ge::testing::WorldOptions{.contentDir = std::filesystem::path(QL_CONTENT_DIR)});
    auto meta = ge::Resources::Load<AppMeta>("AppMeta");
    ASSERT_TRUE(meta);
    auto text = meta->LoadWidgetTextMeta();
    ASSERT_TRUE(text) << "the app configuration names the widget path list";
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(text->text().data(), text->text().size()));
    std::set<std::string> names;
    for (pugi::xml_node p : doc.document_element().children("prefab")) {
        const std::string name = p.attribute("name").value();
        SCOPED_TRACE(name);
        EXPECT_TRUE(names.insert(name).second) << "listed twice";
        auto templ = ge::Resources::Load<ge::GameObject>(p.attribute("path").value());
        ASSERT_TRUE(templ);
        BaseWidget* widget = templ->GetComponent<BaseWidget>();
        ASSERT_TRUE(widget);
        EXPECT_TRUE(widget->m_content) << "the animations need the content";
    }
    EXPECT_TRUE(names.count("TestPopupView"));
    AppMeta::UnLoad();
}

}  // namespace
