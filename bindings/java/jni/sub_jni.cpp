// JNI glue between org.libsub and libsubdoc (documents and converters).
//
// One native call parses and hands Java the whole document at once: a table
// of cue fields, the font sizes, the length of every line and all line bytes
// in one byte[], so a file of a million lines costs a handful of JNI calls,
// not millions. Every text crosses as UTF-8 bytes that the Java side decodes
// with its own decoder: NewStringUTF expects modified UTF-8, so it mangles
// characters outside the BMP and aborts Android's runtime (CheckJNI) on
// invalid bytes, whereas the JVM's decoder turns them into U+FFFD.
#include <jni.h>
#include <sub_convert.h>
#include <sub_doc.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Fields per cue in RawDocument.cues, in this order.
constexpr int kCueFields = 6;  // start, end, line count, is danmaku, mode, colour

// Fields per cue in RawStyles.cues and per span in RawStyles.spans.
constexpr int kStyleFields = 4;  // plain text size, align, has position, span count
constexpr int kSpanFields = 6;   // line, flags, has colour, colour, text size, font size (-1: none)

jclass g_raw_document;  // global reference to org.libsub.RawDocument
jmethodID g_raw_document_init;
jclass g_raw_styles;  // global reference to org.libsub.RawStyles
jmethodID g_raw_styles_init;
jclass g_byte_array;  // global reference to byte[]

struct doc_deleter {
  void operator()(sub_doc *doc) const { sub_doc_free(doc); }
};
using doc_ptr = std::unique_ptr<sub_doc, doc_deleter>;

struct styled_deleter {
  void operator()(sub_convert_cue *cue) const { sub_convert_cue_free(cue); }
};
using styled_ptr = std::unique_ptr<sub_convert_cue, styled_deleter>;

struct text_deleter {
  void operator()(char *text) const { sub_convert_free(text); }
};
using text_ptr = std::unique_ptr<char, text_deleter>;

// The elements of a Java byte[], released without copying back.
class byte_elements {
 public:
  byte_elements(JNIEnv *env, jbyteArray array)
      : env_(env), array_(array), data_(array ? env->GetByteArrayElements(array, nullptr) : nullptr) {}
  ~byte_elements() {
    if (data_) env_->ReleaseByteArrayElements(array_, data_, JNI_ABORT);
  }
  byte_elements(const byte_elements &) = delete;
  byte_elements &operator=(const byte_elements &) = delete;
  const char *data() const { return reinterpret_cast<const char *>(data_); }
  size_t size() const { return data_ ? static_cast<size_t>(env_->GetArrayLength(array_)) : 0; }

 private:
  JNIEnv *env_;
  jbyteArray array_;
  jbyte *data_;
};

// A Java string as modified UTF-8 for a name the library reads (encoding,
// file name). Modified UTF-8 writes U+0000 as two bytes, so a NUL inside the
// Java string cannot cut the name short.
class utf_chars {
 public:
  utf_chars(JNIEnv *env, jstring text)
      : env_(env), text_(text), chars_(text ? env->GetStringUTFChars(text, nullptr) : nullptr) {}
  ~utf_chars() {
    if (chars_) env_->ReleaseStringUTFChars(text_, chars_);
  }
  utf_chars(const utf_chars &) = delete;
  utf_chars &operator=(const utf_chars &) = delete;
  const char *get() const { return chars_; }
  bool failed() const { return text_ && !chars_; }  // OutOfMemoryError pending

 private:
  JNIEnv *env_;
  jstring text_;
  const char *chars_;
};

// Java arrays hold at most INT_MAX elements; a larger document cannot cross.
std::nullptr_t throw_out_of_memory(JNIEnv *env, const char *message) {
  jclass error = env->FindClass("java/lang/OutOfMemoryError");
  if (error) env->ThrowNew(error, message);
  return nullptr;
}

bool fits_java_array(JNIEnv *env, size_t count) {
  if (count <= static_cast<size_t>(INT_MAX)) return true;
  throw_out_of_memory(env, "libsub: document too large for a Java array");
  return false;
}

jbyteArray new_bytes(JNIEnv *env, const char *text, size_t size) {
  if (!fits_java_array(env, size)) return nullptr;
  jbyteArray array = env->NewByteArray(static_cast<jsize>(size));
  if (array && size) env->SetByteArrayRegion(array, 0, static_cast<jsize>(size), reinterpret_cast<const jbyte *>(text));
  return array;
}

jbyteArray new_bytes(JNIEnv *env, const char *text) { return new_bytes(env, text, text ? strlen(text) : 0); }

