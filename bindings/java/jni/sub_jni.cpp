// JNI glue between org.libsub and libsubdoc.
//
// One native call parses and hands Java the whole document at once: a table
// of cue fields, the font sizes, the length of every line and all line bytes
// in one byte[], so a file of a million lines costs a handful of JNI calls,
// not millions. Every text crosses as UTF-8 bytes that the Java side decodes
// with its own decoder: NewStringUTF expects modified UTF-8, so it mangles
// characters outside the BMP and aborts Android's runtime (CheckJNI) on
// invalid bytes, whereas the JVM's decoder turns them into U+FFFD.
#include <jni.h>
#include <sub_doc.h>

#include <climits>
#include <cstring>
#include <memory>

namespace {

// Fields per cue in RawDocument.cues, in this order.
constexpr int kCueFields = 6;  // start, end, line count, is danmaku, mode, colour

jclass g_raw_document;  // global reference to org.libsub.RawDocument
jmethodID g_raw_document_init;
jclass g_byte_array;  // global reference to byte[]

struct doc_deleter {
  void operator()(sub_doc *doc) const { sub_doc_free(doc); }
};
using doc_ptr = std::unique_ptr<sub_doc, doc_deleter>;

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
bool fits_java_array(JNIEnv *env, size_t count) {
  if (count <= static_cast<size_t>(INT_MAX)) return true;
  jclass error = env->FindClass("java/lang/OutOfMemoryError");
  if (error) env->ThrowNew(error, "libsub: document too large for a Java array");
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

// The Java view of a parsed document; NULL with a Java exception pending when
// the JVM runs out of memory.
jobject raw_document(JNIEnv *env, const sub_doc *doc) {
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
  return env->NewObject(g_raw_document, g_raw_document_init, sub_doc_status(doc), sub_doc_detected_format(doc), error,
                        table, sizes, lengths, text, notes, json);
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
  g_byte_array = global_class(env, "[B");
  if (!g_raw_document || !g_byte_array) return JNI_ERR;
  g_raw_document_init = env->GetMethodID(g_raw_document, "<init>", "(II[B[I[F[I[B[[B[B)V");
  return g_raw_document_init ? JNI_VERSION_1_6 : JNI_ERR;
}

JNIEXPORT jobject JNICALL Java_org_libsub_Native_parse(JNIEnv *env, jclass, jbyteArray data, jint format,
                                                       jstring encoding) {
  byte_elements bytes(env, data);
  utf_chars name(env, encoding);
  if ((data && !bytes.data()) || name.failed()) return nullptr;
  doc_ptr doc(sub_doc_parse(bytes.data(), bytes.size(), format, name.get(), 0));
  return raw_document(env, doc.get());
}

JNIEXPORT jint JNICALL Java_org_libsub_Native_detect(JNIEnv *env, jclass, jbyteArray data, jstring file_name) {
  byte_elements bytes(env, data);
  utf_chars name(env, file_name);
  if ((data && !bytes.data()) || name.failed()) return -1;
  return sub_doc_detect_format(bytes.data(), bytes.size(), name.get());
}

JNIEXPORT jbyteArray JNICALL Java_org_libsub_Native_formatName(JNIEnv *env, jclass, jint format) {
  return new_bytes(env, sub_doc_format_name(format));
}

}  // extern "C"
