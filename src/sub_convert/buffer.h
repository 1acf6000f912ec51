// Growable memory for the converters: a byte buffer that the writers append
// their output to, and an array of plain records for the styling model.
//
// Both take their memory from malloc and never throw: the first allocation
// that fails makes the object "failed", every later append is ignored, and
// the caller checks ok() once at the end. This keeps the writers free of an
// error test after every append while still reporting lack of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>

// The two digits of v below 100 at `at`, from a table: one division, not two.
inline char *conv_put_two_digits(char *at, uint32_t v) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  memcpy(at, kPairs + 2 * v, 2);
  return at + 2;
}

class conv_buffer {
 public:
  conv_buffer() = default;
  conv_buffer(const conv_buffer &) = delete;
  conv_buffer &operator=(const conv_buffer &) = delete;
  ~conv_buffer() { free(data_); }

  bool ok() const { return !failed_; }
  size_t size() const { return size_; }
  const char *data() const { return data_; }
  std::string_view view() const { return {data_, size_}; }
  void clear() { size_ = 0; }
  void truncate(size_t n) { size_ = n < size_ ? n : size_; }

  void append(const char *s, size_t n) {
    if (n == 0 || !reserve(n)) return;
    memcpy(data_ + size_, s, n);
    size_ += n;
  }
  void append(std::string_view s) { append(s.data(), s.size()); }
  void push(char c) {
    if (!reserve(1)) return;
    data_[size_++] = c;
  }
  // Decimal digits of v, at least min_digits of them (zero-padded).
  void append_uint(uint64_t v, int min_digits = 1);
  void append_int(int64_t v);
  // v with at most three decimals, trailing zeros dropped ("25", "12.5",
  // "-0.125"); no locale takes part. NaN and infinities are written as 0.
  void append_decimal(double v);

  // Hands the bytes, NUL-terminated, to the caller (free with free()), and
  // leaves the buffer empty. Null when memory ran out at any point.
  char *release(size_t *len);

  // Room for n more bytes, so that a writer that knows about how much it
  // will write grows the buffer once. False when memory ran out.
  bool reserve(size_t n) { return cap_ - size_ > n ? !failed_ : grow(n); }  // one byte kept for the NUL
  // Appends n bytes written in place by the caller after reserve(n): the
  // start of the room.
  char *room() { return data_ + size_; }
  void commit(size_t n) { size_ += n; }

 private:
  static constexpr size_t kLargeBlock = size_t{4} << 20;
  bool grow(size_t n);
  void *move_to_large_block(size_t cap);
  char *data_ = nullptr;
  size_t size_ = 0;
  size_t cap_ = 0;
  bool failed_ = false;
};

// An array of trivially copyable records in malloc'd memory.
template <typename T>
class conv_array {
  static_assert(std::is_trivially_copyable_v<T>, "records are moved with memcpy");

 public:
  conv_array() = default;
  conv_array(const conv_array &) = delete;
  conv_array &operator=(const conv_array &) = delete;
  ~conv_array() { free(items_); }

  bool ok() const { return !failed_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T &operator[](size_t i) { return items_[i]; }
  const T &operator[](size_t i) const { return items_[i]; }
  T *begin() { return items_; }
  T *end() { return items_ + size_; }
  const T *begin() const { return items_; }
  const T *end() const { return items_ + size_; }
  T &back() { return items_[size_ - 1]; }
  void clear() { size_ = 0; }
  void pop_back() { size_--; }
  void erase(size_t i) {
    memmove(items_ + i, items_ + i + 1, (size_ - i - 1) * sizeof(T));
    size_--;
  }

  // False (and the array failed) when memory ran out.
  bool push(const T &item) {
    if (failed_) return false;
    if (size_ == cap_) {
      size_t cap = cap_ ? cap_ * 2 : 16;
      void *grown = realloc(items_, cap * sizeof(T));
      if (!grown) {
        failed_ = true;
        return false;
      }
      items_ = static_cast<T *>(grown);
      cap_ = cap;
    }
    memcpy(static_cast<void *>(items_ + size_), &item, sizeof(T));
    size_++;
    return true;
  }

 private:
  T *items_ = nullptr;
  size_t size_ = 0;
  size_t cap_ = 0;
  bool failed_ = false;
};
