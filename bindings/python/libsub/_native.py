"""ctypes declarations of the libsubdoc functions the package calls.

Every function gets its argument and result types: without them ctypes
passes and returns C ints, which cuts 64-bit pointers in half. ctypes
releases the GIL around each call, so threads parse at the same time.
"""

import ctypes
import ctypes.util
import os

LIBRARY_VARIABLE = "LIBSUB_LIBRARY"


def _candidates():
    path = os.environ.get(LIBRARY_VARIABLE)
    if path:
        return [path]
    beside = os.path.join(os.path.dirname(os.path.abspath(__file__)), "libsubdoc.so")
    found = [beside] if os.path.exists(beside) else []
    return found + [ctypes.util.find_library("subdoc") or "libsubdoc.so"]


def _load():
    errors = []
    for candidate in _candidates():
        try:
            return ctypes.CDLL(candidate)
        except OSError as error:
            errors.append(str(error))
    raise ImportError(
        "libsub: cannot load libsubdoc (set %s to its path): %s" % (LIBRARY_VARIABLE, "; ".join(errors))
    )


lib = _load()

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
}
for _name, (_result, _arguments) in _signatures.items():
    _function = getattr(lib, _name)
    _function.restype = _result
    _function.argtypes = _arguments
