#include "sub_util/state.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sub.h"
#include "sub_util/memory.h"

constinit sub_state g_sub = sub_state_empty();
constinit thread_local sub_state *t_sub_current = &g_sub;
constinit std::atomic<int> g_sub_other_scopes{0};

struct sub_arena_chunk {
  sub_arena_chunk *next;
  size_t size;  // bytes after this header, the slack not counted
};

namespace {

constexpr size_t kMinChunk = 64 * 1024;
constexpr size_t kMaxChunk = 8 * 1024 * 1024;

// A chunk kept from an earlier parse that holds size bytes at the given
// alignment, taken off the spare list; null when the first spare is too
// small (spares are in the order the earlier parse took them, which a
// similar parse asks for again).
sub_arena_chunk *take_spare(sub_arena *arena, size_t size, size_t align) {
  sub_arena_chunk *c = arena->spare;
  if (!c || c->size < size + align) return nullptr;
  arena->spare = c->next;
  arena->spare_total -= c->size;
  return c;
}

sub_arena_chunk *new_chunk(const sub_arena *arena, size_t size, size_t align) {
  // A new chunk as large as all before it (up to 8 MiB), so a large file
  // soon gets chunks big enough for huge pages; the unused tail of the
  // newest chunk is never touched and costs no memory.
  size_t chunk = arena->total;
  if (chunk < kMinChunk) chunk = kMinChunk;
  if (chunk > kMaxChunk) chunk = kMaxChunk;
  if (size + align > chunk) chunk = size + align;
  size_t bytes = sizeof(sub_arena_chunk) + chunk + SUB_ARENA_SLACK;
  auto *c = static_cast<sub_arena_chunk *>(malloc(bytes));
  if (!c) return nullptr;
  sub_advise_large_block(c, bytes);
  memset(reinterpret_cast<char *>(c) + bytes - SUB_ARENA_SLACK, 0, SUB_ARENA_SLACK);
  c->size = chunk;
  return c;
}

// The allocation that needs another chunk, kept out of line so that the
// common one below stays a few instructions in its callers.
__attribute__((noinline)) void *arena_alloc_in_new_chunk(sub_arena *arena, size_t size, size_t align) {
  sub_arena_chunk *c = take_spare(arena, size, align);
  if (!c) c = new_chunk(arena, size, align);
  if (!c) return nullptr;
  c->next = arena->head;
  arena->head = c;
  arena->total += c->size;
  char *base = reinterpret_cast<char *>(c + 1);
  arena->end = base + c->size;
  uintptr_t aligned = (reinterpret_cast<uintptr_t>(base) + (align - 1)) & ~static_cast<uintptr_t>(align - 1);
  arena->cur = reinterpret_cast<char *>(aligned + size);
  return reinterpret_cast<void *>(aligned);
}

inline void *arena_alloc(sub_arena *arena, size_t size, size_t align) {
  uintptr_t cur = reinterpret_cast<uintptr_t>(arena->cur);
  uintptr_t aligned = (cur + (align - 1)) & ~static_cast<uintptr_t>(align - 1);
  if (arena->cur && aligned + size <= reinterpret_cast<uintptr_t>(arena->end)) {
    arena->cur = reinterpret_cast<char *>(aligned + size);
    return reinterpret_cast<void *>(aligned);
  }
  return arena_alloc_in_new_chunk(arena, size, align);
}

void free_chunks(sub_arena_chunk *c) {
  while (c) {
    sub_arena_chunk *next = c->next;
    free(c);
    c = next;
  }
}

void arena_release(sub_arena *arena) {
  free_chunks(arena->head);
  free_chunks(arena->spare);
  *arena = sub_arena{};
}

// Empties the arena. Its chunks become spares, oldest first, ahead of the
// spares still unused, unless all of them together exceed the bound.
void arena_rewind(sub_arena *arena) {
  if (arena->total + arena->spare_total > SUB_KEPT_MEMORY_MAX) {
    arena_release(arena);
    return;
  }
  sub_arena_chunk *spare = arena->spare;
  for (sub_arena_chunk *c = arena->head; c;) {
    sub_arena_chunk *next = c->next;
    c->next = spare;
    spare = c;
    c = next;
  }
  size_t spare_total = arena->spare_total + arena->total;
  *arena = sub_arena{};
  arena->spare = spare;
  arena->spare_total = spare_total;
}

void format_into(char *buf, size_t size, const char *fmt, va_list ap) {
  if (vsnprintf(buf, size, fmt, ap) < 0) buf[0] = '\0';
}

bool valid_cue(const sub_state &st, int index) { return index >= 0 && index < st.cue_count; }

bool overlaps(const void *p, size_t n, const void *block, size_t size) {
  auto a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(block);
  return block && a < b + size && b < a + n;
}

int store_failed(sub_state &st) {
  st.out_of_memory = true;
  return -1;
}

int cue_array_full(sub_state &st) {
  sub_set_error("oom");
  return store_failed(st);
}

// Room for cap cues in the cue array; false, with the array unchanged, when
// it was refused.
bool resize_cues(sub_state &st, int32_t cap) {
  if (static_cast<size_t>(cap) > SIZE_MAX / sizeof(sub_cue)) return false;
  auto *cues = static_cast<sub_cue *>(realloc(st.cues, sizeof(sub_cue) * static_cast<size_t>(cap)));
  if (!cues) return false;
  st.cues = cues;
  st.cue_cap = cap;
  sub_advise_large_block(cues, sizeof(sub_cue) * static_cast<size_t>(cap));
  return true;
}

// What every empty line points to: it needs no storage of its own.
constexpr char kEmptyLine[] = "";

// Room for one more item in the list where that needs no call: the list
// has room, or its array ends where the arena's free space begins and
// doubles where it stands, or its first array fits in the current chunk.
// False, with nothing changed, otherwise. Most cues have one line: the first
// array has one slot, then doubles. A cue's lines are mostly stored one
// after the other, with nothing else taken from the arena between them.
inline bool reserve_item_here(sub_arena *arena, sub_strlist *list) {
  if (list->count < list->cap) return true;
  const size_t used = sizeof(sub_line) * static_cast<size_t>(list->cap);
  if (list->cap) {
    if (reinterpret_cast<char *>(list->items) + used != arena->cur ||
        static_cast<size_t>(arena->end - arena->cur) < used)
      return false;
    arena->cur += used;
    list->cap *= 2;
    return true;
  }
  uintptr_t aligned = (reinterpret_cast<uintptr_t>(arena->cur) + (alignof(sub_line) - 1)) & ~(alignof(sub_line) - 1);
  if (!arena->cur || aligned + sizeof(sub_line) > reinterpret_cast<uintptr_t>(arena->end)) return false;
  arena->cur = reinterpret_cast<char *>(aligned + sizeof(sub_line));
  list->items = reinterpret_cast<sub_line *>(aligned);
  list->cap = 1;
  return true;
}

// Room for one more item in the list; false when the arena refused it.
bool reserve_item(sub_arena *arena, sub_strlist *list) {
  if (reserve_item_here(arena, list)) return true;
  int32_t cap = list->cap ? list->cap * 2 : 1;
  auto *items =
      static_cast<sub_line *>(arena_alloc(arena, sizeof(sub_line) * static_cast<size_t>(cap), alignof(sub_line)));
  if (!items) return false;
  if (list->count) memcpy(items, list->items, sizeof(sub_line) * static_cast<size_t>(list->count));
  list->items = items;
  list->cap = cap;
  return true;
}

// Whether the n bytes at p lie inside the state's text, so that the NUL
// after them falls on the text or its padding.
bool inside_text(const sub_state &st, const char *p, size_t n) {
  uintptr_t at = reinterpret_cast<uintptr_t>(p), base = reinterpret_cast<uintptr_t>(st.text);
  return st.text && at >= base && at - base <= st.text_len && n <= st.text_len - (at - base);
}

// Whether n bytes of the text may be kept as a view: the NUL written after
// them must not fall inside another view. Views that each begin after the
// end byte of the one before never cut each other; the same view again (a
// lyric shared by several cues) ends at the same byte.
bool may_keep_view(const sub_state &st, const char *p, size_t n) {
  if (!inside_text(st, p, n)) return false;
  const sub_line &last = st.last_view;
  if (!last.text || (p == last.text && n == last.len)) return true;
  return reinterpret_cast<uintptr_t>(p) > reinterpret_cast<uintptr_t>(last.text) + last.len;
}

// Appends n bytes to the list: as a view of the state's text when allowed,
// else as a copy in its arena.
__attribute__((noinline)) int push_line_general(sub_state &st, sub_strlist *list, const char *text, size_t n,
                                                bool allow_view) {
  if (!reserve_item(&st.arena, list)) return store_failed(st);
  sub_line line{kEmptyLine, 0};
  if (n && allow_view && may_keep_view(st, text, n)) {
    line = {text, n};
    st.last_view = line;
    if (st.end_views_as_stored)
      st.text[static_cast<size_t>(text - st.text) + n] = '\0';
    else
      st.views_unended = true;
  } else if (n) {
    auto *copy = static_cast<char *>(arena_alloc(&st.arena, n + 1, 1));
    if (!copy) return store_failed(st);
    memcpy(copy, text, n);
    copy[n] = '\0';
    line = {copy, n};
  }
  list->items[list->count++] = line;
  return 0;
}

// The same. The usual line of a forward reader, a view ended as it is
// stored in an array with room at hand, is stored here without a call, so
// that this step saves no registers; every other goes the general way.
int push_line(sub_state &st, sub_strlist *list, const char *text, size_t n, bool allow_view) {
  if (n && allow_view && st.end_views_as_stored && may_keep_view(st, text, n) && reserve_item_here(&st.arena, list)) {
    st.last_view = {text, n};
    st.text[static_cast<size_t>(text - st.text) + n] = '\0';
    list->items[list->count++] = {text, n};
    return 0;
  }
  return push_line_general(st, list, text, n, allow_view);
}

// Whether the count lines may all be kept as views that get their NUL as
// they are stored: none is empty, each begins after the end byte of the one
// before (the first after the last view stored), and so the first after the
// text's start and the last before its end are enough to have all inside
// it. No NUL written after one then falls inside another.
bool views_in_text_order(const sub_state &st, const sub_line *lines, int count) {
  // 0 when there is no last view: any line begins after it.
  uintptr_t end_before = reinterpret_cast<uintptr_t>(st.last_view.text) + st.last_view.len;
  for (int i = 0; i < count; i++) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(lines[i].text);
    if (at <= end_before || lines[i].len == 0) return false;
    end_before = at + lines[i].len;
  }
  const uintptr_t base = reinterpret_cast<uintptr_t>(st.text);
  return reinterpret_cast<uintptr_t>(lines[0].text) >= base && end_before - base <= st.text_len;
}

