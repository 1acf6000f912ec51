// LRC lyrics: every lyric line starts with one or more [mm:ss.xx] time tags;
// metadata tags such as [ar:...] or [offset:...] stand on lines of their own.
//
//     [ti:Song]
//     [offset:-250]
//     [00:12.34][01:02.50]Hello
//
// Each time tag gives the line's text one entry; all entries are shifted by
// the offset (milliseconds, positive is earlier), sorted, and each distinct
// time becomes a cue lasting until the next entry, or 3000 ms after the last.
// An entry followed by a second entry of the same time also lasts 3000 ms.
#include "sub_parsers_rich/lrc.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sub.h"
#include "sub_util/format_desc.h"
#include "sub_util/lines.h"
#include "sub_util/numbers.h"
#include "sub_util/state.h"
#include "sub_util/strings.h"

namespace {

// Failure messages.
constexpr char kNoCues[] = "no LRC lyrics";

constexpr int kMaxTimesPerLine = 16;
constexpr size_t kTagBufferSize = 128;
constexpr size_t kKeyMaxLen = 31;
// Lyrics lines mostly take 30 to 60 bytes for each time tag: the entry arrays
// are first given room for one entry in this many bytes of text.
constexpr size_t kBytesPerEntryGuess = 32;

// An array that grows by doubling; a failed growth is remembered.
template <typename T>
struct growing_array {
  T *items = nullptr;
  size_t count = 0;
  size_t cap = 0;
  bool grow_failed = false;
  growing_array() = default;
  growing_array(const growing_array &) = delete;
  growing_array &operator=(const growing_array &) = delete;
  ~growing_array() { free(items); }

  bool push(const T &v) {
    if (count == cap && !reserve(cap ? cap * 2 : 32)) return false;
    items[count++] = v;
    return true;
  }
  bool reserve(size_t n) {
    auto *p = static_cast<T *>(realloc(items, n * sizeof(T)));
    if (!p) {
      grow_failed = true;
      return false;
    }
    items = p;
    cap = n;
    return true;
  }
  // Room for n items at once when it can be had, a guess that saves the
  // copies of doubling; a refusal is no failure, and pushing still grows
  // beyond it.
  void reserve_guess(size_t n) {
    if (n <= cap) return;
    if (auto *p = static_cast<T *>(realloc(items, n * sizeof(T)))) {
      items = p;
      cap = n;
    }
  }
  void release() {
    free(items);
    items = nullptr;
    count = cap = 0;
  }
};

// Where an entry's lyric stands in the text. Below 4 GiB of text a 32-bit
// offset halves the array, which is alive beside the cues being made.
template <typename Offset>
struct lyric_at {
  Offset offset;
  uint32_t len;
};

// The timed lyrics collected: one per time tag, its lyric and its key (time
// and collection index). Collection indices are 32-bit; entries beyond four
// billion are not kept (a text of at least twenty gigabytes).
template <typename Offset>
struct entries {
  const char *text;
  growing_array<lyric_at<Offset>> lyrics;
  growing_array<uint64_t> keys;

