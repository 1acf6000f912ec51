// Where danmaku comments go on an ASS canvas: lanes of equal height across
// the screen. Scrolling comments (modes 1-3) cross from right to left and
// take a lane only when they can never catch up with the comment before them
// in it; top (5) and bottom (4) comments stand still, centred, in the first
// free lanes from the top or from the bottom, never over a scrolling one. A
// comment that finds no free lane within the lanes allowed is dropped.
#pragma once

#include <cstdint>

#include "sub_convert/buffer.h"
#include "sub_convert/convert.h"

enum class conv_danmaku_kind : uint8_t { scroll, top, bottom };

struct conv_danmaku_placed {
  int cue;
  conv_danmaku_kind kind;
  int32_t start_ms, end_ms;  // shifted
  float size;                // font size on the canvas
  float x1, x2;              // scroll: left edge from x1 to x2; fixed: centre x1
  float y;                   // top edge of the comment's first lane
};

struct conv_danmaku_metrics {
  float base_size;  // font size of a comment of size 25
  float outline;    // border width on the canvas
  float lane_height;
  int lanes;    // lanes on the canvas, from the top
  int allowed;  // lanes a comment may use: from the top, or for bottom
                // comments from the bottom
};

conv_danmaku_metrics conv_danmaku_measure(const conv_options &options);

// The width a text takes at a font size, estimated from its characters so
// that real fonts stay within it (wide CJK characters one em, most Latin
// letters well under it).
float conv_estimate_width(std::string_view text, float size);

// Places every danmaku cue of the view (cues of other kinds are passed over),
// in start order. dropped counts the comments left out: no lane was free, or
// their mode (6 reverse, 7 positioned, 8 code, 9 special) has no form here.
// False when memory ran out.
bool conv_layout_danmaku(const conv_cue_view &view, const conv_options &options, const conv_danmaku_metrics &m,
                         conv_array<conv_danmaku_placed> &placed, int *dropped);
