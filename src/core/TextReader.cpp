/*
 * Turns the bytes of a file or memory block into tokens, lines, quoted texts and converted values.
 * Parsing works on one window: buf_ points at the first uncommitted byte, pos_ is the read
 * position from there and len_ the bytes at hand, which FillMore extends when a file is streamed.
 * The Scan methods collect text in scratch_ and move pos_; Commit then moves the window forward,
 * while Rewind returns to its start. Opening a source closes the previous one and resets the
 * comment markers, so constants and extra markers must be set after it.
 */
#include "core/TextReader.h"

#include <locale.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/Log.h"
#include "core/Random.h"
#include "core/Scrambler.h"
#include "core/StringHashTable.h"
#include "platform/fs/FileSystem.h"

namespace {

constexpr int kConstantBuckets = 131;
constexpr std::size_t kStreamChunk = 16384;
// A bad file gets a few clear log lines, not one per token.
constexpr int kMaxWarnings = 8;

// Indexed by an unsigned byte, so all 256 values have an entry. Bytes 11 and 12 are not separators
// here, though DecimalInt and DecimalFloat skip them as blanks.
struct SeparatorTable {
  bool sep[256] = {};
  constexpr SeparatorTable() { sep[32] = sep[9] = sep[10] = sep[13] = true; }  // space, TAB, LF, CR
};
constexpr SeparatorTable kSeparators;

inline bool IsSeparator(std::uint8_t c) { return kSeparators.sep[c]; }

void FreeConstantValue(void* value) { delete static_cast<ConstValue*>(value); }

// atoi without its undefined overflow: leading blanks, a sign, digits; clamped.
int DecimalInt(const char* p) {
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    // The magnitude is held at INT_MAX + 1 because the smallest int needs it: "-9999999999" gives
    // -2147483648, while "9999999999" is held at 2147483648 and then lowered to 2147483647.
    // Stopping here also keeps a long run of digits from overflowing v.
    if (v > static_cast<long long>(INT_MAX) + 1) {
      v = static_cast<long long>(INT_MAX) + 1;
      break;
    }
  }
  if (negative) return static_cast<int>(-v);
  return static_cast<int>(std::min<long long>(v, INT_MAX));
}

// atof in the "C" locale, whatever locale the desktop set.
double DecimalFloat(const char* p) {
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  const char* body = p;
  bool negative = false;
  if (*body == '+' || *body == '-') negative = *body++ == '-';
  const bool hex = body[0] == '0' && (body[1] == 'x' || body[1] == 'X');
  // from_chars would read "0x10" as 0 and stop at the x, so hexadecimal goes to strtod_l. So does
  // a second sign: from_chars would accept the minus in "+-5", while strtod_l finds no number and
  // gives 0.
  if (!hex && *body != '+' && *body != '-') {
    double v = 0;
    const char* end = body + std::strlen(body);
    auto [ptr, ec] = std::from_chars(body, end, v, std::chars_format::general);
    if (ec == std::errc()) return negative ? -v : v;
    if (ec == std::errc::invalid_argument) return 0;
  }
  // Hexadecimal and out-of-range forms: the C library's own answer.
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  // Starts from p, sign included. An out-of-range text such as "-1e999" arrives here because
  // from_chars leaves v unchanged for it; the result is minus infinity.
  return cLocale ? strtod_l(p, nullptr, cLocale) : 0;
}

}  // namespace

TextReader::TextReader() { Init(); }

TextReader::TextReader(std::string_view path, bool wholeFile) {
  Init();
  Open(path, wholeFile);
}

TextReader::TextReader(const void* data, std::size_t size, bool descramble) {
  Init();
  OpenMemory(data, size, descramble);
}

TextReader::~TextReader() { Close(); }

// Restores the parser's start state but frees nothing, so Close must run first when a source is
// open. It runs on a reopen too, which drops markers added earlier; separators from SetSeparator
// are not touched and carry over to the next source.
void TextReader::Init() {
  lineComments_.clear();
  blockComments_.clear();
  std::fill(std::begin(commentStart_), std::end(commentStart_), false);
  AddLineComment("//");
  AddBlockComment("/*", "*/");
  pos_ = len_ = 0;
  buf_ = nullptr;
  eof_ = true;
  consumed_ = 0;
  line_ = column_ = 1;
  lastCr_ = false;
  warnings_ = 0;
}