  bool full() const { return keys.count == UINT32_MAX; }
  bool push(std::string_view lyric, uint32_t lyric_len, int32_t time_ms) {
    if (full()) return true;
    auto index = static_cast<uint32_t>(keys.count);
    return keys.push(lrc_key(time_ms, index)) && lyrics.push({static_cast<Offset>(lyric.data() - text), lyric_len});
  }
  bool grow_failed() const { return keys.grow_failed || lyrics.grow_failed; }
};

// Minutes and seconds as a time tag gives them, in double precision: minutes
// are widened before multiplying, so huge values saturate instead of
// overflowing, and the product is truncated as it comes ("00:02.01" is 2009).
int32_t minutes_seconds_ms(double minutes, double seconds) {
  return sub_trunc_i32((minutes * 60.0 + seconds) * 1000.0);
}

// A number field as atof reads it; NaN and the infinities count as no number.
// "mm:ss.xx" (the tag starts with a digit and holds a colon): minutes are the
// leading digits, seconds whatever number follows the first colon.
int32_t tag_time_ms(const char *tag, const char *colon) {
  return minutes_seconds_ms(static_cast<double>(sub_atoi(tag)), sub_atof_finite(colon + 1));
}

// The usual time tag, read in one pass without a call: up to nine digits of
// minutes (they stay in the int range), the colon, then up to the closing
// bracket at most fifteen digits with at most one point among or after them
// ("02:15.30"). Their value is the quotient strtod rounds from those digits
// (an integer below 2^53 over a power of ten that is an exact double).
// `content` is what stands between the brackets; false for any other tag,
// which tag_time_ms reads to the same result.
bool read_usual_time(std::string_view content, size_t colon, int32_t *ms) {
  static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  constexpr int kMaxDigits = 15;
  if (colon == 0 || colon > 9) return false;
  auto digit_at = [&](size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(content[i])) - unsigned{'0'};
  };
  uint32_t minutes = 0;
  for (size_t i = 0; i < colon; i++) {
    if (digit_at(i) > 9) return false;
    minutes = minutes * 10 + digit_at(i);
  }
  uint64_t mantissa = 0;
  int digits = 0, fraction = 0;
  bool point = false;
  for (size_t i = colon + 1; i < content.size(); i++) {
    if (digit_at(i) <= 9) {
      mantissa = mantissa * 10 + digit_at(i);
      digits++;
      fraction += point;
    } else if (content[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (digits == 0 || digits > kMaxDigits) return false;
  *ms = minutes_seconds_ms(static_cast<double>(minutes), static_cast<double>(mantissa) / kPow10[fraction]);
  return true;
}

// The time tag nearly every lyrics file writes: up to seven digits of
// minutes, the colon, then "ss.xx" or "ss.xxx" and the ']', read eight
// bytes at a time. `s` is what follows the '[', `avail` how many bytes of
// the line that is. Returns the tag's length through the ']' with the time
// in *ms, or 0 for any other tag. The minutes, digits and point count are
// those read_usual_time finds in the same content, so the time is the same.
// Inline: it runs for nearly every tag of a file.
inline size_t read_short_time(const char *s, size_t avail, int32_t *ms) {
  constexpr size_t kWord = 8;
  if (avail < kWord) return 0;
  uint64_t minutes;
  size_t colon = sub_read_eight_digits(s, &minutes);
  if (colon == 0 || colon >= kWord || s[colon] != ':' || avail - colon - 1 < kWord) return 0;
  const char *seconds = s + colon + 1;
  uint64_t w;
  memcpy(&w, seconds, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  // "00.00" from the first byte up: after the exclusive or each digit byte
  // holds its value and the point is 0. Only a byte that fails carries into
  // the next, so the bytes after the fifth do not disturb the test.
  constexpr uint64_t kShape = 0x30302E3030u;
  constexpr uint64_t kDigitHighBits = 0x8080008080u;
  constexpr uint64_t kPoint = 0xFF0000u;
  uint64_t d = w ^ kShape;
  if ((((d + 0x7676767676767676u) | d) & kDigitHighBits) != 0 || (d & kPoint) != 0) return 0;
  auto byte = [d](int i) { return static_cast<uint32_t>(d >> (8 * i) & 0xFF); };
  uint32_t mantissa = byte(0) * 1000 + byte(1) * 100 + byte(3) * 10 + byte(4);
  double scale = 1e2;
  size_t len = colon + 1 + 6;  // through "ss.xx]"
  if (seconds[5] != ']') {
    uint32_t third = byte(5) - uint32_t{'0'};
    if (third > 9 || seconds[6] != ']') return 0;
    mantissa = mantissa * 10 + third;
    scale = 1e3;
    len++;
  }
  // minutes_seconds_ms for a time that is never negative nor NaN.
  double total = (static_cast<double>(minutes) * 60.0 + static_cast<double>(mantissa) / scale) * 1000.0;
  *ms = total < static_cast<double>(INT32_MAX) ? static_cast<int32_t>(total) : INT32_MAX;
  return len;
}

bool is_offset_key(const char *tag, size_t key_len) {
  static constexpr char kOffset[] = "offset";
  if (key_len > kKeyMaxLen) key_len = kKeyMaxLen;
  return key_len == sizeof kOffset - 1 && sub_mem_ieq(tag, kOffset, key_len);
}

struct line_tags {
  int32_t times[kMaxTimesPerLine];
  int count = 0;
};

// One tag's content: the bytes between its brackets (cut at 127) and the
// position of its first colon (npos when it has none). Numbers are read in
// place when the content is shorter than the cut: they stop at the ']'.
void read_tag(std::string_view content, size_t colon, line_tags *tags, double *offset) {
  if (tags->count < kMaxTimesPerLine && read_usual_time(content, colon, &tags->times[tags->count])) {
    tags->count++;
    return;
  }
  char cut[kTagBufferSize];
  const char *tag = content.data();
  if (content.size() > kTagBufferSize - 1) {
    memcpy(cut, content.data(), kTagBufferSize - 1);
    cut[kTagBufferSize - 1] = '\0';
    tag = cut;
  }
  if (colon >= kTagBufferSize - 1) return;
  if (sub_is_digit(static_cast<unsigned char>(tag[0]))) {
    if (tags->count < kMaxTimesPerLine) tags->times[tags->count++] = tag_time_ms(tag, tag + colon);
  } else if (is_offset_key(tag, colon)) {
    *offset = sub_atof_finite(tag + colon + 1);
  }
}

// The first ']' of the line from `from` on (line.size() when there is none),
// and into *colon the first ':' before it, counted from `from` (left alone
// when there is none).
size_t find_close(std::string_view line, size_t from, size_t *colon) {
  size_t close = from;
#if defined(__SSE2__)
  // One 16-byte block holds most tags whole.
  if (line.size() - from >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(line.data() + from));
    auto closes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(']'))));
    auto colons = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(':'))));
    unsigned before_close = closes ? (closes & (~closes + 1)) - 1 : 0xFFFFu;
    if (colons & before_close) *colon = static_cast<size_t>(__builtin_ctz(colons & before_close));
    if (closes) return from + static_cast<size_t>(__builtin_ctz(closes));
    close = from + 16;
  }
