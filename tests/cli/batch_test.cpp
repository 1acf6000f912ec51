// subparse over several files: one JSON object a line, in the order of the
// command line, with the results a single-file run gives.
#include <gtest/gtest.h>
#include <sub.h>
#include <unistd.h>
#include <yyjson.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace {

using subtest::lines_of;
using subtest::run_subparse;
using subtest::stdout_to;
using subtest::temp_dir;

// One output line, read back with a strict JSON reader.
class json_line {
 public:
  // Flag 0 keeps the reader to standard JSON. A line it rejects leaves a null document, which
  // valid() reports.
  explicit json_line(const std::string &line) : doc_(yyjson_read(line.data(), line.size(), 0)) {}
  // yyjson_doc_free accepts null, so a rejected line needs no special case.
  ~json_line() { yyjson_doc_free(doc_); }
  // The object owns its document, and a copy would free it a second time.
  json_line(const json_line &) = delete;
  json_line &operator=(const json_line &) = delete;
  bool valid() const { return doc_ && yyjson_is_obj(yyjson_doc_get_root(doc_)); }
  // The yyjson getters pass null through, so a bad document or an absent key both end as a null
  // value. A value found belongs to the document and must not outlive this object.
  yyjson_val *get(const char *key) const { return yyjson_obj_get(yyjson_doc_get_root(doc_), key); }
  // Returns a copy, which stays good after the object is gone. "(none)" tells an absent or
  // non-string member from an empty string, and the explicit length keeps any NUL bytes inside the
  // text.
  std::string str(const char *key) const {
    const char *s = yyjson_get_str(get(key));
    return s ? std::string(s, yyjson_get_len(get(key))) : "(none)";
  }
  // -99 stands for a member that is absent or not an integer, so that case is not mistaken for
  // status 0.
  int num(const char *key) const { return yyjson_is_int(get(key)) ? static_cast<int>(yyjson_get_int(get(key))) : -99; }

 private:
  yyjson_doc *doc_;
};

// Quotes through the JSON library itself, so expected lines do not depend on escaping written by
// hand.
std::string json_quoted(const std::string &text) {
  yyjson_mut_doc *doc = yyjson_mut_doc_new(nullptr);
  yyjson_mut_val *value = yyjson_mut_strncpy(doc, text.data(), text.size());
  // The writer returns a malloc'd string that the caller has to free, or null when it fails, for
  // instance on text that is not UTF-8; the result is then an empty string.
  char *written = yyjson_mut_val_write(value, 0, nullptr);
  std::string quoted = written ? written : "";
  free(written);
  yyjson_mut_doc_free(doc);
  return quoted;
}

// The line a batch gives for `path`, built from an in-process parse through
// libsub.so: the file name, the members of the result JSON, the warnings.
std::string expected_line(const std::string &path) {
  std::string data = subtest::read_file(path);
  // The result lands in the library's own state, which the calls below read, so no other parse may
  // come in between.
  int rc = sub_parse(data.data(), data.size(), SUB_FORMAT_AUTO, nullptr);
  std::string line = "{\"file\":" + json_quoted(path);
  if (rc == SUB_OK) {
    std::string json = sub_result_json();
    // Drops the outer braces so that the members can follow "file" in the same object: {"a":1} has
    // 7 characters, and the 5 from index 1 are "a":1.
    line += "," + json.substr(1, json.size() - 2);
  } else {
    line += ",\"error\":" + json_quoted(sub_last_error()) + ",\"status\":" + std::to_string(rc);
  }
  line += ",\"warnings\":[";
  // Warnings are added for failed parses too, with a comma before each one but the first.
  for (int i = 0; i < sub_warning_count(); i++) line += (i ? "," : "") + json_quoted(sub_warning(i));
  // Clears only after the JSON, error text and warnings have been copied into the line.
  sub_clear();
  return line + "]}";
}

// "f<index>.srt", built by appending: GCC 12 warns wrongly about
// "f" + std::to_string(index).
std::string numbered_name(int index) {
  std::string name = "f";
  name += std::to_string(index);
  name += ".srt";
  return name;
}

// An SRT file whose every cue says which file it is in.
std::string srt_file(int index, int cues) {
  std::string text;
  // The seconds digit is k % 10, which keeps the field at two digits for any count. The times
  // therefore repeat after ten cues: k = 12 gives cue 13 from 00:00:02,000 to 00:00:02,500.
  for (int k = 0; k < cues; k++)
    text += std::to_string(k + 1) + "\n00:00:0" + std::to_string(k % 10) + ",000 --> 00:00:0" + std::to_string(k % 10) +
            ",500\nfile " + std::to_string(index) + "\n\n";
  return text;
}

