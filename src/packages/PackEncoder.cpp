/*
 * Turns a block of bytes into one of the packed forms that PackDecoder reads. PackEncode picks the
 * method; for the LZSS ones MatchFinder walks the input once and hands out literal and match
 * tokens in order through a callback. The unary encoder writes a token as soon as it arrives,
 * while the Huffman encoder gathers a block first, because the code tables are built from the
 * block's counts and precede its tokens. Both write through BitWriter, whose Flush must come last.
 * The streams carry no total size, so the reader has to be given it.
 */
#include "packages/PackEncoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <queue>

#include "packages/PackDecoder.h"

namespace {

// WriteHuffmanBlock stores the token count in 16 bits, so this must stay below 65,536.
constexpr std::size_t kBlockTokens = 32768;

// Method 4 distances reach 512 * 15 + 8191 = 15,871, so a match looks at most
// 15,872 bytes back; the Huffman methods look back a whole window.
constexpr std::size_t kUnaryMaxBack = 15872;
constexpr std::size_t kHuffmanMaxBack = kPackWindowSize;

// Packs bits most significant first: Put(3, 5) followed by Put(5, 1) gives the byte 10100001.
class BitWriter {
 public:
  explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  void Put(int bits, std::uint32_t value) {
    if (bits == 0) return;
    // Only the low n_ bits of acc_ are pending; bits already written out sit above them and are
    // shifted away later.
    acc_ = (acc_ << bits) | (value & ((std::uint64_t(1) << bits) - 1));
    n_ += bits;
    while (n_ >= 8) {
      n_ -= 8;
      out_.push_back(std::uint8_t(acc_ >> n_));
    }
  }
  void Flush() {
    // The last byte is filled with zero bits on the right: pending bits 101 become 10100000. With
    // nothing pending no byte is added.
    if (n_) out_.push_back(std::uint8_t(acc_ << (8 - n_)));
    n_ = 0;
  }

 private:
  std::vector<std::uint8_t>& out_;
  std::uint64_t acc_ = 0;
  int n_ = 0;
};

struct Token {
  std::uint16_t length;  // 0: literal
  // Bytes to go back, less one: 0 means the byte just before.
  std::uint16_t distance;
  std::uint8_t literal;
};

// Hash chains over three-byte prefixes, greedy with one step of lazy matching.
class MatchFinder {
 public:
  MatchFinder(const std::uint8_t* data, std::size_t size, std::size_t maxBack)
      : d_(data), n_(size), maxBack_(maxBack), head_(kHashSize, -1), prev_(kRing, -1) {}

  template <class Emit>
  void Run(Emit&& emit) {
    std::size_t pos = 0;
    while (pos < n_) {
      InsertUpTo(pos);
      auto [len, back] = Longest(pos);
      // A match at pos gives way to a longer one at pos + 1: the byte at pos goes out as a literal
      // and the longer match is taken without a further look ahead. Lengths 3 here and 5 there
      // give one literal and one token of length 5.
      if (len >= 3 && pos + 1 < n_) {
        // Adds pos itself, so that the match at pos + 1 may start there, as in a run of equal
        // bytes.
        InsertUpTo(pos + 1);
        auto [len2, back2] = Longest(pos + 1);
        if (len2 > len) {
          emit(Token{0, 0, d_[pos]});
          ++pos;
          len = len2;
          back = back2;
        }
      }
      if (len >= 3) {
        emit(Token{std::uint16_t(len), std::uint16_t(back - 1), 0});
        pos += len;
      } else {
        emit(Token{0, 0, d_[pos]});
        ++pos;
      }
    }
  }

 private:
  static constexpr std::size_t kHashSize = 1 << 15;
  static constexpr std::size_t kRing = 1 << 15;  // more than the largest look-back
  static constexpr int kMaxChain = 48;

