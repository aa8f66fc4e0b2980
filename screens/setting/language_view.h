#pragma once
// The language panel (widget "LanguageView"): three tabs under the tab
// group on "Content": English (code 10), simplified Chinese (40, also shown
// for 6) and traditional Chinese (41).

#include "gameengine/core/delegate.h"
#include "ui/tabs/tabs.h"
#include "ui/views/hotfixed_view.h"

namespace RareDaros::Quillory::Language {

class LanguageView : public PirnEngine::HotFixedView {
public:
    static int CodeOfTab(int index);
    static int TabOfCode(int code);

    void BindWidget(PirnEngine::BaseWidget* baseWidget) override;
    // Selects the language's tab without the group's event, so opening the
    // panel never changes the language.
    void SetLanguage(int code);

    ge::Action<> OnClose;
    ge::Action<int> OnLanguageChange;

private:
    ge::Handle<PirnEngine::TabGroupWidget> m_tabGroup;
};

}  // namespace RareDaros::Quillory::Language
