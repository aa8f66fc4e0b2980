#pragma once
// The shape of an error reply of the WeChat service. Nothing in the program
// makes or reads one; it is kept with the native components it came with.

#include <string>

namespace PirnEngine::Native {

struct WeChatErrResponse {
    int errcode = 0;
    std::string errmsg;
};

}  // namespace PirnEngine::Native