#endif
  for (; close < line.size() && line[close] != ']'; close++)
    if (line[close] == ':' && *colon == std::string_view::npos) *colon = close - from;
  return close;
}

// A line: its leading tags, after any blanks, then one entry per time tag.
// Blanks at its end need no trimming: they end the tags, and the lyric is
// trimmed.
template <typename Offset>
void read_line(std::string_view line, entries<Offset> *found, double *offset) {
  if (!line.empty() && line[0] != '[') line = sub_view_trim(line);
  if (line.empty() || line[0] != '[') return;
  line_tags tags;
  size_t pos = 0;  // the '[' of the current tag
  size_t text_begin = 0;
  for (;;) {
    int32_t ms;
    size_t close;  // the current tag's ']'
    if (size_t len = read_short_time(line.data() + pos + 1, line.size() - pos - 1, &ms)) {
      if (tags.count < kMaxTimesPerLine) tags.times[tags.count++] = ms;
      close = pos + len;
    } else {
      size_t colon = std::string_view::npos;
      close = find_close(line, pos + 1, &colon);
      if (close == line.size()) {
        text_begin = pos;
        break;
      }
      read_tag(line.substr(pos + 1, close - pos - 1), colon, &tags, offset);
    }
    pos = close + 1;
    if (pos >= line.size() || line[pos] != '[') {
      text_begin = pos;
      break;
    }
  }
  if (tags.count == 0) return;
  std::string_view lyric = sub_view_trim(line.substr(text_begin));
  uint32_t lyric_len = lyric.size() > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(lyric.size());
  for (int i = 0; i < tags.count; i++)
    if (!found->push(lyric, lyric_len, tags.times[i])) return;
}

