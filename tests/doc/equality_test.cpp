// Results are identical between the two interfaces: every corpus file, every
// bundled sample and every robustness sample, parsed as each format and in
// automatic mode, gives through libsubdoc.so exactly what libsub.so gives
// (code, format, cues, lines, danmaku fields, warnings, error text, JSON).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc_support.h"
#include "format_samples.h"
#include "test_support.h"

namespace {

// Compares both interfaces on every input, format and encoding; reports the
// first mismatches only. Returns the number of parses compared.
int compare_all(const std::vector<doctest::input> &inputs, const std::vector<const char *> &encodings) {
  int compared = 0, mismatches = 0;
  for (const doctest::input &in : inputs) {
    for (int format : samples::all_formats()) {
      for (const char *encoding : encodings) {
        doctest::result expected = doctest::parse_libsub(in.data, format, encoding);
        sub_doc *doc = sub_doc_parse(in.data.data(), in.data.size(), format, encoding, 0);
        std::string size_mismatch;
        doctest::result actual = doctest::read_doc(doc, &size_mismatch);
        sub_doc_free(doc);
        compared++;
        if (actual == expected && size_mismatch.empty()) continue;
        if (++mismatches <= 10)
          ADD_FAILURE() << in.name << " as " << sub_format_name(format) << ", encoding "
                        << (encoding ? encoding : "none") << ":\n  libsub    " << expected << "\n  libsubdoc " << actual
                        << (size_mismatch.empty() ? "" : "\n  wrong " + size_mismatch);
      }
    }
  }
  sub_clear();
  return compared;
}

TEST(Equality, CorpusFiles) {
  std::vector<doctest::input> inputs = doctest::files_below(SUB_CORPUS);
  if (inputs.empty()) GTEST_SKIP() << "no corpus at " << SUB_CORPUS;
  EXPECT_GT(compare_all(inputs, {nullptr, "cp1252"}), 0);
}

TEST(Equality, BundledSamples) {
  std::vector<doctest::input> inputs = doctest::files_below(SUB_TEST_DATA);
  for (doctest::input &in : doctest::files_below(SUB_EXAMPLES)) inputs.push_back(std::move(in));
  ASSERT_FALSE(inputs.empty());
  EXPECT_GT(compare_all(inputs, {nullptr, "utf-8", "cp1252", "utf-16le", "no-such-encoding"}), 0);
}

TEST(Equality, RobustnessSamples) {
  std::vector<doctest::input> inputs = {
      {"empty", ""}, {"nul bytes", std::string(64, '\0')}, {"cp1252", samples::kSrtCp1252}};
  for (const samples::named_sample &s : samples::kByFormat) inputs.push_back({s.format, *s.text});
  // Degenerate shapes: cut UTF-8, bare carriage returns, a cue line beyond
  // the longest one stored, deep JSON, an unclosed XML element.
  inputs.push_back({"cut utf-8", samples::kSrt + "\xE4\xBD"});
  inputs.push_back({"carriage returns", std::string(10000, '\r')});
  inputs.push_back({"long line", "1\n00:00:01,000 --> 00:00:02,000\n" + std::string(70000, 'a') + "\n"});
  inputs.push_back({"deep json", std::string(10000, '[')});
  inputs.push_back({"unclosed xml", "<tt><body><div><p begin=\"1s\" end=\"2s\">open"});
  EXPECT_GT(compare_all(inputs, {nullptr, "cp1252", "gbk", "utf-16be"}), 0);
}

}  // namespace
