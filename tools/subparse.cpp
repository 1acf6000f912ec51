// subparse: parses one timed-text file with libsub and prints the result.
// It uses the public C interface only, linking libsub.so like any host.
#include <sub.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kExitUsage = 64;    // bad command line
constexpr int kExitNoInput = 66;  // the file cannot be read

const char kUsage[] =
    "usage: subparse [options] FILE\n"
    "Parses a subtitle, lyrics or danmaku file and prints its cues as JSON.\n"
    "FILE may be - for standard input.\n"
    "\n"
    "options:\n"
    "  -f, --format NAME|ID  parse as this format (%s);\n"
    "                        default: recognise it from the content\n"
    "  -e, --encoding NAME   the file's character encoding (cp1252, gbk, shift_jis,\n"
    "                        ... any name iconv knows); default: UTF-8 with a\n"
    "                        Windows-1252 fallback, or what a byte-order mark says\n"
    "      --detect          print the name of the recognised format (using the file\n"
    "                        name too) instead of parsing\n"
    "      --pretty          indent the JSON\n"
    "  -h, --help            print this help\n"
    "\n"
    "Warnings go to standard error. Exit status: 0 parsed; 1 unknown format id;\n"
    "2 encoding failed; 3 empty input; 4 out of memory; 5 no cues found;\n"
    "64 bad usage; 66 the file cannot be read.\n";

struct options {
  const char *path = nullptr;
  const char *encoding = nullptr;
  int format = SUB_FORMAT_AUTO;
  bool detect = false;
  bool pretty = false;
};

bool is_format_id(long id) { return id == SUB_FORMAT_AUTO || strcmp(sub_format_name(static_cast<int>(id)), "unknown"); }

// "srt, vtt, ..., or 0 to N" for the help text, wrapped at 80 columns under
// its option: the list starts at column 46, wrapped lines at column 25.
std::string format_list() {
  std::string list;
  size_t room = 80 - 45 - 2;  // ");" follows the list
  size_t used = 0;
  int count = 0;
  auto add = [&](const std::string &word) {
    if (used && used + 1 + word.size() > room) {
      list += "\n" + std::string(24, ' ');
      room = 80 - 24 - 2;
      used = 0;
    } else if (used) {
      list += ' ';
      used++;
    }
    list += word;
    used += word.size();
  };
  for (; is_format_id(count); count++) add(sub_format_name(count) + std::string(","));
  add("or 0 to " + std::to_string(count - 1));
  return list;
}

void print_usage(FILE *out) { fprintf(out, kUsage, format_list().c_str()); }

bool parse_format(const char *arg, int *format) {
  for (int id = -1; is_format_id(id); id++) {
    if (strcmp(arg, sub_format_name(id)) == 0) {
      *format = id;
      return true;
    }
  }
  char *end;
  errno = 0;
  long id = strtol(arg, &end, 10);
  if (*arg == '\0' || *end != '\0' || errno || id < INT_MIN || id > INT_MAX || !is_format_id(id)) return false;
  *format = static_cast<int>(id);
  return true;
}

// Returns -1 when the command line is fine, else the exit status.
int parse_args(int argc, char **argv, options &opt) {
  for (int i = 1; i < argc; i++) {
    const char *arg = argv[i];
    auto value = [&]() -> const char * { return i + 1 < argc ? argv[++i] : nullptr; };
    if (!strcmp(arg, "-h") || !strcmp(arg, "--help")) {
      print_usage(stdout);
      return 0;
    } else if (!strcmp(arg, "-f") || !strcmp(arg, "--format")) {
      const char *v = value();
      if (!v || !parse_format(v, &opt.format)) {
        fprintf(stderr, "subparse: unknown format '%s'\n", v ? v : "");
        return kExitUsage;
      }
    } else if (!strcmp(arg, "-e") || !strcmp(arg, "--encoding")) {
      if (!(opt.encoding = value())) {
        fputs("subparse: --encoding needs a name\n", stderr);
        return kExitUsage;
      }
    } else if (!strcmp(arg, "--detect")) {
      opt.detect = true;
    } else if (!strcmp(arg, "--pretty")) {
      opt.pretty = true;
    } else if (arg[0] == '-' && arg[1] != '\0') {
      fprintf(stderr, "subparse: unknown option '%s'\n", arg);
      print_usage(stderr);
      return kExitUsage;
    } else if (opt.path) {
      fputs("subparse: only one FILE may be given\n", stderr);
      return kExitUsage;
    } else {
      opt.path = arg;
    }
  }
  if (!opt.path) {
    print_usage(stderr);
    return kExitUsage;
  }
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

}  // namespace

int main(int argc, char **argv) {
  options opt;
  int status = parse_args(argc, argv, opt);
  if (status >= 0) return status;

  std::string data;
  if (!read_all(opt.path, data)) {
    fprintf(stderr, "subparse: cannot read %s: %s\n", opt.path, strerror(errno));
    return kExitNoInput;
  }

  if (opt.detect) {
    const char *name = strcmp(opt.path, "-") == 0 ? nullptr : opt.path;
    puts(sub_format_name(sub_detect_format(data.data(), data.size(), name)));
    return 0;
  }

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
  puts(opt.pretty ? indent_json(json).c_str() : json);
  sub_clear();
  return 0;
}
