package org.libsub;

import static java.nio.charset.StandardCharsets.UTF_8;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.Callable;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

class SubtitlesTest {
  static final String SRT = "1\n00:00:01,000 --> 00:00:03,500\nHello\nworld\n\n2\n00:00:04,000 --> 00:00:05,000\nBye\n";
  static final String VTT = "WEBVTT\n\n00:01.000 --> 00:02.000\nHi there\n";
  static final String LRC = "[00:12.50]First line\n[00:15.00]Second line\n";
  static final String BILIBILI =
      "<?xml version=\"1.0\"?><i><d p=\"2.5,5,36,16711680,0,0,0,0\">top red</d></i>";
  static final String ASS = "[Script Info]\nScriptType: v4.00+\n\n[Events]\n"
      + "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
      + "Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,One\\NTwo\n";

  static byte[] utf8(String text) {
    return text.getBytes(UTF_8);
  }

  static Stream<Arguments> formats() {
    return Stream.of(
        Arguments.of(SRT, "srt", 1000, 3500, Arrays.asList("Hello", "world")),
        Arguments.of(VTT, "vtt", 1000, 2000, Arrays.asList("Hi there")),
        Arguments.of(LRC, "lrc", 12500, 15000, Arrays.asList("First line")),
        Arguments.of(ASS, "ass", 1000, 2500, Arrays.asList("One", "Two")),
        Arguments.of(BILIBILI, "bilibili", 2500, -1, Arrays.asList("top red")));
  }

  @ParameterizedTest
  @MethodSource("formats")
  void parsesTheFirstCueOfEachFormat(String text, String format, int start, int end, List<String> lines)
      throws SubtitleException {
    Document doc = Subtitles.parse(utf8(text));
    assertEquals(format, doc.format());
    Cue cue = doc.cues().get(0);
    assertEquals(start, cue.startMs(), format);
    if (end >= 0) assertEquals(end, cue.endMs(), format);
    assertEquals(lines, cue.lines(), format);
  }

  @Test
  void documentMatchesItsJson() throws SubtitleException {
    Document doc = Subtitles.parse(utf8(SRT));
    assertEquals(2, doc.cues().size());
    assertEquals(new Cue(4000, 5000, Arrays.asList("Bye"), null), doc.cues().get(1));
    assertEquals("{\"format\":\"srt\",\"cues\":[{\"start\":1000,\"end\":3500,\"lines\":[\"Hello\",\"world\"]},"
            + "{\"start\":4000,\"end\":5000,\"lines\":[\"Bye\"]}]}",
        doc.json());
    assertTrue(doc.warnings().isEmpty());
  }

  @Test
  void emojiAndOtherPlanesSurvive() throws SubtitleException {
    String line = "\uD83D\uDE00 caf\u00e9 \u5b57\u5e55 \uD834\uDD1E";
    Document doc = Subtitles.parse(utf8("1\n00:00:01,000 --> 00:00:02,000\n" + line + "\n"));
    assertEquals(line, doc.cues().get(0).lines().get(0));
    assertTrue(doc.json().contains(line), doc.json());
  }

  @Test
  void bytesThatAreNotUtf8BecomeReplacementCharacters() throws SubtitleException {
    // A reference to a lone surrogate is kept as its three-byte form, which no
    // UTF-8 decoder accepts; how many U+FFFD it becomes is the decoder's choice.
    Document doc = Subtitles.parse(utf8("<SAMI><BODY><SYNC Start=1000><P>a&#xD800;b</BODY></SAMI>"));
    assertEquals("sami", doc.format());
    String line = doc.cues().get(0).lines().get(0);
    assertTrue(line.matches("a\uFFFD+b"), line);
  }

  @Test
  void namedEncodingIsConverted() throws SubtitleException {
    byte[] data = "1\n00:00:01,000 --> 00:00:02,000\ncaf\u00e9 \u20ac\n".getBytes(java.nio.charset.Charset.forName("windows-1252"));
    Document doc = Subtitles.parse(data, "srt", "cp1252");
    assertEquals("caf\u00e9 \u20ac", doc.cues().get(0).lines().get(0));
  }

  @Test
  void fallbackDecodingIsReportedAsAWarning() throws SubtitleException {
    StringBuilder text = new StringBuilder();
    for (int i = 0; i < 3; i++)
      text.append(i + 1).append("\n00:00:0").append(i + 1).append(",000 --> 00:00:0").append(i + 2)
          .append(",000\nD\u00e9j\u00e0 vu, na\u00efve fa\u00e7ade\n\n");
    Document doc = Subtitles.parse(text.toString().getBytes(java.nio.charset.Charset.forName("windows-1252")));
    assertEquals("D\u00e9j\u00e0 vu, na\u00efve fa\u00e7ade", doc.cues().get(0).lines().get(0));
    assertEquals(1, doc.warnings().size(), doc.warnings().toString());
    assertTrue(doc.warnings().get(0).startsWith("encoding:"), doc.warnings().get(0));
  }