// Appends a cue to an array with room for it.
inline int append_cue(sub_state &st, int32_t start_ms, int32_t end_ms, sub_strlist lines) {
  st.cues[st.cue_count] = sub_cue{start_ms, end_ms, lines, 0, 0, 0, SUB_DEFAULT_FONTSIZE};
  return st.cue_count++;
}

// A cue for the current state, the cue array grown first when it is full.
// Out of line: the calls it may make stay out of sub_cue_add's usual step.
__attribute__((noinline)) int add_cue_general(int32_t start_ms, int32_t end_ms) {
  sub_state &st = sub_cur();
  if (st.cue_count >= st.cue_cap) {
    if (st.cue_cap > INT32_MAX / 2) return cue_array_full(st);
    if (!resize_cues(st, st.cue_cap ? st.cue_cap * 2 : 16)) return cue_array_full(st);
  }
  return append_cue(st, start_ms, end_ms, sub_strlist{});
}

inline int add_cue_line(sub_state &st, int index, const char *text, size_t n) {
  if (!valid_cue(st, index)) return -1;
  return push_line(st, &st.cues[index].lines, text, n, true);
}

// The same while another state is current: its lookup is a call, kept out
// of sub_cue_add_line_n's usual step.
__attribute__((noinline)) int add_cue_line_elsewhere(int index, const char *text, size_t n) {
  return add_cue_line(sub_cur(), index, text, n);
}

