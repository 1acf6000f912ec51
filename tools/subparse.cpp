// subparse: parses timed-text files with libsub and prints the results, or
// converts them. It uses the public C interfaces only, linking libsub.so
// (one file) and libsubdoc.so (several, see batch.cpp; --to and --fps, see
// convert.cpp) like any host.
#include <getopt.h>
#include <sub.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "cli.h"

namespace subparse {
namespace {

// Written to standard output for --help. The limits and exit statuses it names are also held in
// read_value, check_combinations and the code that returns them, so a change in one place has to
// be made in the other.
const char kUsage[] =
    "Usage: subparse [OPTION]... FILE...\n"
    "  or:  subparse --to=TARGET [OPTION]... FILE... [-o OUT]\n"
    "Parse subtitle, lyrics or danmaku files and print their cues as JSON, or\n"
    "convert them to another format.\n"
    "FILE may be - for standard input. With one FILE, the result is printed as it\n"
    "is; with several, or with -r, each file gives one line, in the order given:\n"
    "{\"file\":NAME,\"format\":...,\"cues\":[...],\"warnings\":[...]} or\n"
    "{\"file\":NAME,\"error\":MESSAGE,\"status\":N,\"warnings\":[...]}.\n"
    "With --to, one FILE is written to standard output or -o OUT; several are each\n"
    "written beside their FILE with the target's suffix (a.ass gives a.srt), or\n"
    "under -o OUT, and each gives the line {\"file\":NAME,\"output\":PATH,\n"
    "\"format\":...,\"cue_count\":N,\"dropped\":N,\"warnings\":[...]} or the error line.\n"
    "No conversion replaces a FILE or another's conversion.\n"
    "\n"
    "Options:\n"
    "  -f, --format=NAME     parse as this format (a name or id of --list-formats);\n"
    "                        default: recognise it from the content\n"
    "  -e, --encoding=NAME   the file's character encoding (cp1252, gbk, shift_jis,\n"
    "                        ... any name iconv knows); default: UTF-8 with a\n"
    "                        Windows-1252 fallback, or what a byte-order mark says\n"
    "  -r, --recursive=DIR   every file under DIR whose name has a suffix of\n"
    "                        --list-formats, in the order of their paths\n"
    "  -j, --jobs=N          parse N files at a time (default 1)\n"
    "      --fps=RATE        frames a second of MicroDVD input that announces no\n"
    "                        rate of its own (above 1 and below 120; default 25)\n"
    "      --detect          print the name of the recognised format (using the file\n"
    "                        name too) instead of parsing\n"
    "      --pretty          indent the JSON (one FILE only)\n"
    "      --list-formats    print the id, name and file name suffixes of every\n"
    "                        format\n"
    "  -h, --help            display this help and exit\n"
    "      --version         output version information and exit\n"
    "\n"
    "Converting:\n"
    "  -t, --to=TARGET       write srt, vtt, ass, lrc, json (times, plain lines,\n"
    "                        styled spans) or text (the plain lines) instead of the\n"
    "                        result JSON; styling the target cannot show is dropped\n"
    "  -o, --output=OUT      with one FILE: write to OUT (default: standard output);\n"
    "                        with several: write each into the directory OUT, by\n"
    "                        its name (-r: by its path under DIR)\n"
    "      --shift=MS        add MS milliseconds to every time (negative: earlier;\n"
    "                        times below 0 become 0)\n"
    "  For --to=ass:\n"
    "      --resolution=WxH  the canvas (PlayResX, PlayResY; default 1920x1080)\n"
    "      --font=NAME       the font of the default style (default Arial)\n"
    "      --font-size=SIZE  its size (default: height / 18; for danmaku the size of\n"
    "                        a size-25 comment, height / 22.5)\n"
    "  Danmaku, for --to=ass: scrolling comments cross the screen in lanes that\n"
    "  they never catch up in, top and bottom ones hold in lanes of their own:\n"
    "      --scroll-time=MS  how long a comment takes to cross (default 8000)\n"
    "      --hold-time=MS    how long a top or bottom comment stays (default 4000)\n"
    "      --opacity=X       from above 0 (clear) to 1 (opaque, the default)\n"
    "      --lane-fill=X     the share of the height lanes may fill, above 0 to 1\n"
    "                        (default 1); comments that find no lane are dropped\n"
    "                        and counted\n"
    "\n"
    "Warnings of one FILE go to standard error. A batch of many files shows its\n"
    "progress on standard error when that is a terminal and standard output is not.\n"
    "\n"
    "Exit status:\n"
    "  0   parsed (or recognised, with --detect; converted, with --to)\n"
    "  1   unknown format id; with --detect, no format recognised\n"
    "  2   encoding failed\n"
    "  3   empty input\n"
    "  4   out of memory\n"
    "  5   no cues found\n"
    "  64  bad usage\n"
    "  66  the file cannot be read\n"
    "  73  an output file cannot be created, or would replace a FILE\n"
    "  74  the output cannot be written\n"
    "With several files, the status of the first file that failed.\n";

const char kHint[] = "Try 'subparse --help' for more information.\n";

// Long options without a short form; the first few are flags.
enum long_only_option {
  // Values start at 256, above every character, so none can be taken for a short option's letter.
  // The order matters too: option_error takes the range from kOptDetect up to kOptShift as flags
  // without a value.
  kOptDetect = 256,
  kOptPretty,
  kOptListFormats,
  kOptVersion,
  kOptShift,  // the first with a value
  kOptFps,
  // From here to kOptLaneFill come the options that go with --to=ass only. conversion_options_seen
  // tests this range, so a new ASS option belongs inside it and any other outside it.
  kOptResolution,
  kOptFont,
  kOptFontSize,
  kOptScrollTime,
  kOptHoldTime,
  kOptOpacity,
  kOptLaneFill,
};

// With a null flag pointer, getopt_long returns the last member of the matching row, so a long
// option and its short letter reach the same case in parse_args. The row of nulls ends the search
// both there and in long_name.
const option kLongOptions[] = {
    {"format", required_argument, nullptr, 'f'},
    {"encoding", required_argument, nullptr, 'e'},
    {"recursive", required_argument, nullptr, 'r'},
    {"jobs", required_argument, nullptr, 'j'},
    {"to", required_argument, nullptr, 't'},
    {"output", required_argument, nullptr, 'o'},
    {"shift", required_argument, nullptr, kOptShift},
    {"fps", required_argument, nullptr, kOptFps},
    {"resolution", required_argument, nullptr, kOptResolution},
    {"font", required_argument, nullptr, kOptFont},
    {"font-size", required_argument, nullptr, kOptFontSize},
    {"scroll-time", required_argument, nullptr, kOptScrollTime},
    {"hold-time", required_argument, nullptr, kOptHoldTime},
    {"opacity", required_argument, nullptr, kOptOpacity},
    {"lane-fill", required_argument, nullptr, kOptLaneFill},
    {"detect", no_argument, nullptr, kOptDetect},
    {"pretty", no_argument, nullptr, kOptPretty},
    {"list-formats", no_argument, nullptr, kOptListFormats},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kOptVersion},
    {nullptr, 0, nullptr, 0},
};

// Format ids run from SUB_FORMAT_AUTO up to the first id the library calls
// "unknown".
bool is_format(int id) { return strcmp(sub_format_name(id), "unknown") != 0; }

// A format given by name or by id.
bool parse_format(const char *arg, int *format) {
  // The argument counts as an id only when strtol used up all of it: "3" can match id 3, while
  // "3x" can match only a name.
  char *end;
  long number = strtol(arg, &end, 10);
  bool numeric = *arg != '\0' && *end == '\0';
  // The walk begins at SUB_FORMAT_AUTO, so automatic recognition can also be asked for by its name
  // or id.
  for (int id = SUB_FORMAT_AUTO; is_format(id); id++) {
    if (strcmp(arg, sub_format_name(id)) == 0 || (numeric && number == id)) {
      *format = id;
      return true;
    }
  }
  // Nothing was stored, so *format keeps the value it had.
  return false;
}

// Always returns kExitUsage, so a caller can report and leave in one return statement.
int usage_error(const std::string &message) {
  fprintf(stderr, "subparse: %s\n%s", message.c_str(), kHint);
  return kExitUsage;
}

// Finds the long spelling of an option from the value getopt_long returns, for example "jobs" for
// 'j'.
const char *long_name(int val) {
  for (const option *o = kLongOptions; o->name; o++)
    if (o->val == val) return o->name;
  // Reached for a value outside the table, such as an unknown short letter or an optopt of 0.
  // option_error does not print the name in those cases.
  return "?";
}

// Reports what getopt_long stopped at (`c` is ':' or '?'), naming the option
// as the user wrote it; `arg` is the last argument getopt_long took whole.
int option_error(int c, const char *arg) {
  // The long spelling is assumed first; the cases below replace it where the user typed something
  // else.
  std::string name = std::string("--") + long_name(optopt);
  if (c == ':') {
    // An option that lacks its value is the last argument, so `arg` shows how it was typed: after
    // "-f" the message names '-f', after "--format" it names '--format'.
    if (strncmp(arg, "--", 2) != 0) name = std::string{'-', static_cast<char>(optopt)};
    return usage_error("option '" + name + "' needs a value");
  }
  // getopt_long leaves optopt at 0 when a long name matches no row or is ambiguous. The typed
  // argument is then the only name there is.
  if (optopt == 0) return usage_error(std::string("unknown option '") + arg + "'");
  // A known flag ends up here only when it was written with a value, as in --pretty=1 or --help=x.
  if ((optopt >= kOptDetect && optopt < kOptShift) || optopt == 'h')
    return usage_error("option '" + name + "' takes no value");
  // An unknown short letter is taken from optopt and not from `arg`: inside a cluster such as -xz,
  // getopt_long has not yet moved past the argument, so `arg` would be the one before it.
  return usage_error("unknown option '" + std::string{'-', static_cast<char>(optopt)} + "'");
}

// A whole number from `low` to `high`, in decimal with an optional sign.
bool parse_whole(const char *arg, long low, long high, int *value) {
  // strtol sets errno on overflow but does not reset it on success, so it is cleared first. On
  // overflow strtol returns the nearest limit of long, which can equal `high` where long has 32
  // bits; the ERANGE test rejects that. Text after the number fails as well: "8ms" stops at 'm'.
  // *value is stored only on success, and callers pass bounds that fit an int.
  char *end;
  errno = 0;
  long number = strtol(arg, &end, 10);
  if (*arg == '\0' || *end != '\0' || errno == ERANGE || number < low || number > high) return false;
  *value = static_cast<int>(number);
  return true;
}

// A plain decimal number ("25", "23.976", ".5") above `low` and up to
// `high` (below it when `open_high`). No sign, exponent or other spelling
// that strtod would also take: what --fps gives is handed on as it was written.
bool parse_decimal(const char *arg, double low, double high, bool open_high, double *value) {
  // Digits on both sides of the point are counted together. "23.976" gives 2, then 3 more, and
  // leaves `rest` at the end; ".5" gives 1 and passes; "." gives 0 and fails; "1e3" stops at 'e'
  // and fails.
  size_t digits = strspn(arg, "0123456789");
  const char *rest = arg + digits;
  if (*rest == '.') {
    size_t fraction = strspn(rest + 1, "0123456789");
    digits += fraction;
    rest += 1 + fraction;
  }
  if (digits == 0 || *rest != '\0') return false;
  // By now the text is only digits and at most one point, so strtod uses all of it and needs no
  // end pointer.
  double number = strtod(arg, nullptr);
  // `low` itself is always refused. `high` depends on the flag: 120 is refused for --fps, while 1
  // is accepted for --opacity. A number too large for a double becomes infinity and fails the test
  // against `high`.
  if (number <= low || number > high || (open_high && number == high)) return false;
  *value = number;
  return true;
}

// WIDTHxHEIGHT, each from 1 to 65535.
bool parse_resolution(const char *arg, sub_convert_options &convert) {
  // The split is at the first 'x': "1920x1080" gives "1920" and "1080". In "1x2x3" the second part
  // is "2x3", which parse_whole refuses.
  const char *x = strchr(arg, 'x');
  if (!x) return false;
  std::string width(arg, x);
  // The width is already stored when the height turns out bad. That does not matter to read_value,
  // whose failure ends the program.
  return parse_whole(width.c_str(), 1, 65535, &convert.play_res_x) && parse_whole(x + 1, 1, 65535, &convert.play_res_y);
}

// The message for --jobs in read_value spells this number out, so both change together.
constexpr long kMaxJobs = 1024;
// The largest 32-bit int. Negated, it also bounds --shift from below, so the result fits the int
// that parse_whole stores.
constexpr long kMaxMs = 2147483647;

// Reads the value of an option that takes one; false after reporting a bad
// value (the exit status is then kExitUsage).
bool read_value(int c, const char *arg, options &opt) {
  // Returns false so that it can stand after || : it runs, and prints, only when the parse before
  // it failed. The message uses the long name even when the short form was typed.
  auto bad = [&](const char *needs) {
    usage_error(std::string("--") + long_name(c) + " needs " + needs + ", not '" + arg + "'");
    return false;
  };
  double number = 0;
  switch (c) {
    case 'j': return parse_whole(arg, 1, kMaxJobs, &opt.jobs) || bad("a number from 1 to 1024");
    case kOptShift: return parse_whole(arg, -kMaxMs, kMaxMs, &opt.convert.shift_ms) || bad("a number of milliseconds");
    case kOptScrollTime:
      return parse_whole(arg, 1, kMaxMs, &opt.convert.scroll_ms) || bad("a positive number of milliseconds");
    case kOptHoldTime:
      return parse_whole(arg, 1, kMaxMs, &opt.convert.hold_ms) || bad("a positive number of milliseconds");
    case kOptResolution: return parse_resolution(arg, opt.convert) || bad("WIDTHxHEIGHT, each from 1 to 65535");
    // Only the pointer is kept. It points into argv, which lasts as long as the program.
    case kOptFont: opt.convert.font_name = arg; return *arg != '\0' || bad("a font name");
    case kOptFps:
      // The text is what later code uses; `number` serves only to check the range.
      opt.fps = arg;
      return parse_decimal(arg, 1, 120, true, &number) || bad("a number above 1 and below 120");
    // Both ends are excluded here, so 0 and 10000 are refused. The number is narrowed to float
    // only after the check.
    case kOptFontSize:
      if (!parse_decimal(arg, 0, 10000, true, &number)) return bad("a number above 0 and below 10000");
      opt.convert.font_size = static_cast<float>(number);
      return true;
    case kOptOpacity:
      if (!parse_decimal(arg, 0, 1, false, &number)) return bad("a number above 0 and up to 1");
      opt.convert.opacity = static_cast<float>(number);
      return true;
    case kOptLaneFill:
      if (!parse_decimal(arg, 0, 1, false, &number)) return bad("a number above 0 and up to 1");
      opt.convert.lane_fill = static_cast<float>(number);
      return true;
  }
  // parse_args passes only the options listed above, so this is not a path for unknown ones.
  return true;
}

// Options that only shape a conversion: --shift for every target, the rest
// for ASS. The first one given of each kind, or NULL.
struct conversion_options_seen {
  // Both point at names in kLongOptions, so nothing has to be freed.
  const char *any_target = nullptr;
  const char *ass = nullptr;
  void note(int c) {
    // -j and --fps pass through here too but leave no mark, since they are of use without --to.
    if (c == kOptShift && !any_target) any_target = long_name(c);
    if (c >= kOptResolution && c <= kOptLaneFill && !ass) ass = long_name(c);
  }
};

// What may not go together, once the whole command line is read.
int check_combinations(const options &opt, const conversion_options_seen &seen) {
  // Checked first because listing is the one action reaching this function that needs no FILE.
  // Returning here also skips the remaining rules.
  if (opt.what == action::list_formats) return opt.inputs.empty() ? -1 : usage_error("--list-formats takes no FILE");
  if (opt.inputs.empty()) return usage_error("no FILE given");
  if (opt.pretty && !opt.single_file()) return usage_error("--pretty prints one file only");
  // Without --to, an option that shapes a conversion would have no effect, so it is refused by
  // name instead of being ignored.
  if (!opt.converting()) {
    const char *needs_to = seen.any_target ? seen.any_target : seen.ass;
    if (needs_to) return usage_error(std::string("--") + needs_to + " goes with --to");
    if (opt.output && !opt.single_file()) return usage_error("--output of several files goes with --to");
    return -1;
  }
  if (opt.what == action::detect) return usage_error("--detect and --to do not go together");
  // With several files OUT is a directory, while "-" means standard output for a single one.
  if (opt.output && !opt.single_file() && strcmp(opt.output, "-") == 0)
    return usage_error("--output of several files is a directory, not standard output");
  if (opt.pretty) return usage_error("--pretty indents the result JSON, not a conversion");
  if (seen.ass && opt.target != SUB_CONVERT_ASS)
    return usage_error(std::string("--") + seen.ass + " goes with --to=ass");
  return -1;
}

// Returns -1 when the command line is fine, else the exit status.
int parse_args(int argc, char **argv, options &opt) {
  // This stops getopt_long from printing messages of its own.
  opterr = 0;  // option_error names the option as it was typed
  conversion_options_seen seen;
  int c;
  // The leading '-' hands over FILE operands where they stand, so that files
  // and -r directories keep the order of the command line.
  while ((c = getopt_long(argc, argv, "-:f:e:r:j:t:o:h", kLongOptions, nullptr)) != -1) {
    switch (c) {
      // The leading '-' in the option string makes getopt_long return 1 for an operand, with its
      // text in optarg. The ':' after it makes a missing value come back as ':' instead of '?',
      // which option_error relies on.
      case 1: opt.inputs.push_back({optarg, false}); break;
      case 'r': opt.inputs.push_back({optarg, true}); break;
      case 'f':
        // When an option is repeated, the last value wins, here as for the others that store a
        // single value.
        if (!parse_format(optarg, &opt.format)) return usage_error(std::string("unknown format '") + optarg + "'");
        break;
      case 'e': opt.encoding = optarg; break;
      case 't':
        // A negative target stands for a name the library does not know.
        opt.target = sub_convert_target(optarg);
        if (opt.target < 0)
          return usage_error(std::string("unknown target '") + optarg + "' (srt, vtt, ass, lrc, json or text)");
        break;
      case 'o': opt.output = optarg; break;
      case kOptDetect: opt.what = action::detect; break;
      case kOptPretty: opt.pretty = true; break;
      case kOptListFormats: opt.what = action::list_formats; break;
      // Help and version return at once: later arguments are not read and no FILE is required. A
      // mistake earlier on the line is still reported first.
      case 'h': opt.what = action::help; return -1;
      case kOptVersion: opt.what = action::version; return -1;
      case 'j':
      case kOptShift:
      case kOptFps:
      case kOptResolution:
      case kOptFont:
      case kOptFontSize:
      case kOptScrollTime:
      case kOptHoldTime:
      case kOptOpacity:
      case kOptLaneFill:
        if (!read_value(c, optarg, opt)) return kExitUsage;
        // Noted only after the value proved good, so check_combinations sees valid options only.
        seen.note(c);
        break;
      // optind is the next argument to read, so the one before it is the last that was taken
      // whole.
      default: return option_error(c, argv[optind - 1]);
    }
  }
  // getopt_long stops at "--" and leaves the rest unread. These are plain files even when they
  // begin with '-'.
  for (int i = optind; i < argc; i++) opt.inputs.push_back({argv[i], false});  // after "--"
  return check_combinations(opt, seen);
}

}  // namespace

