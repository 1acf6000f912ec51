/*==============================================================================
 * libsubdoc: timed-text parsing into documents the host owns.
 *
 * The same parser as libsub (include/sub.h), with a reentrant interface: each
 * parse returns a document, an object that holds everything the parse
 * produced (cues, warnings, error text, the JSON text, and the list of
 * parsers it tried) until the host frees it. Documents do not depend on each
 * other or on libsub's process-wide state: a later parse, sub_parse() or
 * sub_clear() never changes or frees a document.
 *
 * libsubdoc.so is built from the same sources as libsub.so but does not
 * need it; it exports only the sub_doc_ functions below. This header
 * includes sub.h for the SUB_FORMAT_* ids and the SUB_OK / SUB_ERR_* codes;
 * a host that uses only libsubdoc.so calls no function declared there.
 *
 * Threading: every function here may be called from any thread at any
 * time. Any number of threads may parse at once. A document may be read by
 * any number of threads at once: readers change nothing but the JSON text,
 * which the first call of sub_doc_result_json() or its size writes while
 * any other thread asking for it waits; freeing a document must not
 * overlap any other call with that document.
 *
 * Ownership and lifetime: sub_doc_parse() returns a document the caller
 * owns and frees with sub_doc_free(). Every pointer a reader returns is
 * owned by the document, must not be freed or modified, and stays valid
 * until sub_doc_free() of that document; the texts of sub_doc_format_name()
 * and the "{}" of sub_doc_result_json() are static.
 *
 * A NULL document reads as an empty failed one: status SUB_ERR_NOMEM, no
 * cues, no warnings, no attempts, error text "", detected format -1, JSON
 * "{}". So the result of sub_doc_parse() may be read without a NULL check.
 *
 * Results: with flags 0, a document holds exactly what libsub's accessors
 * give after sub_parse() of the same bytes with the same arguments: the
 * same return code, format, cues, lines, danmaku attributes, warnings, error
 * text and JSON bytes.
 *
 * Example:
 *
 *     sub_doc *doc = sub_doc_parse(bytes, size, SUB_FORMAT_AUTO, NULL, 0);
 *     if (sub_doc_status(doc) == SUB_OK) {
 *         for (int i = 0; i < sub_doc_cue_count(doc); i++)
 *             for (int k = 0; k < sub_doc_cue_line_count(doc, i); k++)
 *                 printf("%d-%d %s\n", sub_doc_cue_start_ms(doc, i),
 *                        sub_doc_cue_end_ms(doc, i), sub_doc_cue_line(doc, i, k));
 *     } else {
 *         fprintf(stderr, "libsub: %s\n", sub_doc_last_error(doc));
 *         for (int a = 0; a < sub_doc_attempt_count(doc); a++)
 *             fprintf(stderr, "  %s: %s\n",
 *                     sub_doc_format_name(sub_doc_attempt_format(doc, a)),
 *                     sub_doc_attempt_message(doc, a));
 *     }
 *     sub_doc_free(doc);
 *============================================================================*/
#ifndef SUB_DOC_H
#define SUB_DOC_H

#include <stddef.h>

#include "sub.h"

