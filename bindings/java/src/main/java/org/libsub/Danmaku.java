package org.libsub;

/** How a danmaku comment (Bilibili, AcFun) is shown. Immutable. */
public final class Danmaku {
  private final int mode;
  private final int color;
  private final float fontSize;

  Danmaku(int mode, int color, float fontSize) {
    this.mode = mode;
    this.color = color;
    this.fontSize = fontSize;
  }

  /** The display mode as the file gives it: 1 scrolling, 4 bottom, 5 top, ... */
  public int mode() {
    return mode;
  }

  /** The colour as 0xRRGGBB. */
  public int color() {
    return color;
  }

  /** The font size. */
  public float fontSize() {
    return fontSize;
  }

  @Override
  public boolean equals(Object other) {
    if (!(other instanceof Danmaku)) return false;
    Danmaku that = (Danmaku) other;
    return mode == that.mode && color == that.color && Float.compare(fontSize, that.fontSize) == 0;
  }

  @Override
  public int hashCode() {
    return (mode * 31 + color) * 31 + Float.hashCode(fontSize);
  }

  @Override
  public String toString() {
    return String.format("Danmaku{mode=%d, color=#%06x, fontSize=%s}", mode, color, fontSize);
  }
}