// Also frees the constants, so they must be defined again after a reopen. The path, the failure
// flag and the line count stay and can still be asked for.
void TextReader::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  FreeConstants();
  owned_.clear();
  owned_.shrink_to_fit();
  stream_.clear();
  stream_.shrink_to_fit();
  streamStart_ = 0;
  scratch_.clear();
  mode_ = Mode::kNone;
  pos_ = len_ = 0;
  buf_ = nullptr;
  eof_ = true;
}

bool TextReader::Open(std::string_view path, bool wholeFile) {
  Close();
  Init();
  path_.assign(path);
  failed_ = false;
  if (!plat::fs::IsFile(path)) {  // a folder opens for reading on Linux, then fails every read
    failed_ = true;
    LogMessage(4, "Text file %s is missing", path_.c_str());
    return false;
  }
  if (wholeFile) {
    if (!plat::fs::ReadWhole(path, owned_)) {
      failed_ = true;
      LogMessage(4, "Text file %s cannot be read", path_.c_str());
      return false;
    }
    // ScrambleBytes undoes itself when run again from the same start state; TextWriter::CloseFile
    // scrambles with this same call. From here on owned_ holds plain text, which WholeFileData
    // hands out.
    if (!owned_.empty()) ScrambleBytes(owned_.data(), owned_.size(), kDataFileScrambleState);
    mode_ = Mode::kMemory;
    buf_ = owned_.data();
    len_ = owned_.size();
    eof_ = true;
    return true;
  }
  file_ = plat::fs::Open(path, "rb");
  if (!file_) {
    failed_ = true;
    LogMessage(4, "Text file %s cannot be opened", path_.c_str());
    return false;
  }
  mode_ = Mode::kStream;
  // len_ is still 0, so the first Has() triggers the first read.
  stream_.resize(kStreamChunk);
  buf_ = stream_.data();
  eof_ = false;
  return true;
}

void TextReader::OpenMemory(const void* data, std::size_t size, bool descramble) {
  Close();
  Init();
  path_.clear();
  failed_ = false;
  mode_ = Mode::kMemory;
  eof_ = true;
  if (!data) size = 0;
  if (descramble && size > 0) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    owned_.assign(p, p + size);
    ScrambleBytes(owned_.data(), owned_.size(), kDataFileScrambleState);
    buf_ = owned_.data();
  } else {
    buf_ = static_cast<const std::uint8_t*>(data);
  }
  len_ = size;
}

// commentStart_ records first bytes, so the scanners try the markers at few positions. An empty
// marker has no first byte and would match everywhere, so it is ignored.
void TextReader::AddLineComment(std::string_view marker) {
  if (marker.empty()) return;
  lineComments_.emplace_back(marker);
  commentStart_[static_cast<std::uint8_t>(marker[0])] = true;
}

void TextReader::AddBlockComment(std::string_view open, std::string_view close) {
  if (open.empty() || close.empty()) return;
  blockComments_.emplace_back(std::string(open), std::string(close));
  commentStart_[static_cast<std::uint8_t>(open[0])] = true;
}

// Has() calls this once pos_ has reached len_. Positions are offsets from buf_, so they survive
// the move and the resize below. A pointer into the buffer would not, which is why the scanners
// keep offsets across a Has() call.
bool TextReader::FillMore() {
  if (mode_ != Mode::kStream || eof_) return false;
  // Keep only the uncommitted text, at the front; grow when it fills the buffer.
  if (streamStart_ > 0) {
    std::memmove(stream_.data(), stream_.data() + streamStart_, len_);
    streamStart_ = 0;
  }
  // The buffer is full when uncommitted text spans all of it; 16384 bytes then become 32768.
  // Without growth want would be 0 and a longer token could not be finished.
  if (len_ == stream_.size()) stream_.resize(std::max(kStreamChunk, stream_.size() * 2));
  const std::size_t want = stream_.size() - len_;
  const std::size_t got = std::fread(stream_.data() + len_, 1, want, file_);
  if (got < want) {
    eof_ = true;
    if (std::ferror(file_)) {
      failed_ = true;
      Warn("read error", "");
    }
  }
  len_ += got;
  buf_ = stream_.data();
  return pos_ < len_;
}

