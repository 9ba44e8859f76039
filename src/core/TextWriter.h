// Writers of the keyword text format that TextReader reads: saves and their
// stores, the options and difficulty files, files written by editors.
//
// A writer fills a temporary file beside its target and renames it over the
// target only when everything was written, so a failed write (full disk, a
// read-only target, a missing folder) leaves the old file as it was; Close
// says whether the file now stands complete under its name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/MathTypes.h"

class TextWriter {
 public:
  // scrambled: the file is collected in memory and scrambled as a whole on
  // Close; otherwise plain text with CR LF line ends. lineBufSize is the
  // starting size of the memory buffer (an item may be of any length).
  TextWriter(std::string_view path, bool scrambled, std::size_t lineBufSize = 1024);
  // Collects the text in memory, line feeds as they are, and hands it to
  // `out` on Close (item blocks of network messages, tools and tests).
  explicit TextWriter(std::string* out);
  // Closes the file when Close was not called.
  virtual ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Finishes the file; true when it was written completely. Later calls
  // return the same answer.
  virtual bool Close();
  // True once something went wrong; the target will not be replaced.
  bool Failed() const { return failed_; }
  const std::string& Path() const { return path_; }
  bool Scrambled() const { return scrambled_; }

  // Items; width pads the item with spaces (0: none).
  // A line feed (when newLine), the key and two spaces.
  void WriteKey(std::string_view key, bool newLine = true, int width = 0);
  void WriteInt(int value, int width = 0);
  // 0..255 in decimal (booleans are written this way).
  void WriteByte(std::uint8_t value, int width = 0);
  // "%g" of the value; not-a-number is written as 0.
  void WriteFloat(float value, int width = 0);
  // The text between quotes. The reader knows no escapes, so a quote inside
  // the text becomes an apostrophe (a double quote when the quote is an
  // apostrophe) and control bytes other than TAB, CR and LF become spaces.
  void WriteQuoted(std::string_view text, char quote = '"', int width = 0);
  void WriteChar(char c, int width = 0);
  void NewLine();
  void WriteVector2(const Point2& p);
  void WriteVector(const Vec3& v);
  void WriteMatrix(const Matrix4& m);

 protected:
  // Finishes this writer's own file, without anything a derived writer adds.
  bool CloseFile();
  void Fail(const char* what);

 private:
  // Writes line_ padded to width; bytes [rawBegin, rawEnd) keep their line feeds as they are.
  void Flush(int width, std::size_t rawBegin = 0, std::size_t rawEnd = 0);
  void Append(const char* bytes, std::size_t length);
  void WritePlain(const char* bytes, std::size_t length, bool translateLineFeeds);
  void AppendNumber(double value);

  std::string path_;
  std::string tempPath_;
  std::FILE* file_ = nullptr;
  bool scrambled_ = false;
  bool failed_ = false;
  bool closed_ = false;
  bool result_ = false;
  bool warnedText_ = false;
  std::vector<char> memory_;  // scrambled mode: the whole file, plain until Close
  std::string line_;          // the item being formatted
  std::string* memoryOut_ = nullptr;
};

// A scrambled writer whose text is added to the end of an existing file on
// Close (the save code's sector and actor stores). The new part is first
// written to `temp`; the joined file then replaces `target` atomically.
class MergeWriter : public TextWriter {
 public:
  MergeWriter(std::string_view target, std::string_view temp, bool scrambled = true);
  ~MergeWriter() override;
  bool Close() override;

 private:
  std::string target_;
  std::string temp_;
  bool merged_ = false;
  bool mergeResult_ = false;
};
