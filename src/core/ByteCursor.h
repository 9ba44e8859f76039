// Little-endian binary records read and written field by field. The reader
// never reads past its block: a read that does not fit fails, yields 0 and
// leaves the cursor failed, so a caller checks once after a group of fields.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/MathTypes.h"

// Holds a bare pointer to the caller's bytes, so the block must outlive the cursor, and a vector
// it was made from must not reallocate meanwhile. Seek and Take keep pos_ <= size_, which is why
// size_ - pos_ cannot wrap around.
class ByteCursor {
 public:
  ByteCursor() = default;
  ByteCursor(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  explicit ByteCursor(const std::vector<std::uint8_t>& v) : data_(v.data()), size_(v.size()) {}

  std::size_t Pos() const { return pos_; }
  std::size_t Size() const { return size_; }
  std::size_t Left() const { return size_ - pos_; }
  bool Failed() const { return failed_; }
  bool AtEnd() const { return pos_ >= size_; }
  // Room for n more bytes (without reading them).
  bool Has(std::size_t n) const { return n <= size_ - pos_; }
  // Seeking exactly to the end is allowed. A position beyond it leaves pos_ where it was and marks
  // the failure, which no later valid seek clears.
  void Seek(std::size_t pos) { pos <= size_ ? void(pos_ = pos) : void(failed_ = true); }
  bool Skip(std::size_t n) { return Take(n) != nullptr; }

  std::uint8_t U8() {
    const std::uint8_t* p = Take(1);
    return p ? p[0] : 0;
  }
  std::int8_t I8() { return std::int8_t(U8()); }
  std::uint16_t U16() {
    const std::uint8_t* p = Take(2);
    // The low byte comes first: bytes 34 12 (hex) give 0x1234.
    return p ? std::uint16_t(p[0] | (p[1] << 8)) : 0;
  }
  std::int16_t I16() { return std::int16_t(U16()); }
  std::uint32_t U32() {
    const std::uint8_t* p = Take(4);
    // Each byte is widened before its shift, because a plain byte promotes to signed int and << 24
    // could reach the sign bit.
    return p ? std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24
             : 0;
  }
  std::int32_t I32() { return std::int32_t(U32()); }
  float F32() {
    const std::uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  Vec3 V3() {
    Vec3 v;
    // The commas fix the order x, y, z; as arguments of one call the three reads could run in any
    // order.
    v.x = F32(), v.y = F32(), v.z = F32();
    return v;
  }

 private:
  const std::uint8_t* Take(std::size_t n) {
    // n is compared with what is left instead of testing pos_ + n, which a huge n from damaged
    // data could overflow.
    if (failed_ || n > size_ - pos_) {
      failed_ = true;
      return nullptr;
    }
    const std::uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }

  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

class ByteSink {
 public:
  explicit ByteSink(std::vector<std::uint8_t>& out) : out_(out) {}
  void U8(std::uint8_t v) { out_.push_back(v); }
  void I8(std::int8_t v) { U8(std::uint8_t(v)); }
  void U16(std::uint16_t v) {
    out_.push_back(std::uint8_t(v));
    out_.push_back(std::uint8_t(v >> 8));
  }
  void I16(std::int16_t v) { U16(std::uint16_t(v)); }
  void U32(std::uint32_t v) {
    // Lowest byte first, as ByteCursor::U32 reads it: 0x11223344 goes out as 44 33 22 11.
    for (int i = 0; i < 4; ++i) out_.push_back(std::uint8_t(v >> (8 * i)));
  }
  void I32(std::int32_t v) { U32(std::uint32_t(v)); }
  void F32(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    U32(bits);
  }
  void V3(const Vec3& v) { F32(v.x), F32(v.y), F32(v.z); }
  void Zeros(std::size_t n) { out_.insert(out_.end(), n, 0); }
  std::size_t Size() const { return out_.size(); }

 private:
  std::vector<std::uint8_t>& out_;
};