// Counts lines and columns over the bytes before pos_ and puts them out of Rewind's reach. In
// stream mode they stay in the buffer until FillMore moves the rest over them, so a commit copies
// nothing.
void TextReader::Commit() {
  // CR LF, LF and CR alone each end one line.
  for (std::size_t i = 0; i < pos_; ++i) {
    const std::uint8_t c = buf_[i];
    // For "a\r\n" the CR raises the line and the LF is passed over. lastCr_ is kept between calls,
    // so a pair split by two commits still counts once.
    if (c == '\n' && lastCr_) {
      lastCr_ = false;
      continue;
    }
    lastCr_ = c == '\r';
    if (c == '\n' || c == '\r') {
      ++line_;
      column_ = 1;
    } else {
      ++column_;
    }
  }
  consumed_ += pos_;
  buf_ += pos_;
  len_ -= pos_;
  if (mode_ == Mode::kStream) streamStart_ += pos_;
  pos_ = 0;
}

bool TextReader::AtEnd() { return !Has(); }

// Repeats Commit's counting on copies of its state. Both must keep the same line-end rule, or
// Line() would change when a peeked token is committed.
void TextReader::Where(std::size_t upTo, std::uint64_t& line, std::uint64_t& column) const {
  // The committed place moved over what the reader peeked at.
  line = line_, column = column_;
  bool cr = lastCr_;
  for (std::size_t i = 0; i < upTo && i < len_; ++i) {
    const std::uint8_t c = buf_[i];
    if (c == '\n' && cr) {
      cr = false;
      continue;
    }
    cr = c == '\r';
    if (c == '\n' || c == '\r') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
}

std::uint64_t TextReader::Line() const {
  std::uint64_t line = 1, column = 1;
  Where(pos_, line, column);
  return line;
}

void TextReader::Warn(const char* what, const char* text, std::size_t at) {
  if (warnings_ > kMaxWarnings) return;
  const char* where = path_.empty() ? "(memory)" : path_.c_str();
  // Eight problems are logged in full, the ninth call logs this notice, and later calls return
  // above.
  if (warnings_++ == kMaxWarnings) {
    LogMessage(5, "Text %s: further problems not reported", where);
    return;
  }
  std::uint64_t line = 1, column = 1;
  Where(at < pos_ ? at : pos_, line, column);
  // Only the start of the text in question, never the rest of the file.
  std::size_t shown = std::strcspn(text, "\r\n");
  // Worked out before shown is limited: a 60-byte text shows 40 bytes and dots, and a short text
  // followed by a line end gets dots too.
  bool cut = shown > 40 || text[shown] != 0;
  if (shown > 40) shown = 40;
  LogMessage(5, "Text %s, line %llu, column %llu: %s%s%.*s%s", where, static_cast<unsigned long long>(line),
             static_cast<unsigned long long>(column), what, *text ? " " : "", int(shown), text, cut ? "..." : "");
}

// Goes byte by byte through Has(), so a marker split between two file reads is still recognised.
// On a mismatch pos_ returns to its start, which lets SkipComment try the next marker at the same
// place.
bool TextReader::MatchAt(std::string_view marker) {
  const std::size_t start = pos_;
  for (char c : marker) {
    if (!Has() || buf_[pos_] != static_cast<std::uint8_t>(c)) {
      pos_ = start;
      return false;
    }
    ++pos_;
  }
  return true;
}

// True means a comment was taken and the caller should look again; false leaves pos_ unchanged.
// Line markers are tried before block ones, in the order they were added, so a longer marker that
// begins with an earlier one is not reached.
bool TextReader::SkipComment() {
  if (!Has() || !commentStart_[buf_[pos_]]) return false;
  for (const std::string& m : lineComments_) {
    if (!MatchAt(m)) continue;
    // Up to, not including, the line end: a line feed or a carriage return
    // (files saved with CR alone end their lines with it).
    for (;;) {
      if (!Has()) return true;
      while (pos_ < len_ && buf_[pos_] != '\n' && buf_[pos_] != '\r') ++pos_;
      if (pos_ < len_) return true;
    }
  }
  for (const auto& [open, close] : blockComments_) {
    if (!MatchAt(open)) continue;
    const std::uint8_t first = static_cast<std::uint8_t>(close[0]);
    for (;;) {
      if (!Has()) {
        failed_ = true;
        Warn("block comment not closed before the end", "");
        return true;
      }
      const void* hit = std::memchr(buf_ + pos_, first, len_ - pos_);
      if (!hit) {
        pos_ = len_;
        continue;
      }
      pos_ = static_cast<const std::uint8_t*>(hit) - buf_;
      if (MatchAt(close)) return true;
      ++pos_;
    }
  }
  return false;
}

// Clearing a byte has no effect on the four built-in separators, which are held in a table of
// their own.
void TextReader::SetSeparator(char c, bool separates) { extraSeparator_[static_cast<std::uint8_t>(c)] = separates; }

void TextReader::SkipGap() {
  for (;;) {
    while (Has() && (IsSeparator(buf_[pos_]) || extraSeparator_[buf_[pos_]])) ++pos_;
    if (!SkipComment()) return;
  }
}

// Starts at pos_, not at the last commit: a second peek without Rewind gives the following token,
// and a Commit after it takes both.
void TextReader::ScanToken() {
  scratch_.clear();
  SkipGap();
  for (;;) {
    const std::size_t from = pos_;
    std::size_t run = pos_;
    while (run < len_ && !IsSeparator(buf_[run]) && !extraSeparator_[buf_[run]] && !commentStart_[buf_[run]]) ++run;
    scratch_.append(reinterpret_cast<const char*>(buf_) + from, run - from);
    pos_ = run;
    if (!Has()) return;
    const std::uint8_t c = buf_[pos_];
    if (IsSeparator(c) || extraSeparator_[c]) return;
    // A comment inside a token is cut out and the token goes on after it.
    if (SkipComment()) continue;
    scratch_.push_back(static_cast<char>(c));
    ++pos_;
  }
}

// SkipGap passes line ends as well, so blank lines are skipped and the CR left by the previous
// line is taken here. Comments are removed in front of the line but kept as text inside it.
void TextReader::ScanLine(bool lineFeedEnds) {
  scratch_.clear();
  SkipGap();
  while (Has()) {
    const std::size_t from = pos_;
    std::size_t end = from;
    if (lineFeedEnds) {
      while (end < len_ && buf_[end] != '\r' && buf_[end] != '\n') ++end;
    } else {
      const void* cr = std::memchr(buf_ + pos_, '\r', len_ - pos_);
      end = cr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(cr) - buf_) : len_;
    }
    scratch_.append(reinterpret_cast<const char*>(buf_) + from, end - from);
    pos_ = end;
    // When end equals len_ the buffer ran out before a line end was seen, so the loop asks Has()
    // for more.
    if (end < len_) return;
  }
}