  @Test
  void danmakuCarriesItsAttributes() throws SubtitleException {
    Danmaku danmaku = Subtitles.parse(utf8(BILIBILI)).cues().get(0).danmaku();
    assertEquals(5, danmaku.mode());
    assertEquals(0xFF0000, danmaku.color());
    assertEquals(36.0f, danmaku.fontSize());
    assertNull(Subtitles.parse(utf8(SRT)).cues().get(0).danmaku());
  }

  static Stream<Arguments> failures() {
    return Stream.of(
        Arguments.of(new byte[0], null, null, SubtitleException.EMPTY, "empty buffer"),
        Arguments.of(utf8("just some words\n"), null, null, SubtitleException.NO_CUES, "all parsers failed"),
        Arguments.of(utf8(SRT), "no-such-format", null, SubtitleException.FORMAT, "unknown format 'no-such-format'"),
        Arguments.of(utf8(SRT), "srt", "no-such-encoding", SubtitleException.ENCODING,
            "iconv failed for encoding no-such-encoding"));
  }

  @ParameterizedTest
  @MethodSource("failures")
  void failuresCarryTheLibrarysCodeAndMessage(byte[] data, String format, String encoding, int code, String message) {
    SubtitleException e = assertThrows(SubtitleException.class, () -> Subtitles.parse(data, format, encoding));
    assertEquals(code, e.code());
    assertEquals(message, e.getMessage());
  }

  @Test
  void namedFormatIsFinal() {
    SubtitleException e = assertThrows(SubtitleException.class, () -> Subtitles.parse(utf8(VTT), "lrc", null));
    assertEquals(SubtitleException.NO_CUES, e.code());
  }

  static Stream<Arguments> detections() {
    return Stream.of(
        Arguments.of(SRT, null, "srt"),
        Arguments.of(VTT, "clip.srt", "vtt"),
        Arguments.of("", "song.lrc", "lrc"),
        Arguments.of("", "notes.txt", null),
        Arguments.of("nothing to see", null, null));
  }

  @ParameterizedTest
  @MethodSource("detections")
  void detectUsesContentThenName(String text, String fileName, String expected) {
    assertEquals(expected, Subtitles.detect(utf8(text), fileName));
  }

  @Test
  void listsTheFormatsInIdOrder() {
    assertEquals(Arrays.asList("srt", "vtt", "ass", "microdvd", "subviewer", "ttml", "ytxml", "lrc", "sami",
                     "bilibili", "acfun"),
        Subtitles.formats());
  }

  @Test
  void documentsCannotBeChanged() throws SubtitleException {
    Document doc = Subtitles.parse(utf8(SRT));
    assertThrows(UnsupportedOperationException.class, () -> doc.cues().remove(0));
    assertThrows(UnsupportedOperationException.class, () -> doc.cues().get(0).lines().set(0, "changed"));
    assertThrows(UnsupportedOperationException.class, () -> doc.warnings().add("changed"));
    assertThrows(UnsupportedOperationException.class, () -> Subtitles.formats().clear());
  }

  static Stream<Arguments> styledCues() {
    return Stream.of(
        Arguments.of("1\n00:00:01,000 --> 00:00:02,000\n{\\an8}<i>Hi</i> <font color=\"#ff0000\" face=\"Arial\" "
                + "size=\"30\">there</font>\n<b>two</b>\n",
            new Styled("Hi there\ntwo", 8, false, 0, 0,
                Arrays.asList(new Span(0, "Hi", Span.ITALIC, false, 0, null, 0), new Span(0, " ", 0, false, 0, null, 0),
                    new Span(0, "there", 0, true, 0xFF0000, "Arial", 30), new Span(1, "two", Span.BOLD, false, 0, null, 0)))),
        Arguments.of(ASS.replace("One\\NTwo", "{\\pos(100,200)\\u1}One\\NTwo\\hthree"),
            new Styled("One\nTwo\u00a0three", 0, true, 100, 200,
                Arrays.asList(new Span(0, "One", Span.UNDERLINE, false, 0, null, 0),
                    new Span(1, "Two\u00a0three", Span.UNDERLINE, false, 0, null, 0)))),
        Arguments.of(VTT, new Styled("Hi there", 0, false, 0, 0, Arrays.asList(new Span(0, "Hi there", 0, false, 0, null, 0)))));
  }