int32_t shifted(int32_t time_ms, double offset) { return sub_trunc_i32(static_cast<double>(time_ms) - offset); }

// What the cues are made from: the head of each run of equal times in key
// order with its lyric, and a bit a head saying whether more entries share
// its time (its cue then lasts the default duration). For most files a head
// an entry, a third smaller than keys and lyrics together, which are given
// back before the cues take memory.
template <typename Offset>
struct cue_heads {
  struct head {
    int32_t start;
    lyric_at<Offset> lyric;
  };
  growing_array<head> heads;
  growing_array<uint64_t> repeated;

  // How many distinct times the sorted keys hold.
  static size_t count_runs(const uint64_t *keys, size_t n) {
    size_t count = 0;
    for (size_t i = 0; i < n; i++) count += i == 0 || lrc_key_time(keys[i]) != lrc_key_time(keys[i - 1]);
    return count;
  }

  bool collect(const entries<Offset> &found) {
    const uint64_t *keys = found.keys.items;
    size_t n = found.keys.count;
    // Room for a head an entry, which saves counting the runs first: what
    // is never written is never touched. The exact count where that much is
    // refused.
    heads.reserve_guess(n);
    if (heads.cap < n && !heads.reserve(count_runs(keys, n))) return false;
    size_t words = n / 64 + 1;
    if (!repeated.reserve(words)) return false;
    memset(repeated.items, 0, words * sizeof(uint64_t));
    for (size_t i = 0; i < n;) {
      int32_t start = lrc_key_time(keys[i]);
      size_t next = i + 1;
      while (next < n && lrc_key_time(keys[next]) == start) next++;
      size_t h = heads.count;
      heads.push({start, found.lyrics.items[lrc_key_index(keys[i])]});
      if (next - i > 1) repeated.items[h / 64] |= uint64_t{1} << (h % 64);
      i = next;
    }
    return true;
  }

  // One cue a head, lasting until the next head's time. A lyric that stands
  // before the one of the head ahead of it in the text is copied, not kept in
  // place (see sub_cue_add_line_n), and the text has long left the cache:
  // such lyrics are fetched a few heads ahead.
  void add_cues(const char *text) const {
    constexpr size_t kAhead = 16;
    sub_cues_reserve(heads.count);
    for (size_t h = 0; h < heads.count; h++) {
      if (size_t a = h + kAhead; a < heads.count && heads.items[a].lyric.offset < heads.items[a - 1].lyric.offset)
        __builtin_prefetch(text + heads.items[a].lyric.offset);
      int32_t start = heads.items[h].start;
      bool alone = !(repeated.items[h / 64] >> (h % 64) & 1);
      int32_t end = alone && h + 1 < heads.count ? heads.items[h + 1].start : sub_default_end_ms(start);
      int index = sub_cue_add(start, end);
      if (index >= 0) sub_cue_add_line_n(index, text + heads.items[h].lyric.offset, heads.items[h].lyric.len);
    }
  }
};

// Merges the ascending runs keys [0, kept) and spare [0, moved) into keys
// [0, kept + moved), from the back.
void merge_from_back(uint64_t *keys, size_t kept, const uint64_t *spare, size_t moved) {
  for (size_t w = kept + moved; moved > 0;)
    keys[--w] = kept > 0 && keys[kept - 1] > spare[moved - 1] ? keys[--kept] : spare[--moved];
}