// The whole cue in one step, when its lines are views ended as they are
// stored and both the cue array and the current chunk have room at hand;
// -1, with nothing changed, otherwise. It makes no call, so that it saves
// no registers.
inline int add_cue_of_views(sub_state &st, int32_t start_ms, int32_t end_ms, const sub_line *lines, int count) {
  if (count <= 0 || !st.end_views_as_stored || st.cue_count >= st.cue_cap || !views_in_text_order(st, lines, count))
    return -1;
  sub_arena &arena = st.arena;
  const uintptr_t aligned =
      (reinterpret_cast<uintptr_t>(arena.cur) + (alignof(sub_line) - 1)) & ~(alignof(sub_line) - 1);
  const size_t bytes = sizeof(sub_line) * static_cast<size_t>(count);
  if (!arena.cur || aligned + bytes > reinterpret_cast<uintptr_t>(arena.end)) return -1;
  arena.cur = reinterpret_cast<char *>(aligned + bytes);
  auto *items = reinterpret_cast<sub_line *>(aligned);
  for (int i = 0; i < count; i++) {
    items[i] = lines[i];
    st.text[static_cast<size_t>(lines[i].text - st.text) + lines[i].len] = '\0';
  }
  st.last_view = lines[count - 1];
  return append_cue(st, start_ms, end_ms, sub_strlist{items, count, count});
}

