// The terminal's hand-over to a child program (runtime.cpp). Nothing outside platform/ (and its
// tests) includes this header.
#pragma once

namespace dos::detail {

// Hands the terminal to a child program and takes it back.
void suspendTerminal();
void resumeTerminal();

}  // namespace dos::detail