// Without a quote in the remaining data the result is empty and pos_ stands at the end, so
// ReadQuoted then takes all that was left.
void TextReader::ScanQuoted(char quote) {
  scratch_.clear();
  const auto q = static_cast<std::uint8_t>(quote);
  for (;;) {
    if (!Has()) return;
    const std::uint8_t c = buf_[pos_];
    if (c == q) break;
    // A quote inside a comment does not open a text. Once a text is open, comment markers in it
    // are ordinary characters.
    if (commentStart_[c] && SkipComment()) continue;
    ++pos_;
  }
  const std::size_t opened = pos_;
  ++pos_;  // the opening quote
  for (;;) {
    if (!Has()) {
      Warn("quoted text not closed before the end:", scratch_.c_str(), opened);
      return;
    }
    const std::size_t from = pos_;
    const void* hit = std::memchr(buf_ + pos_, q, len_ - pos_);
    const std::size_t end = hit ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - buf_) : len_;
    scratch_.append(reinterpret_cast<const char*>(buf_) + from, end - from);
    pos_ = end;
    if (hit) {
      ++pos_;  // the closing quote
      return;
    }
  }
}

// A text of 10 bytes with capacity 8 gives 7 bytes, the NUL and the result 7. With a null pointer
// or zero capacity nothing is copied or reported, but the Read methods still commit the text.
std::size_t TextReader::CopyOut(char* out, std::size_t capacity, const char* what) {
  if (!out || capacity == 0) return 0;
  std::size_t n = scratch_.size();
  if (n >= capacity) {
    n = capacity - 1;
    Warn(what, scratch_.c_str());
  }
  std::memcpy(out, scratch_.data(), n);
  out[n] = '\0';
  return n;
}

