package org.libsub;

/** The native entry points of libsub_jni. */
final class Native {
  /** System property naming the JNI library's path, for hosts that do not use java.library.path. */
  static final String LIBRARY_PROPERTY = "org.libsub.library";

  static {
    String path = System.getProperty(LIBRARY_PROPERTY);
    if (path != null) {
      System.load(path);
    } else {
      System.loadLibrary("sub_jni");
    }
  }

  private Native() {}

  /**
   * Parses into a raw document, with its styles when {@code styled}; never null (a failed parse has its
   * status set).
   */
  static native RawDocument parse(byte[] data, int format, String encoding, boolean styled);

  /** A format id from 0 up, or -1 when neither content nor name tells. */
  static native int detect(byte[] data, String fileName);

  /**
   * Parses and writes the document in the target named: UTF-8 bytes of the text, with status[0] = 0
   * and status[1] the danmaku comments dropped; on failure the message's bytes, with status[0] the
   * parse's error code, or -1 for an unknown target.
   */
  static native byte[] convert(byte[] data, int format, String encoding, String target, int shiftMs, int[] status);

  /** The format's name as ASCII bytes ("unknown" past the last id). */
  static native byte[] formatName(int format);
}
