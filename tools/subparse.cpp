// subparse: parses one timed-text file with libsub and prints the result.
// It uses the public C interface only, linking libsub.so like any host.
#include <getopt.h>
#include <sub.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr int kExitNotRecognised = 1;  // --detect: neither content nor name tells
constexpr int kExitUsage = 64;         // bad command line
constexpr int kExitNoInput = 66;       // the file cannot be read
constexpr int kExitOutput = 74;        // standard output cannot be written

const char kUsage[] =
    "Usage: subparse [OPTION]... FILE\n"
    "Parse a subtitle, lyrics or danmaku file and print its cues as JSON.\n"
    "FILE may be - for standard input.\n"
    "\n"
    "Options:\n"
    "  -f, --format=NAME     parse as this format (a name or id of --list-formats);\n"
    "                        default: recognise it from the content\n"
    "  -e, --encoding=NAME   the file's character encoding (cp1252, gbk, shift_jis,\n"
    "                        ... any name iconv knows); default: UTF-8 with a\n"
    "                        Windows-1252 fallback, or what a byte-order mark says\n"
    "      --detect          print the name of the recognised format (using the file\n"
    "                        name too) instead of parsing\n"
    "      --pretty          indent the JSON\n"
    "      --list-formats    print the id, name and file name suffixes of every\n"
    "                        format\n"
    "  -h, --help            display this help and exit\n"
    "      --version         output version information and exit\n"
    "\n"
    "Warnings go to standard error.\n"
    "\n"
    "Exit status:\n"
    "  0   parsed (or recognised, with --detect)\n"
    "  1   unknown format id; with --detect, no format recognised\n"
    "  2   encoding failed\n"
    "  3   empty input\n"
    "  4   out of memory\n"
    "  5   no cues found\n"
    "  64  bad usage\n"
    "  66  the file cannot be read\n"
    "  74  the output cannot be written\n";

const char kHint[] = "Try 'subparse --help' for more information.\n";

enum long_only_option { kOptDetect = 256, kOptPretty, kOptListFormats, kOptVersion };

const option kLongOptions[] = {
    {"format", required_argument, nullptr, 'f'},
    {"encoding", required_argument, nullptr, 'e'},
    {"detect", no_argument, nullptr, kOptDetect},
    {"pretty", no_argument, nullptr, kOptPretty},
    {"list-formats", no_argument, nullptr, kOptListFormats},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kOptVersion},
    {nullptr, 0, nullptr, 0},
};

enum class action { parse, detect, list_formats, help, version };

struct options {
  action what = action::parse;
  const char *path = nullptr;
  const char *encoding = nullptr;
  int format = SUB_FORMAT_AUTO;
  bool pretty = false;
};

// Standard output with its first failure remembered: a full disk or a closed
// pipe must end the run with a message and a non-zero status.
class output {
 public:
  void write(std::string_view text) {
    if (error_ == 0 && fwrite(text.data(), 1, text.size(), stdout) != text.size()) error_ = errno ? errno : EIO;
  }
  void line(std::string_view text) {
    write(text);
    write("\n");
  }
  // Flushes; returns `status`, or kExitOutput after saying why.
  int finish(int status) {
    if (error_ == 0 && fflush(stdout) != 0) error_ = errno ? errno : EIO;
    if (error_ == 0) return status;
    fprintf(stderr, "subparse: cannot write the output: %s\n", strerror(error_));
    return kExitOutput;
  }

 private:
  int error_ = 0;
};

// Format ids run from SUB_FORMAT_AUTO up to the first id the library calls
// "unknown".
bool is_format(int id) { return strcmp(sub_format_name(id), "unknown") != 0; }

// A format given by name or by id.
bool parse_format(const char *arg, int *format) {
  char *end;
  long number = strtol(arg, &end, 10);
  bool numeric = *arg != '\0' && *end == '\0';
  for (int id = SUB_FORMAT_AUTO; is_format(id); id++) {
    if (strcmp(arg, sub_format_name(id)) == 0 || (numeric && number == id)) {
      *format = id;
      return true;
    }
  }
  return false;
}

int usage_error(const std::string &message) {
  fprintf(stderr, "subparse: %s\n%s", message.c_str(), kHint);
  return kExitUsage;
}

const char *long_name(int val) {
  for (const option *o = kLongOptions; o->name; o++)
    if (o->val == val) return o->name;
  return "?";
}

// Reports what getopt_long stopped at (`c` is ':' or '?'), naming the option
// as the user wrote it; `arg` is the last argument getopt_long took whole.
int option_error(int c, const char *arg) {
  std::string name = std::string("--") + long_name(optopt);
  if (c == ':') {
    if (strncmp(arg, "--", 2) != 0) name = std::string{'-', static_cast<char>(optopt)};
    return usage_error("option '" + name + "' needs a value");
  }
  if (optopt == 0) return usage_error(std::string("unknown option '") + arg + "'");
  if (optopt >= kOptDetect || optopt == 'h') return usage_error("option '" + name + "' takes no value");
  return usage_error("unknown option '" + std::string{'-', static_cast<char>(optopt)} + "'");
}

