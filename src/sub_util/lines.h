// Line splitting. LF, CR CR LF, CR LF, a lone CR and U+2028 (E2 80 A8) each
// end a line; nothing else does. A text always has one line more than it has
// terminators: text that ends with a terminator ends with an empty line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Splits a buffer (not necessarily NUL-terminated) into an owned array of
// owned, NUL-terminated line copies; the count goes to *count. Null when the
// array cannot grow (the count is then left alone). An entry whose copy
// failed is null and still counted.
char **sub_split_lines(const char *buf, size_t len, int *count);
// Frees the first count entries and the array. Null is ignored.
void sub_free_lines(char **lines, int count);

// One way of scanning a block of the text, which the line reader takes 64
// bytes at a time.
struct sub_line_scanner {
  const char *name;
  // Bit i set when byte i of [p, p + n) can begin a terminator (LF, CR, E2)
  // or is a NUL; n is at most 64.
  uint64_t (*candidates)(const char *p, size_t n);
  // The same, and the '-' bytes of the block to *dashes.
  uint64_t (*candidates_dashes)(const char *p, size_t n, uint64_t *dashes);
};
// The ways this build has and this processor runs, the portable one first,
// so that tests can hold each against the others. Sets *count.
const sub_line_scanner *sub_line_scanners(size_t *count);
// The fastest of them (AVX2, SSE2, or byte by byte), which line readers take.
const sub_line_scanner &sub_line_scanner_chosen();

// Reads the same lines as sub_split_lines, as views into the buffer, without
// copying. The parsers walk the text with it (sub_line_reader). The reader
// that also notes of each line whether it held a dash is a type of its own
// (sub_dash_line_reader), so that the others spend nothing on the note.
//
//     sub_line_reader reader(text, text_len);
//     std::string_view line;
//     while (reader.next(line)) ...
template <bool NoteDashes>
class sub_line_reader_of {
 public:
  sub_line_reader_of(const char *buf, size_t len)
      : pos_(buf), end_(buf + len), block_(buf), scanned_(buf), scan_(&sub_line_scanner_chosen()) {}
  // For a reader that notes dashes: false when the line last read certainly
  // holds no '-'. A line cut at a NUL may be said to hold one that stands
  // after the NUL.
  bool line_may_hold_dash() const requires NoteDashes { return line_dash_; }
  // The next line without its terminator; false once every line was read.
  bool next(std::string_view &line) {
    if (next_plain(line)) return true;
    size_t cstr_len;
    return advance_copy(line, cstr_len);
  }
  // The next line as a NUL-terminated copy of it reads: up to its first NUL.
  bool next_cstr(std::string_view &line) {
    if (next_plain(line)) return true;
    size_t cstr_len;
    if (!advance_copy(line, cstr_len)) return false;
    line = line.substr(0, cstr_len);
    return true;
  }

