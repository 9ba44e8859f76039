// The reader of every keyword text file: data trees, saves, options, key
// bindings and text members of packs. It splits the bytes into tokens at
// space, TAB, CR and LF, removes "//" and "/* */" comments wherever they stand
// (even inside a token; a line comment ends at CR or LF), lets the caller peek
// and rewind, and converts tokens into values, looking each one up in the
// reader's own named constants first.
//
// Every read into a caller's buffer takes its capacity and cuts a longer text
// (the whole token is still taken); the std::string forms never cut.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/MathTypes.h"

class StringHashTable;

// A named constant of a reader. Only integers are defined by the game itself.
struct ConstValue {
  enum Kind : int { kInt = 0, kString = 1, kFloat = 2, kVector = 3 };
  Kind kind = kInt;
  int i = 0;
  float f = 0;
  std::string s;
  Vec3 v;
};

class TextReader {
 public:
  TextReader();
  // Open(path, wholeFile) in one step.
  TextReader(std::string_view path, bool wholeFile);
  // OpenMemory(data, size, descramble) in one step.
  TextReader(const void* data, std::size_t size, bool descramble);
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // wholeFile: reads the file at once and descrambles it (the scrambled data
  // trees and saves); otherwise streams it as plain text. False (and Failed)
  // when the file cannot be read; the reader then reads as empty data.
  bool Open(std::string_view path, bool wholeFile);
  // Reads the caller's block, which must outlive the reader. With descramble the
  // reader descrambles a copy; the caller's bytes are never changed.
  void OpenMemory(const void* data, std::size_t size, bool descramble);
  // The name a memory reader's warnings give for its text ("(memory)" without one).
  void NameMemory(std::string_view name) {
    if (mode_ == Mode::kMemory && path_.empty()) path_.assign(name);
  }
  // Frees everything; the reader then reads as empty data.
  void Close();
  void Release() { Close(); }

  bool Failed() const { return failed_; }
  void ClearFailed() { failed_ = false; }
  // True once the end of the data was met and nothing uncommitted is left.
  // Trailing separators and comments keep it false until a read takes them.
  bool AtEnd();
  // Bytes committed since the start.
  std::uint64_t Consumed() const { return consumed_; }
  // The line (from 1) of the read position: after a peek, the line the peeked
  // token ends on. CR LF, LF and CR alone each end a line.
  std::uint64_t Line() const;
  const std::string& Path() const { return path_; }
  // Whole-file mode: the descrambled content of the file.
  std::span<const std::uint8_t> WholeFileData() const { return owned_; }

  // One more byte that separates tokens, as a blank does (the level index
  // reads "ZBias=3" as two tokens).
  void SetSeparator(char c, bool separates = true);

  // Extra comment markers (every reader starts with "//" and "/*" "*/").
  void AddLineComment(std::string_view marker);
  void AddBlockComment(std::string_view open, std::string_view close);

  // Position control. A peek leaves the text uncommitted; Rewind goes back to
  // the last commit. At the end of data the token is empty.
  std::size_t PeekToken(char* out, std::size_t capacity);
  std::string PeekToken();
  void Commit();
  void Rewind() { pos_ = 0; }
  std::size_t ReadToken(char* out, std::size_t capacity);
  std::string ReadToken();
  // After separators and comments: every byte up to the next CR (not taken) or
  // the end of data. A lone LF does not end the line.
  std::size_t PeekLine(char* out, std::size_t capacity);
  std::string PeekLine();
  std::size_t ReadLine(char* out, std::size_t capacity);
  std::string ReadLine();
  // As ReadLine, but a line feed ends the line too (text lines of scrambled
  // files, which hold line feeds only).
  std::string ReadLineAnyEnd();
  // Skips everything up to the next quote byte (comments as comments), then
  // takes the text up to the closing quote; no escapes, may span lines.
  std::size_t PeekQuoted(char* out, std::size_t capacity, char quote = '"');
  std::string PeekQuoted(char quote = '"');
  std::size_t ReadQuoted(char* out, std::size_t capacity, char quote = '"');
  std::string ReadQuoted(char quote = '"');

