// The whole-buffer matcher of the scan. The text is looked for in each of its byte forms (code
// page 437, UTF-8, UTF-16) at once: two bytes of each form that are rare in ordinary files are
// looked for, each in both its cases, over the whole buffer; each hit is then checked against
// its form.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

#include "platform/dos.h"

namespace sifter {

using dos::Bytes;

// Files are cut into blocks of this many bytes, at offsets 0, 70, 140, ...; a match lies wholly
// inside one block.
constexpr int kBlockSize = 70;

// The byte forms a text is looked for in (the host's setting, dos::textForms()).
namespace textform = dos::textform;

struct ByteClass {
    // The raw bytes x with (x | orMask) == first or x == second: those that stand for one byte
    // of a form (one letter in both its cases, or one byte alone).
    std::uint8_t orMask = 0;
    std::uint8_t first = 0;
    std::uint8_t second = 0;
    int frequency = 0;  // how common these bytes are in ordinary files, roughly
};

// One byte form of the text: for each of its bytes the one or two raw bytes that stand for it
// (the two cases of a letter differ in one byte of its form), and the rare pair looked for.
struct TextForm {
    std::size_t length = 0;
    std::array<std::uint8_t, kBlockSize> one{};
    std::array<std::uint8_t, kBlockSize> other{};  // the same as one where case does not apply
    std::size_t keyIndex = 0;
    ByteClass key;
    std::size_t pairIndex = 0;
    ByteClass pair;
    // A third rare byte looked for with them: in the UTF-16 forms, where the two rarest letters
    // stand twice as far apart as in the text and so come together in ordinary text far more
    // often than the text itself does.
    bool third = false;
    std::size_t thirdIndex = 0;
    ByteClass thirdClass;
};

constexpr int kMostForms = 4;

struct BlockMatcher {
    Bytes pattern;  // upper-cased, code page 437
    unsigned forms = textform::kDefault;
    // The forms that can occur, each once: a form of the same bytes as one before it is left out
    // (the UTF-8 form of an ASCII text is its code page form). A form longer than a block, or
    // with a byte no raw byte stands for (a text that was not upper-cased), cannot occur.
    std::array<TextForm, kMostForms> form{};
    int formCount = 0;
    // form[0] is the code page 437 form: its occurrences are found and counted as findText and
    // countText find them in the upper-cased block, and the report highlights them by that rule.
    bool codePageForm = false;
    // The shortest and the longest of the forms.
    std::size_t shortest = 0;
    std::size_t longest = 0;
    bool impossible = false;  // no form can occur
};

// Prepares the matcher for an upper-cased text, looked for in the given forms.
void prepareMatcher(BlockMatcher& matcher, const Bytes& pattern, unsigned forms);

// A block holding the text in one of its forms, with what findText and countText give for its
// upper-cased bytes.
struct BlockMatch {
    std::size_t block = 0;  // offset in data; size when there is none
    // 1-based, of the first occurrence of the code page 437 form (1 for an empty pattern); 0 when
    // only other forms occur in the block.
    int position = 0;
    int count = 0;  // non-overlapping occurrences from the left (0 for an empty pattern)
};

// The first 70-byte block (blocks start at offsets 0, 70, ... of data) at or after the block
// starting at `from` that holds an occurrence of a form wholly inside it. An empty pattern is
// found in every non-empty block.
BlockMatch nextMatch(const BlockMatcher& matcher, const char* data, std::size_t size,
                     std::size_t from);

// The bytes of one block (at most 70) that lie inside an occurrence of a form other than the
// code page 437 form: every occurrence, overlapping ones too.
using FormMarks = std::bitset<kBlockSize>;
FormMarks otherFormMarks(const BlockMatcher& matcher, const char* data, std::size_t size);

// What one block holds of the text.
struct PieceMatch {
    bool matched = false;  // a form occurs wholly inside it
    // The code page 437 form's first position and count, as findText and countText give them in
    // the upper-cased block (1 and 0 for an empty text; 0 and 0 when only other forms occur).
    int position = 0;
    int count = 0;
    FormMarks marks;  // the bytes of the other forms' occurrences
};

// out[i] = kUpperTable[in[i]] for i < n, in vector steps; whether in holds a NUL byte.
bool upperCaseBytes(const char* in, std::size_t n, char* out);

}  // namespace sifter