// Appends to `out` without clearing it. When reading breaks off, the result is false but the part
// read so far stays in `out`.
bool read_all(const std::string &path, std::string &out) {
  FILE *f = path == "-" ? stdin : fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[1 << 16];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  // fread returns 0 both at the end and on an error, and only ferror tells them apart. A
  // directory, for instance, can be opened on Linux but not read.
  bool ok = !ferror(f);
  // Standard input was not opened here, so it is left open.
  if (f != stdin) fclose(f);
  return ok;
}

// An empty path_ stands for standard output, whether no path was given or "-".
output::output(const char *path) : path_(path && strcmp(path, "-") != 0 ? path : "") {}

namespace {
// errno of the call that just failed; EIO when the C library left none.
int last_error() { return errno ? errno : EIO; }
}  // namespace

void output::write(std::string_view text) {
  // After the first failure later writes do nothing, so error_ keeps the original cause.
  if (error_ != 0 || closed_) return;
  errno = 0;
  // The file is opened by the first write, not by the constructor. A run that fails before it has
  // output therefore neither creates the file nor empties an existing one.
  if (!path_.empty() && !file_ && !(file_ = fopen(path_.c_str(), "wb"))) {
    error_ = last_error();
    cannot_create_ = true;
    return;
  }
  // A short count is a failure, but success may only mean that the text is in the buffer; close
  // finds what fails later.
  if (fwrite(text.data(), 1, text.size(), file_ ? file_ : stdout) != text.size()) error_ = last_error();
}

