// The parse state and the cue store every parser writes to.
//
// A parse works on the current state of its thread: the process-wide g_sub,
// which libsub.so's functions read, unless a caller has pointed the thread
// at another state (a document's own, see sub_state_scope) for a while. So
// any number of threads may parse at once, each into its own state, while
// the parsers never name a state.
//
// A cue line that stands unchanged in the decoded text stays there: the
// store keeps a view of it and, once the parse has succeeded, writes a NUL
// over the byte after it, so the text lives as long as the cues (a parser
// that reads the text only forward has the NUL written as it stores the
// line, see sub_views_end_as_stored). Other lines
// (rewritten ones, and any view that could not be terminated without cutting
// another) are copied into an arena owned by the state, as are the item
// arrays of the line lists: a parse adds hundreds of thousands of short
// lines, and one bump allocation each (released all at once by the reset) is
// far cheaper than a malloc and a free per line.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

constexpr int SUB_ERROR_SIZE = 512;
constexpr int SUB_MAX_WARNINGS = 64;
constexpr int SUB_WARNING_SIZE = 256;
// Every parser run of a parse is recorded: a format is run at most once, so
// this many records always suffice.
constexpr int SUB_MAX_ATTEMPTS = 16;
constexpr int SUB_ATTEMPT_MESSAGE_SIZE = 128;
// The decoded text is followed by at least this many zero bytes, its
// terminator included, so that a reader may parse it in place.
constexpr size_t SUB_TEXT_PADDING = 16;

// Every arena chunk is followed by this many readable bytes, so a string
// stored there may be read 16 bytes at a time past its terminator.
constexpr size_t SUB_ARENA_SLACK = 16;

// The limits and defaults every format shares.
//
// A cue line holds at most this many bytes; a parser cuts what goes beyond.
constexpr size_t SUB_CUE_LINE_MAX = 65535;
// Times are signed 32-bit milliseconds (596:31:23,647 is the last one); a
// span that ends beyond cannot be stored.
constexpr int64_t SUB_MAX_MS = INT32_MAX;
// How long a cue lasts whose file gives no end: a danmaku comment, the last
// lyric of a song.
constexpr int32_t SUB_DEFAULT_DURATION_MS = 3000;
// What a danmaku comment that leaves out its attributes gets; ordinary cues
// carry the same font size.
constexpr int32_t SUB_DEFAULT_DANMAKU_MODE = 1;  // scrolling
constexpr uint32_t SUB_DEFAULT_DANMAKU_COLOR = 0xFFFFFF;
constexpr float SUB_DEFAULT_FONTSIZE = 25.0f;

// start + SUB_DEFAULT_DURATION_MS, saturating at INT32_MAX.
inline int32_t sub_default_end_ms(int32_t start_ms) {
  return start_ms > INT32_MAX - SUB_DEFAULT_DURATION_MS ? INT32_MAX : start_ms + SUB_DEFAULT_DURATION_MS;
}

// What a parse keeps for the next one into the same state (arena chunks,
// the cue array), so that a host parsing file after file does not have the
// kernel clear fresh pages for each; more than this, and sub_clear(), give
// it back.
constexpr size_t SUB_KEPT_MEMORY_MAX = size_t{64} << 20;

// Bump allocator made of malloc'd chunks; nothing is freed before the reset.
struct sub_arena_chunk;
struct sub_arena {
  sub_arena_chunk *head;  // chunks in use, newest first
  char *cur;              // free space of the newest chunk
  char *end;
  size_t total;            // bytes in the chunks in use, steers the next chunk size
  sub_arena_chunk *spare;  // chunks of an earlier parse, taken before any malloc
  size_t spare_total;      // bytes in them
};

// One stored string: len bytes of UTF-8 at text, followed by a NUL (a view
// into the decoded text gets its NUL when the parse succeeds).
struct sub_line {
  const char *text;  // never null
  size_t len;
};

// A growable list of strings. The item array and the copied strings belong
// to the parse state's arena; views belong to its decoded text.
struct sub_strlist {
  sub_line *items;  // null while the list has never grown
  int32_t count;
  int32_t cap;  // 0, then 1, then doubled
};

struct sub_cue {
  int32_t start_ms;
  int32_t end_ms;
  sub_strlist lines;
  int32_t is_danmu;
  int32_t danmu_mode;
  uint32_t danmu_color;  // 0xRRGGBB
  float danmu_fontsize;  // SUB_DEFAULT_FONTSIZE when created
};

