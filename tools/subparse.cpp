// subparse: parses timed-text files with libsub and prints the results. It
// uses the public C interfaces only, linking libsub.so (one file) and
// libsubdoc.so (several, see batch.cpp) like any host.
#include <getopt.h>
#include <sub.h>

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

const char kUsage[] =
    "Usage: subparse [OPTION]... FILE...\n"
    "Parse subtitle, lyrics or danmaku files and print their cues as JSON.\n"
    "FILE may be - for standard input. With one FILE, the result is printed as it\n"
    "is; with several, or with -r, each file gives one line, in the order given:\n"
    "{\"file\":NAME,\"format\":...,\"cues\":[...],\"warnings\":[...]} or\n"
    "{\"file\":NAME,\"error\":MESSAGE,\"status\":N,\"warnings\":[...]}.\n"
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
    "      --detect          print the name of the recognised format (using the file\n"
    "                        name too) instead of parsing\n"
    "      --pretty          indent the JSON (one FILE only)\n"
    "      --list-formats    print the id, name and file name suffixes of every\n"
    "                        format\n"
    "  -h, --help            display this help and exit\n"
    "      --version         output version information and exit\n"
    "\n"
    "Warnings of one FILE go to standard error. A batch of many files shows its\n"
    "progress on standard error when that is a terminal and standard output is not.\n"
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
    "  74  the output cannot be written\n"
    "With several files, the status of the first file that failed.\n";

const char kHint[] = "Try 'subparse --help' for more information.\n";

enum long_only_option { kOptDetect = 256, kOptPretty, kOptListFormats, kOptVersion };

const option kLongOptions[] = {
    {"format", required_argument, nullptr, 'f'},
    {"encoding", required_argument, nullptr, 'e'},
    {"recursive", required_argument, nullptr, 'r'},
    {"jobs", required_argument, nullptr, 'j'},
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

// A job count from 1 to kMaxJobs.
constexpr long kMaxJobs = 1024;
bool parse_jobs(const char *arg, int *jobs) {
  char *end;
  long number = strtol(arg, &end, 10);
  if (*arg == '\0' || *end != '\0' || number < 1 || number > kMaxJobs) return false;
  *jobs = static_cast<int>(number);
  return true;
}

// Returns -1 when the command line is fine, else the exit status.
int parse_args(int argc, char **argv, options &opt) {
  opterr = 0;  // option_error names the option as it was typed
  int c;
  // The leading '-' hands over FILE operands where they stand, so that files
  // and -r directories keep the order of the command line.
  while ((c = getopt_long(argc, argv, "-:f:e:r:j:h", kLongOptions, nullptr)) != -1) {
    switch (c) {
      case 1: opt.inputs.push_back({optarg, false}); break;
      case 'r': opt.inputs.push_back({optarg, true}); break;
      case 'f':
        if (!parse_format(optarg, &opt.format)) return usage_error(std::string("unknown format '") + optarg + "'");
        break;
      case 'e': opt.encoding = optarg; break;
      case 'j':
        if (!parse_jobs(optarg, &opt.jobs))
          return usage_error(std::string("--jobs needs a number from 1 to ") + std::to_string(kMaxJobs) + ", not '" +
                             optarg + "'");
        break;
      case kOptDetect: opt.what = action::detect; break;
      case kOptPretty: opt.pretty = true; break;
      case kOptListFormats: opt.what = action::list_formats; break;
      case 'h': opt.what = action::help; return -1;
      case kOptVersion: opt.what = action::version; return -1;
      default: return option_error(c, argv[optind - 1]);
    }
  }
  for (int i = optind; i < argc; i++) opt.inputs.push_back({argv[i], false});  // after "--"
  if (opt.what == action::list_formats) return opt.inputs.empty() ? -1 : usage_error("--list-formats takes no FILE");
  if (opt.inputs.empty()) return usage_error("no FILE given");
  if (opt.pretty && !opt.single_file()) return usage_error("--pretty prints one file only");
  return -1;
}

}  // namespace

bool read_all(const std::string &path, std::string &out) {
  FILE *f = path == "-" ? stdin : fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[1 << 16];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  bool ok = !ferror(f);
  if (f != stdin) fclose(f);
  return ok;
}

const char *failure_text(int status, const char *message) {
  if (message && *message) return message;
  return status == SUB_ERR_FORMAT ? "unknown format id" : "out of memory";
}

namespace {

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

// One FILE: the name of its format, "unknown" when neither content nor name
// tells.
int detect(const std::string &path, const std::string &data, output &out) {
  int id = sub_detect_format(data.data(), data.size(), path == "-" ? nullptr : path.c_str());
  if (id == SUB_FORMAT_AUTO) {
    out.line("unknown");
    return kExitNotRecognised;
  }
  out.line(sub_format_name(id));
  return 0;
}

// One FILE: its result JSON, its warnings on standard error.
int parse(const options &opt, const std::string &data, output &out) {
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
  if (!read_all(path, data)) {
    fprintf(stderr, "subparse: cannot read %s: %s\n", path.c_str(), strerror(errno));
    return kExitNoInput;
  }
  return opt.what == action::detect ? detect(path, data, out) : parse(opt, data, out);
}

int run(const options &opt, output &out) {
  switch (opt.what) {
    case action::help: out.write(kUsage); return 0;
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
  if (status >= 0) return status;
  output out;
  status = run(opt, out);
  return out.finish(status);
}
