// Reference outputs: what libsub.so reads from every test sample and corpus
// file, one line per file and mode, compared with the line kept in
// tests/reference/*.tsv. A change in what any parser reads changes a line,
// so it shows up in review; `--write` regenerates the file after an intended
// change.
//
// A line: path, mode ("auto" or the format named by the file's folder),
// return code, detected format, cue count, warning count, then two 64-bit
// FNV-1a hashes: of the cues (times, lines, danmaku attributes) and of the
// warnings and the error text.
#include <sub.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: reference_outputs (--check | --write) REFERENCE.tsv ROOT [FOLDER...]\n"
    "  Parses every file under ROOT/FOLDER (every file of ROOT's subfolders when no\n"
    "  FOLDER is given) and compares the results with REFERENCE.tsv, or rewrites it.\n"
    "  A missing ROOT skips the check (exit status 77).\n";

const int kSkipped = 77;  // ctest's SKIP_RETURN_CODE

struct fnv1a {
  uint64_t value = 0xcbf29ce484222325ULL;
  void bytes(const void *data, size_t len) {
    const auto *p = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < len; i++) value = (value ^ p[i]) * 0x100000001b3ULL;
  }
  void number(uint64_t n) { bytes(&n, sizeof n); }
  // Length first, so that {"ab", "c"} and {"a", "bc"} differ.
  void text(const char *s) {
    const size_t len = s ? std::strlen(s) : SIZE_MAX;
    number(len);
    if (s) bytes(s, len);
  }
};

