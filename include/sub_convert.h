/*==============================================================================
 * libsub converters: documents out as SRT, WebVTT, ASS, LRC, JSON or plain
 * text, the inline styling of a cue, and danmaku laid out for ASS players.
 *
 * These functions live in libsubdoc.so beside the documents of sub_doc.h and
 * take a parsed document (sub_doc_parse). They never change it.
 *
 * Styling: every writer and the styled view below share one model of inline
 * styling: italic, bold, underline, strike-through, colour, font name and
 * size, and the cue's alignment and position where its format gives one. It
 * is read from the markup the source format leaves in the cue lines: HTML-like
 * tags of SRT, SubViewer, SAMI and MicroDVD files (<i>, <b>, <u>, <s>, <font
 * color face size>), WebVTT tags and colour classes (<c.yellow>), ASS
 * override blocks ({\i1}, {\c&H00FFFF&}, {\fnArial}, {\fs30}, {\an8},
 * {\pos(x,y)}; also in SRT), and the MicroDVD italic slash. Text is plain:
 * markup removed, WebVTT character references decoded, the ASS hard space \h
 * a no-break space (U+00A0), hard breaks \N new lines. Blank lines are left
 * out and lines are trimmed.
 *
 * What each writer keeps:
 *
 *     style          SRT           WebVTT          ASS         LRC   JSON
 *     italic, bold   <i> <b>       <i> <b>         \i1 \b1     -     yes
 *     underline      <u>           <u>             \u1         -     yes
 *     strike         <s>           -               \s1         -     yes
 *     colour         <font color>  <c.class>       \c          -     yes
 *     font, size     <font face    -               \fn \fs     -     yes
 *                     size>
 *     alignment      {\anN}        line:, align:   \anN        -     yes
 *     position       -             -               \pos(x,y)   -     yes
 *
 * What a target cannot show is dropped, never written as foreign markup.
 * Cues without text are left out of SRT, WebVTT, ASS, LRC and plain text,
 * which cannot hold them.
 *
 * Threading: every function here is reentrant. Any number of threads may
 * convert at once, also the same document (documents are only read).
 *
 * Memory: every buffer returned belongs to the caller, who releases it with
 * sub_convert_free() (or free(), which is the same on every platform the
 * library builds for). A NULL result means the document was NULL or memory
 * ran out.
 *
 * Example:
 *
 *     sub_doc *doc = sub_doc_parse(bytes, size, SUB_FORMAT_AUTO, NULL, 0);
 *     if (sub_doc_status(doc) == SUB_OK) {
 *         size_t len;
 *         char *srt = sub_doc_convert(doc, SUB_CONVERT_SRT, NULL, &len, NULL);
 *         if (srt) fwrite(srt, 1, len, stdout);
 *         sub_convert_free(srt);
 *     }
 *     sub_doc_free(doc);
 *============================================================================*/
#ifndef SUB_CONVERT_H
#define SUB_CONVERT_H

#include <stddef.h>

#include "sub_doc.h"

