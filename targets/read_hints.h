// What the searches tell the platform they are about to open, from one place: the next lines of
// a list being read (a search file's entries, a level of the built-in walk) and a pattern about
// to be searched. The platform reads them ahead on its worker threads; a hint changes nothing the
// program shows, only how soon the files are at hand.
#pragma once

#include <cstddef>

#include "platform/dos.h"

namespace sifter {

using dos::Bytes;

// A cursor over a list read line by line: every `every` lines it names the next `ahead` lines the
// stream holds read already, as files to open (or patterns whose files are opened) or as
// directories to search.
class ListHints {
  public:
    enum class Kind { Reads, Searches };
    ListHints(Kind listKind, int everyLines, std::size_t aheadLines)
        : kind(listKind), every(everyLines), ahead(aheadLines) {}

    // Before each line is read.
    void beforeLine(const dos::Stream& list);

  private:
    Kind kind;
    int every;
    std::size_t ahead;
    int since = -1;  // lines since the last hint; -1: none given yet
};

// The name a search-file line gives: up to its first NUL byte, where DOS's calls end a name.
Bytes entryName(const Bytes& line);

// A pattern about to be searched by itself (not from a list, which names its patterns itself).
void hintPattern(const Bytes& pattern);

}  // namespace sifter