// Fills a new primitive array through fill(T *elements), with no other JNI
// call while the elements are held.
template <typename Array, typename T, typename Fill>
Array new_filled(JNIEnv *env, Array (JNIEnv::*make)(jsize), size_t count, Fill fill) {
  if (!fits_java_array(env, count)) return nullptr;
  Array array = (env->*make)(static_cast<jsize>(count));
  if (!array || count == 0) return array;
  T *elements = static_cast<T *>(env->GetPrimitiveArrayCritical(array, nullptr));
  if (!elements) return nullptr;
  fill(elements);
  env->ReleasePrimitiveArrayCritical(array, elements, 0);
  return array;
}

struct text_totals {
  size_t lines = 0;
  size_t bytes = 0;
};

text_totals count_text(const sub_doc *doc, int cues) {
  text_totals totals;
  for (int i = 0; i < cues; i++) {
    int lines = sub_doc_cue_line_count(doc, i);
    totals.lines += static_cast<size_t>(lines);
    for (int k = 0; k < lines; k++) totals.bytes += sub_doc_cue_line_size(doc, i, k);
  }
  return totals;
}

jintArray cue_table(JNIEnv *env, const sub_doc *doc, int cues) {
  return new_filled<jintArray, jint>(env, &JNIEnv::NewIntArray, static_cast<size_t>(cues) * kCueFields, [&](jint *out) {
    for (int i = 0; i < cues; i++, out += kCueFields) {
      out[0] = sub_doc_cue_start_ms(doc, i);
      out[1] = sub_doc_cue_end_ms(doc, i);
      out[2] = sub_doc_cue_line_count(doc, i);
      out[3] = sub_doc_cue_is_danmu(doc, i);
      out[4] = sub_doc_cue_danmu_mode(doc, i);
      out[5] = static_cast<jint>(sub_doc_cue_danmu_color(doc, i));
    }
  });
}

jfloatArray font_sizes(JNIEnv *env, const sub_doc *doc, int cues) {
  return new_filled<jfloatArray, jfloat>(env, &JNIEnv::NewFloatArray, static_cast<size_t>(cues), [&](jfloat *out) {
    for (int i = 0; i < cues; i++) out[i] = sub_doc_cue_danmu_fontsize(doc, i);
  });
}

jintArray line_sizes(JNIEnv *env, const sub_doc *doc, int cues, size_t lines) {
  return new_filled<jintArray, jint>(env, &JNIEnv::NewIntArray, lines, [&](jint *out) {
    for (int i = 0; i < cues; i++)
      for (int k = 0, n = sub_doc_cue_line_count(doc, i); k < n; k++)
        *out++ = static_cast<jint>(sub_doc_cue_line_size(doc, i, k));
  });
}

jbyteArray line_bytes(JNIEnv *env, const sub_doc *doc, int cues, size_t bytes) {
  return new_filled<jbyteArray, jbyte>(env, &JNIEnv::NewByteArray, bytes, [&](jbyte *out) {
    for (int i = 0; i < cues; i++)
      for (int k = 0, n = sub_doc_cue_line_count(doc, i); k < n; k++) {
        size_t size = sub_doc_cue_line_size(doc, i, k);
        if (size) memcpy(out, sub_doc_cue_line(doc, i, k), size);
        out += size;
      }
  });
}

jobjectArray warnings(JNIEnv *env, const sub_doc *doc) {
  int count = sub_doc_warning_count(doc);
  jobjectArray array = env->NewObjectArray(count, g_byte_array, nullptr);
  for (int i = 0; array && i < count; i++) {
    jbyteArray warning = new_bytes(env, sub_doc_warning(doc, i));
    if (!warning) return nullptr;
    env->SetObjectArrayElement(array, i, warning);
    env->DeleteLocalRef(warning);
  }
  return array;
}

// The plain text and styling of one cue, as the library makes them.
struct cue_views {
  styled_ptr styled;
  text_ptr text;
  size_t text_size = 0;

  bool read(const sub_doc *doc, int cue) {
    styled.reset(sub_doc_cue_styled(doc, cue));
    text.reset(sub_doc_cue_plain_text(doc, cue, &text_size));
    return styled && text;
  }
};

size_t font_size(const sub_convert_span &span) { return span.font ? strlen(span.font) : 0; }

// Native buffers for RawStyles, filled in one walk over the cues.
struct styles_buffers {
  std::unique_ptr<jint[]> cues, spans;
  std::unique_ptr<jfloat[]> positions, sizes;
  std::unique_ptr<jbyte[]> text;

  bool allocate(size_t cue_count, size_t span_count, size_t bytes) {
    cues.reset(new (std::nothrow) jint[cue_count * kStyleFields + 1]);
    positions.reset(new (std::nothrow) jfloat[cue_count * 2 + 1]);
    spans.reset(new (std::nothrow) jint[span_count * kSpanFields + 1]);
    sizes.reset(new (std::nothrow) jfloat[span_count + 1]);
    text.reset(new (std::nothrow) jbyte[bytes + 1]);
    return cues && positions && spans && sizes && text;
  }
};

