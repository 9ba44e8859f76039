/*
 * Unpacks one entry from a PackSource into a PackSink in a single forward pass. Decode chooses the
 * method: stored bytes are copied in chunks, while the packed methods run through an Impl, which
 * joins the bit reader with the history that matches copy from. For a memory sink that history is
 * the output block itself; otherwise it is a sliding buffer, flushed whenever it is nearly full.
 * The packed loops stop when the expected number of bytes has been produced, not at an end mark,
 * and the first problem found is kept in error_ and makes the result false.
 */
#include "packages/PackDecoder.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

// ---------------------------------------------------------------------------
// Source and sink

PackSource::PackSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

PackSource::PackSource(int fd, std::int64_t offset, std::size_t size) : fd_(fd), offset_(offset), size_(size) {}

// Gives at most what is left of the entry, so a caller cannot read into the next one. Fewer bytes
// than asked for means the entry's end or, with failed_ set, a read that fell short.
std::size_t PackSource::Read(std::uint8_t* dst, std::size_t n) {
  n = std::min(n, size_ - done_);
  if (n == 0) return 0;
  if (data_) {
    std::memcpy(dst, data_ + done_, n);
    done_ += n;
    return n;
  }
  std::size_t got = 0;
  while (got < n) {
    // pread takes its own offset and leaves the descriptor's position alone, so several sources
    // can read through one descriptor at once. It may return less than asked, hence the loop.
    ssize_t r = ::pread(fd_, dst + got, n - got, offset_ + std::int64_t(done_ + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      failed_ = true;  // the data file is shorter than its index says, or unreadable
      break;
    }
    got += std::size_t(r);
  }
  done_ += got;
  return got;
}

PackSink::PackSink(std::uint8_t* block, std::size_t size, bool text) : block_(block), capacity_(size), text_(text) {}

PackSink::PackSink(std::FILE* file, bool text) : file_(file), text_(text) {}

PackSink::PackSink(std::vector<std::uint8_t>& grow, bool text) : grow_(&grow), text_(text) {}

// A stored entry cannot grow. For the other methods the limit is one longest match per packed bit
// and one more: 10 packed bytes allow 81 times kPackMaxMatch.
std::int64_t PackMaxUnpacked(int method, std::int64_t packedSize) {
  if (packedSize < 0) return 0;
  if (method == 0) return packedSize;
  return packedSize * 8 * kPackMaxMatch + kPackMaxMatch;
}

bool PackSink::Output(const std::uint8_t* bytes, std::size_t count) {
  if (grow_) {
    std::size_t at = grow_->size();
    grow_->insert(grow_->end(), bytes, bytes + count);
    if (text_)
      for (std::size_t i = at; i < grow_->size(); ++i) (*grow_)[i] &= 127;
    written_ += count;
    return true;
  }
  if (!file_) {
    // written_ never exceeds capacity_, so the subtraction cannot wrap. A piece that does not fit
    // is refused whole.
    if (count > capacity_ - written_) return false;
    std::uint8_t* dst = block_ + written_;
    // The decoder may pass the block itself, with its bytes already in place. Then text is masked
    // where it lies and raw data needs no move.
    if (text_) {
      for (std::size_t i = 0; i < count; ++i) dst[i] = bytes[i] & 127;
    } else if (dst != bytes) {
      std::memmove(dst, bytes, count);
    }
    written_ += count;
    return true;
  }
  if (!text_) {
    if (std::fwrite(bytes, 1, count, file_) != count) return false;
    written_ += count;
    return true;
  }
  // Text mode on disk: seven-bit bytes, line feeds written as CR LF.
  std::uint8_t line[8192];
  std::size_t n = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t b = bytes[i] & 127;
    if (b == '\n') line[n++] = '\r';
    line[n++] = b;
    // One input byte can add two output bytes, so the buffer is written out while there is still
    // room for a CR LF pair.
    if (n >= sizeof line - 2) {
      if (std::fwrite(line, 1, n, file_) != n) return false;
      n = 0;
    }
  }
  if (n && std::fwrite(line, 1, n, file_) != n) return false;
  // Counts the bytes taken in; the added carriage returns are not included.
  written_ += count;
  return true;
}

// ---------------------------------------------------------------------------
// Decoder internals

namespace {

constexpr std::size_t kInputChunk = 64 * 1024;
// The part beyond the window sets how much output gathers between two flushes.
constexpr std::size_t kFileWindow = kPackWindowSize + 128 * 1024;

// Most-significant-bit-first reader. Past the end of the packed bytes it
// reads zero bytes, as the format expects for its look-ahead; consuming bits
// that were never there marks the stream as cut short.
class BitReader {
 public:
  explicit BitReader(PackSource& src) : src_(src), chunk_(new std::uint8_t[kInputChunk]) {}

