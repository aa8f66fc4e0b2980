#pragma once
// The draw order's change counter. Anything that may change the order of
// drawing or hit testing calls MarkUiHierarchyChanged: node and sibling
// moves, cameras, graphics, canvases, masks and groups being enabled or
// disabled, the screen changing size. It only bumps a counter; whoever keeps
// an order (the canvas system) rebuilds it lazily when the generation moved.

#include <cstdint>

namespace ge {

void MarkUiHierarchyChanged();
uint64_t UiHierarchyGeneration();

}  // namespace ge