#ifdef __cplusplus
extern "C" {
#endif

/*==============================================================================
 * Targets
 *============================================================================*/

/** SubRip. Times in milliseconds. */
#define SUB_CONVERT_SRT  0
/** WebVTT, with a STYLE block for colours that have no class of their own. */
#define SUB_CONVERT_VTT  1
/** Advanced SubStation Alpha, with a [V4+ Styles] default style and PlayRes.
    Times in hundredths. Danmaku cues are laid out in lanes. */
#define SUB_CONVERT_ASS  2
/** LRC lyrics: start times in hundredths, time order, empty tags at ends. */
#define SUB_CONVERT_LRC  3
/** JSON: each cue's times, plain lines, styled spans and danmaku fields. */
#define SUB_CONVERT_JSON 4
/** Plain text: each cue's lines, each cue followed by an empty line. */
#define SUB_CONVERT_TEXT 5

/**
 The target id for a name: "srt", "vtt" (or "webvtt"), "ass", "lrc", "json",
 "text" (or "txt"), in any ASCII case.

 @param name NUL-terminated name; NULL allowed.
 @return A SUB_CONVERT_* id, or -1 for NULL or an unknown name.
 @note Thread-safe.
 */
SUB_API int sub_convert_target(const char *name) SUB_NOEXCEPT;

/*==============================================================================
 * Options
 *============================================================================*/

/**
 Options of sub_doc_convert(). A zeroed struct (or a NULL pointer) asks for
 every default; each field's default is given beside it.
 */
typedef struct sub_convert_options {
  /** Milliseconds added to every time (negative: earlier). Times that would
      fall below 0 become 0. Default 0. */
  int shift_ms;
  /** ASS canvas (PlayResX, PlayResY) in pixels; 0 for 1920 x 1080. ASS
      positions of the source are taken over unchanged. */
  int play_res_x;
  int play_res_y;
  /** ASS default font; NULL or "" for "Arial". Copied, not retained. */
  const char *font_name;
  /** ASS default font size; for danmaku the size of a size-25 comment.
      0 for the canvas height / 18 (60 at 1080), for danmaku height / 22.5
      (48 at 1080). */
  float font_size;
  /** Danmaku: milliseconds a scrolling comment takes to cross the screen;
      0 for 8000. */
  int scroll_ms;
  /** Danmaku: milliseconds a top or bottom comment stays; 0 for 4000. */
  int hold_ms;
  /** Danmaku: opacity from above 0 (transparent) to 1 (opaque); 0 or any
      value outside (0, 1] for 1. */
  float opacity;
  /** Danmaku: share of the screen height the lanes may fill, above 0 to 1
      (scrolling and top comments from the top, bottom comments from the
      bottom); 0 or any value outside (0, 1] for 1. A comment that finds no
      free lane in it is dropped. */
  float lane_fill;
} sub_convert_options;

/*==============================================================================
 * Converting
 *============================================================================*/

/**
 Writes a document in a target format.

 ASS output of a danmaku document puts each comment in a lane: scrolling
 comments (modes 1 to 3) cross from right to left, and a lane takes a comment
 only when it can never catch up with the one before it there; top (5) and
 bottom (4) comments stand centred in the first free lanes from the top or
 the bottom, never over a scrolling one. Colours and sizes are kept. Comments
 that find no lane, and modes with no ASS form (6 reverse, 7 positioned, 8
 code, 9 special), are dropped and counted. The other targets write danmaku
 as ordinary cues (their colour as the text colour).

 @param doc     A parsed document; NULL gives NULL. A failed document has no
                cues and gives an empty conversion (the WebVTT or ASS header,
                "{...,"cues":[]}" or "").
 @param target  A SUB_CONVERT_* id; any other value gives NULL.
 @param options NULL or options (see sub_convert_options); not retained.
 @param len     NULL, or receives the size of the result in bytes (0 with a
                NULL result).
 @param dropped NULL, or receives the number of danmaku comments the ASS
                writer left out (0 for the other targets).
 @return A NUL-terminated UTF-8 text the caller frees with sub_convert_free(),
         or NULL (NULL doc, unknown target, out of memory).
 @note Thread-safe.
 */
SUB_API char *sub_doc_convert(const sub_doc *doc, int target, const sub_convert_options *options, size_t *len,
                              int *dropped) SUB_NOEXCEPT;

/**
 The plain text of one cue: markup removed, references decoded, lines joined
 by "\n" (LF), blank lines left out.

 @param doc NULL allowed (gives NULL).
 @param cue Cue index from 0; out of range gives NULL.
 @param len NULL, or receives the size in bytes (0 with a NULL result).
 @return A NUL-terminated UTF-8 text the caller frees with sub_convert_free()
         (possibly ""), or NULL.
 @note Thread-safe.
 */
SUB_API char *sub_doc_cue_plain_text(const sub_doc *doc, int cue, size_t *len) SUB_NOEXCEPT;

/*==============================================================================
 * Styled view of a cue
 *============================================================================*/

/** Span flags. */
#define SUB_STYLE_ITALIC    1u
#define SUB_STYLE_BOLD      2u
#define SUB_STYLE_UNDERLINE 4u
#define SUB_STYLE_STRIKE    8u

/** A run of text in one style. */
typedef struct sub_convert_span {
  int line;         /**< line of the cue it belongs to, from 0 */
  const char *text; /**< the run's text, NUL-terminated UTF-8 */
  size_t len;       /**< its size in bytes */
  unsigned flags;   /**< SUB_STYLE_* bits */
  int has_color;    /**< 1 when color is set, 0 for the default colour */
  unsigned color;   /**< 0xRRGGBB */
  const char *font; /**< font name, or NULL for the default font */
  float size;       /**< font size, or 0 for the default size */
} sub_convert_span;

/** The styling of one cue: its spans in order and its placement. */
typedef struct sub_convert_cue {
  int line_count; /**< lines with text */
  int span_count;
  const sub_convert_span *spans; /**< span_count spans, in reading order */
  int align;                     /**< 0 unknown, else 1-9 as on a numeric keypad (2 bottom centre, 8 top centre) */
  int has_pos;                   /**< 1 when the format gives an anchor point */
  float pos_x;                   /**< the anchor, in the source's own coordinates (ASS PlayRes) */
  float pos_y;
} sub_convert_cue;

/**
 Reads the styling of one cue.

 @param doc NULL allowed (gives NULL).
 @param cue Cue index from 0; out of range gives NULL.
 @return One block the caller frees with sub_convert_cue_free(); every
         pointer inside it lives as long as the block. NULL for a NULL doc,
         an index out of range, or when memory ran out.
 @note Thread-safe.
 */
SUB_API sub_convert_cue *sub_doc_cue_styled(const sub_doc *doc, int cue) SUB_NOEXCEPT;

/** Frees a block of sub_doc_cue_styled(). NULL is ignored. Thread-safe. */
SUB_API void sub_convert_cue_free(sub_convert_cue *cue) SUB_NOEXCEPT;

/** Frees a text of sub_doc_convert() or sub_doc_cue_plain_text(). NULL is
    ignored. Thread-safe. */
SUB_API void sub_convert_free(void *text) SUB_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* SUB_CONVERT_H */
