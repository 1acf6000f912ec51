"""Tests of the libsub Python package, run against the installed package."""

import os
import pathlib
import tempfile
import threading
import tracemalloc
import unittest

import libsub

SRT = b"1\n00:00:01,000 --> 00:00:03,500\nHello\nworld\n\n2\n00:00:04,000 --> 00:00:05,000\nBye\n"
VTT = b"WEBVTT\n\n00:01.000 --> 00:02.000\nHi there\n"
LRC = b"[00:12.50]First line\n[00:15.00]Second line\n"
BILIBILI = b'<?xml version="1.0"?><i><d p="2.5,5,36,16711680,0,0,0,0">top red</d></i>'
ASS = (
    b"[Script Info]\nScriptType: v4.00+\n\n[Events]\n"
    b"Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    b"Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,One\\NTwo\n"
)


class ParseTest(unittest.TestCase):
    def test_first_cue_of_each_format(self):
        cases = [
            (SRT, "srt", 1000, 3500, ("Hello", "world")),
            (VTT, "vtt", 1000, 2000, ("Hi there",)),
            (LRC, "lrc", 12500, 15000, ("First line",)),
            (ASS, "ass", 1000, 2500, ("One", "Two")),
            (BILIBILI, "bilibili", 2500, None, ("top red",)),
        ]
        for data, format, start, end, lines in cases:
            with self.subTest(format=format):
                doc = libsub.parse(data)
                self.assertEqual(doc.format, format)
                cue = doc.cues[0]
                self.assertEqual(cue.start, start)
                if end is not None:
                    self.assertEqual(cue.end, end)
                self.assertEqual(cue.lines, lines)

    def test_document_and_its_json(self):
        doc = libsub.parse(SRT)
        self.assertEqual(
            doc.cues,
            (libsub.Cue(1000, 3500, ("Hello", "world")), libsub.Cue(4000, 5000, ("Bye",))),
        )
        self.assertEqual(
            doc.json,
            '{"format":"srt","cues":[{"start":1000,"end":3500,"lines":["Hello","world"]},'
            '{"start":4000,"end":5000,"lines":["Bye"]}]}',
        )
        self.assertEqual(doc.warnings, ())

    def test_accepts_every_kind_of_buffer_and_paths(self):
        expected = libsub.parse(SRT).cues
        for data in (bytearray(SRT), memoryview(SRT)):
            with self.subTest(kind=type(data).__name__):
                self.assertEqual(libsub.parse(data).cues, expected)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "clip.srt")
            with open(path, "wb") as f:
                f.write(SRT)
            self.assertEqual(libsub.parse(path).cues, expected)
            self.assertEqual(libsub.parse(pathlib.Path(path)).cues, expected)

    def test_refuses_what_is_not_bytes(self):
        # bytes(3) would be three NUL bytes; a number is a caller's mistake.
        for value in (3, None, 1.5):
            with self.subTest(value=value):
                with self.assertRaises(TypeError):
                    libsub.parse(value)

    def test_emoji_and_other_planes_survive(self):
        line = "\U0001F600 café 字幕 \U0001D11E"
        doc = libsub.parse(b"1\n00:00:01,000 --> 00:00:02,000\n" + line.encode() + b"\n")
        self.assertEqual(doc.cues[0].lines, (line,))
        self.assertIn(line, doc.json)

    def test_bytes_that_are_not_utf8_become_replacement_characters(self):
        # A reference to a lone surrogate is stored as its three-byte form,
        # which is not UTF-8.
        doc = libsub.parse(b"<SAMI><BODY><SYNC Start=1000><P>a&#xD800;b</BODY></SAMI>")
        self.assertEqual(doc.format, "sami")
        self.assertRegex(doc.cues[0].lines[0], "^a\ufffd+b$")

    def test_named_encoding_is_converted(self):
        data = "1\n00:00:01,000 --> 00:00:02,000\ncafé €\n".encode("cp1252")
        self.assertEqual(libsub.parse(data, format="srt", encoding="cp1252").cues[0].lines, ("café €",))

    def test_fallback_decoding_is_reported_as_a_warning(self):
        text = "".join(
            "%d\n00:00:0%d,000 --> 00:00:0%d,000\nDéjà vu, naïve façade\n\n" % (i + 1, i + 1, i + 2) for i in range(3)
        )
        doc = libsub.parse(text.encode("cp1252"))
        self.assertEqual(doc.cues[0].lines, ("Déjà vu, naïve façade",))
        self.assertEqual(len(doc.warnings), 1, doc.warnings)
        self.assertTrue(doc.warnings[0].startswith("encoding:"), doc.warnings[0])

    def test_danmaku_carries_its_attributes(self):
        self.assertEqual(libsub.parse(BILIBILI).cues[0].danmaku, libsub.Danmaku(mode=5, color=0xFF0000, size=36.0))
        self.assertIsNone(libsub.parse(SRT).cues[0].danmaku)

    def test_failures_carry_the_librarys_code_and_message(self):
        cases = [
            (b"", None, None, libsub.ERR_EMPTY, "empty buffer"),
            (b"just some words\n", None, None, libsub.ERR_NO_CUES, "all parsers failed"),
            (SRT, "no-such-format", None, libsub.ERR_FORMAT, "unknown format 'no-such-format'"),
            (SRT, "srt", "no-such-encoding", libsub.ERR_ENCODING, "iconv failed for encoding no-such-encoding"),
            (VTT, "lrc", None, libsub.ERR_NO_CUES, None),
        ]
        for data, format, encoding, code, message in cases:
            with self.subTest(format=format, encoding=encoding, data=data[:20]):
                with self.assertRaises(libsub.ParseError) as caught:
                    libsub.parse(data, format=format, encoding=encoding)
                self.assertEqual(caught.exception.code, code)
                self.assertTrue(caught.exception.message)
                self.assertEqual(str(caught.exception), caught.exception.message)
                if message is not None:
                    self.assertEqual(caught.exception.message, message)

    def test_names_with_a_nul_are_refused(self):
        # The library reads names as C strings: "x.lrc\0.srt" would be read as "x.lrc".
        with self.assertRaises(ValueError):
            libsub.parse(SRT, encoding="utf-8\0cp1252")
        with self.assertRaises(ValueError):
            libsub.detect(b"", "song.lrc\0.srt")

    def test_cues_are_the_packages_named_tuples(self):
        cue = libsub.parse(BILIBILI).cues[0]
        self.assertIs(type(cue), libsub.Cue)
        self.assertIs(type(cue.danmaku), libsub.Danmaku)
        self.assertEqual(cue._replace(start=0), libsub.Cue(0, cue.end, ("top red",), cue.danmaku))
        self.assertEqual(hash(cue), hash(libsub.Cue(*cue)))
        self.assertEqual(repr(libsub.parse(SRT).cues[1]), "Cue(start=4000, end=5000, lines=('Bye',), danmaku=None)")

    def test_documents_free_their_objects(self):
        # A reference the native side kept would hold every cue of every parse.
        # Measured after a few parses, once Python's free lists are full.
        data = "".join(
            "%d\n00:00:%02d,000 --> 00:00:%02d,500\n<i>line %d</i>\nsecond\n\n" % (i + 1, i % 60, i % 60, i)
            for i in range(2000)
        ).encode()
        self.assertEqual(len(libsub.parse(data, styled=True).styled), 2000)

        def traced_after(parses):
            for _ in range(parses):
                libsub.parse(data, styled=True)
            return tracemalloc.get_traced_memory()[0]

        tracemalloc.start()
        try:
            settled = traced_after(5)
            grown = traced_after(20) - settled
        finally:
            tracemalloc.stop()
        self.assertLess(grown, 100_000)

    def test_documents_cannot_be_changed(self):
        doc = libsub.parse(SRT)
        for name in ("format", "cues", "warnings", "json", "other"):
            with self.subTest(name=name):
                with self.assertRaises(AttributeError):
                    setattr(doc, name, None)
        with self.assertRaises(AttributeError):
            doc.cues[0].start = 0
        self.assertIsInstance(doc.cues, tuple)
        self.assertIsInstance(doc.cues[0].lines, tuple)


