// The program-wide failure handler.
#include "platform/dos.h"

namespace dos {
namespace {

ErrorHandler installedHandler = nullptr;
// A failure inside the handler's own work is not handed to it again.
bool inHandler = false;

struct HandlerActive {
    HandlerActive() { inHandler = true; }
    ~HandlerActive() { inHandler = false; }
    HandlerActive(const HandlerActive&) = delete;
    HandlerActive& operator=(const HandlerActive&) = delete;
};

}  // namespace

void setErrorHandler(ErrorHandler handler) {
    installedHandler = handler;
}

void raise(Condition condition) {
    if (installedHandler == nullptr || inHandler) return;
    HandlerActive active;
    installedHandler(condition);
}

}  // namespace dos