int output::close() {
  // The work is done once. A further call skips it and returns the same status again.
  if (!closed_) {
    closed_ = true;
    errno = 0;
    // Buffered text reaches the system here, so a full disk may show only now. Standard output is
    // flushed but not closed.
    if (error_ == 0 && fflush(file_ ? file_ : stdout) != 0) error_ = last_error();
    // Only a regular file is removed: -o may name a device or a pipe.
    struct stat written;
    // This has to be asked before fclose, after which the descriptor is gone.
    bool regular = file_ && fstat(fileno(file_), &written) == 0 && S_ISREG(written.st_mode);
    // fclose runs even after an earlier error, to release the file, but its own error is recorded
    // only when there was none.
    if (file_ && fclose(file_) != 0 && error_ == 0) error_ = last_error();
    // A conversion cut short would look like a finished one, so it is removed.
    if (regular && error_ != 0) remove(path_.c_str());
    file_ = nullptr;
  }
  // cannot_create_ separates a file that could not be opened from output that failed later; they
  // have different exit statuses.
  return error_ == 0 ? 0 : cannot_create_ ? kExitCannotCreate : kExitOutput;
}

// Has meaning only once an error is recorded. It gives, for example, "cannot create a.srt:
// Permission denied", or "cannot write the output: ..." for standard output.
std::string output::failure() const {
  std::string what = path_.empty() ? "write the output" : (cannot_create_ ? "create " : "write ") + path_;
  return "cannot " + what + ": " + strerror(error_);
}