TEST(Batch, SameResultsAsOneFileAtATime) {
  const std::string data = SUB_TEST_DATA;
  subtest::tool_result r = run_subparse({"-r", data, "--jobs=4"});
  std::vector<std::string> lines = lines_of(r.out);
  // Keeps the loop below from passing on an empty or nearly empty output.
  ASSERT_GE(lines.size(), 18u);
  std::vector<std::string> names;
  for (const std::string &line : lines) {
    json_line parsed(line);
    ASSERT_TRUE(parsed.valid()) << line.substr(0, 200);
    names.push_back(parsed.str("file"));
    // Compares the whole line byte for byte, so member order and escaping count as well as the
    // values. The path is taken from the line itself.
    EXPECT_EQ(line, expected_line(parsed.str("file")));
  }
  // A recursive walk has to list its files in path order even though four jobs share the work.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(r.err, "");
}

TEST(Batch, OrderOfTheCommandLineKeptWithJobs) {
  temp_dir dir;
  std::vector<std::string> files;
  // Large files among small ones finish last; the order must not follow.
  for (int i = 0; i < 48; i++) files.push_back(dir.add(numbered_name(i), srt_file(i, i % 7 ? 2 : 20000)));
  // Reversed, so the order given differs from both the order of creation and the order of the
  // indexes.
  std::vector<std::string> args{files.rbegin(), files.rend()};
  subtest::tool_result one_at_a_time = run_subparse(args);
  args.insert(args.begin(), "--jobs=8");
  subtest::tool_result parallel = run_subparse(args);
  EXPECT_EQ(parallel.status, 0) << parallel.err;
  EXPECT_EQ(parallel.out, one_at_a_time.out);
  std::vector<std::string> lines = lines_of(parallel.out);
  ASSERT_EQ(lines.size(), files.size());
  for (size_t i = 0; i < lines.size(); i++) {
    json_line line(lines[i]);
    int index = static_cast<int>(files.size() - 1 - i);
    EXPECT_EQ(line.str("file"), files[index]);
    // The closing quote is part of the search, so "file 4" cannot match inside "file 47".
    EXPECT_NE(lines[i].find("\"lines\":[\"file " + std::to_string(index) + "\"]"), std::string::npos) << i;
  }
}

struct outcome {
  std::string file;
  // 0 for a parsed file, 66 for one that cannot be read, otherwise the library's own error code.
  int status;
  std::string error;  // "" for a parsed file
};

TEST(Batch, EachFileFailsOnItsOwn) {
  temp_dir dir;
  const std::string good = dir.add("good.srt", srt_file(1, 3));
  const std::string junk = dir.add("junk.srt", "no cues in here\n");
  const std::string empty = dir.add("empty.srt", "");
  const std::string missing = dir.path() + "/missing.srt";
  // A directory with a subtitle suffix, so the name looks right and reading it is what fails, with
  // EISDIR.
  const std::string folder = dir.path() + "/folder.srt";
  std::filesystem::create_directory(folder);
  // The good file stands first and last: failures in between must not affect a later file, and a
  // path given twice gets two lines.
  const outcome expected[] = {
      {good, 0, ""},
      {missing, 66, "cannot read: " + std::generic_category().message(ENOENT)},
      {junk, SUB_ERR_NO_CUES, ""},
      {empty, SUB_ERR_EMPTY, "empty buffer"},
      {folder, 66, "cannot read: " + std::generic_category().message(EISDIR)},
      {good, 0, ""},
  };
  std::vector<std::string> args{"-j3"};
  for (const outcome &o : expected) args.push_back(o.file);
  subtest::tool_result r = run_subparse(args);
  // The missing file is the first failure on the command line, so its 66 wins over the codes of
  // the later ones, whichever job finishes first.
  EXPECT_EQ(r.status, 66) << "the status of the first file that failed";
  std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), std::size(expected));
  for (size_t i = 0; i < lines.size(); i++) {
    json_line line(lines[i]);
    ASSERT_TRUE(line.valid()) << lines[i];
    EXPECT_EQ(line.str("file"), expected[i].file);
    if (expected[i].status == 0) {
      EXPECT_EQ(line.str("format"), "srt") << lines[i];
      EXPECT_EQ(yyjson_arr_size(line.get("cues")), 3u);
    } else {
      EXPECT_EQ(line.num("status"), expected[i].status) << lines[i];
      // An empty message means that it is not compared here; the one for junk.srt is covered by
      // the whole-line comparison below.
      if (!expected[i].error.empty()) {
        EXPECT_EQ(line.str("error"), expected[i].error);
      }
      // The in-process line is built from the file's contents, so it is no model for a path that
      // cannot be read.
      if (expected[i].status != 66) {
        EXPECT_EQ(lines[i], expected_line(expected[i].file));
      }
    }
    EXPECT_TRUE(yyjson_is_arr(line.get("warnings"))) << lines[i];
  }
}