  void Init() {
    buf_ = 0;
    count_ = 0;
    fetched_ = 0;
    pastEnd_ = 0;
    p_ = e_ = chunk_.get();
  }
  std::uint32_t Peek(int n) {
    // A refill leaves more than 56 bits waiting, far more than the 16 the decoders ask for at most
    // when they look ahead.
    if (count_ < n) Refill();
    // Zero bits is a real request, made for position symbol 1, and shifting a 64-bit value by 64
    // is undefined.
    return n ? std::uint32_t(buf_ >> (64 - n)) : 0;
  }
  // The bits must have been peeked first, since nothing is refilled here.
  void Skip(int n) {
    buf_ <<= n;
    count_ -= n;
  }
  std::uint32_t Get(int n) {
    std::uint32_t v = Peek(n);
    Skip(n);
    return v;
  }
  // More bits were taken than the packed bytes hold.
  bool Overrun() const {
    // fetched_ counts every byte loaded, padding included, so taking off the bits still waiting
    // gives the bits used. With 2 packed bytes the first refill loads 64 bits: after 12 are used,
    // 64 - 52 = 12 is fine; after 17 the result is above 16 and the stream is cut short.
    return pastEnd_ != 0 && fetched_ * 8 - std::uint64_t(count_) > std::uint64_t(src_.Size()) * 8;
  }
  bool ReadFailed() const { return src_.ReadFailed(); }

 private:
  void Refill() {
    while (count_ <= 56) {
      if (p_ == e_) {
        std::size_t got = src_.Read(chunk_.get(), kInputChunk);
        p_ = chunk_.get();
        e_ = p_ + got;
        // The padding byte is already zero in buf_, so only the counters move.
        if (got == 0) {
          ++pastEnd_;
          ++fetched_;
          count_ += 8;
          continue;
        }
      }
      buf_ |= std::uint64_t(*p_++) << (56 - count_);
      count_ += 8;
      ++fetched_;
    }
  }

  PackSource& src_;
  std::unique_ptr<std::uint8_t[]> chunk_;
  const std::uint8_t* p_ = nullptr;
  const std::uint8_t* e_ = nullptr;
  std::uint64_t buf_ = 0;
  int count_ = 0;
  std::uint64_t fetched_ = 0;
  std::uint64_t pastEnd_ = 0;
};

// A canonical Huffman code (codes in order of length, then of symbol) with a
// direct table for short codes and a per-length search for the longer ones.
class HuffmanTable {
 public:
  explicit HuffmanTable(int tableBits) : bits_(tableBits), table_(std::size_t(1) << tableBits) {}

  // A code with one symbol takes no bits at all: Decode returns it without touching the reader.
  void SetSingle(int symbol) { single_ = symbol; }

  // Lengths must be 0..16; the code must be complete (every bit string
  // decodes), so a lookup can never fall off the table.
  bool Build(const std::uint8_t* lengths, int n, std::string& error) {
    // The tables are reused from block to block, so a single symbol left by an earlier one must be
    // cleared.
    single_ = -1;
    std::uint16_t count[kPackMaxCodeLength + 1] = {};
    for (int s = 0; s < n; ++s) {
      if (lengths[s] > kPackMaxCodeLength) {
        error = "code length above 16";
        return false;
      }
      ++count[lengths[s]];
    }
    std::uint32_t space = 0;
    // Adds up the share of all 16-bit strings that each code covers. Lengths 1, 2, 2 give 32768 +
    // 16384 + 16384 = 65536, which is complete; less leaves gaps and more means codes collide.
    for (int l = 1; l <= kPackMaxCodeLength; ++l) space += std::uint32_t(count[l]) << (kPackMaxCodeLength - l);
    if (space != (1u << kPackMaxCodeLength)) {
      error = space > (1u << kPackMaxCodeLength) ? "over-subscribed Huffman code" : "incomplete Huffman code";
      return false;
    }
    std::uint32_t next[kPackMaxCodeLength + 2] = {};
    std::uint32_t code = 0;
    int index = 0;
    // Finds the first code of each length. For lengths 1, 2, 2 the first is 0, then (0 + 1) << 1 =
    // 2, so the codes are 0, 10 and 11.
    for (int l = 1; l <= kPackMaxCodeLength; ++l) {
      next[l] = first_[l] = code;
      count_[l] = count[l];
      firstIndex_[l] = std::uint16_t(index);
      index += count[l];
      code = (code + count[l]) << 1;
    }
    std::fill(table_.begin(), table_.end(), 0);
    std::uint16_t fill[kPackMaxCodeLength + 1] = {};
    for (int s = 0; s < n; ++s) {
      int l = lengths[s];
      if (!l) continue;
      sorted_[firstIndex_[l] + fill[l]++] = std::uint16_t(s);
      std::uint32_t c = next[l]++;
      if (l <= bits_) {
        // A short code owns every table index that begins with it. In an 8-bit table the code 10
        // fills indexes 128 to 191.
        std::uint32_t lo = c << (bits_ - l), hi = (c + 1) << (bits_ - l);
        std::uint16_t e = std::uint16_t(s | (l << 10));
        for (std::uint32_t i = lo; i < hi; ++i) table_[i] = e;
      }
    }
    return true;
  }