  // Reads three bytes from p, so callers first check that p + 3 does not pass n_.
  std::uint32_t Hash(std::size_t p) const {
    std::uint32_t v = std::uint32_t(d_[p]) << 16 | std::uint32_t(d_[p + 1]) << 8 | d_[p + 2];
    return (v * 2654435761u) >> (32 - 15);
  }
  // Positions before `end` become findable; a search at `end` must not see itself.
  void InsertUpTo(std::size_t end) {
    // next_ only moves forward, so a position is added once however often this is called, and the
    // bytes covered by a match are added on the next call.
    for (; next_ < end; ++next_) {
      if (next_ + 3 > n_) continue;
      std::uint32_t h = Hash(next_);
      prev_[next_ & (kRing - 1)] = head_[h];
      head_[h] = std::int64_t(next_);
    }
  }
  // Returns the longest match and how far back it starts; a length below 3 can come from a hash
  // collision, and Run then emits a literal. Candidates come nearest first and must be strictly
  // longer to win, so ties go to the shorter distance.
  std::pair<std::size_t, std::size_t> Longest(std::size_t pos) const {
    if (pos + 3 > n_) return {0, 0};
    std::size_t limit = std::min<std::size_t>(kPackMaxMatch, n_ - pos);
    std::size_t best = 0, bestBack = 0;
    std::int64_t cand = head_[Hash(pos)];
    for (int chain = 0; chain < kMaxChain && cand >= 0; ++chain) {
      std::size_t c = std::size_t(cand);
      if (c >= pos) break;
      std::size_t back = pos - c;
      if (back > maxBack_) break;
      // A candidate can beat the best one only if it also agrees at index best. That index is in
      // range, because a match of length limit ends the search.
      if (d_[c + best] == d_[pos + best]) {
        std::size_t l = 0;
        while (l < limit && d_[c + l] == d_[pos + l]) ++l;
        if (l > best) {
          best = l;
          bestBack = back;
          if (l == limit) break;
        }
      }
      std::int64_t next = prev_[c & (kRing - 1)];
      if (next >= cand) break;
      cand = next;
    }
    return {best, bestBack};
  }

