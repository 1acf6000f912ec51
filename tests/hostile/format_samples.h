// One small, realistic file per format, shared by the robustness tests.
#pragma once

#include <gtest/gtest.h>
#include <sub.h>

#include <cstring>
#include <string>
#include <vector>

namespace samples {

// Pairs each format name with a short sample text, so a test that has only a format id can fetch a
// matching input. all_formats() supplies the ids to run over; of() turns an id into a name through
// sub_format_name and searches kByFormat for it. The link between library and table is that name,
// so the spelling in the table must match the library's exactly.
inline const std::string kSrt =
    "1\r\n00:00:01,000 --> 00:00:02,500\r\nHello <i>world</i>\r\nsecond line\r\n\r\n"
    "2\r\n00:00:03,000 --> 00:00:04,000\r\nBye\r\n\r\n3\r\n00:00:05,000 --> 00:00:06,000\r\nagain\r\n";
// Bytes such as \xE9 before a space are not valid UTF-8, so this text reads correctly only as
// Windows-1252. The final e of the third word is written \x65 because a plain e after \xE9 would
// be taken as another digit of the escape.
inline const std::string kSrtCp1252 =
    "1\n00:00:01,000 --> 00:00:02,000\nCaf\xE9 cr\xE8me br\xFBl\xE9\x65\n\n"
    "2\n00:00:03,000 --> 00:00:04,000\n\xC0 bient\xF4t, na\xEFve \xE9l\xE8ve \x93quoted\x94\n";
inline const std::string kVtt =
    "WEBVTT\n\nNOTE a comment\n\n00:00:01.000 --> 00:00:02.500 align:start\nHello\nworld\n\n"
    "intro\n00:00:03.000 --> 00:00:04.000\n<v Bob>Bye</v>\n\n00:05.000 --> 00:06.000\nshort\n";
inline const std::string kAss =
    "[Script Info]\nTitle: test\nScriptType: v4.00+\n\n[V4+ Styles]\nFormat: Name, Fontname, Fontsize\n"
    "Style: Default,Arial,20\n\n[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,Hello\\Nworld, with commas\n"
    "Comment: 0,0:00:02.00,0:00:03.00,Default,,0,0,0,,not shown\n"
    "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,{\\i1}Bye{\\i0}\n";
inline const std::string kMicrodvd = "{1}{1}25\n{25}{60}Hello|world\n{75}{100}{y:i}Bye\n{125}{150}again\n";
inline const std::string kSubviewer =
    "[INFORMATION]\n[TITLE]test\n[AUTHOR]someone\n[END INFORMATION]\n[SUBTITLE]\n"
    "00:00:01.00,00:00:02.50\nHello[br]world\n\n00:00:03.00,00:00:04.00\nBye\n";
// The ttp prefix is declared but neither rate is set, so the f and t times rest on the defaults of
// 25 and 10000 that the TTML warnings name: 30f is 1200 ms, before any offset from the div.
inline const std::string kTtml =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<tt xmlns=\"http://www.w3.org/ns/ttml\" xmlns:ttp=\"http://www.w3.org/ns/ttml#parameter\">\n"
    "<body><div begin=\"1s\">\n<p begin=\"00:00:01.000\" end=\"00:00:02.500\">Hello<br/>world</p>\n"
    "<p begin=\"30f\" end=\"75f\">frames</p>\n<p begin=\"10000000t\" dur=\"1s\">ticks &amp; more</p>\n"
    "</div></body></tt>\n";
inline const std::string kYtxml =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?><transcript><text start=\"1.0\" dur=\"1.5\">Hello &amp; "
    "world</text><text start=\"3\" dur=\"1\">Bye\nnow</text><text start=\"5.25\" dur=\"0.5\">again</text></transcript>";
inline const std::string kLrc =
    "[ti:Song]\n[ar:Artist]\n[offset:+100]\n[00:01.00]Hello\n[00:03.00][00:05.00]Repeat\n[00:07.50]End\n";
inline const std::string kSami =
    "<SAMI>\n<HEAD><TITLE>t</TITLE><STYLE TYPE=\"text/css\"><!-- .ENCC {Name:English;} --></STYLE></HEAD>\n<BODY>\n"
    "<SYNC Start=1000><P Class=ENCC>Hello<br>world\n<SYNC Start=2500><P Class=ENCC>&nbsp;\n"
    "<SYNC Start=3000><P Class=ENCC>Bye &amp; more\n<SYNC Start=4000><P Class=ENCC>&nbsp;\n</BODY>\n</SAMI>\n";
inline const std::string kBilibili =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><i><chatserver>chat.bilibili.com</chatserver><chatid>1</chatid>"
    "<d p=\"1.5,1,25,16777215,1600000000,0,abc,1\">Hello</d>"
    "<d p=\"3.0,5,18,255,1600000001,0,def,2\">Top &amp; more</d>"
    "<d p=\"4.25,4,36,65280,1600000002,0,ghi,3\">bottom</d></i>";
inline const std::string kAcfun =
    "[[{\"c\":\"1.5,16777215,1,25,u,1600000000\",\"m\":\"Hello\"},{\"c\":\"3,255,5,18\",\"m\":\"Bye\"}],"
    "[{\"c\":\"4.5,65280,4,30\",\"m\":\"\\u5b57\\u5e55\"}]]";

struct named_sample {
  const char *format;  // as sub_format_name gives it
  const std::string *text;
};

// kSrtCp1252 has no row, since of() returns the first match for a name; tests use it directly.
inline const named_sample kByFormat[] = {
    {"srt", &kSrt},     {"vtt", &kVtt},     {"ass", &kAss}, {"microdvd", &kMicrodvd}, {"subviewer", &kSubviewer},
    {"ttml", &kTtml},   {"ytxml", &kYtxml}, {"lrc", &kLrc}, {"sami", &kSami},         {"bilibili", &kBilibili},
    {"acfun", &kAcfun},
};

// The sample of a format id; a format the library names without a sample
// here fails the test that asks for it.
inline const std::string &of(int format) {
  for (const named_sample &s : kByFormat)
    if (strcmp(s.format, sub_format_name(format)) == 0) return *s.text;
  // ADD_FAILURE does not leave the function, so a reference must still be returned; the static
  // string outlives the call.
  ADD_FAILURE() << "no sample for format " << format << " (" << sub_format_name(format) << ") in format_samples.h";
  static const std::string none;
  return none;
}

// Automatic mode and every format id the library names, in id order.
inline std::vector<int> all_formats() {
  std::vector<int> ids{SUB_FORMAT_AUTO};
  // Relies on ids running from 0 without a gap: the first id named "unknown" ends the list.
  for (int id = 0; strcmp(sub_format_name(id), "unknown") != 0; id++) ids.push_back(id);
  return ids;
}

}  // namespace samples