// Every other cue: the cue, then its lines one by one. Out of line, so that
// the step above stays free of calls.
__attribute__((noinline)) int add_cue_line_by_line(int32_t start_ms, int32_t end_ms, const sub_line *lines, int count) {
  const int index = sub_cue_add(start_ms, end_ms);
  if (index < 0) return -1;
  for (int i = 0; i < count; i++) sub_cue_add_line_n(index, lines[i].text, lines[i].len);
  return index;
}

}  // namespace

void sub_set_error(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  sub_state &st = sub_cur();
  format_into(st.error, sizeof st.error, fmt, ap);
  va_end(ap);
}

void sub_warn(const char *fmt, ...) {
  sub_state &st = sub_cur();
  if (st.warning_count >= SUB_MAX_WARNINGS) return;
  char buf[SUB_WARNING_SIZE];
  va_list ap;
  va_start(ap, fmt);
  format_into(buf, sizeof buf, fmt, ap);
  va_end(ap);
  size_t n = strlen(buf);
  char *copy = static_cast<char *>(malloc(n + 1));
  if (copy) memcpy(copy, buf, n + 1);
  st.warnings[st.warning_count++] = copy;
}

int sub_parser_failed(const char *message) {
  sub_set_error("%s", message);
  return SUB_ERR_NO_CUES;
}

int sub_parser_done(bool found, const char *no_cues_message) {
  return found ? SUB_OK : sub_parser_failed(no_cues_message);
}

size_t sub_text_c_length(const char *text) {
  const sub_state &st = sub_cur();
  return text == st.text && st.text_nul_free ? st.text_len : strlen(text);
}

bool sub_text_known_strict_utf8(const char *text, size_t len) {
  const sub_state &st = sub_cur();
  return text == st.text && len == st.text_len && st.text_strict_utf8;
}

int sub_strlist_push_n(sub_strlist *list, const char *text, size_t n) {
  return push_line(sub_cur(), list, text, n, false);
}

int sub_strlist_push(sub_strlist *list, const char *text) {
  if (!text) text = "";
  return sub_strlist_push_n(list, text, strlen(text));
}

void sub_strlist_free(sub_strlist *list) {
  if (list) *list = sub_strlist{};
}

int sub_cue_add(int32_t start_ms, int32_t end_ms) {
  // The current state is looked up here only when it is g_sub: the other
  // case's thread-local lookup is a call, which would have this step save
  // registers.
  if (g_sub_other_scopes.load(std::memory_order_relaxed) == 0 && g_sub.cue_count < g_sub.cue_cap)
    return append_cue(g_sub, start_ms, end_ms, sub_strlist{});
  return add_cue_general(start_ms, end_ms);
}

void sub_cues_reserve(size_t n) {
  sub_state &st = sub_cur();
  if (n > static_cast<size_t>(INT32_MAX - st.cue_count)) return;
  int32_t cap = st.cue_count + static_cast<int32_t>(n);
  if (cap > st.cue_cap) resize_cues(st, cap);
}

int sub_cue_add_line(int index, const char *text) {
  if (!text) text = "";
  return sub_cue_add_line_n(index, text, strlen(text));
}

int sub_cue_add_line_n(int index, const char *text, size_t n) {
  if (g_sub_other_scopes.load(std::memory_order_relaxed) == 0) return add_cue_line(g_sub, index, text, n);
  return add_cue_line_elsewhere(index, text, n);
}

int sub_cue_add_with_lines(int32_t start_ms, int32_t end_ms, const sub_line *lines, int count) {
  // The current state is looked up here only when it is g_sub: the other
  // case's thread-local lookup is a call.
  if (g_sub_other_scopes.load(std::memory_order_relaxed) == 0) {
    const int index = add_cue_of_views(g_sub, start_ms, end_ms, lines, count);
    if (index >= 0) return index;
  }
  return add_cue_line_by_line(start_ms, end_ms, lines, count);
}

