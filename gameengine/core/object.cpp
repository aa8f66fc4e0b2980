/*
 * Every object gets a fresh anchor and the next id; its destructor clears the anchor, which turns
 * handles null.
 */
#include "gameengine/core/object.h"

namespace ge {
namespace {
int nextInstanceId = 1;
}

Object::Object() : anchor_(std::make_shared<detail::Anchor>()), id_(nextInstanceId++) {}

Object::~Object() {
    anchor_->alive = false;
}

}  // namespace ge
