/*==============================================================================
 * libsub: timed-text parsing (subtitles, lyrics, danmaku).
 *
 * The host hands the library the bytes of one file. The library decodes them
 * to UTF-8, recognises the format (or takes the one the host names), parses
 * the timed cues and keeps them in one process-wide parse state, where the
 * host reads them cue by cue or as one JSON document.
 *
 * Threading: the parse state is a single unguarded global. Every function
 * below touches it except sub_format_name() and sub_detect_format(), so the
 * host must serialise all other calls (one thread at a time, no call while
 * another is in progress). Those two may be called from any thread at any
 * time.
 *
 * Lifetime: every pointer the library returns is borrowed. The host never
 * frees or modifies it. Cue lines, warnings and the result JSON stay valid
 * until the next sub_parse() or sub_clear() and are invalid after it, also
 * when that parse fails: a host that keeps them copies them first. The
 * texts of sub_format_name() and the "{}" of sub_result_json() are static;
 * the pointer of sub_last_error() stays valid but its text changes.
 *
 * The library's own output may be passed back in: the JSON text, a cue line,
 * a warning or the error text, as the data or as the encoding name of
 * sub_parse(), is read exactly as a copy of it would be (sub_parse copies it
 * before it releases the previous results). The pointer passed is invalid
 * once sub_parse() returns, like every other.
 *
 * Example:
 *
 *     if (sub_parse(bytes, size, SUB_FORMAT_AUTO, NULL) == SUB_OK) {
 *         for (int i = 0; i < sub_cue_count(); i++) {
 *             printf("%d-%d\n", sub_cue_start_ms(i), sub_cue_end_ms(i));
 *             for (int k = 0; k < sub_cue_line_count(i); k++)
 *                 printf("  %s\n", sub_cue_line(i, k));
 *         }
 *     } else {
 *         fprintf(stderr, "libsub: %s\n", sub_last_error());
 *     }
 *     sub_clear();
 *============================================================================*/
#ifndef SUB_H
#define SUB_H

#include <stddef.h>

/*==============================================================================
 * Version
 *
 * The version of this header, which is the version of the libsub.so it came
 * with: the library's soname is libsub.so.SUB_VERSION_MAJOR, and a new major
 * version is the only kind that changes or removes anything below.
 *============================================================================*/

/** Major version: changes when an existing function or meaning changes. */
#define SUB_VERSION_MAJOR 0
/** Minor version: changes when something is added. */
#define SUB_VERSION_MINOR 1
/** Patch version: changes with fixes only. */
#define SUB_VERSION_PATCH 0
/** The three numbers as a string literal, "MAJOR.MINOR.PATCH". */
#define SUB_VERSION_STRING "0.1.0"