void sub_cues_discard() {
  sub_state &st = sub_cur();
  st.cue_count = 0;
  if (sizeof(sub_cue) * static_cast<size_t>(st.cue_cap) > SUB_KEPT_MEMORY_MAX) {
    free(st.cues);
    st.cues = nullptr;
    st.cue_cap = 0;
  }
  st.out_of_memory = false;
  st.last_view = sub_line{};
  st.views_unended = false;
  arena_rewind(&st.arena);
}

void sub_cues_terminate_views() {
  const sub_state &st = sub_cur();
  if (!st.views_unended) return;
  // Offsets from the start of the text, unsigned: a copy in the arena lies
  // below or beyond it and fails the one comparison.
  const uintptr_t base = reinterpret_cast<uintptr_t>(st.text);
  char *const text = st.text;
  const size_t text_len = st.text_len;
  const sub_cue *const cues = st.cues;
  for (int i = 0, count = st.cue_count; i < count; i++) {
    const sub_line *line = cues[i].lines.items;
    for (const sub_line *end = line + cues[i].lines.count; line < end; line++) {
      uintptr_t at = reinterpret_cast<uintptr_t>(line->text) - base;
      if (at < text_len) text[at + line->len] = '\0';
    }
  }
}

bool sub_state_holds(const void *p, size_t n) {
  const sub_state &st = sub_cur();
  if (overlaps(p, n, st.error, sizeof st.error) || overlaps(p, n, st.result_json, st.result_json_len + 1) ||
      overlaps(p, n, st.text, st.text_len + 1))
    return true;
  for (int i = 0; i < st.warning_count; i++)
    if (st.warnings[i] && overlaps(p, n, st.warnings[i], strlen(st.warnings[i]) + 1)) return true;
  for (const sub_arena_chunk *c = st.arena.head; c; c = c->next)
    if (overlaps(p, n, c + 1, c->size)) return true;
  return false;
}

void sub_attempt_record(int format, int status) {
  sub_state &st = sub_cur();
  if (st.attempt_count >= SUB_MAX_ATTEMPTS) return;
  sub_attempt &a = st.attempts[st.attempt_count++];
  a.format = format;
  a.status = status;
  const char *message = status == SUB_ERR_NO_CUES ? st.error : "";
  size_t n = strnlen(message, sizeof a.message - 1);
  memcpy(a.message, message, n);
  a.message[n] = '\0';
}

void sub_state_release(sub_state &state) {
  free(state.cues);
  arena_release(&state.arena);
  for (int i = 0; i < state.warning_count; i++) free(state.warnings[i]);
  free(state.result_json);
  free(state.json_spare);
  free(state.text);
  state = sub_state_empty();
}

void sub_state_begin_parse() {
  sub_cues_discard();
  sub_state &st = sub_cur();
  sub_state_keep_json_block(st);
  sub_cue *cues = st.cues;
  int32_t cue_cap = st.cue_cap;
  sub_arena arena = st.arena;
  char *json_spare = st.json_spare;
  size_t json_spare_cap = st.json_spare_cap;
  st.cues = nullptr;
  st.arena = sub_arena{};
  st.json_spare = nullptr;
  sub_state_release(st);
  st.cues = cues;
  st.cue_cap = cue_cap;
  st.arena = arena;
  st.json_spare = json_spare;
  st.json_spare_cap = json_spare_cap;
}

void sub_state_drop_spares(sub_state &state) {
  free_chunks(state.arena.spare);
  state.arena.spare = nullptr;
  state.arena.spare_total = 0;
  free(state.json_spare);
  state.json_spare = nullptr;
  state.json_spare_cap = 0;
}

void sub_state_keep_json_block(sub_state &state) {
  if (!state.result_json) return;
  free(state.json_spare);
  state.json_spare = nullptr;
  state.json_spare_cap = 0;
  if (state.result_json_cap <= SUB_KEPT_MEMORY_MAX) {
    state.json_spare = state.result_json;
    state.json_spare_cap = state.result_json_cap;
  } else {
    free(state.result_json);
  }
  state.result_json = nullptr;
  state.result_json_len = 0;
  state.result_json_cap = 0;
}

void sub_state_reset() { sub_state_release(sub_cur()); }