jbyte *append(jbyte *out, const char *text, size_t size) {
  if (size) memcpy(out, text, size);
  return out + size;
}

// Fills the buffers for cue i from its views; returns where the text goes on.
jbyte *fill_cue(styles_buffers &buffers, const cue_views &views, int i, size_t &span_index, jbyte *out) {
  const sub_convert_cue &styled = *views.styled;
  jint *fields = &buffers.cues[static_cast<size_t>(i) * kStyleFields];
  fields[0] = static_cast<jint>(views.text_size);
  fields[1] = styled.align;
  fields[2] = styled.has_pos;
  fields[3] = styled.span_count;
  buffers.positions[static_cast<size_t>(i) * 2] = styled.pos_x;
  buffers.positions[static_cast<size_t>(i) * 2 + 1] = styled.pos_y;
  out = append(out, views.text.get(), views.text_size);
  for (int k = 0; k < styled.span_count; k++, span_index++) {
    const sub_convert_span &span = styled.spans[k];
    jint *span_fields = &buffers.spans[span_index * kSpanFields];
    span_fields[0] = span.line;
    span_fields[1] = static_cast<jint>(span.flags);
    span_fields[2] = span.has_color;
    span_fields[3] = static_cast<jint>(span.color);
    span_fields[4] = static_cast<jint>(span.len);
    span_fields[5] = span.font ? static_cast<jint>(font_size(span)) : -1;
    buffers.sizes[span_index] = span.size;
    out = append(out, span.text, span.len);
    out = append(out, span.font, font_size(span));
  }
  return out;
}

template <typename Array, typename T>
Array new_copied(JNIEnv *env, Array (JNIEnv::*make)(jsize), void (JNIEnv::*set)(Array, jsize, jsize, const T *),
                 const T *data, size_t count) {
  if (!fits_java_array(env, count)) return nullptr;
  Array array = (env->*make)(static_cast<jsize>(count));
  if (array && count) (env->*set)(array, 0, static_cast<jsize>(count), data);
  return array;
}

// The plain text and styling of every cue as an org.libsub.RawStyles; NULL
// with a Java exception pending when memory runs out. The library makes each
// cue's views twice, once to size the buffers and once to fill them, so that
// nothing grows while it is filled.
jobject raw_styles(JNIEnv *env, const sub_doc *doc, int cue_count) {
  size_t span_count = 0, bytes = 0;
  cue_views views;
  for (int i = 0; i < cue_count; i++) {
    if (!views.read(doc, i)) return throw_out_of_memory(env, "libsub: out of memory");
    bytes += views.text_size;
    span_count += static_cast<size_t>(views.styled->span_count);
    for (int k = 0; k < views.styled->span_count; k++)
      bytes += views.styled->spans[k].len + font_size(views.styled->spans[k]);
  }
  styles_buffers buffers;
  if (!buffers.allocate(static_cast<size_t>(cue_count), span_count, bytes))
    return throw_out_of_memory(env, "libsub: out of memory");
  size_t span_index = 0;
  jbyte *out = buffers.text.get();
  for (int i = 0; i < cue_count; i++) {
    if (!views.read(doc, i)) return throw_out_of_memory(env, "libsub: out of memory");
    out = fill_cue(buffers, views, i, span_index, out);
  }
  size_t cues = static_cast<size_t>(cue_count);
  jintArray cue_fields =
      new_copied(env, &JNIEnv::NewIntArray, &JNIEnv::SetIntArrayRegion, buffers.cues.get(), cues * kStyleFields);
  if (!cue_fields) return nullptr;
  jfloatArray positions =
      new_copied(env, &JNIEnv::NewFloatArray, &JNIEnv::SetFloatArrayRegion, buffers.positions.get(), cues * 2);
  if (!positions) return nullptr;
  jintArray spans =
      new_copied(env, &JNIEnv::NewIntArray, &JNIEnv::SetIntArrayRegion, buffers.spans.get(), span_count * kSpanFields);
  if (!spans) return nullptr;
  jfloatArray sizes =
      new_copied(env, &JNIEnv::NewFloatArray, &JNIEnv::SetFloatArrayRegion, buffers.sizes.get(), span_count);
  if (!sizes) return nullptr;
  jbyteArray text = new_copied(env, &JNIEnv::NewByteArray, &JNIEnv::SetByteArrayRegion, buffers.text.get(), bytes);
  if (!text) return nullptr;
  return env->NewObject(g_raw_styles, g_raw_styles_init, cue_fields, positions, spans, sizes, text);
}