  // Keywords. IsKeyword compares exactly; it takes the token only when it
  // matches and consume is set, and otherwise leaves the reader where it was.
  bool IsKeyword(std::string_view name, bool consume);
  // Takes one token without looking at it (fixed records name their keys only for the reader).
  void SkipKeyword(std::string_view name);
  void SkipToken();
  // Skips tokens up to the key; false when the data ended first.
  bool FindKeyword(std::string_view name, bool consume);

  // Values: each takes one token. A token naming a constant of the right kind
  // gives the constant; others convert as C-locale numbers (no number: 0).
  int ReadInt();
  bool ReadBool() { return ReadInt() != 0; }
  void ReadBoolTo(std::uint8_t* out) { *out = ReadBool() ? 1 : 0; }
  void ReadBoolTo(bool* out) { *out = ReadBool(); }
  float ReadFloat();
  void ReadFloatTo(float* out) { *out = ReadFloat(); }
  // "RND a b": a + RandomInt(b - a), a value in [a, b), or (a + b) / 2 with
  // average; any other token is a plain integer.
  int ReadIntRange(bool average);
  void ReadVector(Vec3* out);
  void ReadVectorTo(Vec3* out) { ReadVector(out); }
  void ReadVector2(Point2* out);
  void ReadMatrix(Matrix4* out);
  // As ReadInt / ReadFloat, but the token stays uncommitted.
  int PeekInt();
  // Quoted strings joined by "OR"; one of them, chosen by the game's random
  // generator, is the result.
  std::size_t ReadRandomString(char* out, std::size_t capacity);
  std::string ReadRandomString();

  // Named constants of this reader (case-sensitive; a later definition shadows).
  void DefineInt(std::string_view name, int value);
  void DefineString(std::string_view name, std::string_view text);
  void DefineFloat(std::string_view name, float value);
  void DefineVector(std::string_view name, const Vec3& value);
  const ConstValue* FindConstant(std::string_view name) const;
  void CreateConstants();
  void FreeConstants();
  // The words every file may use for 1 and 0 ("Yes", "true", "No", ...). The
  // game's own sets live with their owners (items/InventoryNames.h).
  void DefineBooleans();

  // The most strings ReadRandomString chooses from; further ones are read and dropped.
  static constexpr int kMaxChoices = 40;

 private:
  enum class Mode { kNone, kStream, kMemory };

  void Init();
  void Define(std::string_view name, std::unique_ptr<ConstValue> value);
  // The byte under the read position exists (filling from the file as needed).
  bool Has() { return pos_ < len_ || FillMore(); }
  bool FillMore();
  bool MatchAt(std::string_view marker);
  bool SkipComment();
  void SkipGap();
  // The token / line / quoted text into scratch_ (uncommitted).
  void ScanToken();
  void ScanLine(bool lineFeedEnds = false);
  void ScanQuoted(char quote);
  std::size_t CopyOut(char* out, std::size_t capacity, const char* what);
  // Logs a problem at the reader's place, or at `at` bytes past the first
  // uncommitted byte (where a quoted text opened).
  void Where(std::size_t upTo, std::uint64_t& line, std::uint64_t& column) const;
  void Warn(const char* format, const char* text, std::size_t at = std::size_t(-1));
  int IntOf(const std::string& token) const;
  float FloatOf(const std::string& token) const;

  Mode mode_ = Mode::kNone;
  std::FILE* file_ = nullptr;
  std::vector<std::uint8_t> owned_;    // whole-file content or descrambled memory copy
  std::vector<std::uint8_t> stream_;   // streaming buffer
  std::size_t streamStart_ = 0;        // first uncommitted byte in stream_
  const std::uint8_t* buf_ = nullptr;  // first uncommitted byte
  std::size_t pos_ = 0;                // read position from buf_
  std::size_t len_ = 0;                // bytes available from buf_
  bool eof_ = true;                    // the end of the source has been met
  bool failed_ = false;
  std::uint64_t consumed_ = 0;
  // Line and column of the first uncommitted byte, for warnings.
  std::uint64_t line_ = 1, column_ = 1;
  bool lastCr_ = false;  // the last committed byte was a CR (its LF ends no further line)
  std::vector<std::string> lineComments_;
  std::vector<std::pair<std::string, std::string>> blockComments_;
  bool commentStart_[256] = {};
  bool extraSeparator_[256] = {};
  StringHashTable* constants_ = nullptr;
  std::string path_;
  std::string scratch_;
  int warnings_ = 0;
};
