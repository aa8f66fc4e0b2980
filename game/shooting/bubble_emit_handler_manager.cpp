/*
 * Routes each shot to the handler stored under its bubble's type code and passes both callbacks
 * along. A shot that finds no handler is closed here instead, with the callbacks run on the spot.
 * The launcher and a cancel are forwarded to whatever is registered at that moment, so
 * SetEmitController has to come after the registrations.
 */
#include "game/shooting/bubble_emit_handler_manager.h"

#include <string>

#include "game/board/bubble_map.h"
#include "gameengine/core/log.h"

namespace RareDaros::Quillory::Game {

void BubbleEmitHandlerManager::AddFireBubbleAdapter(
    int bubbleType, std::shared_ptr<BubbleEmitHandler> bubbleAdapter) {
    if (!bubbleAdapter)
        return;
    // try_emplace leaves the stored handler in place when the code is taken.
    m_adapterDict.try_emplace(bubbleType, std::move(bubbleAdapter));
}

std::shared_ptr<BubbleEmitHandler> BubbleEmitHandlerManager::GetBubbleAdapter(
    int bubbleType) const {
    auto it = m_adapterDict.find(bubbleType);
    return it == m_adapterDict.end() ? nullptr : it->second;
}

void BubbleEmitHandlerManager::Handle(const std::shared_ptr<BubbleMap>& bubbleMap,
                                      const std::shared_ptr<Bubble>& fireBubble,
                                      ge::Action<> handleDataCallback,
                                      ge::Action<> handleEndCallback) const {
    const int code = fireBubble ? fireBubble->GetBubbleType() : 0;
    // A null board or bubble skips the lookup and takes the same exit as an unknown code; a null
    // bubble is logged as type 0.
    std::shared_ptr<BubbleEmitHandler> handler =
        bubbleMap && fireBubble ? GetBubbleAdapter(code) : nullptr;
    if (handler) {
        handler->Handle(bubbleMap, fireBubble, std::move(handleDataCallback),
                        std::move(handleEndCallback));
        return;
    }
    ge::Log::Error("no shot handler for bubble type " + std::to_string(code) +
                   "; the shot is dropped");
    if (bubbleMap && fireBubble && bubbleMap->bubbleFactory)
        bubbleMap->bubbleFactory->ReleasePubbleEntity(code, fireBubble->gameObject());
    // Data callback before end callback, the order a resolved turn uses.
    if (handleDataCallback)
        handleDataCallback();
    if (handleEndCallback)
        handleEndCallback();
}

void BubbleEmitHandlerManager::SetEmitController(
    const std::shared_ptr<IEmitController>& controller) const {
    for (const auto& [code, handler] : m_adapterDict)
        handler->SetEmitController(controller);
}

void BubbleEmitHandlerManager::CancelAll() const {
    // A handler registered under several codes is called once per code, so CancelHandle must
    // tolerate repeats.
    for (const auto& [code, handler] : m_adapterDict)
        handler->CancelHandle();
}

}  // namespace RareDaros::Quillory::Game