  @ParameterizedTest
  @MethodSource("styledCues")
  void styledGivesThePlainTextAndSpansOfEachMarkup(String text, Styled expected) throws SubtitleException {
    assertEquals(Arrays.asList(expected), Subtitles.parse(utf8(text), null, null, true).styled());
  }

  @Test
  void styledOnlyWhenAsked() throws SubtitleException {
    assertNull(Subtitles.parse(utf8(SRT)).styled());
    Document doc = Subtitles.parse(utf8(SRT), null, null, true);
    assertEquals(Subtitles.parse(utf8(SRT)).cues(), doc.cues());
    assertEquals("Hello\nworld", doc.styled().get(0).text());
    assertEquals("Bye", doc.styled().get(1).text());
  }

  @Test
  void eightThreadsParseAndReadAtOnce() throws Exception {
    List<byte[]> inputs = new ArrayList<>();
    for (String text : new String[] {SRT, VTT, LRC, ASS, BILIBILI}) inputs.add(utf8(text));
    List<Document> expected = new ArrayList<>();
    for (byte[] input : inputs) expected.add(Subtitles.parse(input, null, null, true));
    Document shared = expected.get(0);

    ExecutorService pool = Executors.newFixedThreadPool(8);
    try {
      List<Future<Integer>> results = new ArrayList<>();
      for (int t = 0; t < 8; t++) {
        int thread = t;
        Callable<Integer> work = () -> {
          int checked = 0;
          for (int round = 0; round < 300; round++) {
            int which = (thread + round) % inputs.size();
            boolean styled = round % 2 == 0;
            Document doc = Subtitles.parse(inputs.get(which), null, null, styled);
            assertEquals(expected.get(which).cues(), doc.cues());
            assertEquals(expected.get(which).json(), doc.json());
            if (styled) assertEquals(expected.get(which).styled(), doc.styled());
            assertEquals(2, shared.cues().size());
            assertEquals("Hello", shared.cues().get(0).lines().get(0));
            assertTrue(shared.json().startsWith("{\"format\":\"srt\""));
            checked++;
          }
          return checked;
        };
        results.add(pool.submit(work));
      }
      for (Future<Integer> result : results) assertEquals(300, result.get());
    } finally {
      pool.shutdown();
    }
  }

  @Test
  void convertsToEachTargetWithTheStylingOfTheMarkup() throws SubtitleException {
    byte[] styled = utf8("1\n00:00:01,000 --> 00:00:02,500\n{\\an8}<i>Hello</i> <font color=\"#ff0000\">red</font>\n");
    assertEquals("WEBVTT\n\n00:00:01.000 --> 00:00:02.500 line:0\n<i>Hello</i> <c.red>red</c>\n\n",
        Subtitles.convert(styled, "vtt").text());
    assertEquals("Hello red\n\n", Subtitles.convert(styled, "TEXT").text());
    assertEquals("[00:01.00]Hello red\n[00:02.50]\n", Subtitles.convert(styled, "lrc").text());
    assertTrue(Subtitles.convert(styled, "ass").text().contains("{\\an8}{\\i1}Hello{\\i0} {\\c&H0000FF&}red"));
    assertEquals("1\n00:00:00,000 --> 00:00:02,000\nHello\nworld\n\n2\n00:00:02,500 --> 00:00:03,500\nBye\n\n",
        Subtitles.convert(utf8(SRT), null, null, "srt", -1500).text());
  }

  @Test
  void conversionCountsTheDanmakuItDrops() throws SubtitleException {
    StringBuilder xml = new StringBuilder("<i>");
    xml.append("<d p=\"1.0,7,25,16777215\">[0,0,\"1-1\",4.5,\"positioned\"]</d>");
    xml.append("<d p=\"1.0,1,25,16777215\">scrolling</d></i>");
    Conversion ass = Subtitles.convert(utf8(xml.toString()), "ass");
    assertEquals(1, ass.dropped());
    assertTrue(ass.text().contains("}scrolling\n"));
    assertEquals(0, Subtitles.convert(utf8(xml.toString()), "srt").dropped());
  }

  @Test
  void conversionRefusesUnknownTargetsAndUnparsedData() {
    assertThrows(IllegalArgumentException.class, () -> Subtitles.convert(utf8(SRT), "ssa"));
    SubtitleException empty = assertThrows(SubtitleException.class, () -> Subtitles.convert(new byte[0], "srt"));
    assertEquals(SubtitleException.EMPTY, empty.code());
    SubtitleException unknown =
        assertThrows(SubtitleException.class, () -> Subtitles.convert(utf8(SRT), "nope", null, "srt", 0));
    assertEquals(SubtitleException.FORMAT, unknown.code());
  }
}
