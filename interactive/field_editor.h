// The key wait and the line editor of the form, the colour menu and the help pages.
#pragma once

#include "platform/dos.h"

namespace sifter {

// Waits for one key and gives all of it: one byte, or 00h and the scan code.
dos::Bytes waitForKey();

// Reads a line typed at (row, column) up to ENTER: BACKSPACE and Left take back the last
// character, ESC all of them; at most 255 characters.
dos::Bytes readFieldLine(int row, int column);

// The first item of a typed line: the text inside quotation marks, or up to the first comma.
dos::Bytes readFirstItem(int row, int column);

}  // namespace sifter