  int Decode(BitReader& br) const {
    if (single_ >= 0) return single_;
    std::uint32_t v = br.Peek(kPackMaxCodeLength);
    std::uint16_t e = table_[v >> (kPackMaxCodeLength - bits_)];
    if (e >> 10) {
      br.Skip(e >> 10);
      return e & 1023;
    }
    for (int l = bits_ + 1; l <= kPackMaxCodeLength; ++l) {
      std::uint32_t c = v >> (kPackMaxCodeLength - l);
      // The subtraction is unsigned, so a value below the first code of this length wraps to a
      // huge number and fails the same test as one that is too high.
      if (c - first_[l] < count_[l]) {
        br.Skip(l);
        return sorted_[firstIndex_[l] + (c - first_[l])];
      }
    }
    return -1;  // unreachable for a complete code
  }

 private:
  int bits_;
  int single_ = -1;
  std::vector<std::uint16_t> table_;  // symbol | length << 10; 0 = longer code
  std::uint32_t first_[kPackMaxCodeLength + 1] = {};
  std::uint32_t count_[kPackMaxCodeLength + 1] = {};
  std::uint16_t firstIndex_[kPackMaxCodeLength + 1] = {};
  std::uint16_t sorted_[kPackLitLenCodes] = {};
};

}  // namespace

// The state of one decoding run. `pos` and `flushed` are places in `buf` and move back at each
// flush, while `produced` counts all output so far and is what `total` is compared with.
struct PackDecoder::Impl {
  PackDecoder& d;
  BitReader bits;
  // History and not-yet-flushed output. In memory mode this is the caller's
  // block itself (it holds every byte produced); for files a sliding buffer.
  std::uint8_t* buf = nullptr;
  std::unique_ptr<std::uint8_t[]> own;
  std::size_t pos = 0;
  std::size_t flushed = 0;
  std::size_t flushAt = SIZE_MAX;
  std::size_t produced = 0;
  std::size_t total = 0;

  Impl(PackDecoder& dec) : d(dec), bits(dec.in_) {}

  bool Fail(const char* why) {
    // The first reason stays, so the general "bad code" of a caller does not replace the precise
    // message from Build.
    if (d.error_.empty()) d.error_ = why;
    return false;
  }

  void StartWindow() {
    total = d.unpacked_;
    if (d.out_.IsMemory()) {
      buf = d.out_.Block();
    } else {
      own.reset(new std::uint8_t[kFileWindow]);
      buf = own.get();
      // Healthy looks at this after an item has been written, so kPackMaxMatch bytes are kept free
      // for the next one.
      flushAt = kFileWindow - kPackMaxMatch;
    }
  }

  // Writes what is new, then moves the last window of bytes to the front, where later matches can
  // still reach it. Those bytes are already written, so `flushed` starts behind them.
  bool Flush() {
    if (!d.out_.Output(buf + flushed, pos - flushed)) return Fail("cannot write the unpacked bytes");
    std::memmove(buf, buf + pos - kPackWindowSize, kPackWindowSize);
    pos = flushed = kPackWindowSize;
    return true;
  }

  bool Finish() {
    // Overrun measures against the size the index gives, so zeros supplied after a failed read can
    // stay within it. This check catches that case.
    if (bits.ReadFailed()) return Fail("cannot read the packed bytes");
    if (bits.Overrun()) return Fail("packed bytes end early");
    if (own) return d.out_.Output(buf + flushed, pos - flushed) || Fail("cannot write the unpacked bytes");
    // Memory mode decoded in place: hand the block to the sink (text mask).
    return d.out_.Output(buf, pos) || Fail("cannot write the unpacked bytes");
  }

