"""Timed text (subtitles, lyrics, danmaku) parsed by libsub.

    >>> import libsub
    >>> doc = libsub.parse(b"1\\n00:00:01,000 --> 00:00:02,500\\nHello\\n")
    >>> doc.format, doc.cues[0]
    ('srt', Cue(start=1000, end=2500, lines=('Hello',), danmaku=None))
    >>> libsub.convert(b"1\\n00:00:01,000 --> 00:00:02,500\\n<i>Hello</i>\\n", "vtt").text
    'WEBVTT\\n\\n00:00:01.000 --> 00:00:02.500\\n<i>Hello</i>\\n\\n'

Everything here is thread-safe: each parse makes its own document, and a
Document is an immutable Python object that shares nothing with the library.
The native library libsub_python.so (which links libsubdoc.so) is loaded
from the path in the environment variable LIBSUB_LIBRARY, else from beside
this package, else by the system's loader.
"""

import ctypes
import os
from typing import NamedTuple, Optional, Tuple

from . import _native
from ._native import lib as _lib

__all__ = [
    "parse",
    "detect",
    "formats",
    "convert",
    "Document",
    "Cue",
    "Danmaku",
    "Styled",
    "Span",
    "Conversion",
    "ParseError",
]
__version__ = "0.1.0"

# Error codes, as the library returns them.
ERR_FORMAT = 1
ERR_ENCODING = 2
ERR_EMPTY = 3
ERR_NOMEM = 4
ERR_NO_CUES = 5


class ParseError(ValueError):
    """A parse that failed: ``code`` is one of the ERR_* values, ``message`` the library's text."""

    def __init__(self, code: int, message: str):
        super().__init__(message)
        self.code = code
        self.message = message


class Danmaku(NamedTuple):
    """How a danmaku comment (Bilibili, AcFun) is shown."""

    mode: int  # 1 scrolling, 4 bottom, 5 top, ... as the file gives it
    color: int  # 0xRRGGBB
    size: float  # font size


class Cue(NamedTuple):
    """One timed cue; times in milliseconds."""

    start: int
    end: int
    lines: Tuple[str, ...]
    danmaku: Optional[Danmaku] = None


class Span(NamedTuple):
    """A run of a cue's text in one style, read from the format's markup."""

    line: int  # the cue's line it belongs to, from 0
    text: str
    italic: bool
    bold: bool
    underline: bool
    strike: bool
    color: Optional[int]  # 0xRRGGBB, or None for the default colour
    font: Optional[str]  # None for the default font
    size: Optional[float]  # None for the default size


class Styled(NamedTuple):
    """The plain text and the styling of one cue."""

    text: str  # markup removed, references decoded, lines joined by "\n"
    align: Optional[int]  # 1 to 9 as on a numeric keypad (2 bottom centre), or None
    position: Optional[Tuple[float, float]]  # the anchor in the source's coordinates, or None
    spans: Tuple[Span, ...]


class Document:
    """A parsed file: ``format``, ``cues`` (a tuple of Cue), ``warnings``,
    ``json``, the library's JSON text of it, and ``styled``, a Styled for each
    cue when the parse asked for them (else None). Immutable."""

    __slots__ = ("_format", "_cues", "_warnings", "_json_utf8", "_json", "_styled")

    def __init__(self, format, cues, warnings, json_utf8, styled=None):
        object.__setattr__(self, "_format", format)
        object.__setattr__(self, "_cues", cues)
        object.__setattr__(self, "_warnings", warnings)
        object.__setattr__(self, "_json_utf8", json_utf8)
        object.__setattr__(self, "_json", None)
        object.__setattr__(self, "_styled", styled)

    def __setattr__(self, name, value):
        raise AttributeError("libsub.Document is immutable")

    format = property(lambda self: self._format, doc="Name of the format that parsed ('srt', 'vtt', ...).")
    cues = property(lambda self: self._cues, doc="The cues in file order.")
    warnings = property(lambda self: self._warnings, doc="Non-fatal notes, each starting with a tag.")
    styled = property(lambda self: self._styled, doc="A Styled for each cue (parse with styled=True), else None.")

    @property
    def json(self) -> str:
        """The whole document as the library's JSON text, decoded on first use."""
        text = self._json
        if text is None:
            text = self._json_utf8.decode("utf-8", "replace")
            object.__setattr__(self, "_json", text)
        return text

    def __repr__(self):
        return "<libsub.Document %s, %d cues, %d warnings>" % (self._format, len(self._cues), len(self._warnings))


def _format_names():
    names = []
    while True:
        name = _lib.sub_doc_format_name(len(names)).decode("ascii")
        if name == "unknown":
            return tuple(names)
        names.append(name)


_FORMATS = _format_names()


def formats() -> Tuple[str, ...]:
    """The names of the formats the library reads, in the order of their ids."""
    return _FORMATS


def _c_name(text, what):
    """A name the library reads as a C string; a NUL inside would cut it short."""
    if text is None:
        return None
    name = os.fsencode(text)
    if b"\0" in name:
        raise ValueError("libsub: embedded null character in %s" % what)
    return name


def _bytes(data):
    # memoryview refuses what is not a buffer (bytes(5) would make five NULs).
    return data if isinstance(data, bytes) else memoryview(data).tobytes()