// One parser run: the format, the code the parser returned, and the failure
// message it set ("" unless the code is SUB_ERR_NO_CUES), cut at 127 bytes.
struct sub_attempt {
  int32_t format;
  int32_t status;
  char message[SUB_ATTEMPT_MESSAGE_SIZE];
};

struct sub_state {
  sub_cue *cues;
  int32_t cue_count;
  int32_t cue_cap;  // 0, then 16 (or what sub_cues_reserve made room for), then doubled
  int32_t detected_format;
  char error[SUB_ERROR_SIZE];
  char *warnings[SUB_MAX_WARNINGS];  // owned; an entry is null when its copy failed
  int32_t warning_count;
  char *result_json;  // owned, malloc'd
  size_t result_json_len;
  size_t result_json_cap;  // bytes in its block
  // The block of an earlier document, which the next one is written into
  // (see sub_state_keep_json_block).
  char *json_spare;
  size_t json_spare_cap;
  bool json_pending;  // a parse succeeded; its document is written when first asked for
  char *text;         // the input decoded to UTF-8, NUL-terminated, owned
  size_t text_len;
  // What the decoder learnt of the text as it decoded it, false when it did
  // not learn it or a parser has since rewritten the text in place: that it
  // is strict UTF-8, and that none of its text_len bytes is 0 (the NULs that
  // end cue lines kept in it come later).
  bool text_strict_utf8;
  bool text_nul_free;
  // The last cue line stored as a view of text in this parse (text null when
  // none): the next view must begin after its end byte, or be the same view.
  sub_line last_view;
  // While set, a view gets its NUL as it is stored (sub_views_end_as_stored).
  bool end_views_as_stored;
  // A view of this parse still waits for its NUL.
  bool views_unended;
  // Set when a cue, a line or a parser's own data could not be allocated:
  // the parse then ends with SUB_ERR_NOMEM instead of succeeding with part of
  // the file.
  bool out_of_memory;
  sub_arena arena;  // cue lines
  sub_attempt attempts[SUB_MAX_ATTEMPTS];
  int32_t attempt_count;
  // Set once a TTML parse has used the default tick (frame) rate and warned
  // about it, so that it warns once.
  bool ttml_warned_tick;
  bool ttml_warned_frame;
};

// The process-wide state of libsub.so's interface.
extern sub_state g_sub;

// The state this thread works on: &g_sub unless a sub_state_scope says
// otherwise.
extern constinit thread_local sub_state *t_sub_current;
// How many scopes, on all threads, point their thread at a state other than
// g_sub. While there are none every thread works on g_sub, which is then
// found without reading thread-local storage: from a shared library that is
// a call into the dynamic loader, and the parsers ask for the state once or
// twice a line. A thread inside such a scope always reads a count above zero,
// since its own increment comes before in its own order.
extern constinit std::atomic<int> g_sub_other_scopes;
inline sub_state &sub_cur() { return g_sub_other_scopes.load(std::memory_order_relaxed) == 0 ? g_sub : *t_sub_current; }

// Points this thread at another state for the scope's lifetime.
class sub_state_scope {
 public:
  explicit sub_state_scope(sub_state *state) : saved_(t_sub_current), counted_(state != &g_sub) {
    if (counted_) g_sub_other_scopes.fetch_add(1, std::memory_order_relaxed);
    t_sub_current = state;
  }
  ~sub_state_scope() {
    t_sub_current = saved_;
    if (counted_) g_sub_other_scopes.fetch_sub(1, std::memory_order_relaxed);
  }
  sub_state_scope(const sub_state_scope &) = delete;
  sub_state_scope &operator=(const sub_state_scope &) = delete;

 private:
  sub_state *saved_;
  bool counted_;
};

// The empty state: no cues, no text, detected format -1.
constexpr sub_state sub_state_empty() {
  sub_state s{};
  s.detected_format = -1;
  return s;
}

