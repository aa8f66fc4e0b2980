#pragma once
// The rating panel (widget "EvaluateView"): the question, then the
// invitation to rate (store page) for a liker or to write (feedback e-mail)
// for a non-liker.

#include <memory>

#include "gameengine/core/delegate.h"
#include "gameengine/core/game_object.h"
#include "platform/native/email_plugin.h"
#include "ui/views/hotfixed_view.h"

namespace RareDaros::Quillory::Evaluate {

class EvaluateView : public PirnEngine::HotFixedView {
public:
    void BindWidget(PirnEngine::BaseWidget* baseWidget) override;
    void ShowRootEnter();
    void ShowRootLike();
    void ShowRootUnlike();

    ge::Action<> OnLike;
    ge::Action<> OnUnlike;

private:
    void ShowRoot(int which);

    std::shared_ptr<PirnEngine::Native::EmailPlugin> m_emailPlugin;
    ge::Handle<ge::GameObject> m_rootEnter;
    ge::Handle<ge::GameObject> m_rootLike;
    ge::Handle<ge::GameObject> m_rootUnlike;
};

}  // namespace RareDaros::Quillory::Evaluate
