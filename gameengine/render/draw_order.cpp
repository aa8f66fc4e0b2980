#include "gameengine/render/draw_order.h"

namespace ge {
namespace {

// Process-wide: bumping is a plain increment on hot paths (every transform
// change), and a runtime that sees a bump caused by another only rebuilds once
// more than it needed to.
uint64_t generation = 1;

}  // namespace

void MarkUiHierarchyChanged() {
    ++generation;
}

uint64_t UiHierarchyGeneration() {
    return generation;
}

}  // namespace ge