// Returns -1 when the command line is fine, else the exit status.
int parse_args(int argc, char **argv, options &opt) {
  opterr = 0;  // option_error names the option as it was typed
  int c;
  while ((c = getopt_long(argc, argv, ":f:e:h", kLongOptions, nullptr)) != -1) {
    switch (c) {
      case 'f':
        if (!parse_format(optarg, &opt.format)) return usage_error(std::string("unknown format '") + optarg + "'");
        break;
      case 'e': opt.encoding = optarg; break;
      case kOptDetect: opt.what = action::detect; break;
      case kOptPretty: opt.pretty = true; break;
      case kOptListFormats: opt.what = action::list_formats; break;
      case 'h': opt.what = action::help; return -1;
      case kOptVersion: opt.what = action::version; return -1;
      default: return option_error(c, argv[optind - 1]);
    }
  }
  int operands = argc - optind;
  if (opt.what == action::list_formats) return operands > 0 ? usage_error("--list-formats takes no FILE") : -1;
  if (operands == 0) return usage_error("no FILE given");
  if (operands > 1) return usage_error(std::string("only one FILE may be given, not also '") + argv[optind + 1] + "'");
  opt.path = argv[optind];
  return -1;
}

bool read_all(const char *path, std::string &out) {
  FILE *f = strcmp(path, "-") == 0 ? stdin : fopen(path, "rb");
  if (!f) return false;
  char buf[1 << 16];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  bool ok = !ferror(f);
  if (f != stdin) fclose(f);
  return ok;
}

// Indents minified JSON two spaces a level; string contents stay untouched.
std::string indent_json(const char *json) {
  std::string out;
  int depth = 0;
  bool in_string = false;
  auto newline = [&] {
    out += '\n';
    out.append(static_cast<size_t>(depth) * 2, ' ');
  };
  for (const char *p = json; *p; p++) {
    char c = *p;
    if (in_string) {
      out += c;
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
        if (p[1] == '}' || p[1] == ']') {
          out += *++p;
        } else {
          depth++;
          newline();
        }
        break;
      case '}':
      case ']':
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
  for (int id = 0; is_format(id); id++) {
    std::string row = std::to_string(id) + '\t' + sub_format_name(id);
    const char *separator = "\t";
    for (const char *suffix : kSuffixes) {
      std::string name = std::string("x") + suffix;
      if (sub_detect_format("", 0, name.c_str()) != id) continue;
      row += separator;
      row += suffix;
      separator = " ";
    }
    out.line(row);
  }
}

int detect(const options &opt, const std::string &data, output &out) {
  const char *name = strcmp(opt.path, "-") == 0 ? nullptr : opt.path;
  int id = sub_detect_format(data.data(), data.size(), name);
  if (id == SUB_FORMAT_AUTO) {
    out.line("unknown");
    return kExitNotRecognised;
  }
  out.line(sub_format_name(id));
  return 0;
}

int parse(const options &opt, const std::string &data, output &out) {
  int rc = sub_parse(data.data(), data.size(), opt.format, opt.encoding);
  for (int i = 0; i < sub_warning_count(); i++) {
    const char *w = sub_warning(i);
    fprintf(stderr, "subparse: warning: %s\n", w ? w : "(lost for lack of memory)");
  }
  if (rc != SUB_OK) {
    const char *why = sub_last_error();
    fprintf(stderr, "subparse: %s\n", *why ? why : rc == SUB_ERR_FORMAT ? "unknown format id" : "out of memory");
    sub_clear();
    return rc;
  }
  const char *json = sub_result_json();
  out.line(opt.pretty ? indent_json(json) : json);
  sub_clear();
  return 0;
}

int run(const options &opt, output &out) {
  switch (opt.what) {
    case action::help: out.write(kUsage); return 0;
    case action::version: out.line("subparse (libsub) " SUB_VERSION_STRING); return 0;
    case action::list_formats: list_formats(out); return 0;
    case action::detect:
    case action::parse: break;
  }
  std::string data;
  if (!read_all(opt.path, data)) {
    fprintf(stderr, "subparse: cannot read %s: %s\n", opt.path, strerror(errno));
    return kExitNoInput;
  }
  return opt.what == action::detect ? detect(opt, data, out) : parse(opt, data, out);
}

}  // namespace

int main(int argc, char **argv) {
  // A closed pipe then shows as a failed write, reported like a full disk,
  // instead of ending the process without a word.
  signal(SIGPIPE, SIG_IGN);
  options opt;
  int status = parse_args(argc, argv, opt);
  if (status >= 0) return status;
  output out;
  status = run(opt, out);
  return out.finish(status);
}