// Lyrics mostly run in time order, some lines carrying a second tag far
// ahead: the keys are then two ascending runs interleaved. One pass splits
// them (the first run kept in place, the other in spare) and a second merges
// them from the back. Keys are distinct (their low half is the index), so
// any sort of them is the sort by (time, index). False when they are not two
// such runs, with the part split merged back: keys of equal time then still
// stand in index order, since every key of that part comes before the rest.
bool merge_two_runs(uint64_t *keys, size_t n, uint64_t *spare) {
  size_t kept = 0, moved = 0;
  for (size_t i = 0; i < n; i++) {
    uint64_t key = keys[i];
    if (kept == 0 || key >= keys[kept - 1]) {
      keys[kept++] = key;
    } else if (moved == 0 || key >= spare[moved - 1]) {
      spare[moved++] = key;
    } else {
      merge_from_back(keys, kept, spare, moved);
      return false;
    }
  }
  merge_from_back(keys, kept, spare, moved);
  return true;
}

// Keys enter in index order, and keys of equal time stay so when
// merge_two_runs declines, so a stable sort by time alone sorts them by
// (time, index): three counting passes of 11 bits over the time half, each
// skipped when all keys share that digit. Small inputs take std::sort, two
// interleaved ascending runs merge_two_runs.
bool sort_by_time(uint64_t *keys, size_t n) {
  constexpr int kDigitBits = 11;
  constexpr size_t kBuckets = size_t{1} << kDigitBits;
  constexpr int kPasses = 3;
  if (n < 1024) {
    std::sort(keys, keys + n);
    return true;
  }
  static_assert(kPasses * kDigitBits >= 32);
  struct histograms {
    size_t counts[kPasses][kBuckets];
  };
  auto *h = static_cast<histograms *>(calloc(1, sizeof(histograms)));
  auto *spare = static_cast<uint64_t *>(malloc(n * sizeof(uint64_t)));
  if (!h || !spare) {
    free(h);
    free(spare);
    return false;
  }
  if (merge_two_runs(keys, n, spare)) {
    free(spare);
    free(h);
    return true;
  }
  auto &counts = h->counts;
  auto digit = [](uint64_t key, int pass) { return (key >> (32 + pass * kDigitBits)) & (kBuckets - 1); };
  for (size_t i = 0; i < n; i++)
    for (int pass = 0; pass < kPasses; pass++) counts[pass][digit(keys[i], pass)]++;
  uint64_t *from = keys, *to = spare;
  for (int pass = 0; pass < kPasses; pass++) {
    if (counts[pass][digit(keys[0], pass)] == n) continue;
    size_t offset = 0;
    for (size_t &count : counts[pass]) {
      size_t c = count;
      count = offset;
      offset += c;
    }
    for (size_t i = 0; i < n; i++) to[counts[pass][digit(from[i], pass)]++] = from[i];
    std::swap(from, to);
  }
  if (from != keys) memcpy(keys, from, n * sizeof(uint64_t));
  free(spare);
  free(h);
  return true;
}

// The marks in a word. Times mostly rise through a file, so the words below
// the entries reached are full and those above empty; those are counted
// without the bit count, which is a call where the target has no popcount
// instruction.
uint32_t marks_in(uint64_t word) {
  if (word == 0) return 0;
  if (word == ~uint64_t{0}) return 64;
  return static_cast<uint32_t>(__builtin_popcountll(word));
}

// Counts marked collection indices; marks arrive in time order, so a count
// up to an index is that entry's position among the entries seen so far.
// A bit per index; the 64-bit words form groups of eight, each word holding
// how many marks its group has before it, and a Fenwick tree counts the
// groups (it is 512 times smaller than one over the indices). Marks come in
// batches between counts, mostly in a few places of the text: a batch
// recounts only the groups it touched, unless it touched so many that
// recounting them all and rebuilding the tree costs less.
struct marked_indices {
  static constexpr size_t kGroupWords = 8;
  struct group {
    uint32_t marks;
    bool touched;  // by the batch being synced
  };
  uint64_t *bits = nullptr;
  uint16_t *before = nullptr;  // per word
  group *groups = nullptr;
  uint32_t *touched = nullptr;  // the groups the batch touched, each once
  uint32_t *tree = nullptr;     // 1-based, over groups
  size_t words = 0;
  size_t group_count = 0;
  ~marked_indices() {
    free(bits);
    free(before);
    free(groups);
    free(touched);
    free(tree);
  }