  // Checked after every item: the loops end on their own, but a damaged
  // stream should stop as soon as it is known to be damaged.
  bool Healthy() {
    if (bits.Overrun()) return Fail("packed bytes end early");
    if (pos > flushAt) return Flush();
    return true;
  }

  // Needs no bounds check, because the loops call it only while `produced` is below `total`.
  void Literal(std::uint8_t b) {
    buf[pos++] = b;
    ++produced;
  }

  bool Match(std::size_t length, std::size_t distance) {
    if (length > total - produced) return Fail("match runs past the unpacked size");
    std::size_t back = distance + 1;
    // Measured against `produced`, so a match cannot reach bytes from before the start of the
    // output, which hold nothing yet.
    if (back > std::min<std::size_t>(produced, kPackWindowSize)) return Fail("match distance beyond the window");
    std::uint8_t* dst = buf + pos;
    const std::uint8_t* src = dst - back;
    // Source and target overlap when the match is longer than its distance back. Distance 0 with
    // length 5 repeats the last byte five times, which needs the forward byte loop.
    if (back >= length) {
      std::memcpy(dst, src, length);
    } else {
      for (std::size_t i = 0; i < length; ++i) dst[i] = src[i];  // overlapping: repeats what it just wrote
    }
    pos += length;
    produced += length;
    return true;
  }

  // Code-length and position code lengths: a count, then 3-bit lengths with
  // 7 extended by a run of 1 bits; `special` marks where a 2-bit zero run follows.
  bool ReadShortLengths(HuffmanTable& t, int symbols, int countBits, int special) {
    // Sized by kPackCodeLenCodes, so `symbols` must not be larger than that.
    std::uint8_t lengths[kPackCodeLenCodes] = {};
    int n = int(bits.Get(countBits));
    if (n == 0) {
      int c = int(bits.Get(countBits));
      if (c >= symbols) return Fail("single code out of range");
      t.SetSingle(c);
      return true;
    }
    if (n > symbols) return Fail("code count out of range");
    int i = 0;
    while (i < n) {
      int c = int(bits.Get(3));
      // For example, 111 followed by 1 and 0 means length 8: the 1 adds one and the 0 ends the
      // run.
      if (c == 7) {
        while (bits.Get(1)) {
          if (++c > kPackMaxCodeLength) return Fail("code length above 16");
        }
      }
      lengths[i++] = std::uint8_t(c);
      if (i == special) {
        // The run may go past `n` but not past `symbols`. Without it the bits would be taken for
        // the next length.
        int run = int(bits.Get(2));
        while (run-- > 0 && i < symbols) lengths[i++] = 0;
      }
    }
    return t.Build(lengths, symbols, d.error_) || Fail("bad code");
  }

  bool ReadLitLenLengths(HuffmanTable& t, const HuffmanTable& lengthCode) {
    std::uint8_t lengths[kPackLitLenCodes] = {};
    int n = int(bits.Get(9));
    if (n == 0) {
      int c = int(bits.Get(9));
      if (c >= kPackLitLenCodes) return Fail("single code out of range");
      t.SetSingle(c);
      return true;
    }
    if (n > kPackLitLenCodes) return Fail("code count out of range");
    int i = 0;
    while (i < n) {
      int c = lengthCode.Decode(bits);
      if (c < 0) return Fail("bad code");
      if (c <= 2) {
        // Symbol 0 is one zero, symbol 1 a run of 3 to 18 and symbol 2 a run of 20 to 531. Higher
        // symbols stand for a length two below their value, so 10 means length 8.
        int run = c == 0 ? 1 : c == 1 ? int(bits.Get(4)) + 3 : int(bits.Get(9)) + 20;
        if (run > n - i) return Fail("zero run past the code count");
        while (run-- > 0) lengths[i++] = 0;
      } else {
        lengths[i++] = std::uint8_t(c - 2);
      }
    }
    return t.Build(lengths, kPackLitLenCodes, d.error_) || Fail("bad code");
  }
};

PackDecoder::PackDecoder(PackSource& in, PackSink& out, std::size_t unpackedSize)
    : in_(in), out_(out), unpacked_(unpackedSize) {}

PackDecoder::~PackDecoder() = default;

// Source and sink move forward as they are used, so a decoder serves for one run.
bool PackDecoder::Decode(int method) {
  switch (method) {
    case 0:
      return DecodeStored();
    case 1:
    case 2:
    case 3:
      return DecodeHuffman();
    case 4:
      return DecodeUnary();
    default:
      error_ = "unknown packing method";
      return false;
  }
}