TEST(Batch, RecursiveWalkInPathOrderBetweenFiles) {
  temp_dir dir;
  const std::string first = dir.add("first.srt", srt_file(0, 1));
  // A second directory, so that the walk does not also pick up first.srt and last.srt.
  temp_dir tree;
  // Written in the order the walk must give: a/deep sorts before a/y.vtt, and top.ass comes after
  // both folders.
  const std::string walked[] = {
      tree.add("a/deep/w.lrc", "[00:01.00]la\n"),
      tree.add("a/y.vtt", "WEBVTT\n\n00:01.000 --> 00:02.000\ny\n"),
      tree.add("b/x.srt", srt_file(2, 1)),
      tree.add("top.ass", "[Events]\nFormat: Start, End, Text\nDialogue: 0:00:01.00,0:00:02.00,t\n"),
  };
  tree.add("a/notes.txt", srt_file(9, 1));  // a suffix no format has: skipped
  tree.add("b/README", "x");
  // The link leads from a/loop back to the top of the tree. A walk that followed it would meet the
  // same files again under longer paths, and the exact comparison below would fail.
  std::filesystem::create_directory_symlink("..", tree.path() + "/a/loop");
  const std::string last = dir.add("last.srt", srt_file(3, 1));

  // The walked files take the place of -r on the command line, between the files named before and
  // after it.
  subtest::tool_result r = run_subparse({first, "-r", tree.path(), last});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> files;
  // The temporary reader lives until the end of the statement, and str() has copied the name by
  // then.
  for (const std::string &line : lines_of(r.out)) files.push_back(json_line(line).str("file"));
  std::vector<std::string> expected{first};
  expected.insert(expected.end(), std::begin(walked), std::end(walked));
  expected.push_back(last);
  EXPECT_EQ(files, expected);
}

TEST(Batch, RecursiveOnWhatIsNoDirectory) {
  temp_dir dir;
  const std::string file = dir.add("plain.srt", srt_file(0, 1));
  const std::string missing = dir.path() + "/nothing";
  // Uses both spellings of the option, with the directory as the next argument and after an equals
  // sign. Each failure gets a line of its own.
  subtest::tool_result r = run_subparse({"-r", missing, "--recursive=" + file});
  EXPECT_EQ(r.status, 66);
  std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(json_line(lines[0]).str("error"), "cannot read: " + std::generic_category().message(ENOENT));
  // Naming a plain file for a recursive walk is an error, although the file holds a cue and could
  // be parsed by itself.
  EXPECT_EQ(json_line(lines[1]).str("error"), "cannot read: " + std::generic_category().message(ENOTDIR));
}

// Any bytes of a file name give valid JSON: escapes, and U+FFFD for what is
// not UTF-8.
TEST(Batch, FileNamesAreWrittenAsValidJson) {
  temp_dir dir;
  // The bytes of the name on disk, and the name a JSON reader must get back after undoing the
  // escapes.
  struct named {
    std::string name;
    std::string printed;
  };
  // Each byte that is not part of valid UTF-8 becomes its own U+FFFD (EF BF BD): the overlong pair
  // C0 AF gives two, the encoded surrogate ED A0 80 three, and the sequence cut short after E5 AD
  // two. Valid multi-byte characters pass unchanged.
  const named cases[] = {
      {"quote\"back\\slash.srt", "quote\"back\\slash.srt"},
      {"tab\tnew\nline.srt", "tab\tnew\nline.srt"},
      {"caf\xC3\xA9 \xE5\xAD\x97.srt", "caf\xC3\xA9 \xE5\xAD\x97.srt"},
      {"latin1 caf\xE9.srt", "latin1 caf\xEF\xBF\xBD.srt"},
      {"overlong \xC0\xAF.srt", "overlong \xEF\xBF\xBD\xEF\xBF\xBD.srt"},
      {"surrogate \xED\xA0\x80.srt", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.srt"},
      {"cut \xE5\xAD.srt", "cut \xEF\xBF\xBD\xEF\xBF\xBD.srt"},
  };
  std::vector<std::string> args;
  for (const named &c : cases) args.push_back(dir.add(c.name, srt_file(0, 1)));
  subtest::tool_result r = run_subparse(args);
  ASSERT_EQ(r.status, 0) << r.err;
  // A new line in a name is escaped, so there is still one line a file.
  std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); i++) {
    json_line line(lines[i]);
    ASSERT_TRUE(line.valid()) << lines[i];
    EXPECT_EQ(line.str("file"), dir.path() + "/" + cases[i].printed) << lines[i];
  }
}

