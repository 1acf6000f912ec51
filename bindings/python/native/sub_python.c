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
#include <sub_doc.h>

#define SUB_PYTHON_API __attribute__((visibility("default")))

/* The package's classes, both NamedTuple, and tuple.__new__ that makes their
   instances as the classes themselves would, without their Python __new__. */
typedef struct {
  newfunc tuple_new;
  PyObject *cue_type;
  PyObject *danmaku_type;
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
      maker, maker->danmaku_type,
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
  return named(maker, maker->cue_type, items);
}

/* The cues of doc as a tuple of cue_type instances (start, end, lines,
   danmaku), each danmaku None or a danmaku_type instance (mode, color, size).
   Needs the GIL. NULL with a Python exception set when memory runs out. */
SUB_PYTHON_API PyObject *sub_python_cues(const sub_doc *doc, PyObject *cue_type, PyObject *danmaku_type) {
  sub_python_maker maker = {(newfunc)PyType_GetSlot(&PyTuple_Type, Py_tp_new), cue_type, danmaku_type};
  int count = sub_doc_cue_count(doc);
  PyObject *cues = PyTuple_New(count);
  if (!cues) return NULL;
  for (int i = 0; i < count; i++) {
    PyObject *cue = cue_of(&maker, doc, i);
    if (!cue) {
      Py_DECREF(cues);
      return NULL;
    }
    PyTuple_SetItem(cues, i, cue);
  }
  return cues;
}
