// The count of key polls since other work.
#include "platform/base/busy.h"

namespace dos::detail {

unsigned pollsSinceWork = 0;

void noteBusy() {
    pollsSinceWork = 0;
}

}  // namespace dos::detail