TEST(Batch, DetectEachFile) {
  temp_dir dir;
  // The suffix is .txt, so the format has to come from the contents. The last of the three holds
  // plain words and is reported as vtt from its suffix alone.
  const std::string srt = dir.add("a.txt", srt_file(0, 1));
  const std::string junk = dir.add("b.txt", "plain words");
  const std::string named = dir.add("c.vtt", "plain words");
  subtest::tool_result r = run_subparse({"--detect", "-j2", srt, junk, named, dir.path() + "/none"});
  // The unknown format of b.txt gives the 1; the missing file comes later, so its 66 shows only in
  // its own line.
  EXPECT_EQ(r.status, 1);
  // Compared as one exact string, which fixes the member order and shows that these lines carry no
  // warnings.
  EXPECT_EQ(r.out, "{\"file\":" + json_quoted(srt) + ",\"format\":\"srt\"}\n" + "{\"file\":" + json_quoted(junk) +
                       ",\"format\":\"unknown\"}\n" + "{\"file\":" + json_quoted(named) + ",\"format\":\"vtt\"}\n" +
                       "{\"file\":" + json_quoted(dir.path() + "/none") + ",\"error\":" +
                       json_quoted("cannot read: " + std::generic_category().message(ENOENT)) + ",\"status\":66}\n");
}

TEST(Batch, OneFileWithJobsPrintsAsBefore) {
  const std::string sample = std::string(SUB_EXAMPLES) + "/sample.srt";
  subtest::tool_result r = run_subparse({"--jobs=4", sample});
  EXPECT_EQ(r.status, 0);
  // The stored result must match byte for byte, so asking for jobs changes nothing for a single
  // file.
  EXPECT_EQ(r.out, subtest::read_file(sample + ".json"));
}

// A bar on a terminal's standard error for a long batch; nothing for a short
// one, nothing when standard error is a file (the other tests).
TEST(Batch, ProgressOnATerminal) {
  temp_dir dir;
  // The option sits at index 0 of this list, so the file paths start at index 1.
  std::vector<std::string> many{"-j4"}, few;
  for (int i = 0; i < 40; i++) many.push_back(dir.add(numbered_name(i), srt_file(i, 2)));
  // Takes indexes 1 to 5: five files, without the -j4.
  few.assign(many.begin() + 1, many.begin() + 6);

  subtest::terminal long_batch_terminal;
  // A container or chroot without /dev/pts has no pseudo-terminal to offer.
  if (long_batch_terminal.name().empty()) GTEST_SKIP() << "no pseudo-terminal on this machine";
  // Standard output is still captured apart from the terminal, so the result lines and the bar can
  // be checked separately.
  subtest::tool_result long_batch = run_subparse(many, stdout_to::capture, "/dev/null", &long_batch_terminal);
  EXPECT_EQ(long_batch.status, 0);
  EXPECT_EQ(lines_of(long_batch.out).size(), 40u);
  // The full bar has 30 marks, and the carriage return before it puts it over what was drawn
  // earlier on the same line.
  EXPECT_NE(long_batch.err.find("\rsubparse: [##############################] 40/40 files"), std::string::npos)
      << long_batch.err;
  EXPECT_EQ(long_batch.err.back(), '\r') << "the bar is wiped at the end";

  // A new terminal, so nothing drawn by the long batch can show up in the short batch's output.
  subtest::terminal short_batch_terminal;
  subtest::tool_result short_batch = run_subparse(few, stdout_to::capture, "/dev/null", &short_batch_terminal);
  EXPECT_EQ(lines_of(short_batch.out).size(), 5u);
  EXPECT_EQ(short_batch.err, "");
}

}  // namespace