def _format_id(format):
    if format is None or format == "auto":
        return -1
    try:
        return _FORMATS.index(format)
    except ValueError:
        raise ParseError(ERR_FORMAT, "unknown format %r" % (format,)) from None


def _document(doc, styled):
    warnings = []
    for index in range(_lib.sub_doc_warning_count(doc)):
        warning = _lib.sub_doc_warning(doc, index)
        if warning is not None:  # None when the library could not copy it
            warnings.append(warning.decode("utf-8", "replace"))
    json = ctypes.string_at(_lib.sub_doc_result_json(doc), _lib.sub_doc_result_json_size(doc))
    format = _FORMATS[_lib.sub_doc_detected_format(doc)]
    views = _native.styled(doc, Styled, Span) if styled else None
    return Document(format, _native.cues(doc, Cue, Danmaku), tuple(warnings), json, views)


def parse(
    data_or_path, format: Optional[str] = None, encoding: Optional[str] = None, styled: bool = False
) -> Document:
    """Parses a file's bytes (bytes, bytearray, memoryview) or the file at a path (str or os.PathLike).

    ``format`` is a name from formats(), or None / "auto" to recognise it from
    the content. ``encoding`` names the text's encoding ("cp1252", "gbk", ...),
    or None for UTF-8 (UTF-16 with a byte-order mark), with text that is not
    UTF-8 read as Windows-1252. ``styled`` asks for Document.styled as well:
    each cue's plain text and its styling. Raises ParseError on failure.
    """
    with _parsed(data_or_path, format, encoding) as doc:
        return _document(doc, styled)


class _parsed:
    """The native document of a parse, freed on leaving the with block; raises ParseError on failure."""

    def __init__(self, data_or_path, format, encoding):
        if isinstance(data_or_path, (str, os.PathLike)):
            with open(data_or_path, "rb") as file:
                data = file.read()
        else:
            data = _bytes(data_or_path)
        self._doc = _lib.sub_doc_parse(data, len(data), _format_id(format), _c_name(encoding, "encoding"), 0)

    def __enter__(self):
        doc = self._doc
        status = _lib.sub_doc_status(doc)
        if status != 0:
            message = _lib.sub_doc_last_error(doc).decode("utf-8", "replace")
            self.__exit__()
            raise ParseError(status, message or ("out of memory" if status == ERR_NOMEM else "parse failed"))
        return doc

    def __exit__(self, *exception):
        _lib.sub_doc_free(self._doc)
        self._doc = None


class Conversion(NamedTuple):
    """A file written in another format: its ``text``, and how many danmaku comments the ASS layout left out."""

    text: str
    dropped: int = 0


_TARGETS = ("srt", "vtt", "ass", "lrc", "json", "text")


def convert(
    data_or_path,
    to: str,
    format: Optional[str] = None,
    encoding: Optional[str] = None,
    *,
    shift_ms: int = 0,
    play_res: Optional[Tuple[int, int]] = None,
    font_name: Optional[str] = None,
    font_size: float = 0,
    scroll_ms: int = 0,
    hold_ms: int = 0,
    opacity: float = 0,
    lane_fill: float = 0,
) -> Conversion:
    """Parses like parse() and writes the cues as ``to``: "srt", "vtt", "ass", "lrc", "json" or "text",
    the styling of their markup translated to the target's (what it cannot show is dropped).

    ``shift_ms`` moves every time; the others shape ASS output (``play_res`` the canvas (width, height),
    ``font_name``, ``font_size``) and its danmaku (``scroll_ms``, ``hold_ms``, ``opacity`` and
    ``lane_fill`` in (0, 1]); 0 or None asks for the library's default. Raises ParseError when the input
    does not parse, ValueError for an unknown target.
    """
    target = _lib.sub_convert_target(_c_name(to, "target"))
    if target < 0:
        raise ValueError("libsub: unknown target %r (one of %s)" % (to, ", ".join(_TARGETS)))
    options = _native.ConvertOptions()
    options.shift_ms = shift_ms
    if play_res is not None:
        options.play_res_x, options.play_res_y = play_res
    options.font_name = _c_name(font_name, "font name")
    options.font_size = font_size
    options.scroll_ms = scroll_ms
    options.hold_ms = hold_ms
    options.opacity = opacity
    options.lane_fill = lane_fill
    size = ctypes.c_size_t()
    dropped = ctypes.c_int()
    with _parsed(data_or_path, format, encoding) as doc:
        text = _lib.sub_doc_convert(doc, target, ctypes.byref(options), ctypes.byref(size), ctypes.byref(dropped))
    if not text:
        raise MemoryError("libsub: out of memory while converting")
    try:
        return Conversion(ctypes.string_at(text, size.value).decode("utf-8", "replace"), dropped.value)
    finally:
        _lib.sub_convert_free(text)


def detect(data, filename=None) -> Optional[str]:
    """The format recognised from the content, or when it says nothing from the file name's extension; None when neither tells."""
    data = _bytes(data)
    format = _lib.sub_doc_detect_format(data, len(data), _c_name(filename, "filename"))
    return _FORMATS[format] if 0 <= format < len(_FORMATS) else None
