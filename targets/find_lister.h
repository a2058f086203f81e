#pragma once

namespace sifter {

// Sets state.listerFound when LSX$.COM lies in a directory of the DOS PATH.
void findLister();

}  // namespace sifter
