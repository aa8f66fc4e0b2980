// The framework's tests start the engine without the UI layer, where the
// real UI and key-input managers live. These stand-ins take their
// registered names in this binary only: the managers load, and the UI
// manager's start-up calls do nothing. So that the shipped scene "Main" still
// loads here, the UI classes it names are stood in for too, with the fields
// it sets.

#include <string>
#include <vector>

#include "framework/core/gobject.h"
#include "framework/managers/i_input_manager.h"
#include "framework/managers/i_ui_manager.h"
#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/image.h"
#include "gameengine/canvas/rect_transform.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/game_object.h"
#include "gameengine/render/camera.h"

namespace fwtest {
namespace {

using namespace PirnEngine;

class UIMaskStandIn final : public GBehavior {
public:
    ge::Handle<ge::RawImage> maskImage;
    ge::Handle<ge::RectTransform> maskTransform;
    ge::Handle<ge::GameObject> maskGameObject;
    float showAlpha = 1;
};

class UIManagerStandIn final : public GBehavior, public IUIManager {
public:
    void Load(ge::Behaviour*, const Senders&) override {}
    void UnLoad() override {}
    void InitUIWidgetPaths() override {}
    bool LoadUIPackage(const std::string&) override { return false; }

    ge::Handle<ge::Transform> uiRoot, normalRoot, modalRoot;
    ge::Handle<UIMaskStandIn> mask;
    ge::Handle<ge::Canvas> canvas;
    ge::Handle<ge::Camera> m_mainCamera;
};

class InputManagerStandIn final : public GBehavior, public IInputManager {
public:
    void Load(ge::Behaviour*, const Senders&) override {}
    void UnLoad() override {}
};

struct LanguageInfoStandIn {
    int m_language = 0;
    std::string m_languagePath;
};

class I18nStandIn final : public ge::Behaviour {
public:
    std::vector<LanguageInfoStandIn> m_languageInfos;
};

GE_REGISTER(UIManagerStandIn, "PirnEngine.UIManager")
    .Field("uiRoot", &UIManagerStandIn::uiRoot)
    .Field("normalRoot", &UIManagerStandIn::normalRoot)
    .Field("modalRoot", &UIManagerStandIn::modalRoot)
    .Field("mask", &UIManagerStandIn::mask)
    .Field("canvas", &UIManagerStandIn::canvas)
    .Field("m_mainCamera", &UIManagerStandIn::m_mainCamera);
GE_REGISTER(InputManagerStandIn, "PirnEngine.InputManager");
GE_REGISTER(UIMaskStandIn, "PirnEngine.UIMask")
    .Field("maskImage", &UIMaskStandIn::maskImage)
    .Field("maskTransform", &UIMaskStandIn::maskTransform)
    .Field("maskGameObject", &UIMaskStandIn::maskGameObject)
    .Field("showAlpha", &UIMaskStandIn::showAlpha);
GE_REGISTER(LanguageInfoStandIn, "RareDaros.I18n.LanguageInfo")
    .Field("m_language", &LanguageInfoStandIn::m_language)
    .Field("m_languagePath", &LanguageInfoStandIn::m_languagePath);
GE_REGISTER(I18nStandIn, "RareDaros.I18n.I18n")
    .Field("m_languageInfos", &I18nStandIn::m_languageInfos);

}  // namespace
}  // namespace fwtest
