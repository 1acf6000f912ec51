// What a host that shows the cues reads after a parse, shared by the
// benchmark and the peer harness so that both time the same work.
#pragma once

#include <sub.h>

// Every accessor of every cue, and the first byte of every line, summed so
// that nothing is optimised away.
inline unsigned long sub_bench_read_every_cue() {
  unsigned long sum = 0;
  int count = sub_cue_count();
  for (int i = 0; i < count; i++) {
    sum += static_cast<unsigned>(sub_cue_start_ms(i)) + static_cast<unsigned>(sub_cue_end_ms(i));
    int lines = sub_cue_line_count(i);
    for (int k = 0; k < lines; k++) sum += static_cast<unsigned char>(sub_cue_line(i, k)[0]);
    if (sub_cue_is_danmu(i))
      sum += static_cast<unsigned>(sub_cue_danmu_mode(i)) + sub_cue_danmu_color(i) +
             static_cast<unsigned>(sub_cue_danmu_fontsize(i));
  }
  return sum;
}