class StyledTest(unittest.TestCase):
    def test_plain_text_and_spans_of_each_markup(self):
        Span = libsub.Span
        cases = [
            (
                b'1\n00:00:01,000 --> 00:00:02,000\n{\\an8}<i>Hi</i> <font color="#ff0000" face="Arial" size="30">there'
                b"</font>\n<b>two</b>\n",
                libsub.Styled(
                    "Hi there\ntwo",
                    8,
                    None,
                    (
                        Span(0, "Hi", True, False, False, False, None, None, None),
                        Span(0, " ", False, False, False, False, None, None, None),
                        Span(0, "there", False, False, False, False, 0xFF0000, "Arial", 30.0),
                        Span(1, "two", False, True, False, False, None, None, None),
                    ),
                ),
            ),
            (
                ASS.replace(b"One\\NTwo", b"{\\pos(100,200)\\u1}One\\NTwo\\hthree"),
                libsub.Styled(
                    "One\nTwo\u00a0three",
                    None,
                    (100.0, 200.0),
                    (
                        Span(0, "One", False, False, True, False, None, None, None),
                        Span(1, "Two\u00a0three", False, False, True, False, None, None, None),
                    ),
                ),
            ),
            (VTT, libsub.Styled("Hi there", None, None, (Span(0, "Hi there", False, False, False, False, None, None, None),))),
        ]
        for data, expected in cases:
            with self.subTest(data=data[:40]):
                self.assertEqual(libsub.parse(data, styled=True).styled, (expected,))

    def test_one_styled_view_per_cue_only_when_asked(self):
        self.assertIsNone(libsub.parse(SRT).styled)
        doc = libsub.parse(SRT, styled=True)
        self.assertEqual([view.text for view in doc.styled], ["Hello\nworld", "Bye"])
        self.assertEqual(doc.cues, libsub.parse(SRT).cues)