 private:
  // The usual line, read here without a call: it ends at a terminator that
  // lies wholly in the current block (LF, CR LF, CR CR LF, a lone CR or
  // U+2028), and the other characters that begin with E2 (punctuation such
  // as U+2019 or U+2014) are passed over. No NUL can stand before that
  // terminator (a NUL is a candidate too), so both kinds of line read alike.
  // A NUL, a terminator that may run into the next block and the end of the
  // text are left to advance(), with the candidate still unread.
  bool next_plain(std::string_view &line) {
    const char *p;
    size_t term;
    for (;;) {
      if (candidates_ == 0 && !refill()) return false;
      p = block_ + __builtin_ctzll(candidates_);
      auto c = static_cast<unsigned char>(*p);
      if (c == '\n') {
        term = 1;
        break;
      }
      if (c == '\r') {
        term = cr_length(p);
        if (term == 0) return false;
        break;
      }
      if (c != 0xE2 || end_ - p < 3) return false;
      if (static_cast<unsigned char>(p[1]) == 0x80 && static_cast<unsigned char>(p[2]) == 0xA8) {
        if (scanned_ - p < 3) return false;
        term = 3;
        break;
      }
      candidates_ &= candidates_ - 1;
    }
    // Every bit up to the terminator's last byte: the terminator's candidates
    // are spent with it.
    const uint64_t through_term = (uint64_t{2} << (p - block_ + static_cast<ptrdiff_t>(term) - 1)) - 1;
    candidates_ &= ~through_term;
    line = std::string_view(pos_, static_cast<size_t>(p - pos_));
    if constexpr (NoteDashes) note_line_dashes(through_term);
    pos_ = p + term;
    return true;
  }
  // The length of the terminator that begins with the CR at p, or 0 when
  // the bytes that decide it are not all in the current block.
  size_t cr_length(const char *p) const {
    if (scanned_ - p < 2) return 0;
    if (p[1] == '\n') return 2;
    if (p[1] != '\r') return 1;
    if (scanned_ - p < 3) return 0;
    return p[2] == '\n' ? 3 : 1;
  }
  // The line in progress ends at a terminator that begins in the block, and
  // through_term holds the bits of the block up to that terminator or into
  // it: whether the line held a dash. Its dashes are spent (a terminator's
  // byte is none).
  void note_line_dashes(uint64_t through_term) {
    uint64_t own = dashes_ & through_term;
    dashes_ ^= own;
    line_dash_ = dash_before_block_ | (own != 0);
    dash_before_block_ = false;
  }
  bool advance(std::string_view &line, size_t &cstr_len);
  // The out-of-line steps run on a copy of the reader, so that the reader's
  // own address never leaves the caller: a reader held in a local then stays
  // in registers across the caller's other calls, instead of being stored
  // and loaded again around each of them.
  bool advance_copy(std::string_view &line, size_t &cstr_len) {
    sub_line_reader_of copy = *this;
    bool more = copy.advance(line, cstr_len);
    *this = copy;
    return more;
  }
  // The next byte that may begin a terminator or is a NUL, or null at the
  // end. The text is looked at 64 bytes at a time, and the bytes of interest
  // in a block are kept as bits, so that the short lines of timed text cost
  // a few bit operations each rather than a scan each.
  const char *next_candidate() {
    if (candidates_ == 0 && !refill()) return nullptr;
    const char *p = block_ + __builtin_ctzll(candidates_);
    candidates_ &= candidates_ - 1;
    return p;
  }
  // Reads blocks until one holds a candidate; false at the end of the text.
  // Inline, with the scan of a block out of line, so the reader's address
  // stays with its caller.
  bool refill() {
    while (candidates_ == 0) {
      if (scanned_ == end_) return false;
      block_ = scanned_;
      size_t n = static_cast<size_t>(end_ - block_);
      if (n > 64) n = 64;
      if constexpr (NoteDashes) {
        // The dashes left in the block just passed belong to the line in
        // progress, which goes on into this one.
        dash_before_block_ |= dashes_ != 0;
        candidates_ = scan_->candidates_dashes(block_, n, &dashes_);
      } else {
        candidates_ = scan_->candidates(block_, n);
      }
      scanned_ = block_ + n;
    }
    return true;
  }
  // Forgets the candidates before p (the bytes of a terminator just read).
  void skip_to(const char *p);

  const char *pos_;
  const char *end_;
  const char *block_;    // start of the block candidates_ describes
  const char *scanned_;  // end of that block: where the next one begins
  // The scanning way, found once per reader rather than at every block.
  const sub_line_scanner *scan_;

  uint64_t candidates_ = 0;
  bool done_ = false;
  // With NoteDashes: the '-' bytes of the block from pos_ on, whether the
  // line in progress held one before the block, and whether the line last
  // read held one.
  uint64_t dashes_ = 0;
  bool dash_before_block_ = false;
  bool line_dash_ = false;
};

using sub_line_reader = sub_line_reader_of<false>;
using sub_dash_line_reader = sub_line_reader_of<true>;