std::size_t TextReader::PeekToken(char* out, std::size_t capacity) {
  ScanToken();
  return CopyOut(out, capacity, "token too long, cut:");
}

std::string TextReader::PeekToken() {
  ScanToken();
  return scratch_;
}

// The copy comes before Commit, so a warning about a cut token can still be placed from the
// uncommitted bytes.
std::size_t TextReader::ReadToken(char* out, std::size_t capacity) {
  const std::size_t n = PeekToken(out, capacity);
  Commit();
  return n;
}

std::string TextReader::ReadToken() {
  ScanToken();
  Commit();
  return scratch_;
}

std::size_t TextReader::PeekLine(char* out, std::size_t capacity) {
  ScanLine();
  return CopyOut(out, capacity, "line too long, cut:");
}

std::string TextReader::PeekLine() {
  ScanLine();
  return scratch_;
}

std::size_t TextReader::ReadLine(char* out, std::size_t capacity) {
  const std::size_t n = PeekLine(out, capacity);
  Commit();
  return n;
}

std::string TextReader::ReadLine() {
  ScanLine();
  Commit();
  return scratch_;
}

std::string TextReader::ReadLineAnyEnd() {
  ScanLine(true);
  Commit();
  return scratch_;
}

std::size_t TextReader::PeekQuoted(char* out, std::size_t capacity, char quote) {
  ScanQuoted(quote);
  return CopyOut(out, capacity, "quoted text too long, cut:");
}

std::string TextReader::PeekQuoted(char quote) {
  ScanQuoted(quote);
  return scratch_;
}

std::size_t TextReader::ReadQuoted(char* out, std::size_t capacity, char quote) {
  const std::size_t n = PeekQuoted(out, capacity, quote);
  Commit();
  return n;
}

std::string TextReader::ReadQuoted(char quote) {
  ScanQuoted(quote);
  Commit();
  return scratch_;
}

// Without a match, or without consume, Rewind goes to the last commit, which also undoes a peek
// made before this call.
bool TextReader::IsKeyword(std::string_view name, bool consume) {
  ScanToken();
  const bool equal = scratch_ == name;
  if (equal && consume)
    Commit();
  else
    Rewind();
  return equal;
}

void TextReader::SkipKeyword(std::string_view) { SkipToken(); }

void TextReader::SkipToken() {
  ScanToken();
  Commit();
}

// A match leaves the key uncommitted, so AtEnd() is false even when the key is the last token.
// After a failed search the data has been consumed.
bool TextReader::FindKeyword(std::string_view name, bool consume) {
  while (!IsKeyword(name, false) && !AtEnd()) SkipToken();
  if (AtEnd()) return false;
  if (consume) SkipToken();
  return true;
}

// A constant of another kind is passed over and its name converted as text, so reading the name of
// a float constant such as "Speed" as an integer gives 0.
int TextReader::IntOf(const std::string& token) const {
  if (const ConstValue* c = FindConstant(token); c && c->kind == ConstValue::kInt) return c->i;
  return DecimalInt(token.c_str());
}

float TextReader::FloatOf(const std::string& token) const {
  if (const ConstValue* c = FindConstant(token); c && c->kind == ConstValue::kFloat) return c->f;
  return static_cast<float>(DecimalFloat(token.c_str()));
}

int TextReader::ReadInt() {
  ScanToken();
  Commit();
  return IntOf(scratch_);
}

int TextReader::PeekInt() {
  ScanToken();
  return IntOf(scratch_);
}

float TextReader::ReadFloat() {
  ScanToken();
  Commit();
  return FloatOf(scratch_);
}