  bool init(size_t n) {
    words = n / 64 + 1;
    group_count = (words + kGroupWords - 1) / kGroupWords;
    bits = static_cast<uint64_t *>(calloc(words, sizeof(uint64_t)));
    before = static_cast<uint16_t *>(calloc(words, sizeof(uint16_t)));
    groups = static_cast<group *>(calloc(group_count, sizeof(group)));
    touched = static_cast<uint32_t *>(calloc(group_count, sizeof(uint32_t)));
    tree = static_cast<uint32_t *>(calloc(group_count + 1, sizeof(uint32_t)));
    return bits && before && groups && touched && tree;
  }
  // Marks the indices of keys [begin, end) and brings the counts up to date.
  void sync(const uint64_t *begin, const uint64_t *end) {
    size_t touched_count = mark(begin, end);
    size_t tree_steps = static_cast<size_t>(std::bit_width(group_count));
    if (touched_count * (kGroupWords + tree_steps) >= words + group_count) {
      rebuild();
      return;
    }
    for (size_t t = 0; t < touched_count; t++) {
      uint32_t added = recount(touched[t]);
      for (size_t p = touched[t] + size_t{1}; p <= group_count; p += p & (~p + 1)) tree[p] += added;
    }
  }
  // Marked indices from 0 to i.
  uint64_t count_upto(size_t i) const {
    size_t w = i / 64;
    uint64_t sum = marks_in(bits[w] & ((uint64_t{2} << (i % 64)) - 1)) + before[w];
    for (size_t p = w / kGroupWords; p > 0; p -= p & (~p + 1)) sum += tree[p];
    return sum;
  }

 private:
  // Sets the bits, and lists each group they fall in once; returns how many.
  size_t mark(const uint64_t *begin, const uint64_t *end) {
    size_t touched_count = 0;
    for (const uint64_t *k = begin; k < end; k++) {
      size_t i = lrc_key_index(*k), g = i / 64 / kGroupWords;
      bits[i / 64] |= uint64_t{1} << (i % 64);
      if (!groups[g].touched) {
        groups[g].touched = true;
        touched[touched_count++] = static_cast<uint32_t>(g);
      }
    }
    for (size_t t = 0; t < touched_count; t++) groups[touched[t]].touched = false;
    return touched_count;
  }
  // Recounts every group and builds the tree over them in linear time.
  void rebuild() {
    for (size_t g = 0; g < group_count; g++) {
      recount(g);
      tree[g + 1] = groups[g].marks;
    }
    for (size_t p = 1; p <= group_count; p++) {
      size_t parent = p + (p & (~p + 1));
      if (parent <= group_count) tree[parent] += tree[p];
    }
  }
  // Counts group g's words again; returns how many marks it gained.
  uint32_t recount(size_t g) {
    uint32_t sum = 0;
    for (size_t w = g * kGroupWords; w < std::min(words, (g + 1) * kGroupWords); w++) {
      before[w] = static_cast<uint16_t>(sum);
      sum += marks_in(bits[w]);
    }
    uint32_t gained = sum - groups[g].marks;
    groups[g].marks = sum;
    return gained;
  }
};