std::string read_file(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string hex(uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016" PRIx64, v);
  return buf;
}

// One cue as a readable line, for a failure message.
std::string describe_cue(int i) {
  std::ostringstream s;
  s << "cue " << i << ": " << sub_cue_start_ms(i) << "-" << sub_cue_end_ms(i);
  for (int k = 0; k < sub_cue_line_count(i); k++)
    s << " \"" << (sub_cue_line(i, k) ? sub_cue_line(i, k) : "(null)") << '"';
  if (sub_cue_is_danmu(i))
    s << " mode " << sub_cue_danmu_mode(i) << " color " << sub_cue_danmu_color(i) << " size "
      << sub_cue_danmu_fontsize(i);
  return s.str();
}

uint64_t cue_hash(int i) {
  fnv1a h;
  h.number(static_cast<uint32_t>(sub_cue_start_ms(i)));
  h.number(static_cast<uint32_t>(sub_cue_end_ms(i)));
  h.number(static_cast<uint32_t>(sub_cue_line_count(i)));
  for (int k = 0; k < sub_cue_line_count(i); k++) h.text(sub_cue_line(i, k));
  h.number(static_cast<uint32_t>(sub_cue_is_danmu(i)));
  h.number(static_cast<uint32_t>(sub_cue_danmu_mode(i)));
  h.number(sub_cue_danmu_color(i));
  const float size = sub_cue_danmu_fontsize(i);
  uint32_t size_bits;
  std::memcpy(&size_bits, &size, sizeof size_bits);
  h.number(size_bits);
  return h.value;
}

// The fields of a line after path and mode, tab-separated.
std::string parse_result(const std::string &data, int format) {
  const int rc = sub_parse(data.data(), data.size(), format, nullptr);
  const int detected = sub_detected_format();
  const char *name = detected >= 0 ? sub_format_name(detected) : nullptr;
  fnv1a cues;
  for (int i = 0; i < sub_cue_count(); i++) cues.number(cue_hash(i));
  fnv1a messages;
  for (int i = 0; i < sub_warning_count(); i++) messages.text(sub_warning(i));
  messages.text(sub_last_error());
  std::ostringstream s;
  s << rc << '\t' << (name ? name : "-") << '\t' << sub_cue_count() << '\t' << sub_warning_count() << '\t'
    << hex(cues.value) << '\t' << hex(messages.value);
  return s.str();
}

// The format id of a name ("srt", "bilibili"), or `otherwise`.
int format_named(const std::string &name, int otherwise) {
  for (int f = 0; f <= SUB_FORMAT_ACFUN; f++)
    if (name == sub_format_name(f)) return f;
  return otherwise;
}

// The format a folder is named after (tests/data/srt, corpus/vtt), or -2.
int folder_format(const fs::path &file) { return format_named(file.parent_path().filename().string(), -2); }

bool is_input(const fs::path &file) {
  const std::string name = file.filename().string();
  const std::string ext = file.extension().string();
  return name != "CMakeLists.txt" && name != "MANIFEST.tsv" && name != "README.md" && ext != ".c" && ext != ".expected";
}

// Every input under root/folder (root's subfolders when there is no folder),
// by path relative to root.
std::vector<std::string> inputs(const fs::path &root, const std::vector<std::string> &folders) {
  std::vector<std::string> out;
  auto add = [&](const fs::path &file) {
    if (fs::is_regular_file(file) && is_input(file)) out.push_back(fs::relative(file, root).generic_string());
  };
  if (folders.empty()) {
    for (const auto &entry : fs::recursive_directory_iterator(root))
      if (entry.path().parent_path() != root) add(entry.path());
  } else {
    for (const std::string &folder : folders) {
      // A folder ending in '/' counts its own files only, not its subfolders'.
      const bool flat = folder.ends_with('/');
      const fs::path dir = root / folder;
      if (flat)
        for (const auto &entry : fs::directory_iterator(dir)) add(entry.path());
      else
        for (const auto &entry : fs::recursive_directory_iterator(dir)) add(entry.path());
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Key "path\tmode" -> the rest of the line.
using results = std::map<std::string, std::string>;

results current(const fs::path &root, const std::vector<std::string> &files) {
  results out;
  for (const std::string &file : files) {
    const std::string data = read_file(root / file);
    out[file + "\tauto"] = parse_result(data, SUB_FORMAT_AUTO);
    const int named = folder_format(root / file);
    if (named >= 0) out[file + '\t' + sub_format_name(named)] = parse_result(data, named);
  }
  return out;
}

results load(const fs::path &reference) {
  results out;
  std::ifstream in(reference);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t mode_end = line.find('\t', line.find('\t') + 1);
    if (mode_end == std::string::npos) continue;
    out[line.substr(0, mode_end)] = line.substr(mode_end + 1);
  }
  return out;
}

const char kHeader[] =
    "# path\tmode\treturn code\tformat\tcues\twarnings\tcue hash\twarning and error hash\n"
    "# Written by tests/reference/reference_outputs --write; see tests/reference/README.md.\n";

int write(const fs::path &reference, const results &now) {
  std::ofstream out(reference, std::ios::binary);
  out << kHeader;
  for (const auto &[key, fields] : now) out << key << '\t' << fields << '\n';
  return out ? 0 : 1;
}

// After a mismatch, the new result in clear. The reference keeps hashes
// only, so the old cues are not at hand: when the count changed, the cue at
// the old count is shown (the first one added, or the last one kept); the
// first cues and the messages show what the parse reads now.
void explain(const fs::path &root, const std::string &key, const std::string &old_fields,
             const std::string &new_fields) {
  std::cout << "  was: " << key << '\t' << old_fields << "\n  now: " << key << '\t' << new_fields << '\n';
  const size_t tab = key.find('\t');
  const fs::path file = root / key.substr(0, tab);
  const std::string mode = key.substr(tab + 1);
  const int format = format_named(mode, SUB_FORMAT_AUTO);
  const std::string data = read_file(file);
  sub_parse(data.data(), data.size(), format, nullptr);
  if (*sub_last_error()) std::cout << "  error: " << sub_last_error() << '\n';
  for (int i = 0; i < sub_warning_count() && i < 3; i++)
    std::cout << "  warning " << i << ": " << sub_warning(i) << '\n';
  const int old_count = std::atoi(old_fields.substr(old_fields.find('\t', old_fields.find('\t') + 1) + 1).c_str());
  const int shown = std::min(sub_cue_count(), 3);
  for (int i = 0; i < shown; i++) std::cout << "  " << describe_cue(i) << '\n';
  const int boundary = std::min(old_count, sub_cue_count() - 1);
  if (old_count != sub_cue_count() && boundary >= shown) std::cout << "  " << describe_cue(boundary) << '\n';
}

int check(const fs::path &root, const fs::path &reference, const results &now) {
  const results kept = load(reference);
  int differences = 0;
  for (const auto &[key, fields] : now) {
    auto it = kept.find(key);
    if (it == kept.end()) {
      std::cout << "not in the reference: " << key << '\t' << fields << '\n';
      differences++;
    } else if (it->second != fields) {
      std::cout << "changed: " << key << '\n';
      explain(root, key, it->second, fields);
      differences++;
    }
  }
  for (const auto &[key, fields] : kept)
    if (!now.count(key)) {
      std::cout << "no longer there: " << key << '\t' << fields << '\n';
      differences++;
    }
  std::cout << now.size() << " results, " << differences << " differ from " << reference.string() << '\n';
  if (differences) std::cout << "If the change is intended, regenerate the reference (tests/reference/README.md).\n";
  return differences ? 1 : 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 4 || (std::strcmp(argv[1], "--check") != 0 && std::strcmp(argv[1], "--write") != 0)) {
    std::cerr << kUsage;
    return 2;
  }
  const bool writing = std::strcmp(argv[1], "--write") == 0;
  const fs::path reference = argv[2];
  const fs::path root = argv[3];
  if (!fs::is_directory(root)) {
    std::cout << "no folder " << root.string() << ": skipped\n";
    return kSkipped;
  }
  const std::vector<std::string> folders(argv + 4, argv + argc);
  const results now = current(root, inputs(root, folders));
  sub_clear();
  return writing ? write(reference, now) : check(root, reference, now);
}
