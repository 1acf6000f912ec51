// Content rules, tried in a fixed order; the first that matches decides:
// WEBVTT at the start, ASS section names, [INFORMATION] at the start, SAMI
// tags, Bilibili <d p=, TTML markers, YouTube <text start= dur=, then the
// first bytes ([ for LRC, { or [ for MicroDVD and JSON), then an arrow (SRT).
//
// The substring facts are gathered in one pass over the examined bytes, so a
// large file with a byte-order mark (which is examined whole) costs one scan;
// YouTube's two attributes are looked for afterwards, and only in a text that
// has its <text element.
#include "sub_api/detect.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstring>
#include <string_view>

#include "sub.h"
#include "sub_api/registry.h"
#include "sub_util/strings.h"

namespace {

struct content_facts {
  bool ass = false, sami = false, bilibili = false, ttml = false;
  bool yt_text = false, yt_start = false, yt_dur = false;
  bool lrc_tag = false;   // "[ti:" or "[ar:"
  bool lrc_time = false;  // "[0", "[1" or "[ti"
  bool colon = false, close_bracket = false;
  bool close_brace = false, open_brace_after_first = false;
  bool json_c = false, json_m = false;
  bool arrow = false;
};

bool has_at(std::string_view s, size_t i, std::string_view lit) { return s.substr(i, lit.size()) == lit; }

bool has_at_icase(std::string_view s, size_t i, std::string_view lit) {
  return i + lit.size() <= s.size() && sub_view_istart(s.substr(i), lit);
}

void scan_at_lt(std::string_view s, size_t i, content_facts &f) {
  f.sami = f.sami || has_at_icase(s, i, "<sami") || has_at_icase(s, i, "<sync ");
  f.bilibili = f.bilibili || has_at(s, i, "<d p=") || has_at(s, i, "<d p =\"");
  f.ttml = f.ttml || has_at_icase(s, i, "<tt ") || has_at_icase(s, i, "<tt>") || has_at_icase(s, i, "<p begin=");
  f.yt_text = f.yt_text || has_at(s, i, "<text ");
}

void scan_at_bracket(std::string_view s, size_t i, content_facts &f) {
  f.ass = f.ass || has_at_icase(s, i, "[script info]") || has_at_icase(s, i, "[v4+ styles]") ||
          has_at_icase(s, i, "[events]");
  f.lrc_tag = f.lrc_tag || has_at(s, i, "[ti:") || has_at(s, i, "[ar:");
  f.lrc_time = f.lrc_time || has_at(s, i, "[0") || has_at(s, i, "[1") || has_at(s, i, "[ti");
}

void scan_at(std::string_view s, size_t i, content_facts &f) {
  switch (s[i]) {
    case '<': scan_at_lt(s, i, f); break;
    case '[': scan_at_bracket(s, i, f); break;
    case 't':
    case 'T': f.ttml = f.ttml || has_at_icase(s, i, "ttml"); break;
    case ':': f.colon = true; break;
    case ']': f.close_bracket = true; break;
    case '}': f.close_brace = true; break;
    case '{': f.open_brace_after_first = f.open_brace_after_first || i > 0; break;
    case '"':
      f.json_c = f.json_c || has_at(s, i, "\"c\"");
      f.json_m = f.json_m || has_at(s, i, "\"m\"");
      break;
    case '-': f.arrow = f.arrow || has_at(s, i, "->") || has_at(s, i, "- >"); break;
    default: break;
  }
}

#if defined(__SSE2__)
// The bytes scan_at still has a fact to learn from, one bit each.
enum wanted_bytes : unsigned {
  kWantLt = 1 << 0,
  kWantBracket = 1 << 1,
  kWantTt = 1 << 2,
  kWantDash = 1 << 3,
  kWantColon = 1 << 4,
  kWantCloseBracket = 1 << 5,
  kWantCloseBrace = 1 << 6,
  kWantOpenBrace = 1 << 7,
  kWantQuote = 1 << 8,
  kWantAfterBracketStart = kWantColon | kWantCloseBracket | kWantCloseBrace | kWantOpenBrace | kWantQuote,
};

// Colons, closing brackets, braces and the JSON keys are read only by the
// rules for a text that begins with '[' or '{' (LRC, MicroDVD, AcFun), and
// so are LRC's bracketed tags: in any other text they cannot change a
// verdict, and are not worth a stop.
unsigned wanted(const content_facts &f, bool bracket_start) {
  unsigned want = 0;
  if (!(f.sami && f.bilibili && f.ttml && f.yt_text)) want |= kWantLt;
  if (!f.ass || (bracket_start && !(f.lrc_tag && f.lrc_time))) want |= kWantBracket;
  if (!f.ttml) want |= kWantTt;
  if (!f.arrow) want |= kWantDash;
  if (!bracket_start) return want;
  if (!f.colon) want |= kWantColon;
  if (!f.close_bracket) want |= kWantCloseBracket;
  if (!f.close_brace) want |= kWantCloseBrace;
  if (!f.open_brace_after_first) want |= kWantOpenBrace;
  if (!(f.json_c && f.json_m)) want |= kWantQuote;
  return want;
}

// Bytes of v that are c, as all ones.
__m128i bytes_equal(__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }

// The places among the 32 bytes at p (33 readable) where scan_at may learn
// a wanted fact, one bit each: a byte that may begin one of its strings, with
// the byte after it where that tells, so that letters in prose seldom stop
// the scan. Each test of `want` serves both 16-byte halves.
unsigned places_to_look(const char *p, unsigned want) {
  auto load = [p](size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + at)); };
  const __m128i v[2] = {load(0), load(16)}, next[2] = {load(1), load(17)};
  // '<' and '[' begin facts that stay wanted in nearly every text, so they
  // are looked at without a test: a stop at a known fact only learns nothing.
  __m128i places[2];
  for (int h = 0; h < 2; h++) places[h] = _mm_or_si128(bytes_equal(v[h], '<'), bytes_equal(v[h], '['));
  auto add = [&](auto hits) {
    for (int h = 0; h < 2; h++) places[h] = _mm_or_si128(places[h], hits(v[h], next[h]));
  };
  auto byte = [&](char c) { add([c](__m128i at, __m128i) { return bytes_equal(at, c); }); };
  if (want & kWantTt) {
    add([](__m128i at, __m128i after) {
      __m128i lower = _mm_set1_epi8(0x20);
      return _mm_and_si128(bytes_equal(_mm_or_si128(at, lower), 't'), bytes_equal(_mm_or_si128(after, lower), 't'));
    });
  }
  if (want & kWantDash) {
    add([](__m128i at, __m128i after) {
      return _mm_and_si128(bytes_equal(at, '-'), _mm_or_si128(bytes_equal(after, '>'), bytes_equal(after, ' ')));
    });
  }
  if (want & kWantAfterBracketStart) {
    if (want & kWantColon) byte(':');
    if (want & kWantCloseBracket) byte(']');
    if (want & kWantCloseBrace) byte('}');
    if (want & kWantOpenBrace) byte('{');
    if (want & kWantQuote) {
      add([](__m128i at, __m128i after) {
        return _mm_and_si128(bytes_equal(at, '"'), _mm_or_si128(bytes_equal(after, 'c'), bytes_equal(after, 'm')));
      });
    }
  }
  unsigned low = static_cast<unsigned>(_mm_movemask_epi8(places[0]));
  unsigned high = static_cast<unsigned>(_mm_movemask_epi8(places[1]));
  return low | high << 16;
}
#endif