// Which entry of a run of k >= 2 equal times the exchange sort leaves first.
// Among the entries at or below this time in collection order, let `below`
// be how many are earlier and q(1) < ... < q(k) the positions of the run.
// The sort's passes carry the head candidate from position `below` down by
// the number of run positions beneath it until it lands on one of them.
// Within one gap between run positions that step is constant, so each gap
// is crossed in one division, and the walk visits every gap at most once.
size_t exchange_sort_head(const uint64_t *run, size_t k, uint64_t below, const marked_indices &marked) {
  auto q = [&](size_t i) { return marked.count_upto(lrc_key_index(run[i - 1])) - 1; };
  uint64_t p = below;
  // j = how many run positions lie below p.
  size_t lo = 0, hi = k;
  while (lo < hi) {
    size_t mid = (lo + hi + 1) / 2;
    if (q(mid) < p)
      lo = mid;
    else
      hi = mid - 1;
  }
  size_t j = lo;
  for (;;) {
    if (j < k && q(j + 1) == p) return j;
    // p >= q(1) always holds (every entry before the run's first is earlier
    // in time), so j > 0 here; the test only guards the division.
    if (j == 0) return 0;
    uint64_t qj = q(j);
    p -= (p - qj + j - 1) / j * j;
    for (; j > 0; j--) {
      uint64_t qi = q(j);
      if (qi == p) return j - 1;
      if (qi < p) break;
    }
  }
}

}  // namespace

namespace {

// Each entry's key is made with the time of its tag; the offset, which any
// line may set, shifts them all once every line is read.
template <typename Offset>
int parse_lrc(const char *text, size_t text_len) {
  entries<Offset> found{text, {}, {}};
  found.keys.reserve_guess(text_len / kBytesPerEntryGuess);
  found.lyrics.reserve_guess(text_len / kBytesPerEntryGuess);
  double offset = 0.0;
  sub_line_reader reader(text, text_len);
  std::string_view line;
  while (reader.next_cstr(line)) read_line(line, &found, &offset);
  if (found.grow_failed()) return SUB_ERR_NOMEM;
  if (found.keys.count == 0) return sub_parser_failed(kNoCues);
  uint64_t *keys = found.keys.items;
  for (size_t i = 0; i < found.keys.count; i++)
    keys[i] = lrc_key(shifted(lrc_key_time(keys[i]), offset), lrc_key_index(keys[i]));
  if (lrc_order(keys, found.keys.count) != 0) return SUB_ERR_NOMEM;
  cue_heads<Offset> made;
  if (!made.collect(found)) return SUB_ERR_NOMEM;
  found.keys.release();
  found.lyrics.release();
  // The text has been read whole, cue making reads only the lyrics it copies
  // (a NUL after another lyric is never inside one), and the parse succeeds
  // from here on: each lyric kept in place may get its NUL as it is stored.
  sub_views_end_as_stored nul_as_stored;
  made.add_cues(text);
  return sub_parser_done(true, kNoCues);
}

}  // namespace

int sub_parse_lrc(const char *text, size_t text_len) {
  return text_len <= UINT32_MAX ? parse_lrc<uint32_t>(text, text_len) : lrc_parse_with_wide_offsets(text, text_len);
}

int lrc_parse_with_wide_offsets(const char *text, size_t text_len) { return parse_lrc<uint64_t>(text, text_len); }

int lrc_order(uint64_t *keys, size_t n) {
  if (!std::is_sorted(keys, keys + n) && !sort_by_time(keys, n)) return -1;
  bool has_runs = false;
  for (size_t i = 1; i < n && !has_runs; i++) has_runs = lrc_key_time(keys[i]) == lrc_key_time(keys[i - 1]);
  if (!has_runs) return 0;
  marked_indices marked;
  if (!marked.init(n)) return -1;
  size_t synced = 0;
  for (size_t begin = 0; begin < n;) {
    size_t end = begin + 1;
    while (end < n && lrc_key_time(keys[end]) == lrc_key_time(keys[begin])) end++;
    if (end - begin > 1) {
      marked.sync(keys + synced, keys + end);
      synced = end;
      std::swap(keys[begin], keys[begin + exchange_sort_head(keys + begin, end - begin, begin, marked)]);
    }
    begin = end;
  }
  return 0;
}

extern const sub_format_desc sub_format_lrc = {
    .name = "lrc", .parse = sub_parse_lrc, .messages = {kNoCues}, .extensions = {".lrc"}};