// "RND 5 9" gives 5 + RandomInt(4), or 7 with average. The bounds go through ReadInt, so either
// may be a named constant.
int TextReader::ReadIntRange(bool average) {
  if (!IsKeyword("RND", true)) return ReadInt();
  const int a = ReadInt();
  int b = ReadInt();
  if (b < a) {
    char text[64];
    std::snprintf(text, sizeof text, "%d %d", a, b);
    Warn("RND upper bound below the lower one, lower bound used:", text);
    b = a;
  }
  // The sum of two large bounds may not fit an int, hence long long. The division drops the
  // fraction: bounds 1 and 4 give 2.
  if (average) return static_cast<int>((static_cast<long long>(a) + b) / 2);
  // The distance between two ints can reach 4294967295, so it is limited before it is passed on as
  // an int.
  const long long span = std::min<long long>(static_cast<long long>(b) - a, INT_MAX);
  return a + RandomInt(static_cast<int>(span));
}

// Takes one token when it names a vector constant and three otherwise. The first token must be
// converted from scratch_ before ReadFloat overwrites it.
void TextReader::ReadVector(Vec3* out) {
  ScanToken();
  Commit();
  if (const ConstValue* c = FindConstant(scratch_); c && c->kind == ConstValue::kVector) {
    *out = c->v;
    return;
  }
  out->x = FloatOf(scratch_);
  out->y = ReadFloat();
  out->z = ReadFloat();
}

void TextReader::ReadVector2(Point2* out) {
  out->x = ReadFloat();
  out->y = ReadFloat();
}

void TextReader::ReadMatrix(Matrix4* out) {
  for (auto& row : out->m)
    for (float& v : row) v = ReadFloat();
}

// The first text is stored in any case, so choices is not empty even when no quote was found. Of
// 42 joined texts the last two are read and dropped. A token other than OR stays uncommitted for
// the next read.
std::string TextReader::ReadRandomString() {
  std::vector<std::string> choices;
  int dropped = 0;
  do {
    std::string s = ReadQuoted('"');
    if (choices.size() < static_cast<std::size_t>(kMaxChoices))
      choices.push_back(std::move(s));
    else
      ++dropped;
  } while (IsKeyword("OR", true));
  if (dropped > 0) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", dropped);
    Warn("more than 40 choices joined by OR; dropped:", text);
  }
  return choices[static_cast<std::size_t>(RandomInt(static_cast<int>(choices.size())))];
}

// CopyOut takes its text from scratch_, so the chosen string is put there first.
std::size_t TextReader::ReadRandomString(char* out, std::size_t capacity) {
  scratch_ = ReadRandomString();
  return CopyOut(out, capacity, "quoted text too long, cut:");
}

void TextReader::CreateConstants() {
  FreeConstants();
  constants_ = StringHashTable::Create(kConstantBuckets);
}

void TextReader::FreeConstants() { StringHashTable::Destroy(constants_, FreeConstantValue); }

void TextReader::Define(std::string_view name, std::unique_ptr<ConstValue> value) {
  if (!constants_) CreateConstants();
  // The table frees its values with FreeConstantValue.
  constants_->Insert(name, value.release());
}

void TextReader::DefineInt(std::string_view name, int value) {
  auto c = std::make_unique<ConstValue>();
  c->kind = ConstValue::kInt;
  c->i = value;
  Define(name, std::move(c));
}

void TextReader::DefineString(std::string_view name, std::string_view text) {
  auto c = std::make_unique<ConstValue>();
  c->kind = ConstValue::kString;
  c->s.assign(text);
  Define(name, std::move(c));
}

void TextReader::DefineFloat(std::string_view name, float value) {
  auto c = std::make_unique<ConstValue>();
  c->kind = ConstValue::kFloat;
  c->f = value;
  Define(name, std::move(c));
}

void TextReader::DefineVector(std::string_view name, const Vec3& value) {
  auto c = std::make_unique<ConstValue>();
  c->kind = ConstValue::kVector;
  c->v = value;
  Define(name, std::move(c));
}

const ConstValue* TextReader::FindConstant(std::string_view name) const {
  if (!constants_) return nullptr;
  return static_cast<const ConstValue*>(constants_->FindPtr(name));
}

// Look-ups are exact: a spelling not listed, such as "yES", is converted as a number and gives 0.
// Call it after Open or OpenMemory, since both free the constants.
void TextReader::DefineBooleans() {
  for (const char* name : {"Yes", "YES", "yes", "true", "True", "TRUE"}) DefineInt(name, 1);
  for (const char* name : {"No", "NO", "no", "false", "False", "FALSE"}) DefineInt(name, 0);
}