// Formats a message into the current state's error, cut at 511 bytes.
void sub_set_error(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Appends a warning (at most 255 bytes) unless 64 are stored already.
void sub_warn(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Appends a copy of text (null stored as ""). 0, or -1 with the list unchanged.
int sub_strlist_push(sub_strlist *list, const char *text);
// As sub_strlist_push, for n bytes that hold no NUL.
int sub_strlist_push_n(sub_strlist *list, const char *text, size_t n);
// Empties the list; its memory returns with the next reset. Null is ignored.
void sub_strlist_free(sub_strlist *list);

// How a parser ends: SUB_OK when it found cues, else its message is set and
// the result is SUB_ERR_NO_CUES. The driver records which format parsed.
int sub_parser_done(bool found, const char *no_cues_message);
// A parser's failure with its message: sets it, returns SUB_ERR_NO_CUES.
int sub_parser_failed(const char *message);

// Appends a cue; returns its index, or -1 (and the error "oom") when the cue
// array cannot grow. Failures to store a cue or a line set out_of_memory.
int sub_cue_add(int32_t start_ms, int32_t end_ms);
// Makes room for n more cues at once, for a parser that knows how many it
// will add: no doubling copies the array, and the last copy, the old array
// beside one twice its size, is not the peak of a large parse. A refusal is
// no failure (nothing changes, and sub_cue_add grows as before).
void sub_cues_reserve(size_t n);
// Appends text (null stored as "") to cue index's lines. 0, or -1 for a bad
// index or when memory ran out (no message). Bytes inside the current
// state's decoded text are kept there, as a view that must stay unchanged
// until the parse ends; any other text is copied.
int sub_cue_add_line(int index, const char *text);
// As sub_cue_add_line, for n bytes that hold no NUL (a line view).
int sub_cue_add_line_n(int index, const char *text, size_t n);
// Appends a cue with its count lines (count at least 1) as sub_cue_add and
// then sub_cue_add_line_n for each line would, and returns the cue's index,
// or -1 when the cue could not be stored. For a reader that holds every
// line of a cue before it stores the cue: when its lines are views of the
// current state's text in the order they stand there, each beginning after
// the end byte of the one before, and inside a sub_views_end_as_stored
// scope, the cue is stored in one step with an item array of count slots.
int sub_cue_add_with_lines(int32_t start_ms, int32_t end_ms, const sub_line *lines, int count);
// Drops every cue and their lines, before another parser reads the same text
// or another parse begins; their memory is kept for reuse, up to
// SUB_KEPT_MEMORY_MAX.
void sub_cues_discard();

// While one lives, the cue lines stored as views of the current state's
// text get their NUL at once, while those bytes are still in cache, rather
// than in a pass over every line once the parse has succeeded. A parser may
// open one only when both hold for it:
// - it never reads a line's bytes, nor the byte after them, again once it
//   has stored the line (it reads the text forward);
// - once it has stored a line, it ends with SUB_OK, or with SUB_ERR_NOMEM,
//   which ends the parse: no other parser reads a text it has written to.
class sub_views_end_as_stored {
 public:
  sub_views_end_as_stored() : state_(sub_cur()), saved_(state_.end_views_as_stored) {
    state_.end_views_as_stored = true;
  }
  ~sub_views_end_as_stored() { state_.end_views_as_stored = saved_; }
  sub_views_end_as_stored(const sub_views_end_as_stored &) = delete;
  sub_views_end_as_stored &operator=(const sub_views_end_as_stored &) = delete;

 private:
  sub_state &state_;
  bool saved_;
};

// The length of text as a C string, strlen's answer, taken from what the
// decoder learnt when text is the current state's text and holds no 0 byte.
// For parsers that read the text up to its first NUL, before they store
// any line.
size_t sub_text_c_length(const char *text);

// Whether the len bytes at text are known to be strict UTF-8: the current
// state's whole text, found strict by the decoder.
bool sub_text_known_strict_utf8(const char *text, size_t len);

// Records a parser run in the current state (see sub_attempt).
void sub_attempt_record(int format, int status);

// Ends the cue lines kept as views of the decoded text with their NUL, once
// the parse has succeeded: no parser reads the text after this. Nothing to
// do when every view got its NUL as it was stored.
void sub_cues_terminate_views();

// Returns the current state to the empty state at the start of a parse,
// keeping the memory sub_cues_discard keeps.
void sub_state_begin_parse();
// Frees the arena chunks and the document block a state keeps unused, for
// a state that will not parse again (a document's).
void sub_state_drop_spares(sub_state &state);
// Makes the state's document block, if it has one, the spare block of its
// next document (freed instead beyond SUB_KEPT_MEMORY_MAX); the state then
// holds no document.
void sub_state_keep_json_block(sub_state &state);
// True when the n bytes at p overlap memory the current state owns or
// holds: the document, a cue line, a warning, the error text, the decoded
// text (where most cue lines stand).
bool sub_state_holds(const void *p, size_t n);

// Releases everything a state owns and returns it to the empty state.
void sub_state_release(sub_state &state);
// The same for the current state.
void sub_state_reset();
