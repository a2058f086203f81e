// The directory search in progress (directory_search.cpp). Nothing outside platform/ includes
// this header.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace dos::detail {

// A name a directory search found, with what is known of its attribute byte: all of it when
// `full`, otherwise all but the read-only bit.
struct FoundName {
    Bytes name;
    std::string host;  // its host name in the search's directory
    int attributes = 0;
    bool full = false;
};

// The names of a directory search, taken at find-first, so that whatever the program does to
// the directory until find-next (new files, look-ups, scans) leaves the search as it began.
struct Search {
    std::vector<FoundName> names;
    std::string directory;  // the host directory searched, with its '/'
    std::size_t next = 0;
    // For a pattern naming its drive and a directory below the drive's own: the pattern up to
    // its last '\\', and the drive and its host directory then. A path of this prefix and a name
    // found lies in the directory searched, for as long as the drive stays where it was.
    Bytes prefix;
    int drive = -1;
    std::string root;
};

// The host path of the entry the directory search gave last, into `host` (whose room it keeps),
// when `path` is the search's prefix followed by that name and an open of it would take that very
// entry by its one exact spelling (an ASCII name that is its own host name); false and ""
// otherwise. Saves the open a look-up of a path whose directory was just searched.
bool lastFoundHostPath(const Bytes& path, std::string& host);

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
    Search kept;
};

}  // namespace dos::detail
