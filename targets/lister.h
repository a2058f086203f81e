// Recursive places: the split, the companion lister, the built-in walk, the work files.
#pragma once

#include "engine/search_state.h"

namespace sifter {

inline constexpr const char* kRecursiveList = "C:\\DRCT$$$2.DAT";
inline constexpr const char* kLevelList = "C:\\DRCT$$$$.DAT";
inline constexpr const char* kNextLevelList = "C:\\DRCT$$$3.DAT";
inline constexpr int kDirectoryTableSize = 512;

void splitRecursivePlace(const Bytes& place);
void runLister(const Bytes& place);
void buildRecursiveList();
// Replaces name by the entry's full path and returns the entry's attribute byte.
int isPlainDirectory(const Bytes& base, Bytes& name);

}  // namespace sifter
