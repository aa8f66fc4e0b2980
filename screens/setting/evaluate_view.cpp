/*
 * Binds the rating panel's three pages and its buttons. The two answer taps go to OnLike and
 * OnUnlike, which the owner sets and which come back through ShowRootLike and ShowRootUnlike to
 * change the page. The close tap goes to the module as a message, while the store and mail buttons
 * are handled here through Browser.
 */
#include "screens/setting/evaluate_view.h"

#include "screens/setting/browser.h"
#include "screens/setting/native_plugin.h"

namespace RareDaros::Quillory::Evaluate {

void EvaluateView::BindWidget(PirnEngine::BaseWidget* baseWidget) {
    HotFixedView::BindWidget(baseWidget);
    // Fetched once at binding and then shared; a null result is passed on as it is, since OpenMail
    // has a path for it.
    m_emailPlugin = Setting::NativePlugin<PirnEngine::Native::EmailPlugin>(
        "EmailPlugin", "the feedback address goes to the system opener");
    m_rootEnter = NeedChild("Content/EnterRoot")->gameObject();
    m_rootLike = NeedChild("Content/LikeRoot")->gameObject();
    m_rootUnlike = NeedChild("Content/UnlikeRoot")->gameObject();
    // The tap asks the module to sleep instead of closing the widget here, because the module's
    // OnSleep also runs the caller's callback.
    SetButtonListener("Content/Close",
                      ge::Action<>([] { Post(CreateModuleSleepEvent("Evaluate")); }));
    // The owner assigns OnLike only after the view has been created, so it is tested at the tap
    // and not at binding.
    SetButtonListener("Content/EnterRoot/Like", ge::Action<>([this] {
                          if (OnLike)
                              OnLike();
                      }));
    SetButtonListener("Content/EnterRoot/NotLike", ge::Action<>([this] {
                          if (OnUnlike)
                              OnUnlike();
                      }));
    SetButtonListener("Content/LikeRoot/Evaluate",
                      ge::Action<>([] { Setting::Browser::Open(GetMetaValue("googleplay_url")); }));
    SetButtonListener("Content/UnlikeRoot/Send", ge::Action<>([this] {
                          Setting::Browser::OpenMail(m_emailPlugin.get(),
                                                     GetMetaValue("email_uri"));
                      }));
}

// 0 is the question, 1 the page after a like and 2 the page after a dislike. Each call sets all
// three roots, so whichever page was open before is hidden; any other number would hide them all.
void EvaluateView::ShowRoot(int which) {
    m_rootEnter->SetActive(which == 0);
    m_rootLike->SetActive(which == 1);
    m_rootUnlike->SetActive(which == 2);
}

void EvaluateView::ShowRootEnter() {
    ShowRoot(0);
}
void EvaluateView::ShowRootLike() {
    ShowRoot(1);
}
void EvaluateView::ShowRootUnlike() {
    ShowRoot(2);
}

}  // namespace RareDaros::Quillory::Evaluate