class ConvertTest(unittest.TestCase):
    def test_each_target_writes_the_cues(self):
        styled_srt = b"1\n00:00:01,000 --> 00:00:02,500\n{\\an8}<i>Hello</i> <font color=\"#ff0000\">red</font>\n"
        cases = [
            ("srt", "1\n00:00:01,000 --> 00:00:02,500\n{\\an8}<i>Hello</i> <font color=\"#ff0000\">red</font>\n\n"),
            ("vtt", "WEBVTT\n\n00:00:01.000 --> 00:00:02.500 line:0\n<i>Hello</i> <c.red>red</c>\n\n"),
            ("lrc", "[00:01.00]Hello red\n[00:02.50]\n"),
            ("text", "Hello red\n\n"),
        ]
        for target, expected in cases:
            with self.subTest(target=target):
                self.assertEqual(libsub.convert(styled_srt, target), libsub.Conversion(expected, 0))
        ass = libsub.convert(styled_srt, "ASS", play_res=(640, 480), font_name="DejaVu Sans").text
        self.assertIn("PlayResX: 640\nPlayResY: 480\n", ass)
        self.assertIn("Style: Default,DejaVu Sans,", ass)
        self.assertIn("{\\an8}{\\i1}Hello{\\i0} {\\c&H0000FF&}red", ass)
        self.assertTrue(libsub.convert(styled_srt, "json").text.startswith('{"format":"srt","cues":[{"start":1000,'))

    def test_times_shift_and_paths_are_read(self):
        self.assertTrue(libsub.convert(SRT, "srt", shift_ms=-1500).text.startswith("1\n00:00:00,000 --> 00:00:02,000\n"))
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder) / "a.srt"
            path.write_bytes(SRT)
            self.assertEqual(libsub.convert(path, "text").text, "Hello\nworld\n\nBye\n\n")

    def test_danmaku_beyond_the_lanes_are_counted(self):
        comments = b"".join(b'<d p="1.0,1,25,16777215">comment %d</d>' % i for i in range(40))
        result = libsub.convert(b"<i>" + comments + b"</i>", "ass", lane_fill=0.25)
        self.assertGreater(result.dropped, 0)
        self.assertEqual(result.text.count("\nDialogue:") + result.dropped, 40)

    def test_bad_targets_and_inputs_raise(self):
        with self.assertRaises(ValueError):
            libsub.convert(SRT, "ssa")
        with self.assertRaises(ValueError):
            libsub.convert(SRT, "srt\0")
        with self.assertRaises(libsub.ParseError) as caught:
            libsub.convert(b"", "srt")
        self.assertEqual(caught.exception.code, libsub.ERR_EMPTY)


class DetectTest(unittest.TestCase):
    def test_content_then_name(self):
        cases = [
            (SRT, None, "srt"),
            (VTT, "clip.srt", "vtt"),
            (b"", "song.lrc", "lrc"),
            (b"", "notes.txt", None),
            (b"nothing to see", None, None),
        ]
        for data, filename, expected in cases:
            with self.subTest(data=data[:10], filename=filename):
                self.assertEqual(libsub.detect(data, filename), expected)

    def test_formats_in_id_order(self):
        self.assertEqual(
            libsub.formats(),
            ("srt", "vtt", "ass", "microdvd", "subviewer", "ttml", "ytxml", "lrc", "sami", "bilibili", "acfun"),
        )


class ThreadTest(unittest.TestCase):
    def test_eight_threads_parse_and_read_at_once(self):
        inputs = [SRT, VTT, LRC, ASS, BILIBILI]
        expected = [libsub.parse(data, styled=True) for data in inputs]
        shared = expected[0]
        failures = []

        def work(thread):
            try:
                for round in range(200):
                    which = (thread + round) % len(inputs)
                    styled = round % 2 == 0
                    doc = libsub.parse(inputs[which], styled=styled)
                    if doc.cues != expected[which].cues or doc.json != expected[which].json:
                        failures.append((thread, round, doc))
                    if styled and doc.styled != expected[which].styled:
                        failures.append((thread, round, "styled"))
                    if shared.cues[0].lines != ("Hello", "world"):
                        failures.append((thread, round, "shared"))
            except Exception as error:  # reported below, with the thread it broke
                failures.append((thread, error))

        threads = [threading.Thread(target=work, args=(t,)) for t in range(8)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(failures, [])


if __name__ == "__main__":
    unittest.main()