#ifdef __cplusplus
extern "C" {
#endif

/** A parse result owned by the host. Opaque. */
typedef struct sub_doc sub_doc;

/*==============================================================================
 * Parsing
 *============================================================================*/

/**
 Flag for sub_doc_parse(): guess the encoding of text that needs one.

 Applies only when the bytes have no byte-order mark, no encoding is named
 (encoding NULL or ""), and the bytes are not valid UTF-8. The guess comes
 from uchardet; the text is then converted from the guessed encoding as a
 named one would be (the library's own converter, then iconv; sequences that
 cannot be converted become U+FFFD with an "encoding:" warning), and the
 guess is recorded as the warning "encoding: guessed NAME (invalid UTF-8)".
 When uchardet has no verdict (or runs out of memory), says UTF-8 or ASCII,
 or names an encoding neither converter knows, the text is decoded as
 without the flag.

 The library is built with uchardet when the build finds it (Debian's
 libuchardet-dev); built without it, the flag has no effect at all, which
 sub_doc_can_guess_encoding() tells.
 */
#define SUB_DOC_GUESS_ENCODING 1u

/**
 Parses one file into a new document, as sub_parse() parses it into
 libsub's state.

 @param data     The file's bytes. Read only, not retained, need not be
                 NUL-terminated. NULL gives a document with SUB_ERR_EMPTY.
 @param len      Number of bytes. 0 gives a document with SUB_ERR_EMPTY.
 @param format   A SUB_FORMAT_* id, or SUB_FORMAT_AUTO (-1).
 @param encoding NUL-terminated encoding name, or NULL / "" for automatic
                 (see sub_parse()). Not retained.
 @param flags    0, or SUB_DOC_GUESS_ENCODING. Other bits are ignored.
 @return A new document, which the caller frees with sub_doc_free(). A failed
         parse gives a document too, with its status, error text, warnings
         and attempts, and, whichever parser failed and however far it got,
         no cues, detected format -1 and JSON "{}"; after SUB_ERR_NOMEM it
         holds nothing of the file and no error text. NULL only when the
         document itself could not be allocated (it then reads as a
         document with SUB_ERR_NOMEM). data and encoding may point into
         another document or into libsub's results.
 @note Thread-safe: any number of threads may parse at once.
 */
SUB_API sub_doc *sub_doc_parse(const char *data, size_t len, int format, const char *encoding,
                               unsigned flags) SUB_NOEXCEPT;

/**
 Frees a document and everything it holds; every pointer read from it
 becomes invalid. NULL is ignored.
 @note Must not overlap any other call with the same document.
 */
SUB_API void sub_doc_free(sub_doc *doc) SUB_NOEXCEPT;

/** @return SUB_OK or the SUB_ERR_* code sub_parse() would have returned for
            the same arguments; SUB_ERR_NOMEM for NULL. */
SUB_API int sub_doc_status(const sub_doc *doc) SUB_NOEXCEPT;

/*==============================================================================
 * Reading a document
 *
 * The twins of libsub's accessors, with the same results for the same input
 * and the same answers for indices out of range. Cue and line indices are
 * 0-based. Thread-safe; none of them changes the document.
 *============================================================================*/

/** @return The number of cues (0 after a failure). */
SUB_API int sub_doc_cue_count(const sub_doc *doc) SUB_NOEXCEPT;

/** @return The cue's start in milliseconds (may be negative as the file
            says), or -1 for an index out of range. */
SUB_API int sub_doc_cue_start_ms(const sub_doc *doc, int cue) SUB_NOEXCEPT;

/** @return The cue's end in milliseconds (not checked against the start),
            or -1 for an index out of range. */
SUB_API int sub_doc_cue_end_ms(const sub_doc *doc, int cue) SUB_NOEXCEPT;

/** @return The cue's number of text lines, or 0 for an index out of range. */
SUB_API int sub_doc_cue_line_count(const sub_doc *doc, int cue) SUB_NOEXCEPT;

/**
 @return Line `line` of cue `cue`: NUL-terminated, owned by the document,
         valid until sub_doc_free(). NULL when either index is out of range.
         The bytes are exactly those the parser stored: UTF-8, except that a
         line may hold invalid sequences the input had (the JSON text repairs
         them, the lines do not). A line never holds a NUL byte.
 */
SUB_API const char *sub_doc_cue_line(const sub_doc *doc, int cue, int line) SUB_NOEXCEPT;

/** @return The length in bytes of sub_doc_cue_line(), without its NUL; 0 when
            either index is out of range (or the line is empty). */
SUB_API size_t sub_doc_cue_line_size(const sub_doc *doc, int cue, int line) SUB_NOEXCEPT;

/** @return 1 for a danmaku cue (Bilibili, AcFun), 0 for an ordinary cue or an
            index out of range. */
SUB_API int sub_doc_cue_is_danmu(const sub_doc *doc, int cue) SUB_NOEXCEPT;

/** @return The danmaku display mode as the file gives it (1 scrolling, 4
            bottom, 5 top, ...), 0 for an ordinary cue or an index out of
            range. */
SUB_API int sub_doc_cue_danmu_mode(const sub_doc *doc, int cue) SUB_NOEXCEPT;

/** @return The danmaku colour as 0xRRGGBB, 0 for an ordinary cue or an index
            out of range. */
SUB_API unsigned int sub_doc_cue_danmu_color(const sub_doc *doc, int cue) SUB_NOEXCEPT;

/** @return The danmaku font size; 25.0 for an ordinary cue; 0.0 for an index
            out of range. */
SUB_API float sub_doc_cue_danmu_fontsize(const sub_doc *doc, int cue) SUB_NOEXCEPT;

/**
 @return Why the parse failed, "" when there is nothing to say; never NULL.
         Owned by the document. As with sub_last_error(), a successful parse
         may still hold the message of a parser tried first (a MicroDVD
         request read as SubViewer); in automatic mode a failure says "all
         parsers failed", and the attempts say why each one failed.
 */
SUB_API const char *sub_doc_last_error(const sub_doc *doc) SUB_NOEXCEPT;

/** @return The number of warnings, 0 to 64. */
SUB_API int sub_doc_warning_count(const sub_doc *doc) SUB_NOEXCEPT;

/**
 @return Warning `index` (each begins with a tag such as "encoding:" or
         "ttml:"), owned by the document; NULL for an index out of range, or
         for a warning whose copy could not be allocated.
 */
SUB_API const char *sub_doc_warning(const sub_doc *doc, int index) SUB_NOEXCEPT;

/** @return The SUB_FORMAT_* id of the parser that produced the cues, or -1
            when the parse failed. */
SUB_API int sub_doc_detected_format(const sub_doc *doc) SUB_NOEXCEPT;

/**
 @return The whole result as one minified JSON text, byte for byte what
         sub_result_json() gives (see include/sub.h); "{}" (static) when the
         parse failed or memory ran out while writing it. Owned by the
         document, valid until sub_doc_free().
 @note The text is written on the first call (or the first of
       sub_doc_result_json_size()), in time and memory proportional to the
       cues; later calls return the same pointer. Thread-safe: threads that
       ask while it is being written wait for it.
 */
SUB_API const char *sub_doc_result_json(const sub_doc *doc) SUB_NOEXCEPT;

/** @return The length in bytes of sub_doc_result_json(), without its NUL. */
SUB_API size_t sub_doc_result_json_size(const sub_doc *doc) SUB_NOEXCEPT;

/*==============================================================================
 * Reasons: the parsers a parse ran
 *
 * Every parser run, in the order run: one for a named format, two when a
 * named MicroDVD or YouTube XML request is read once more as SubViewer or
 * Bilibili, and in automatic mode each format tried (each at most once).
 * No attempt is recorded when the input was empty or could not be decoded.
 *============================================================================*/

/** @return The number of parser runs, 0 to 16. */
SUB_API int sub_doc_attempt_count(const sub_doc *doc) SUB_NOEXCEPT;

/** @return The SUB_FORMAT_* id of run `index`, or -1 for an index out of
            range. */
SUB_API int sub_doc_attempt_format(const sub_doc *doc, int index) SUB_NOEXCEPT;

/**
 @return The code the parser of run `index` returned: SUB_OK when it found
         cues, SUB_ERR_NO_CUES, or SUB_ERR_NOMEM; -1 for an index out of
         range. (In automatic mode, a run that returned SUB_OK but kept no
         cue because memory ran out does not end the search.)
 */
SUB_API int sub_doc_attempt_status(const sub_doc *doc, int index) SUB_NOEXCEPT;

/**
 @return The failure message the parser of run `index` set (such as "no SRT
         cues" or "ASS: no [Events] section"), "" for a run that returned
         SUB_OK or SUB_ERR_NOMEM; owned by the document; NULL for an index
         out of range.
 */
SUB_API const char *sub_doc_attempt_message(const sub_doc *doc, int index) SUB_NOEXCEPT;

/*==============================================================================
 * Formats
 *============================================================================*/

/** sub_detect_format(), so that a host needs only libsubdoc.so. Thread-safe;
    touches no document. */
SUB_API int sub_doc_detect_format(const char *data, size_t len, const char *filename) SUB_NOEXCEPT;

/** sub_format_name(): "srt", ... for a format id, "auto" for -1, "unknown"
    for any other value. Never NULL, static. Thread-safe. */
SUB_API const char *sub_doc_format_name(int format) SUB_NOEXCEPT;

/** @return 1 when the library was built with uchardet, so that
            SUB_DOC_GUESS_ENCODING can guess; 0 when the flag has no effect.
            Thread-safe. */
SUB_API int sub_doc_can_guess_encoding(void) SUB_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* SUB_DOC_H */
