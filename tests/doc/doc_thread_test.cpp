// Sixteen threads parse mixed formats at once, each into documents of its
// own, while all of them read and convert a few documents they share. Every
// result must equal the one the same input gave when parsed (or converted)
// alone. scripts/ci-threads.sh
// runs this under ThreadSanitizer, which reports any data race.
#include <gtest/gtest.h>
#include <iconv.h>
#include <sub_convert.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "doc_support.h"
#include "format_samples.h"

namespace {

constexpr int kThreads = 16;
constexpr int kRounds = 200;

struct job {
  std::string data;
  int format;
  const char *encoding;
  unsigned flags;
  doctest::result expected;
};

std::vector<job> make_jobs() {
  std::vector<job> jobs;
  auto add = [&](const std::string &data, int format, const char *encoding = nullptr, unsigned flags = 0) {
    jobs.push_back({data, format, encoding, flags, doctest::parse_doc(data, format, encoding, flags)});
  };
  for (const samples::named_sample &s : samples::kByFormat) {
    add(*s.text, SUB_FORMAT_AUTO);
    add(*s.text, SUB_FORMAT_SRT);  // mostly failures, each with its message
  }
  // TTML time units without their rates warn once per parse.
  add("<tt><body><div><p begin=\"25f\" end=\"50f\">f</p><p begin=\"10000t\" end=\"30000t\">t</p></div></body></tt>",
      SUB_FORMAT_TTML);
  add(samples::kSrtCp1252, SUB_FORMAT_AUTO);
  add(samples::kSrtCp1252, SUB_FORMAT_AUTO, nullptr, SUB_DOC_GUESS_ENCODING);
  add(samples::kSrtCp1252, SUB_FORMAT_SRT, "cp1251");
  add(samples::kSubviewer, SUB_FORMAT_MICRODVD);
  add("nothing here", SUB_FORMAT_AUTO);
  return jobs;
}

constexpr int kTargets = SUB_CONVERT_TEXT + 1;

std::string converted(const sub_doc *doc, int target) {
  size_t len = 0;
  char *text = sub_doc_convert(doc, target, nullptr, &len, nullptr);
  std::string s = text ? std::string(text, len) : "(null)";
  sub_convert_free(text);
  return s;
}

// glibc's iconv loads each converter as a shared object on first use and
// unloads it some time after its last user closes it; the loader's own
// locking is invisible to the sanitizer, which then reports the load and the
// unload as racing. Holding one converter of each kind open for the whole
// test keeps them loaded, so the test sees only the library's own memory.
class converters_held {
 public:
  converters_held() {
    for (const char *from :
         {"CP1252", "WINDOWS-1252", "ISO-8859-1", "CP1251", "WINDOWS-1251", "UTF-16LE", "UTF-16BE"}) {
      iconv_t cd = iconv_open("UTF-8", from);
      if (cd != reinterpret_cast<iconv_t>(-1)) held_.push_back(cd);
    }
  }
  ~converters_held() {
    for (iconv_t cd : held_) iconv_close(cd);
  }

 private:
  std::vector<iconv_t> held_;
};

TEST(DocThreads, SixteenThreadsParseReadAndConvertAtOnce) {
  converters_held converters;
  const std::vector<job> jobs = make_jobs();
  std::vector<sub_doc *> shared;
  for (size_t i = 0; i < jobs.size(); i += 3)
    shared.push_back(
        sub_doc_parse(jobs[i].data.data(), jobs[i].data.size(), jobs[i].format, jobs[i].encoding, jobs[i].flags));
  std::vector<std::string> conversions;  // of shared document k to target t at k * kTargets + t
  for (const sub_doc *doc : shared)
    for (int target = 0; target < kTargets; target++) conversions.push_back(converted(doc, target));

  std::atomic<int> wrong_parses{0}, wrong_reads{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; round++) {
        const job &j = jobs[(static_cast<size_t>(t) * 7 + static_cast<size_t>(round)) % jobs.size()];
        sub_doc *doc = sub_doc_parse(j.data.data(), j.data.size(), j.format, j.encoding, j.flags);
        if (!(doctest::read_doc(doc) == j.expected)) wrong_parses++;
        sub_doc_free(doc);
        size_t k = static_cast<size_t>(round) % shared.size();
        if (!(doctest::read_doc(shared[k]) == jobs[k * 3].expected)) wrong_reads++;
        int target = (t + round) % kTargets;
        if (converted(shared[k], target) != conversions[k * kTargets + static_cast<size_t>(target)]) wrong_reads++;
        if (sub_doc_detect_format(j.data.data(), j.data.size(), "a.srt") < -1) wrong_reads++;
      }
    });
  }
  for (std::thread &thread : threads) thread.join();
  for (sub_doc *doc : shared) sub_doc_free(doc);
  EXPECT_EQ(wrong_parses.load(), 0);
  EXPECT_EQ(wrong_reads.load(), 0);
}

// The JSON text of a document is written by the first thread that asks;
// sixteen threads asking a fresh document at the same moment all get that
// one text.
TEST(DocThreads, SixteenThreadsAskAFreshDocumentForItsJsonAtOnce) {
  constexpr int kTries = 8;
  for (const samples::named_sample &s : samples::kByFormat) {
    const std::string expected = doctest::parse_doc(*s.text, SUB_FORMAT_AUTO, nullptr).json;
    for (int attempt = 0; attempt < kTries; attempt++) {
      sub_doc *doc = sub_doc_parse(s.text->data(), s.text->size(), SUB_FORMAT_AUTO, nullptr, 0);
      std::atomic<int> waiting{kThreads};
      std::vector<const char *> seen(kThreads);
      std::vector<size_t> sizes(kThreads);
      std::vector<std::thread> threads;
      for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&, t] {
          waiting--;
          while (waiting.load() > 0) std::this_thread::yield();
          if (t % 2) sizes[t] = sub_doc_result_json_size(doc);
          seen[t] = sub_doc_result_json(doc);
          if (t % 2 == 0) sizes[t] = sub_doc_result_json_size(doc);
        });
      }
      for (std::thread &thread : threads) thread.join();
      for (int t = 0; t < kThreads; t++) {
        EXPECT_EQ(seen[t], seen[0]) << s.format << " thread " << t;
        EXPECT_EQ(sizes[t], expected.size()) << s.format << " thread " << t;
      }
      EXPECT_EQ(seen[0], expected) << s.format;
      sub_doc_free(doc);
    }
  }
}

}  // namespace
