#include "sub_convert/buffer.h"

#include "sub_util/memory.h"

// A large output (a whole converted file) is written into fresh pages; it
// is moved into a block advised for huge pages before the bytes written so
// far are copied, so that the copy touches huge pages too, and the kernel
// faults in a few hundred times fewer pages. realloc would copy first.
void *conv_buffer::move_to_large_block(size_t cap) {
  void *block = malloc(cap);
  if (!block) return nullptr;
  sub_advise_large_block(block, cap);
  if (size_) memcpy(block, data_, size_);
  free(data_);
  return block;
}

bool conv_buffer::grow(size_t n) {
  if (failed_) return false;
  size_t cap = cap_ ? cap_ : 256;
  while (cap - size_ <= n) {
    if (cap > SIZE_MAX / 2) {
      failed_ = true;
      return false;
    }
    cap *= 2;
  }
  void *grown = cap < kLargeBlock ? realloc(data_, cap) : move_to_large_block(cap);
  if (!grown) {
    failed_ = true;
    return false;
  }
  data_ = static_cast<char *>(grown);
  cap_ = cap;
  return true;
}

void conv_buffer::append_uint(uint64_t v, int min_digits) {
  int digits = 1;
  uint64_t rest = v;
  for (; rest >= 100; rest /= 100) digits += 2;
  if (rest >= 10) digits++;
  if (digits < min_digits) digits = min_digits < 24 ? min_digits : 24;
  if (!reserve(static_cast<size_t>(digits))) return;
  char *first = data_ + size_, *at = first + digits;
  for (; v >= 100; v /= 100) conv_put_two_digits(at -= 2, static_cast<uint32_t>(v % 100));
  if (v >= 10)
    conv_put_two_digits(at -= 2, static_cast<uint32_t>(v));
  else
    *--at = static_cast<char>('0' + v);
  while (at > first) *--at = '0';
  size_ += static_cast<size_t>(digits);
}

void conv_buffer::append_int(int64_t v) {
  if (v < 0) {
    push('-');
    append_uint(static_cast<uint64_t>(0) - static_cast<uint64_t>(v));
  } else {
    append_uint(static_cast<uint64_t>(v));
  }
}

void conv_buffer::append_decimal(double v) {
  if (!(v > -1e15 && v < 1e15)) v = 0;
  int64_t thousandths = static_cast<int64_t>(v * 1000.0 + (v < 0 ? -0.5 : 0.5));
  if (thousandths < 0) {
    push('-');
    thousandths = -thousandths;
  }
  append_uint(static_cast<uint64_t>(thousandths / 1000));
  int fraction = static_cast<int>(thousandths % 1000);
  if (fraction == 0) return;
  int digits = 3;
  while (fraction % 10 == 0) {
    fraction /= 10;
    digits--;
  }
  push('.');
  append_uint(static_cast<uint64_t>(fraction), digits);
}

char *conv_buffer::release(size_t *len) {
  if (failed_ || !reserve(0)) {
    if (len) *len = 0;
    return nullptr;
  }
  data_[size_] = '\0';
  char *out = data_;
  if (len) *len = size_;
  data_ = nullptr;
  size_ = cap_ = 0;
  return out;
}
