// The W3C TTML timing model, for the paragraphs whose own attributes give no
// span: times taken from the enclosing body and div elements (their begin,
// end and dur, par and seq time containers) and from the paragraph's timed
// span children.
//
// In a par container (the default) a child's begin and end count from the
// container's begin; in a seq container from the end of the child before it.
// An element with neither end nor dur lasts as long as its container (or,
// for a div, as long as its children); every interval is cut at its
// container's end. What nothing ends stays open.
#pragma once

#include <cstdint>
#include <string_view>

#include "sub_parsers_rich/ttml.h"
#include "sub_util/timestamp.h"

constexpr int64_t kTtmlOpen = -1;  // an end that nothing in the document sets

// A begin or end value that is the usual "h:mm:ss.fff" whole (1 to 3 hour
// digits, '.' or ','), read at fixed positions to what the timeline reads
// it to; it has no frames field. -1 for any other value.
inline int ttml_usual_clock(std::string_view value) {
  int ms = -1;
  return !value.empty() && sub_read_fixed_hms_ms(value, &ms) == value.size() ? ms : -1;
}

struct ttml_span {
  int64_t begin;           // ms from the start of the document
  int64_t end;             // kTtmlOpen when open
  bool active;             // false: it lies outside its containers' intervals
  bool may_stay_open;      // false when its own end or dur is written but unreadable
  unsigned char defaults;  // the default rates its times fell back on (kTtmlDefault*)
  int begin_clock;         // its begin and end values read as clock times, -1 when
  int end_clock;           // absent or not clock times
};

class ttml_timeline {
 public:
  ttml_timeline();

  // A body or div start tag (its bytes, no NUL). A body counts only as the
  // document's first container; only a div is closed by close_div.
  void open_container(std::string_view tag, bool is_div, const ttml_timing &rates);
  // The end of the innermost open div; an end with no open div is ignored.
  void close_div();
  // A paragraph of the innermost container, from its begin, end and dur
  // values ("" when absent, no NUL), whether it is a seq container itself, and its
  // content (the bytes between its tags). The paragraph also takes its place
  // in a seq container's sequence.
  ttml_span paragraph(std::string_view begin, std::string_view end, std::string_view dur, bool seq,
                      std::string_view content, const ttml_timing &rates);
  // The same for the usual paragraph, one with neither dur nor
  // timeContainer whose begin and end read as the usual clock times
  // begin_ms and end_ms (ttml_usual_clock): what paragraph() gives for it.
  ttml_span clocked_paragraph(int begin_ms, int end_ms);

 private:
  struct frame {
    int64_t begin;
    int64_t end;      // for its children: its own end cut at its container's
    int64_t own_end;  // from its own end and dur alone
    bool seq;
    bool active;
    bool is_div;
    int64_t next_begin;  // seq: where the next child begins
    int64_t latest_end;  // the latest end of a child so far, -1 before any
    bool child_open;     // a child ended open
    unsigned char defaults;
  };

  void end_child(frame &container, int64_t begin, int64_t end);

  // Deeper divs are followed no further; they only count, so that their ends
  // close the right frame.
  static constexpr int kMaxFrames = 64;
  frame frames_[kMaxFrames];
  int depth_ = 1;  // frames_[0] is the document itself
  int untracked_ = 0;
  bool body_seen_ = false;
};