// A text examined whole (one with a byte-order mark) may be megabytes long:
// it is taken 32 bytes at a time, stopping only where scan_at may learn a
// fact not yet known that a rule may still read, and not at all once there
// is none; the last bytes, and every byte of the portable build, one by one.
content_facts scan(std::string_view s, [[maybe_unused]] bool bracket_start) {
  content_facts f;
  size_t i = 0;
#if defined(__SSE2__)
  for (unsigned want = wanted(f, bracket_start); want && i + 33 <= s.size(); i += 32) {
    const char *p = s.data() + i;
    unsigned places = places_to_look(p, want);
    if (!places) continue;
    for (; places; places &= places - 1) scan_at(s, i + static_cast<size_t>(__builtin_ctz(places)), f);
    want = wanted(f, bracket_start);
  }
#endif
  for (; i < s.size(); i++) scan_at(s, i, f);
  if (f.yt_text) {
    f.yt_start = s.find("start=") != std::string_view::npos;
    f.yt_dur = s.find("dur=") != std::string_view::npos;
  }
  return f;
}

// The examined text: after a UTF-8 mark everything, else the first 8192
// bytes; leading blanks skipped; ending at the first NUL like a C string.
// `room` is the examined length left after the blanks, which the two prefix
// rules compare against.
std::string_view examined_text(const char *data, size_t len, size_t &room) {
  if (len >= 3 && memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
    data += 3;
    len -= 3;
  } else if (len > SUB_DETECT_LIMIT) {
    len = SUB_DETECT_LIMIT;
  }
  size_t skip = 0;
  while (skip < len && sub_is_blank(static_cast<unsigned char>(data[skip]))) skip++;
  room = len - skip;
  return sub_view_cstr(std::string_view(data + skip, room));
}

