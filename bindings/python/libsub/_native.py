"""ctypes declarations of the native functions the package calls.

The package loads libsub_python.so alone: it links libsubdoc.so, so the
sub_doc_ functions are found through it as well. Every function gets its
argument and result types: without them ctypes passes and returns C ints,
which cuts 64-bit pointers in half. ctypes releases the GIL around each
sub_doc_ call, so threads parse at the same time; sub_python_cues makes
Python objects, so it is reached through a second handle, one that keeps
the GIL held and raises the Python exception the function sets.
"""

import ctypes
import ctypes.util
import os

LIBRARY_VARIABLE = "LIBSUB_LIBRARY"
LIBRARY_NAME = "libsub_python.so"


def _candidates():
    path = os.environ.get(LIBRARY_VARIABLE)
    if path:
        return [path]
    beside = os.path.join(os.path.dirname(os.path.abspath(__file__)), LIBRARY_NAME)
    found = [beside] if os.path.exists(beside) else []
    return found + [ctypes.util.find_library("sub_python") or LIBRARY_NAME]


def _load():
    errors = []
    for candidate in _candidates():
        try:
            return ctypes.CDLL(candidate), ctypes.PyDLL(candidate)
        except OSError as error:
            errors.append(str(error))
    raise ImportError(
        "libsub: cannot load %s (set %s to its path): %s" % (LIBRARY_NAME, LIBRARY_VARIABLE, "; ".join(errors))
    )


lib, _python_lib = _load()


class ConvertOptions(ctypes.Structure):
    """sub_convert_options of sub_convert.h; zeroed, every field asks for its default."""

    _fields_ = [
        ("shift_ms", ctypes.c_int),
        ("play_res_x", ctypes.c_int),
        ("play_res_y", ctypes.c_int),
        ("font_name", ctypes.c_char_p),
        ("font_size", ctypes.c_float),
        ("scroll_ms", ctypes.c_int),
        ("hold_ms", ctypes.c_int),
        ("opacity", ctypes.c_float),
        ("lane_fill", ctypes.c_float),
    ]


_doc = ctypes.c_void_p
_signatures = {
    "sub_doc_parse": (_doc, [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_int, ctypes.c_char_p, ctypes.c_uint]),
    "sub_doc_free": (None, [_doc]),
    "sub_doc_status": (ctypes.c_int, [_doc]),
    "sub_doc_last_error": (ctypes.c_char_p, [_doc]),
    "sub_doc_warning_count": (ctypes.c_int, [_doc]),
    "sub_doc_warning": (ctypes.c_char_p, [_doc, ctypes.c_int]),
    "sub_doc_detected_format": (ctypes.c_int, [_doc]),
    "sub_doc_result_json": (ctypes.c_void_p, [_doc]),
    "sub_doc_result_json_size": (ctypes.c_size_t, [_doc]),
    "sub_doc_detect_format": (ctypes.c_int, [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p]),
    "sub_doc_format_name": (ctypes.c_char_p, [ctypes.c_int]),
    "sub_convert_target": (ctypes.c_int, [ctypes.c_char_p]),
    "sub_doc_convert": (
        ctypes.c_void_p,
        [_doc, ctypes.c_int, ctypes.POINTER(ConvertOptions), ctypes.POINTER(ctypes.c_size_t),
         ctypes.POINTER(ctypes.c_int)],
    ),
    "sub_convert_free": (None, [ctypes.c_void_p]),
}
for _name, (_result, _arguments) in _signatures.items():
    _function = getattr(lib, _name)
    _function.restype = _result
    _function.argtypes = _arguments

# cues(doc, Cue, Danmaku): the tuple of the document's Cue objects.
cues = _python_lib.sub_python_cues
cues.restype = ctypes.py_object
cues.argtypes = [_doc, ctypes.py_object, ctypes.py_object]
# styled(doc, Styled, Span): the tuple of the document's Styled objects.
styled = _python_lib.sub_python_styled
styled.restype = ctypes.py_object
styled.argtypes = [_doc, ctypes.py_object, ctypes.py_object]
