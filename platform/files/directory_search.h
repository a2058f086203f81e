// The directory search in progress (directory_search.cpp). Nothing outside platform/ includes
// this header.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/dos.h"

namespace dos::detail {

// Forgets the directory search in progress.
void resetSearch();

// Keeps the directory search in progress aside while another runs its own (a program the shell
// runs in-process), and brings it back at the end of its scope.
class KeptSearch {
  public:
    KeptSearch();
    ~KeptSearch();
    KeptSearch(const KeptSearch&) = delete;
    KeptSearch& operator=(const KeptSearch&) = delete;

  private:
    std::vector<Bytes> names;
    std::size_t next;
};

}  // namespace dos::detail
