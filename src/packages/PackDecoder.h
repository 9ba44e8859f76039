// Decoders of pack-archive entries: method 0 stored, 1..3 LZSS with static
// Huffman codes (the -lh7- family with a 26,624-byte window), 4 LZSS with
// unary-prefix codes. Every decoder treats its input as untrusted: a damaged
// stream is refused with a reason, it never writes past the unpacked size or
// reads outside its tables.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Limits shared by the archive reader, the decoders and the writer.
inline constexpr int kPackWindowSize = 26624;
inline constexpr std::int64_t kPackMaxEntrySize = 256LL << 20;  // packed or unpacked bytes of one entry
inline constexpr int kPackMaxMatch = 256;
inline constexpr int kPackEntryFlagText = 1;
// The Huffman code alphabets of methods 1..3 (the decoder's and the encoder's).
inline constexpr int kPackMaxCodeLength = 16;
inline constexpr int kPackLitLenCodes = 510;  // 256 literals, match lengths 3..256
inline constexpr int kPackCodeLenCodes = 19;
inline constexpr int kPackPositionCodes = 17;

// Where packed bytes come from: a memory block, or a range of an open file
// read with pread (the file position is not touched, so readers of one
// archive do not disturb each other).
class PackSource {
 public:
  PackSource(const std::uint8_t* data, std::size_t size);
  PackSource(int fd, std::int64_t offset, std::size_t size);

  // Up to n bytes; fewer only at the end of the range or on a read error.
  std::size_t Read(std::uint8_t* dst, std::size_t n);
  std::size_t Size() const { return size_; }
  // Position in the file (or block) of the next byte to read.
  std::int64_t Position() const { return offset_ + std::int64_t(done_); }
  bool ReadFailed() const { return failed_; }

 private:
  const std::uint8_t* data_ = nullptr;
  int fd_ = -1;
  std::int64_t offset_ = 0;
  std::size_t size_ = 0;
  std::size_t done_ = 0;
  bool failed_ = false;
};

// Where the unpacked bytes go. Text entries lose the top bit of every byte;
// written to a file they also get CR LF line ends, as a text-mode write gives.
class PackSink {
 public:
  PackSink(std::uint8_t* block, std::size_t size, bool text);
  PackSink(std::FILE* file, bool text);
  // Appends to `grow`, which takes only as much memory as is really produced.
  PackSink(std::vector<std::uint8_t>& grow, bool text);

  bool Output(const std::uint8_t* bytes, std::size_t count);
  // A fixed block decoded in place; files and growing vectors get a sliding window.
  bool IsMemory() const { return file_ == nullptr && grow_ == nullptr; }
  std::uint8_t* Block() const { return block_; }
  std::size_t Written() const { return written_; }

 private:
  std::uint8_t* block_ = nullptr;
  std::size_t capacity_ = 0;
  std::FILE* file_ = nullptr;
  std::vector<std::uint8_t>* grow_ = nullptr;
  bool text_ = false;
  std::size_t written_ = 0;
};

// The most bytes `packedSize` bytes of `method` can unpack to: one bit may
// stand for a whole match in the LZSS methods; stored bytes stay as they are.
std::int64_t PackMaxUnpacked(int method, std::int64_t packedSize);

class PackDecoder {
 public:
  PackDecoder(PackSource& in, PackSink& out, std::size_t unpackedSize);
  ~PackDecoder();
  PackDecoder(const PackDecoder&) = delete;
  PackDecoder& operator=(const PackDecoder&) = delete;

  // Runs the decoder of `method` (0..4). False for an unknown method or a
  // damaged stream; Error() then says why.
  bool Decode(int method);
  bool DecodeStored();
  bool DecodeHuffman();
  bool DecodeUnary();

  const std::string& Error() const { return error_; }
  static bool IsKnownMethod(int method) { return method >= 0 && method <= 4; }

 private:
  struct Impl;
  PackSource& in_;
  PackSink& out_;
  std::size_t unpacked_;
  std::string error_;
};
