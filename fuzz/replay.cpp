// Replays inputs through a fuzz target without libFuzzer, as CI does with the
// regression corpus: every file of the folders named, each once, in name
// order. A broken invariant aborts as it does under the fuzzer; the file
// printed last is the one that broke it.
//
//   fuzz_replay_parse FORMAT PATH...   FORMAT as sub_format_name gives it, or auto
//   fuzz_replay_detect PATH...
#include "replay.h"

#include <sub.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int fuzz_replay_format = SUB_FORMAT_AUTO;

namespace fs = std::filesystem;

namespace {

#ifdef FUZZ_REPLAY_PARSE
// The id sub_format_name gives this name, -1 for "auto", -2 for none.
int format_named(const std::string &name) {
  if (name == "auto") return SUB_FORMAT_AUTO;
  for (int id = 0; strcmp(sub_format_name(id), "unknown") != 0; id++)
    if (name == sub_format_name(id)) return id;
  return -2;
}
#endif

std::vector<fs::path> files_of(const fs::path &path) {
  std::vector<fs::path> out;
  if (fs::is_regular_file(path)) out.push_back(path);
  if (fs::is_directory(path))
    for (const auto &entry : fs::recursive_directory_iterator(path))
      if (entry.is_regular_file()) out.push_back(entry.path());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

int main(int argc, char **argv) {
  int first = 1;
#ifdef FUZZ_REPLAY_PARSE
  if (argc < 2 || (fuzz_replay_format = format_named(argv[1])) == -2) {
    fprintf(stderr, "usage: %s FORMAT PATH...\n", argv[0]);
    return 2;
  }
  first = 2;
#endif
  size_t replayed = 0;
  for (int i = first; i < argc; i++) {
    for (const fs::path &file : files_of(argv[i])) {
      fprintf(stderr, "%s\n", file.c_str());
      std::ifstream in(file, std::ios::binary);
      const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(data.data()), data.size());
      replayed++;
    }
  }
  printf("%zu inputs replayed\n", replayed);
  return replayed ? 0 : 1;
}