#if defined(_WIN32)
#define SUB_API __declspec(dllexport)
#else
#define SUB_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define SUB_NOEXCEPT noexcept
extern "C" {
#else
#define SUB_NOEXCEPT
#endif

/*==============================================================================
 * Format ids
 *============================================================================*/

/** Recognise the format from the content (sub_parse only). */
#define SUB_FORMAT_AUTO      (-1)
/** SubRip (.srt). */
#define SUB_FORMAT_SRT       0
/** WebVTT (.vtt, .webvtt). */
#define SUB_FORMAT_VTT       1
/** Advanced SubStation Alpha and SubStation Alpha (.ass, .ssa). */
#define SUB_FORMAT_ASS       2
/** MicroDVD, frame-based ({start}{end}text lines, .sub). */
#define SUB_FORMAT_MICRODVD  3
/** SubViewer 2 ([INFORMATION] header). */
#define SUB_FORMAT_SUBVIEWER 4
/** TTML and DFXP (.ttml, .dfxp). */
#define SUB_FORMAT_TTML      5
/** YouTube timed-text XML (<transcript><text start= dur=>, .xml). */
#define SUB_FORMAT_YTXML     6
/** LRC lyrics (.lrc). */
#define SUB_FORMAT_LRC       7
/** SAMI (.smi, .sami). */
#define SUB_FORMAT_SAMI      8
/** Bilibili XML danmaku (<d p="...">). */
#define SUB_FORMAT_BILIBILI  9
/** AcFun JSON danmaku (objects with "c" and "m"). */
#define SUB_FORMAT_ACFUN     10

/*==============================================================================
 * Return codes of sub_parse
 *============================================================================*/

/** Parsed. */
#define SUB_OK           0
/** The format id is neither SUB_FORMAT_AUTO nor 0 to 10. No error text. */
#define SUB_ERR_FORMAT   1
/** The input could not be converted to UTF-8 from the named encoding. */
#define SUB_ERR_ENCODING 2
/** The buffer is NULL or its length is 0 ("empty buffer"). */
#define SUB_ERR_EMPTY    3
/** Memory ran out while decoding the text, parsing it or storing its cues.
    No error text; nothing of the file is kept (no partial result). */
#define SUB_ERR_NOMEM    4
/** The parser found no cue, or no parser of the fallback order did. */
#define SUB_ERR_NO_CUES  5

/*==============================================================================
 * Parsing
 *============================================================================*/

/**
 Parses one file into the parse state, replacing what the previous parse left.

 The bytes are decoded to UTF-8 first: a byte-order mark (UTF-8, UTF-16 LE or
 BE) wins over any name; a named encoding is converted through iconv, and
 sequences it cannot convert become U+FFFD with an "encoding:" warning; with
 no name (or "utf-8") text that is not plausible UTF-8 is read as Windows-1252
 or ISO-8859-1, again with a warning. With SUB_FORMAT_AUTO the format is
 recognised from the content; when the recognised parser finds no cue, the
 other plausible formats and then a fixed fallback order are tried, and
 sub_detected_format() tells which one parsed. A named format is final, except
 that a failed MicroDVD request is read once more as SubViewer and a failed
 YouTube XML request as Bilibili danmaku.

 @param data     The file's bytes. Read only, not retained, need not be
                 NUL-terminated. NULL gives SUB_ERR_EMPTY.
 @param len      Number of bytes. 0 gives SUB_ERR_EMPTY.
 @param format   A SUB_FORMAT_* id, or SUB_FORMAT_AUTO (-1).
 @param encoding NUL-terminated encoding name ("utf-8", "cp1252",
                 "windows-1251", "gbk", "shift_jis", or any name iconv knows),
                 or NULL / "" for automatic. Not retained.
 @return SUB_OK, or one of the SUB_ERR_* codes; sub_last_error() then says
         why (SUB_ERR_FORMAT and SUB_ERR_NOMEM carry no text). After any
         failure, whichever parser failed and however far it got, the state
         holds no cues, sub_detected_format() is -1 and sub_result_json() is
         "{}"; warnings raised on the way remain. SUB_OK always comes with at
         least one cue and every cue and line of the file as parsed.
 @note Not thread-safe: see the threading note at the top of this header.
       Invalidates every pointer returned by the accessors before the call;
       data and encoding may point into the library's own results (see the
       lifetime note at the top of this header).
 */
SUB_API int sub_parse(const char *data, size_t len, int format, const char *encoding) SUB_NOEXCEPT;

/**
 Guesses the format of a file without parsing it and without touching the
 parse state.

 The content decides: at most the first 8192 bytes are examined (all of them
 after a UTF-8 byte-order mark), searching stops at the first NUL byte. Only
 when the content says nothing does the file name's extension decide.

 @param data     The bytes, need not be NUL-terminated. NULL with a nonzero
                 len gives -1.
 @param len      Number of bytes.
 @param filename NUL-terminated file name or path, or NULL.
 @return A SUB_FORMAT_* id from 0 to 10, or -1 when neither content nor name
         tells.
 @note Thread-safe; uses no shared data.
 */
SUB_API int sub_detect_format(const char *data, size_t len, const char *filename) SUB_NOEXCEPT;

/**
 Names a format id.

 @param format A SUB_FORMAT_* id.
 @return "srt", "vtt", "ass", "microdvd", "subviewer", "ttml", "ytxml", "lrc",
         "sami", "bilibili" or "acfun" for 0 to 10, "auto" for -1 and
         "unknown" for any other value. Never NULL; static, valid forever.
 @note Thread-safe; uses no shared data.
 */
SUB_API const char *sub_format_name(int format) SUB_NOEXCEPT;

/**
 Releases everything the parse state holds and empties it: no cues, no
 warnings, empty error text, no JSON document, detected format -1.

 The state is in this empty form when the library is loaded; nothing is
 released at unload, so a host that wants the memory back calls this.
 @note Not thread-safe. Invalidates every pointer returned by the accessors.
 */
SUB_API void sub_clear(void) SUB_NOEXCEPT;

/*==============================================================================
 * Reading the result
 *
 * Cue and line indices are 0-based. An index below 0 or not below the count
 * never fails: it gives the value stated at each function. None of these
 * functions changes the state. Not thread-safe (see the top of the header).
 *============================================================================*/

/** @return The number of cues of the last parse (0 after a failure). */
SUB_API int sub_cue_count(void) SUB_NOEXCEPT;

/** @return The cue's start in milliseconds (may be negative as the file
            says), or -1 for an index out of range. */
SUB_API int sub_cue_start_ms(int cue) SUB_NOEXCEPT;

/** @return The cue's end in milliseconds (not checked against the start),
            or -1 for an index out of range. */
SUB_API int sub_cue_end_ms(int cue) SUB_NOEXCEPT;

/** @return The cue's number of text lines, or 0 for an index out of range. */
SUB_API int sub_cue_line_count(int cue) SUB_NOEXCEPT;

/**
 @return Line `line` of cue `cue`: NUL-terminated UTF-8, borrowed, valid until
         the next sub_parse() or sub_clear(). NULL when either index is out of
         range. The bytes are exactly those the parser stored.
 */
SUB_API const char *sub_cue_line(int cue, int line) SUB_NOEXCEPT;

/** @return 1 for a danmaku cue (Bilibili, AcFun), 0 for an ordinary cue or an
            index out of range. */
SUB_API int sub_cue_is_danmu(int cue) SUB_NOEXCEPT;

/** @return The danmaku display mode as the file gives it (1 scrolling, 4
            bottom, 5 top, ...), 0 for an ordinary cue or an index out of
            range. */
SUB_API int sub_cue_danmu_mode(int cue) SUB_NOEXCEPT;

/** @return The danmaku colour as 0xRRGGBB, 0 for an ordinary cue or an index
            out of range. */
SUB_API unsigned int sub_cue_danmu_color(int cue) SUB_NOEXCEPT;

/** @return The danmaku font size; 25.0 for an ordinary cue; 0.0 for an index
            out of range. */
SUB_API float sub_cue_danmu_fontsize(int cue) SUB_NOEXCEPT;

/**
 @return The message of the last failure, "" when there is none. Never NULL.
         The pointer stays valid forever, but the text changes with every
         sub_parse() and sub_clear(). After a successful parse it may still
         hold the message of a parser that was tried first (for instance
         "no MicroDVD cues" when a MicroDVD request was read as SubViewer).
 */
SUB_API const char *sub_last_error(void) SUB_NOEXCEPT;

/** @return The number of warnings of the last parse, 0 to 64. */
SUB_API int sub_warning_count(void) SUB_NOEXCEPT;

/**
 @return Warning `index` (each begins with a tag such as "encoding:" or
         "ttml:"), borrowed, valid until the next sub_parse() or sub_clear();
         NULL for an index out of range, or for a warning whose copy could not
         be allocated.
 */
SUB_API const char *sub_warning(int index) SUB_NOEXCEPT;

/** @return The SUB_FORMAT_* id of the parser that produced the cues, or -1
            when the last parse failed or after sub_clear(). */
SUB_API int sub_detected_format(void) SUB_NOEXCEPT;

/**
 @return The last successful parse as one minified JSON text:
         {"format":"srt","cues":[{"start":1000,"end":3500,"lines":["Hello"]}]}
         Danmaku cues also carry "danmu":true, "mode", "color" and "fontsize".
         Invalid UTF-8 in a line is written as U+FFFD (the accessors keep the
         original bytes). Borrowed, valid until the next sub_parse() or
         sub_clear(); the static text "{}" when there is no document (before
         any parse, after a failure or sub_clear(), or when memory ran out).
 @note The text is written on the first call after a parse, in time and
       memory proportional to the cues; later calls return the same
       pointer. A host that reads only the accessors never pays for it.
       Not thread-safe: see the threading note at the top of this header.
 */
SUB_API const char *sub_result_json(void) SUB_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* SUB_H */
