package org.libsub;

/** A parse that failed, with the library's code and message. */
public final class SubtitleException extends Exception {
  private static final long serialVersionUID = 1L;

  /** The format is not one the library knows. */
  public static final int FORMAT = 1;
  /** The text could not be converted from the named encoding. */
  public static final int ENCODING = 2;
  /** The data is empty. */
  public static final int EMPTY = 3;
  /** Memory ran out while parsing. */
  public static final int NO_MEMORY = 4;
  /** No cue was found. */
  public static final int NO_CUES = 5;

  private final int code;

  SubtitleException(int code, String message) {
    super(message);
    this.code = code;
  }

  /** One of {@link #FORMAT}, {@link #ENCODING}, {@link #EMPTY}, {@link #NO_MEMORY}, {@link #NO_CUES}. */
  public int code() {
    return code;
  }
}