// The Java view of a parsed document; NULL with a Java exception pending when
// the JVM runs out of memory.
jobject raw_document(JNIEnv *env, const sub_doc *doc, bool styled) {
  int cues = sub_doc_cue_count(doc);
  text_totals totals = count_text(doc, cues);
  jbyteArray error = new_bytes(env, sub_doc_last_error(doc));
  if (!error) return nullptr;
  jintArray table = cue_table(env, doc, cues);
  if (!table) return nullptr;
  jfloatArray sizes = font_sizes(env, doc, cues);
  if (!sizes) return nullptr;
  jintArray lengths = line_sizes(env, doc, cues, totals.lines);
  if (!lengths) return nullptr;
  jbyteArray text = line_bytes(env, doc, cues, totals.bytes);
  if (!text) return nullptr;
  jobjectArray notes = warnings(env, doc);
  if (!notes) return nullptr;
  jbyteArray json = new_bytes(env, sub_doc_result_json(doc), sub_doc_result_json_size(doc));
  if (!json) return nullptr;
  jobject styles = nullptr;
  if (styled && sub_doc_status(doc) == SUB_OK && !(styles = raw_styles(env, doc, cues))) return nullptr;
  return env->NewObject(g_raw_document, g_raw_document_init, sub_doc_status(doc), sub_doc_detected_format(doc), error,
                        table, sizes, lengths, text, notes, json, styles);
}

jclass global_class(JNIEnv *env, const char *name) {
  jclass local = env->FindClass(name);
  if (!local) return nullptr;
  auto global = static_cast<jclass>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);
  return global;
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM *vm, void *) {
  JNIEnv *env = nullptr;
  if (vm->GetEnv(reinterpret_cast<void **>(&env), JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
  g_raw_document = global_class(env, "org/libsub/RawDocument");
  g_raw_styles = global_class(env, "org/libsub/RawStyles");
  g_byte_array = global_class(env, "[B");
  if (!g_raw_document || !g_raw_styles || !g_byte_array) return JNI_ERR;
  g_raw_document_init = env->GetMethodID(g_raw_document, "<init>", "(II[B[I[F[I[B[[B[BLorg/libsub/RawStyles;)V");
  g_raw_styles_init = env->GetMethodID(g_raw_styles, "<init>", "([I[F[I[F[B)V");
  return g_raw_document_init && g_raw_styles_init ? JNI_VERSION_1_6 : JNI_ERR;
}

JNIEXPORT jobject JNICALL Java_org_libsub_Native_parse(JNIEnv *env, jclass, jbyteArray data, jint format,
                                                       jstring encoding, jboolean styled) {
  byte_elements bytes(env, data);
  utf_chars name(env, encoding);
  if ((data && !bytes.data()) || name.failed()) return nullptr;
  doc_ptr doc(sub_doc_parse(bytes.data(), bytes.size(), format, name.get(), 0));
  return raw_document(env, doc.get(), styled == JNI_TRUE);
}

JNIEXPORT jint JNICALL Java_org_libsub_Native_detect(JNIEnv *env, jclass, jbyteArray data, jstring file_name) {
  byte_elements bytes(env, data);
  utf_chars name(env, file_name);
  if ((data && !bytes.data()) || name.failed()) return -1;
  return sub_doc_detect_format(bytes.data(), bytes.size(), name.get());
}

JNIEXPORT jbyteArray JNICALL Java_org_libsub_Native_convert(JNIEnv *env, jclass, jbyteArray data, jint format,
                                                            jstring encoding, jstring target, jint shift_ms,
                                                            jintArray status) {
  byte_elements bytes(env, data);
  utf_chars name(env, encoding), target_name(env, target);
  if ((data && !bytes.data()) || name.failed() || target_name.failed()) return nullptr;
  jint result[2] = {-1, 0};
  int target_id = sub_convert_target(target_name.get());
  jbyteArray out = nullptr;
  if (target_id < 0) {
    out = new_bytes(env, "");
  } else {
    doc_ptr doc(sub_doc_parse(bytes.data(), bytes.size(), format, name.get(), 0));
    result[0] = sub_doc_status(doc.get());
    if (result[0] != SUB_OK) {
      out = new_bytes(env, sub_doc_last_error(doc.get()));
    } else {
      sub_convert_options options{};
      options.shift_ms = shift_ms;
      size_t len = 0;
      int dropped = 0;
      char *text = sub_doc_convert(doc.get(), target_id, &options, &len, &dropped);
      result[0] = text ? SUB_OK : SUB_ERR_NOMEM;
      result[1] = dropped;
      out = text ? new_bytes(env, text, len) : new_bytes(env, "out of memory");
      sub_convert_free(text);
    }
  }
  if (out) env->SetIntArrayRegion(status, 0, 2, result);
  return out;
}

JNIEXPORT jbyteArray JNICALL Java_org_libsub_Native_formatName(JNIEnv *env, jclass, jint format) {
  return new_bytes(env, sub_doc_format_name(format));
}

}  // extern "C"