  const std::uint8_t* d_;
  std::size_t n_;
  std::size_t maxBack_;
  std::vector<std::int64_t> head_;
  std::vector<std::int64_t> prev_;
  std::size_t next_ = 0;
};

// Huffman code lengths limited to 16 bits: when the plain Huffman tree is too
// deep the frequencies are flattened and the tree built again.
void BuildLengths(const std::uint32_t* freq, int n, std::uint8_t* lengths) {
  std::vector<std::uint32_t> f(freq, freq + n);
  for (;;) {
    std::fill(lengths, lengths + n, 0);
    struct Node {
      std::uint64_t weight;
      int index;
    };
    auto cmp = [](const Node& a, const Node& b) { return a.weight > b.weight; };
    std::priority_queue<Node, std::vector<Node>, decltype(cmp)> heap(cmp);
    std::vector<int> parent;
    for (int s = 0; s < n; ++s) {
      if (f[s]) {
        heap.push({f[s], int(parent.size())});
        parent.push_back(-1);
      }
    }
    int leaves = int(parent.size());
    // Fewer than two used symbols make no tree. The lengths stay zero, and WriteHuffmanBlock
    // writes the lone symbol in another form.
    if (leaves < 2) return;
    while (heap.size() > 1) {
      Node a = heap.top();
      heap.pop();
      Node b = heap.top();
      heap.pop();
      int p = int(parent.size());
      parent.push_back(-1);
      parent[a.index] = p;
      parent[b.index] = p;
      heap.push({a.weight + b.weight, p});
    }
    std::vector<int> depth(parent.size(), 0);
    // A parent is appended after its children, so going down from just below the root finds the
    // parent's depth already set.
    for (int i = int(parent.size()) - 2; i >= 0; --i) depth[i] = depth[parent[i]] + 1;
    int maxDepth = 0, leaf = 0;
    for (int s = 0; s < n; ++s) {
      if (!f[s]) continue;
      lengths[s] = std::uint8_t(std::min(depth[leaf], 255));
      maxDepth = std::max(maxDepth, depth[leaf]);
      ++leaf;
    }
    if (maxDepth <= kPackMaxCodeLength) return;
    // Halving narrows the spread that makes a tree deep, and the floor of 1 keeps used symbols in
    // it. At worst the weights all reach 1, where 510 symbols need a depth of 9, so the loop ends.
    for (auto& x : f)
      if (x) x = std::max<std::uint32_t>(1, x >> 1);
  }
}

// Numbers the codes by length, then by symbol, so the lengths alone are enough to rebuild them.
// Lengths 2, 1, 2 give the codes 10, 0, 11.
void CanonicalCodes(const std::uint8_t* lengths, int n, std::uint16_t* codes) {
  std::uint32_t count[kPackMaxCodeLength + 1] = {}, next[kPackMaxCodeLength + 1] = {};
  for (int s = 0; s < n; ++s) ++count[lengths[s]];
  count[0] = 0;
  std::uint32_t code = 0;
  for (int l = 1; l <= kPackMaxCodeLength; ++l) {
    next[l] = code;
    code = (code + count[l]) << 1;
  }
  for (int s = 0; s < n; ++s) codes[s] = lengths[s] ? std::uint16_t(next[lengths[s]]++) : 0;
}

// Leaves the last used symbol in *only, or 0 when there is none, so callers can treat both cases
// below two alike.
int Distinct(const std::uint32_t* freq, int n, int* only) {
  int k = 0;
  *only = 0;
  for (int s = 0; s < n; ++s)
    if (freq[s]) {
      ++k;
      *only = s;
    }
  return k;
}

// Counts (code-length and position codes): 3-bit lengths, 7 and up as 7
// followed by 1 bits and a closing 0; `special` is where a 2-bit zero run follows.
void WriteShortLengths(BitWriter& w, const std::uint8_t* lengths, int symbols, int countBits, int special) {
  int n = symbols;
  while (n > 0 && lengths[n - 1] == 0) --n;
  w.Put(countBits, std::uint32_t(n));
  int i = 0;
  while (i < n) {
    int k = lengths[i++];
    // A length of 8 takes 8 - 3 = 5 bits with the value 32 - 2 = 30, which is 11110.
    if (k <= 6)
      w.Put(3, std::uint32_t(k));
    else
      w.Put(k - 3, (1u << (k - 3)) - 2);
    // Reached once `special` lengths are out. With special 3, zeros at 3 and 4 and a used length
    // at 5, it writes 2 and goes on at 5. A special of -1 never matches, since i is at least 1
    // here.
    if (i == special) {
      while (i < 6 && i < symbols && lengths[i] == 0) ++i;
      w.Put(2, std::uint32_t(i - special));
    }
  }
}

// Walks the literal/length code lengths as runs: calls item(symbol, extraBits, extraValue).
template <class F>
void WalkLitLenLengths(const std::uint8_t* lengths, int n, F&& item) {
  // Symbol 0 is a single zero, 1 a run of 3 to 18, 2 a run of 20 or more, and k + 2 a used length
  // k, so 16 becomes 18, the last code-length symbol.
  int i = 0;
  while (i < n) {
    int k = lengths[i++];
    if (k == 0) {
      int run = 1;
      while (i < n && lengths[i] == 0) {
        ++i;
        ++run;
      }
      if (run <= 2) {
        for (int r = 0; r < run; ++r) item(0, 0, 0u);
      } else if (run <= 18) {
        item(1, 4, std::uint32_t(run - 3));
      } else if (run == 19) {
        // A run of 19 lies between the two ranges, so it is split into one zero and a run of 18.
        item(0, 0, 0u);
        item(1, 4, 15u);
      } else {
        item(2, 9, std::uint32_t(run - 20));
      }
    } else {
      item(k + 2, 0, 0u);
    }
  }
}

int PositionCode(std::uint32_t distance) { return distance ? std::bit_width(distance) : 0; }

void WriteHuffmanBlock(BitWriter& w, const std::vector<Token>& tokens) {
  std::uint32_t cFreq[kPackLitLenCodes] = {}, pFreq[kPackPositionCodes] = {};
  for (const Token& t : tokens) {
    if (t.length == 0) {
      ++cFreq[t.literal];
    } else {
      // Lengths follow the literals: 3 becomes symbol 256 and 256 becomes 509.
      ++cFreq[t.length + 253];
      ++pFreq[PositionCode(t.distance)];
    }
  }
  w.Put(16, std::uint32_t(tokens.size()));

  std::uint8_t cLen[kPackLitLenCodes] = {};
  std::uint16_t cCode[kPackLitLenCodes] = {};
  int cOnly = 0;
  bool cSingle = Distinct(cFreq, kPackLitLenCodes, &cOnly) < 2;
  if (!cSingle) {
    BuildLengths(cFreq, kPackLitLenCodes, cLen);
    CanonicalCodes(cLen, kPackLitLenCodes, cCode);
    int n = kPackLitLenCodes;
    while (n > 0 && cLen[n - 1] == 0) --n;
    std::uint32_t tFreq[kPackCodeLenCodes] = {};
    // This pass counts the symbols and the one below writes them; both must walk the same lengths,
    // or a symbol without a code could turn up.
    WalkLitLenLengths(cLen, n, [&](int sym, int, std::uint32_t) { ++tFreq[sym]; });
    std::uint8_t tLen[kPackCodeLenCodes] = {};
    std::uint16_t tCode[kPackCodeLenCodes] = {};
    int tOnly = 0;
    // Happens when the lengths are all equal with no zero among them, such as literals 0 to 255 at
    // length 8 and no matches. tLen then stays zero, and the second pass writes no bits.
    if (Distinct(tFreq, kPackCodeLenCodes, &tOnly) < 2) {
      w.Put(5, 0);
      w.Put(5, std::uint32_t(tOnly));
    } else {
      BuildLengths(tFreq, kPackCodeLenCodes, tLen);
      CanonicalCodes(tLen, kPackCodeLenCodes, tCode);
      WriteShortLengths(w, tLen, kPackCodeLenCodes, 5, 3);
    }
    w.Put(9, std::uint32_t(n));
    WalkLitLenLengths(cLen, n, [&](int sym, int extraBits, std::uint32_t extra) {
      w.Put(tLen[sym], tCode[sym]);
      w.Put(extraBits, extra);
    });
  } else {
    // Empty tables are followed by the one symbol in use. cLen stays zero, so that symbol costs no
    // bits in the token loop.
    w.Put(5, 0);
    w.Put(5, 0);
    w.Put(9, 0);
    w.Put(9, std::uint32_t(cOnly));
  }

  std::uint8_t pLen[kPackPositionCodes] = {};
  std::uint16_t pCode[kPackPositionCodes] = {};
  int pOnly = 0;
  // A block without matches also comes here, with position code 0.
  if (Distinct(pFreq, kPackPositionCodes, &pOnly) < 2) {
    w.Put(5, 0);
    w.Put(5, std::uint32_t(pOnly));
  } else {
    BuildLengths(pFreq, kPackPositionCodes, pLen);
    CanonicalCodes(pLen, kPackPositionCodes, pCode);
    WriteShortLengths(w, pLen, kPackPositionCodes, 5, -1);
  }

  for (const Token& t : tokens) {
    if (t.length == 0) {
      w.Put(cLen[t.literal], cCode[t.literal]);
      continue;
    }
    int c = t.length + 253;
    w.Put(cLen[c], cCode[c]);
    int p = PositionCode(t.distance);
    w.Put(pLen[p], pCode[p]);
    // Codes 0 and 1 stand for one distance each. From 2 on the top bit is implied and the rest
    // follows: distance 5 has code 3 and the extra bits 01.
    if (p > 1) w.Put(p - 1, t.distance - (1u << (p - 1)));
  }
}

}  // namespace