// A failed output takes precedence over `status`: a parse that succeeded still ends with the
// output's error when its result could not be written.
int output::finish(int status) {
  int failed = close();
  if (failed == 0) return status;
  fprintf(stderr, "subparse: %s\n", failure().c_str());
  return failed;
}

// A null or empty message is replaced by a text chosen from the status. Every status but
// SUB_ERR_FORMAT then reads as lack of memory.
const char *failure_text(int status, const char *message) {
  if (message && *message) return message;
  return status == SUB_ERR_FORMAT ? "unknown format id" : "out of memory";
}

namespace {

// Indents minified JSON two spaces a level; string contents stay untouched.
std::string indent_json(const char *json) {
  // Expects complete JSON with matched brackets and no white space between tokens, because such
  // space would be copied. {"a":[1,2]} becomes six lines: the two numbers stand at four spaces,
  // "a" and the closing ] at two.
  std::string out;
  int depth = 0;
  bool in_string = false;
  // Reads `depth` at the time of the call, so the level has to be changed before calling it.
  auto newline = [&] {
    out += '\n';
    out.append(static_cast<size_t>(depth) * 2, ' ');
  };
  for (const char *p = json; *p; p++) {
    char c = *p;
    if (in_string) {
      out += c;
      // The escaped character is copied together with its backslash, so the quote in \" does not
      // end the string. The test of p[1] keeps the loop from stepping over the terminating null.
      if (c == '\\' && p[1])
        out += *++p;
      else if (c == '"')
        in_string = false;
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        out += c;
        break;
      case '{':
      case '[':
        out += c;
        // An empty object or array stays together as {} or [], and depth does not change because
        // both brackets are used up here.
        if (p[1] == '}' || p[1] == ']') {
          out += *++p;
        } else {
          depth++;
          newline();
        }
        break;
      case '}':
      case ']':
        // Lowered before the line break, so the closing bracket lines up with the line that opened
        // it.
        depth--;
        newline();
        out += c;
        break;
      case ',':
        out += c;
        newline();
        break;
      case ':': out += ": "; break;
      default: out += c; break;
    }
  }
  return out;
}

// File name suffixes the library may know. Which format each belongs to, if
// any, is the library's answer: detection falls back on the name when the
// content is empty.
const char *const kSuffixes[] = {".srt",  ".vtt", ".webvtt", ".ass", ".ssa",  ".sub", ".ttml",
                                 ".dfxp", ".xml", ".lrc",    ".smi", ".sami", ".json"};

void list_formats(output &out) {
  // Ids are taken to be consecutive: the list ends at the first one without a name.
  for (int id = 0; is_format(id); id++) {
    std::string row = std::to_string(id) + '\t' + sub_format_name(id);
    // A tab sets off the first suffix and spaces part the others, so the suffixes form one column.
    // A format with no suffix gets a row of two columns.
    const char *separator = "\t";
    for (const char *suffix : kSuffixes) {
      std::string name = std::string("x") + suffix;
      // With empty content only the made-up name, such as "x.srt", can decide the answer.
      if (sub_detect_format("", 0, name.c_str()) != id) continue;
      row += separator;
      row += suffix;
      separator = " ";
    }
    out.line(row);
  }
}

// One FILE: the name of its format, "unknown" when neither content nor name
// tells.
int detect(const std::string &path, const std::string &data, output &out) {
  // The name "-" says nothing about the format, so standard input is judged by content alone.
  int id = sub_detect_format(data.data(), data.size(), path == "-" ? nullptr : path.c_str());
  if (id == SUB_FORMAT_AUTO) {
    out.line("unknown");
    return kExitNotRecognised;
  }
  out.line(sub_format_name(id));
  return 0;
}

// One FILE through a document, which --fps needs (it may parse twice).
int parse_document(const options &opt, const std::string &data, output &out) {
  document parsed = load_document(opt, data);
  // Warnings are printed before the status is looked at, so a failed parse shows them too.
  report_warnings(parsed);
  // A borrowed pointer: `parsed` owns the document and has to outlive its use.
  const sub_doc *doc = parsed.doc.get();
  int status = sub_doc_status(doc);
  if (status != SUB_OK) {
    fprintf(stderr, "subparse: %s\n", failure_text(status, sub_doc_last_error(doc)));
    return status;
  }
  const char *json = sub_doc_result_json(doc);
  out.line(opt.pretty ? indent_json(json) : json);
  return 0;
}

// One FILE: its result JSON, its warnings on standard error.
int parse(const options &opt, const std::string &data, output &out) {
  if (opt.fps) return parse_document(opt, data, out);
  // The result is kept inside the library, not returned. The calls that follow read from it, and
  // sub_clear releases it, so each path calls sub_clear only after its last use of a message or
  // the JSON.
  int rc = sub_parse(data.data(), data.size(), opt.format, opt.encoding);
  for (int i = 0; i < sub_warning_count(); i++) {
    const char *w = sub_warning(i);
    fprintf(stderr, "subparse: warning: %s\n", w ? w : "(lost for lack of memory)");
  }
  if (rc != SUB_OK) {
    fprintf(stderr, "subparse: %s\n", failure_text(rc, sub_last_error()));
    sub_clear();
    return rc;
  }
  const char *json = sub_result_json();
  out.line(opt.pretty ? indent_json(json) : json);
  sub_clear();
  return 0;
}

int run_single(const options &opt, output &out) {
  const std::string &path = opt.inputs[0].path;
  std::string data;
  // The whole file is read before anything is written to `out`, so an unreadable FILE leaves an
  // existing -o file as it was.
  if (!read_all(path, data)) {
    fprintf(stderr, "subparse: cannot read %s: %s\n", path.c_str(), strerror(errno));
    return kExitNoInput;
  }
  // Tested before conversion; check_combinations has already refused --detect together with --to.
  if (opt.what == action::detect) return detect(path, data, out);
  return opt.converting() ? convert_single(opt, data, out) : parse(opt, data, out);
}

// Returns the status of the work alone. Whether the output arrived is learned later, in
// output::finish.
int run(const options &opt, output &out) {
  switch (opt.what) {
    case action::help: out.write(kUsage); return 0;
    // The version macro is a string literal, joined to the text before it at compile time.
    case action::version: out.line("subparse (libsub) " SUB_VERSION_STRING); return 0;
    case action::list_formats: list_formats(out); return 0;
    case action::detect:
    case action::parse: return opt.single_file() ? run_single(opt, out) : run_batch(opt, out);
  }
  return 0;
}

}  // namespace
}  // namespace subparse

int main(int argc, char **argv) {
  using namespace subparse;
  // A closed pipe then shows as a failed write, reported like a full disk,
  // instead of ending the process without a word.
  signal(SIGPIPE, SIG_IGN);
  options opt;
  int status = parse_args(argc, argv, opt);
  // parse_args gives -1 to go on, so any status from 0 up ends the program here, with its message
  // already printed.
  if (status >= 0) return status;
  // For several files OUT is a directory, so the line for each file goes to standard output
  // instead.
  output out(opt.single_file() ? opt.output : nullptr);
  status = run(opt, out);
  // Closing here, and not in a destructor, lets a late write error become the exit status.
  return out.finish(status);
}
