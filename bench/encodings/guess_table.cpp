// Prints the README's table of encoding guesses: for each corpus file whose
// manifest names an encoding other than ASCII or UTF-8, uchardet's verdict on
// its bytes, whether that verdict decodes the file as its true encoding does,
// and how the file fares in automatic mode through libsub.so and through
// libsubdoc.so with SUB_DOC_GUESS_ENCODING.
//
// Usage: sub_guess_table CORPUS_DIR   (the folder holding MANIFEST.tsv)
#include <iconv.h>
#include <sub.h>
#include <sub_doc.h>
#include <uchardet.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> split(const std::string &line, char sep) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == sep)
      out.emplace_back();
    else
      out.back().push_back(c);
  }
  return out;
}

std::string uchardet_verdict(const std::string &data) {
  uchardet_t detector = uchardet_new();
  uchardet_handle_data(detector, data.data(), data.size());
  uchardet_data_end(detector);
  std::string name = uchardet_get_charset(detector);
  uchardet_delete(detector);
  return name;
}

// The bytes in UTF-8 as iconv reads them from `from`, without a leading
// byte-order mark; "" when iconv knows no such encoding or stops.
std::string iconv_utf8(const std::string &data, const std::string &from) {
  iconv_t cd = iconv_open("UTF-8", from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(data.size() * 4 + 16, '\0');
  char *in = const_cast<char *>(data.data()), *dst = out.data();
  size_t in_left = data.size(), out_left = out.size();
  size_t rc = iconv(cd, &in, &in_left, &dst, &out_left);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) return {};
  out.resize(out.size() - out_left);
  if (out.rfind("\xEF\xBB\xBF", 0) == 0) out.erase(0, 3);
  return out;
}

// The manifest's name as iconv knows it: "utf-16le-bom" is UTF-16LE, and a
// file of Windows-1252 with a few UTF-8 sequences is judged as Windows-1252.
std::string true_encoding(const std::string &manifest) {
  std::string name = manifest.substr(0, manifest.find(' '));
  if (name == "mixed:") return "cp1252";
  if (name.size() > 4 && name.ends_with("-bom")) name.resize(name.size() - 4);
  return name;
}

// How a parse compares with the one that names the true encoding.
std::string outcome(const std::string &json, int status, const std::string &reference) {
  if (status != SUB_OK) return "fails";
  return json == reference ? "right" : "wrong text";
}

std::string libsub_json(const std::string &data, const char *encoding, int *status) {
  *status = sub_parse(data.data(), data.size(), SUB_FORMAT_AUTO, encoding);
  return sub_result_json();
}

std::string doc_json(const std::string &data, int *status) {
  sub_doc *doc = sub_doc_parse(data.data(), data.size(), SUB_FORMAT_AUTO, nullptr, SUB_DOC_GUESS_ENCODING);
  *status = sub_doc_status(doc);
  std::string json = sub_doc_result_json(doc);
  sub_doc_free(doc);
  return json;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  std::ifstream manifest(dir + "/MANIFEST.tsv");
  if (!manifest) {
    fprintf(stderr, "%s: no MANIFEST.tsv in %s\n", argv[0], dir.c_str());
    return 1;
  }
  const std::set<std::string> not_legacy = {"encoding", "ascii", "utf-8", "utf-8-bom", "empty", "binary"};
  int files = 0, guessed_right = 0, libsub_right = 0, doc_right = 0;
  std::string line;
  printf("| file | true encoding | uchardet | guess | libsub.so automatic | libsubdoc.so with the guess |\n");
  printf("| --- | --- | --- | --- | --- | --- |\n");
  while (std::getline(manifest, line)) {
    std::vector<std::string> field = split(line, '\t');
    if (field.size() < 3 || not_legacy.count(field[2])) continue;
    const std::string data = read_file(dir + "/" + field[0]);
    const std::string truth = true_encoding(field[2]);
    const std::string verdict = uchardet_verdict(data);
    const std::string expected_text = iconv_utf8(data, truth);
    const bool guess_right = !expected_text.empty() && iconv_utf8(data, verdict) == expected_text;

    int status;
    const std::string reference = libsub_json(data, truth.c_str(), &status);
    const std::string automatic_json = libsub_json(data, nullptr, &status);
    const std::string automatic = outcome(automatic_json, status, reference);
    const std::string guessed_json = doc_json(data, &status);
    const std::string guessed = outcome(guessed_json, status, reference);
    files++;
    guessed_right += guess_right;
    libsub_right += automatic == "right";
    doc_right += guessed == "right";
    printf("| %s | %s | %s | %s | %s | %s |\n", field[0].c_str(), field[2].c_str(), verdict.c_str(),
           guess_right ? "right" : "wrong", automatic.c_str(), guessed.c_str());
  }
  sub_clear();
  printf("| %d files | | | %d right | %d right | %d right |\n", files, guessed_right, libsub_right, doc_right);
  return 0;
}
