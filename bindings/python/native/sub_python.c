/* The native half of the libsub Python package.
 *
 * The package loads this library alone: it links libsubdoc.so, so ctypes
 * finds the sub_doc_ functions through it too and calls them with the GIL
 * released. What it adds is one function, called with the GIL held, that
 * turns a whole document into the package's Cue objects: a file of a million
 * lines costs one call rather than several per cue and per line, and no
 * Python code runs per cue. Lines are decoded as UTF-8 here, bytes that are
 * not UTF-8 becoming U+FFFD.
 *
 * Every object made here holds only numbers, strings, None and other objects
 * made here, so none can be part of a reference cycle: each is untracked by
 * the garbage collector as soon as it is made. Left tracked, the collector
 * would walk the growing heap of cues again and again while they are made.
 * Written against the stable ABI of Python 3.11, so that one build serves
 * that interpreter and every later one.
 */
#define Py_LIMITED_API 0x030B0000
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <string.h>
#include <sub_convert.h>
#include <sub_doc.h>

#define SUB_PYTHON_API __attribute__((visibility("default")))

/* Two of the package's classes, both NamedTuple, and tuple.__new__ that
   makes their instances as the classes themselves would, without their
   Python __new__: Cue and Danmaku, or Styled and Span. */
typedef struct {
  newfunc tuple_new;
  PyObject *outer_type;
  PyObject *inner_type;
} sub_python_maker;

/* An instance of type holding items, a tuple whose reference is taken over. */
static PyObject *named(const sub_python_maker *maker, PyObject *type, PyObject *items) {
  if (!items) return NULL;
  PyObject *args = PyTuple_Pack(1, items);
  Py_DECREF(items);
  if (!args) return NULL;
  PyObject *object = maker->tuple_new((PyTypeObject *)type, args, NULL);
  Py_DECREF(args);
  if (object) PyObject_GC_UnTrack(object);
  return object;
}

static PyObject *lines_of(const sub_doc *doc, int cue) {
  int count = sub_doc_cue_line_count(doc, cue);
  PyObject *lines = PyTuple_New(count);
  if (!lines) return NULL;
  for (int k = 0; k < count; k++) {
    const char *text = sub_doc_cue_line(doc, cue, k);
    Py_ssize_t size = (Py_ssize_t)sub_doc_cue_line_size(doc, cue, k);
    PyObject *line = PyUnicode_DecodeUTF8(text ? text : "", size, "replace");
    if (!line) {
      Py_DECREF(lines);
      return NULL;
    }
    PyTuple_SetItem(lines, k, line);
  }
  PyObject_GC_UnTrack(lines);
  return lines;
}

static PyObject *danmaku_of(const sub_python_maker *maker, const sub_doc *doc, int cue) {
  if (!sub_doc_cue_is_danmu(doc, cue)) return Py_NewRef(Py_None);
  return named(
      maker, maker->inner_type,
      Py_BuildValue("(ikd)", sub_doc_cue_danmu_mode(doc, cue), (unsigned long)sub_doc_cue_danmu_color(doc, cue),
                    (double)sub_doc_cue_danmu_fontsize(doc, cue)));
}

static PyObject *cue_of(const sub_python_maker *maker, const sub_doc *doc, int cue) {
  PyObject *lines = lines_of(doc, cue);
  PyObject *danmaku = lines ? danmaku_of(maker, doc, cue) : NULL;
  PyObject *items = NULL;
  if (danmaku)
    items = Py_BuildValue("(iiOO)", sub_doc_cue_start_ms(doc, cue), sub_doc_cue_end_ms(doc, cue), lines, danmaku);
  Py_XDECREF(lines);
  Py_XDECREF(danmaku);
  return named(maker, maker->outer_type, items);
}

/* A tuple of make(maker, doc, i) for every cue i of doc. */
static PyObject *each_cue(const sub_python_maker *maker, const sub_doc *doc,
                          PyObject *(*make)(const sub_python_maker *, const sub_doc *, int)) {
  int count = sub_doc_cue_count(doc);
  PyObject *cues = PyTuple_New(count);
  if (!cues) return NULL;
  for (int i = 0; i < count; i++) {
    PyObject *cue = make(maker, doc, i);
    if (!cue) {
      Py_DECREF(cues);
      return NULL;
    }
    PyTuple_SetItem(cues, i, cue);
  }
  return cues;
}