bool PackDecoder::DecodeStored() {
  // Equal sizes let the loop below use one count for both reading and writing.
  if (in_.Size() != unpacked_) {
    error_ = "stored entry whose packed and unpacked sizes differ";
    return false;
  }
  // Chunks end on 4096-byte boundaries of the data file.
  constexpr std::size_t kChunk = 64 * 1024;
  std::unique_ptr<std::uint8_t[]> tmp;
  if (!out_.IsMemory()) tmp.reset(new std::uint8_t[kChunk]);
  std::size_t left = unpacked_, done = 0;
  // The first chunk is short so that later ones start on a boundary: from position 5000 it takes
  // 4096 - 904 = 3192 bytes and ends at 8192.
  std::size_t chunk = std::min<std::size_t>(4096 - std::size_t(in_.Position() % 4096), left);
  while (left) {
    std::uint8_t* dst = tmp ? tmp.get() : out_.Block() + done;
    if (in_.Read(dst, chunk) != chunk) {
      error_ = "cannot read the packed bytes";
      return false;
    }
    if (tmp && !out_.Output(dst, chunk)) {
      error_ = "cannot write the unpacked bytes";
      return false;
    }
    done += chunk;
    left -= chunk;
    chunk = std::min(kChunk, left);
  }
  // The bytes already lie in the block; this call applies the text mask and counts them.
  if (!tmp && !out_.Output(out_.Block(), done)) {
    error_ = "cannot write the unpacked bytes";
    return false;
  }
  return true;
}

bool PackDecoder::DecodeHuffman() {
  Impl s(*this);
  s.StartWindow();
  s.bits.Init();
  HuffmanTable lengthCode(8), litLen(12), position(8);
  std::uint16_t blockLeft = 0;
  while (s.produced < s.total) {
    if (blockLeft == 0) {
      blockLeft = std::uint16_t(s.bits.Get(16));  // 0 wraps to 65,536 codes
      // The order is fixed by the stream, and the literal and length code can be read only with
      // the length code built just before it.
      if (!s.ReadShortLengths(lengthCode, kPackCodeLenCodes, 5, 3) || !s.ReadLitLenLengths(litLen, lengthCode) ||
          !s.ReadShortLengths(position, kPackPositionCodes, 5, -1))
        return false;
    }
    --blockLeft;
    int c = litLen.Decode(s.bits);
    if (c < 0) return s.Fail("bad code");
    if (c < 256) {
      s.Literal(std::uint8_t(c));
    } else {
      int p = position.Decode(s.bits);
      if (p < 0) return s.Fail("bad code");
      // Symbol 0 is distance 0 and symbol 1 is distance 1 with no extra bits. Symbol 4 is 8 plus 3
      // more bits, so 8 to 15; Match then goes back one byte further.
      std::size_t distance = p == 0 ? 0 : (std::size_t(1) << (p - 1)) + s.bits.Get(p - 1);
      // Symbol 256 is the shortest match, 3 bytes.
      if (!s.Match(std::size_t(c) - 253, distance)) return false;
    }
    if (!s.Healthy()) return false;
  }
  return s.Finish();
}

bool PackDecoder::DecodeUnary() {
  Impl s(*this);
  s.StartWindow();
  s.bits.Init();
  while (s.produced < s.total) {
    // Length prefix: up to seven 1 bits, ended by a 0 unless all seven are there.
    int ones = std::countl_one(std::uint16_t(s.bits.Peek(16)));
    int i = std::min(ones, 7);
    s.bits.Skip(i < 7 ? i + 1 : 7);
    if (i == 0) {
      s.Literal(std::uint8_t(s.bits.Get(8)));
    } else {
      // With three 1 bits, `code` is 7 plus 3 more bits, so 7 to 14, and the match is 9 to 16
      // bytes long. Seven give the longest, 127 + 127 + 2 = 256.
      std::size_t code = (std::size_t(1) << i) - 1 + s.bits.Get(i);
      int k = std::min(std::countl_one(std::uint16_t(s.bits.Peek(16))), 4);
      s.bits.Skip(k < 4 ? k + 1 : 4);
      // Each step of `k` starts where the one before ended: 0 covers 0 to 511 with 9 bits, 1
      // covers 512 to 1535 with 10, and 4 ends at 7680 + 8191 = 15871.
      std::size_t distance = 512 * ((std::size_t(1) << k) - 1) + s.bits.Get(9 + k);
      if (!s.Match(code + 2, distance)) return false;
    }
    if (!s.Healthy()) return false;
  }
  return s.Finish();
}
