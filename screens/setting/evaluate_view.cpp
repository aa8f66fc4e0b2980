#include "screens/setting/evaluate_view.h"

#include "screens/setting/browser.h"
#include "screens/setting/native_plugin.h"

namespace RareDaros::Quillory::Evaluate {

namespace {

ge::GameObject* Object(const EvaluateView& view, const char* path) {
    ge::Transform* node = view.transform()->Find(path);
    PirnEngine::IHotFixedUIBehavior::CheckComponent(node, path);
    return node->gameObject();
}

}  // namespace

void EvaluateView::BindWidget(PirnEngine::BaseWidget* baseWidget) {
    HotFixedView::BindWidget(baseWidget);
    m_emailPlugin = Setting::NativePlugin<PirnEngine::Native::EmailPlugin>(
        "EmailPlugin", "the feedback address goes to the system opener");
    m_rootEnter = Object(*this, "Content/EnterRoot");
    m_rootLike = Object(*this, "Content/LikeRoot");
    m_rootUnlike = Object(*this, "Content/UnlikeRoot");
    SetButtonListener("Content/Close",
                      ge::Action<>([] { Post(CreateModuleSleepEvent("Evaluate")); }));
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
