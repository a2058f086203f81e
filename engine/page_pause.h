#pragma once

namespace sifter {

// Pauses with the row-25 prompt when the cursor reaches row 24 and pagePause is set. May not
// return.
void pageCheck();

}  // namespace sifter
