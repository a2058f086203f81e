// The count of key polls since other work.
#include "platform/base/busy.h"

#include "platform/dos.h"

namespace dos::detail {

unsigned pollsSinceWork = 0;

void noteBusy() {
    pollsSinceWork = 0;
}

}  // namespace dos::detail

namespace dos {

void noteWork() {
    detail::noteBusy();
}

}  // namespace dos