// What the rules look at.
struct examined {
  std::string_view s;
  size_t room;
  content_facts f;
  char c0;
  unsigned char c1;
};

struct content_rule {
  int id;
  bool (*matches)(const examined &);
};

bool bracket_start(char c0) { return c0 == '{' || c0 == '['; }
bool bracket_start(const examined &e) { return bracket_start(e.c0); }

constexpr content_rule kRules[] = {
    {SUB_FORMAT_VTT, [](const examined &e) { return e.room >= 6 && e.s.starts_with("WEBVTT"); }},
    {SUB_FORMAT_ASS, [](const examined &e) { return e.f.ass; }},
    {SUB_FORMAT_SUBVIEWER, [](const examined &e) { return e.room >= 13 && e.s.starts_with("[INFORMATION]"); }},
    {SUB_FORMAT_SAMI, [](const examined &e) { return e.f.sami; }},
    {SUB_FORMAT_BILIBILI, [](const examined &e) { return e.f.bilibili; }},
    {SUB_FORMAT_TTML, [](const examined &e) { return e.f.ttml; }},
    {SUB_FORMAT_YTXML, [](const examined &e) { return e.f.yt_text && e.f.yt_start && e.f.yt_dur; }},
    {SUB_FORMAT_LRC,
     [](const examined &e) {
       return e.c0 == '[' && (e.f.lrc_tag || (sub_is_digit(e.c1) && e.f.colon)) && e.f.close_bracket && e.f.lrc_time;
     }},
    {SUB_FORMAT_MICRODVD,
     [](const examined &e) {
       return bracket_start(e) && e.f.close_brace && e.f.open_brace_after_first && (e.c1 == '-' || sub_is_digit(e.c1));
     }},
    {SUB_FORMAT_ACFUN, [](const examined &e) { return bracket_start(e) && e.f.json_c && e.f.json_m; }},
    {SUB_FORMAT_SRT, [](const examined &e) { return e.f.arrow; }},
};
static_assert(sub_names_each_format_once(kRules, [](const content_rule &r) { return r.id; }),
              "detection has one content rule for every format of the registry");

}  // namespace

int sub_detect_candidates(const char *data, size_t len, int ids[SUB_FORMAT_COUNT]) {
  if (!data) return 0;
  examined e;
  e.s = examined_text(data, len, e.room);
  e.c0 = e.s.empty() ? '\0' : e.s[0];
  e.c1 = e.s.size() < 2 ? '\0' : static_cast<unsigned char>(e.s[1]);
  e.f = scan(e.s, bracket_start(e));
  int n = 0;
  for (const content_rule &rule : kRules)
    if (rule.matches(e)) ids[n++] = rule.id;
  return n;
}

int ext_hint(const char *filename) {
  if (!filename) return -1;
  const char *dot = strrchr(filename, '.');
  if (!dot) return -1;
  for (const sub_format_entry &format : kSubFormats) {
    for (const char *ext : format.desc->extensions)
      if (ext && sub_str_ieq(ext, dot)) return format.id;
  }
  return -1;
}

extern "C" SUB_API int sub_detect_format(const char *data, size_t len, const char *filename) noexcept {
  if (!data && len != 0) return -1;
  int ids[SUB_FORMAT_COUNT];
  if (data && sub_detect_candidates(data, len, ids) > 0) return ids[0];
  return ext_hint(filename);
}