std::vector<std::uint8_t> EncodeUnary(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> out;
  out.reserve(size / 2 + 16);
  BitWriter w(out);
  MatchFinder(data, size, kUnaryMaxBack).Run([&](const Token& t) {
    if (t.length == 0) {
      w.Put(9, t.literal);  // 0 bit, then the byte
      return;
    }
    std::uint32_t code = t.length - 2;  // 1..254
    // i is 1 to 7, so a match starts with a 1 bit, unlike a literal. Length 10 gives code 8 and i
    // = 3: 111, the closing 0, then 8 - 7 = 1 as 001. At i = 7 the closing 0 is left out, as no
    // longer prefix exists.
    int i = std::bit_width(code + 1) - 1;
    w.Put(i, (1u << i) - 1);
    if (i < 7) w.Put(1, 0);
    w.Put(i, code - ((1u << i) - 1));
    std::uint32_t d = t.distance;
    // The five ranges double in size from 512 and start where the last one ended. Distance 2000
    // has k = 2: the prefix 110, then 2000 - 1536 = 464 in 11 bits.
    int k = d < 512 ? 0 : d < 1536 ? 1 : d < 3584 ? 2 : d < 7680 ? 3 : 4;
    w.Put(k, (1u << k) - 1);
    if (k < 4) w.Put(1, 0);
    w.Put(9 + k, d - 512 * ((1u << k) - 1));
  });
  w.Flush();
  return out;
}

std::vector<std::uint8_t> EncodeHuffman(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> out;
  out.reserve(size / 2 + 16);
  BitWriter w(out);
  std::vector<Token> block;
  block.reserve(kBlockTokens);
  MatchFinder(data, size, kHuffmanMaxBack).Run([&](const Token& t) {
    block.push_back(t);
    if (block.size() == kBlockTokens) {
      WriteHuffmanBlock(w, block);
      block.clear();
    }
  });
  // Writes the last, partly filled block. Empty input gives no block and no bytes.
  if (!block.empty()) WriteHuffmanBlock(w, block);
  w.Flush();
  return out;
}

bool PackEncode(int method, const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out) {
  switch (method) {
    case 0:
      out.assign(data, data + size);
      return true;
    case 1:
    case 2:
    case 3:
      out = EncodeHuffman(data, size);
      return true;
    case 4:
      out = EncodeUnary(data, size);
      return true;
    default:
      out.clear();
      return false;
  }
}
