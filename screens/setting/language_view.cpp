/*
 * Translates between tab positions and language codes, so a chosen tab leaves as a code through
 * OnLanguageChange and a code given to SetLanguage selects its tab.
 */
#include "screens/setting/language_view.h"

namespace RareDaros::Quillory::Language {

int LanguageView::CodeOfTab(int index) {
    if (index == 0)
        return 10;
    return index == 1 ? 40 : 41;
}

// Not a strict inverse of CodeOfTab: 6 gives tab 1, which reports 40 when chosen, and a code not
// listed here, such as 7, falls to tab 0.
int LanguageView::TabOfCode(int code) {
    if (code == 40 || code == 6)
        return 1;
    return code == 41 ? 2 : 0;
}

void LanguageView::BindWidget(PirnEngine::BaseWidget* baseWidget) {
    HotFixedView::BindWidget(baseWidget);
    SetButtonListener("Content/Close", ge::Action<>([this] {
                          if (OnClose)
                              OnClose();
                      }));
    m_tabGroup = FindChild<PirnEngine::TabGroupWidget>("Content");
    CheckComponent(m_tabGroup.get(), "Content");
    m_tabGroup->OnValueChanged = ge::Action<int>([this](int index) {
        if (OnLanguageChange)
            OnLanguageChange(CodeOfTab(index));
    });
}

void LanguageView::SetLanguage(int code) {
    m_tabGroup->SetActiveTab(TabOfCode(code));
}

}  // namespace RareDaros::Quillory::Language
