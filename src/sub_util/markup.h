// Helpers for the markup-based formats: character references and tag removal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "sub_util/strings.h"

// Replaces character references in place: the named ones &nbsp; &NBSP; (both
// a plain SPACE), &amp; &lt; &gt; &quot; &apos; (exact case), and numeric ones
// (&#65; &#x41;) as UTF-8. A numeric value above 0xFFFF is dropped; a value of
// 0 is left as text, since a NUL byte would silently end the cue there.
// Malformed references stay as text. The result is never longer. Null is
// ignored.
void sub_html_decode_inplace(char *s);

// What the tag copier makes of a br element.
enum class sub_br { dropped, line_feed };

// Copies the bytes of [begin, end) that lie outside markup into out: a '<'
// starts a tag, a '>' ends one, neither is copied, and a '>' outside a tag is
// dropped as well. A br start tag (<br>, <br/>, <br />, <tt:br/>, any case)
// is dropped or becomes one LF, as `br` says. At most max bytes are copied
// and a NUL is written after them (out holds max + 1). Returns the number of
// bytes copied.
size_t sub_copy_text_outside_tags(const char *begin, const char *end, char *out, size_t max,
                                  sub_br br = sub_br::dropped);

// The first '<', '>' or '&' in [begin, end), or end when there is none.
const char *sub_find_markup_byte(const char *begin, const char *end);

// The first '<' or '>' in [begin, end), or end when there is none.
const char *sub_find_angle(const char *begin, const char *end);

// Where the content from `from` is plain text (no '<', '>' or '&') up to a
// closing tag, the closing tag (n bytes, found ASCII case-insensitively, as
// sub_find_ci would find it first); null when anything else comes first.
const char *sub_plain_content_end(const char *from, const char *end, const char *closing, size_t n);

// Content whose first max bytes hold no '<', '>' or '&' as a cue line: those
// bytes trimmed, in place (what sub_markup_text gives for it).
std::string_view sub_plain_text(const char *begin, const char *end, size_t max);

// The text of an element's content as a cue line: the bytes outside tags
// (as sub_copy_text_outside_tags, at most max), a br element dropped or made
// an LF as `br` says, references decoded, TAB, LF, CR and SPACE trimmed at
// both ends. Returns the line: where the first max bytes of the content hold
// no '<', '>' or '&', it lies in [begin, end) and nothing is copied;
// otherwise it lies in out (max + 1 bytes) and is followed by a NUL.
std::string_view sub_markup_text(const char *begin, const char *end, char *out, size_t max,
                                 sub_br br = sub_br::line_feed);

class sub_forward_finder;

// The content of an element that starts at begin and ends at the first
// closing tag `closing` finds at or after begin (its needle begins with
// '<'), read in one scan that finds that tag and copies the text on the way.
// Returns the closing tag, or null when there is none (*line untouched);
// *line is then what sub_markup_text(begin, close, out, max, br) gives.
const char *sub_element_text(const char *begin, sub_forward_finder &closing, char *out, size_t max,
                             std::string_view *line, sub_br br = sub_br::line_feed);

// First ASCII case-insensitive occurrence of needle (n bytes, n >= 1) that
// lies wholly inside [begin, end), or null.
const char *sub_find_ci(const char *begin, const char *end, const char *needle, size_t n);

// Finds a fixed needle again and again from a position that only moves
// forward. The answer of the last search is kept while it still lies at or
// after the position asked for, so a document searched from many positions
// costs one pass, also when the needle never occurs again.
class sub_forward_finder {
 public:
  sub_forward_finder(const char *needle, size_t n, const char *end);
  // The first occurrence at or after from, or null.
  const char *find(const char *from);
  // Whether the answer for from is known without a search; it is then in *found.
  bool known(const char *from, const char **found) const;
  // Keeps the answer of a search for from made elsewhere.
  void note(const char *from, const char *found);
  // Whether the needle starts at p and ends before the end.
  bool at(const char *p) const {
    if (n_ <= kWord && static_cast<size_t>(end_ - p) >= kWord) {
      uint64_t v;
      memcpy(&v, p, kWord);
      return (((v | fold_) ^ want_) & used_) == 0;
    }
    return static_cast<size_t>(end_ - p) >= n_ && sub_mem_ieq(p, needle_, n_);
  }
  const char *end() const { return end_; }

 private:
  // A needle of up to 8 bytes is compared as one word: its bytes folded to
  // lower case, and 0x20 set in the text's bytes where the needle has a letter.
  static constexpr size_t kWord = 8;
  uint64_t want_ = 0, fold_ = 0, used_ = 0;
  const char *needle_;
  size_t n_;
  const char *end_;
  const char *searched_from_ = nullptr;  // null until the first search
  const char *found_ = nullptr;
};
