// The directory search in progress (directory_search.cpp). Nothing outside platform/ includes
// this header.
#pragma once

namespace dos::detail {

// Forgets the directory search in progress.
void resetSearch();

}  // namespace dos::detail
