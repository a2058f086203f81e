#pragma once

namespace sifter {

// Sets state.listerFound to 1 when LSX$.COM lies in a directory of the DOS PATH.
void findLister();

}  // namespace sifter