/* The cues of doc as a tuple of cue_type instances (start, end, lines,
   danmaku), each danmaku None or a danmaku_type instance (mode, color, size).
   Needs the GIL. NULL with a Python exception set when memory runs out. */
SUB_PYTHON_API PyObject *sub_python_cues(const sub_doc *doc, PyObject *cue_type, PyObject *danmaku_type) {
  sub_python_maker maker = {(newfunc)PyType_GetSlot(&PyTuple_Type, Py_tp_new), cue_type, danmaku_type};
  return each_cue(&maker, doc, cue_of);
}

/* A text the library wrote, or None for NULL. */
static PyObject *text_or_none(const char *text, size_t size) {
  return text ? PyUnicode_DecodeUTF8(text, (Py_ssize_t)size, "replace") : Py_NewRef(Py_None);
}

static PyObject *flag(const sub_convert_span *span, unsigned bit) { return PyBool_FromLong((span->flags & bit) != 0); }

static PyObject *span_of(const sub_python_maker *maker, const sub_convert_span *span) {
  PyObject *text = text_or_none(span->text, span->len);
  PyObject *font = text ? text_or_none(span->font, span->font ? strlen(span->font) : 0) : NULL;
  PyObject *items = NULL;
  if (font) {
    PyObject *color = span->has_color ? PyLong_FromUnsignedLong(span->color) : Py_NewRef(Py_None);
    PyObject *size = span->size > 0 ? PyFloat_FromDouble(span->size) : Py_NewRef(Py_None);
    if (color && size)
      items = Py_BuildValue("(iONNNNOOO)", span->line, text, flag(span, SUB_STYLE_ITALIC), flag(span, SUB_STYLE_BOLD),
                            flag(span, SUB_STYLE_UNDERLINE), flag(span, SUB_STYLE_STRIKE), color, font, size);
    Py_XDECREF(color);
    Py_XDECREF(size);
  }
  Py_XDECREF(text);
  Py_XDECREF(font);
  return named(maker, maker->inner_type, items);
}

static PyObject *spans_of(const sub_python_maker *maker, const sub_convert_cue *styled) {
  PyObject *spans = PyTuple_New(styled->span_count);
  if (!spans) return NULL;
  for (int i = 0; i < styled->span_count; i++) {
    PyObject *span = span_of(maker, &styled->spans[i]);
    if (!span) {
      Py_DECREF(spans);
      return NULL;
    }
    PyTuple_SetItem(spans, i, span);
  }
  PyObject_GC_UnTrack(spans);
  return spans;
}

static PyObject *plain_text_of(const sub_doc *doc, int cue) {
  size_t size = 0;
  char *text = sub_doc_cue_plain_text(doc, cue, &size);
  if (!text) return PyErr_NoMemory();
  PyObject *line = PyUnicode_DecodeUTF8(text, (Py_ssize_t)size, "replace");
  sub_convert_free(text);
  return line;
}

static PyObject *styled_of(const sub_python_maker *maker, const sub_doc *doc, int cue) {
  sub_convert_cue *styled = sub_doc_cue_styled(doc, cue);
  if (!styled) return PyErr_NoMemory();
  PyObject *text = plain_text_of(doc, cue);
  PyObject *spans = text ? spans_of(maker, styled) : NULL;
  PyObject *items = NULL;
  if (spans) {
    PyObject *align = styled->align ? PyLong_FromLong(styled->align) : Py_NewRef(Py_None);
    PyObject *position =
        styled->has_pos ? Py_BuildValue("(dd)", (double)styled->pos_x, (double)styled->pos_y) : Py_NewRef(Py_None);
    if (position && position != Py_None) PyObject_GC_UnTrack(position);
    if (align && position) items = Py_BuildValue("(OOOO)", text, align, position, spans);
    Py_XDECREF(align);
    Py_XDECREF(position);
  }
  sub_convert_cue_free(styled);
  Py_XDECREF(text);
  Py_XDECREF(spans);
  return named(maker, maker->outer_type, items);
}

/* The styling of every cue of doc as a tuple of styled_type instances (text,
   align, position, spans), each span a span_type instance (line, text,
   italic, bold, underline, strike, color, font, size). Needs the GIL. NULL
   with a Python exception set when memory runs out. */
SUB_PYTHON_API PyObject *sub_python_styled(const sub_doc *doc, PyObject *styled_type, PyObject *span_type) {
  sub_python_maker maker = {(newfunc)PyType_GetSlot(&PyTuple_Type, Py_tp_new), styled_type, span_type};
  return each_cue(&maker, doc, styled_of);
}
