/*
 * Writes text that TextReader can read back. The Write methods build their piece in line_ and end
 * in Flush, which sends it to a temporary file, with line feeds turned into CR LF, or collects it
 * in memory_ when the output is scrambled or goes to a string. CloseFile finishes the temporary
 * file and puts it in the target's place, so a write that fails earlier leaves the old file
 * standing. MergeWriter produces a separate part in the same way, and its Close then appends that
 * part to an existing target.
 */
#include "core/TextWriter.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "core/Scrambler.h"
#include "platform/fs/FileSystem.h"

namespace {

bool IsReadOnlyFile(const std::string& path) { return plat::fs::IsFile(path) && plat::fs::IsReadOnly(path); }

}  // namespace

// When a check here fails, file_ stays null and failed_ is set; later writes are dropped and Close
// returns false.
TextWriter::TextWriter(std::string_view path, bool scrambled, std::size_t lineBufSize)
    : path_(path), scrambled_(scrambled) {
  line_.reserve(std::min<std::size_t>(lineBufSize, 8192));
  if (scrambled_) memory_.reserve(std::max<std::size_t>(lineBufSize, 64));
  // A read-only file is the owner's decision: report it, never override it.
  if (IsReadOnlyFile(path_)) {
    Fail("the file is read-only");
    return;
  }
  if (plat::fs::IsFolder(path_)) {
    Fail("a folder has that name");
    return;
  }
  tempPath_ = plat::fs::TempNameFor(path_);
  file_ = plat::fs::Open(tempPath_, "wb");
  if (!file_) Fail("cannot create the file");
}

// The string is filled when the writer closes, so it must live until then. Its text keeps plain
// line feeds and is not scrambled.
TextWriter::TextWriter(std::string* out) : memoryOut_(out) {}

TextWriter::~TextWriter() { TextWriter::Close(); }

// Logs the first failure and stays silent on those that follow from it.
void TextWriter::Fail(const char* what) {
  if (!failed_) LogMessage(5, "Writing %s failed: %s", path_.c_str(), what);
  failed_ = true;
}

bool TextWriter::Close() { return CloseFile(); }

// closed_ is set first, so an explicit Close and the one in the destructor do the work once and
// give the same result.
bool TextWriter::CloseFile() {
  if (closed_) return result_;
  closed_ = true;
  if (memoryOut_) {
    if (!failed_) memoryOut_->assign(memory_.begin(), memory_.end());
    memory_.clear();
    result_ = !failed_;
    return result_;
  }
  if (file_) {
    // Scrambling runs in one chain from the first byte, so the whole text is held back and written
    // in one go.
    if (scrambled_ && !failed_ && !memory_.empty()) {
      ScrambleBytes(memory_.data(), memory_.size(), kDataFileScrambleState);
      if (std::fwrite(memory_.data(), 1, memory_.size(), file_) != memory_.size()) Fail("write error");
    }
    // The data must reach the disk before ReplaceFile gives it the target's name; otherwise a
    // crash could leave an incomplete file under that name.
    if (std::fflush(file_) != 0 || ::fsync(::fileno(file_)) != 0) Fail("write error");
    if (std::fclose(file_) != 0) Fail("write error");
    file_ = nullptr;
  }
  memory_.clear();
  memory_.shrink_to_fit();
  // Checked again because the file may have become read-only since the constructor looked.
  if (!failed_ && IsReadOnlyFile(path_)) Fail("the file is read-only");
  if (!failed_ && !plat::fs::ReplaceFile(tempPath_, path_)) Fail("cannot replace the file");
  if (failed_ && !tempPath_.empty()) plat::fs::Remove(tempPath_);
  result_ = !failed_;
  return result_;
}

void TextWriter::Append(const char* bytes, std::size_t length) {
  // Doubling keeps large saves linear.
  if (memory_.capacity() - memory_.size() < length)
    memory_.reserve(std::max(memory_.capacity() * 2, memory_.size() + length));
  memory_.insert(memory_.end(), bytes, bytes + length);
}

// With translation "a\nb" goes out as "a", CR LF, "b". The CR matters to TextReader::ReadLine,
// which does not end a line at a lone line feed.
void TextWriter::WritePlain(const char* bytes, std::size_t length, bool translateLineFeeds) {
  if (!file_ || failed_ || length == 0) return;
  bool ok = true;
  if (!translateLineFeeds) {
    ok = std::fwrite(bytes, 1, length, file_) == length;
  } else {
    const char* end = bytes + length;
    while (ok && bytes < end) {
      const char* lf = static_cast<const char*>(std::memchr(bytes, '\n', static_cast<std::size_t>(end - bytes)));
      const std::size_t n = static_cast<std::size_t>((lf ? lf : end) - bytes);
      ok = n == 0 || std::fwrite(bytes, 1, n, file_) == n;
      if (ok && lf) ok = std::fwrite("\r\n", 1, 2, file_) == 2;
      bytes += n + (lf ? 1 : 0);
    }
  }
  if (!ok) Fail("write error");
}

// The bytes from rawBegin to rawEnd go out unchanged, so line feeds inside a quoted text read back
// as they were. Padding is added at the end and leaves both offsets valid; a text longer than
// width is not cut.
void TextWriter::Flush(int width, std::size_t rawBegin, std::size_t rawEnd) {
  if (width > 0 && line_.size() < static_cast<std::size_t>(width))
    line_.append(static_cast<std::size_t>(width) - line_.size(), ' ');
  if (!closed_ && !failed_) {
    if (scrambled_ || memoryOut_) {
      Append(line_.data(), line_.size());
    } else {
      WritePlain(line_.data(), rawBegin, true);
      WritePlain(line_.data() + rawBegin, rawEnd - rawBegin, false);
      WritePlain(line_.data() + rawEnd, line_.size() - rawEnd, true);
    }
  }
  // Cleared after a failure too, since the next Write method expects to start with an empty line_.
  line_.clear();
}

void TextWriter::AppendNumber(double value) {
  char text[64];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
  if (ec != std::errc()) end = text;
  line_.append(text, end);
}

// The leading line feed counts toward width: "Size" with newLine takes 7 bytes, so a width of 8
// adds one space.
void TextWriter::WriteKey(std::string_view key, bool newLine, int width) {
  if (newLine) line_ += '\n';
  line_ += key;
  line_ += "  ";
  Flush(width);
}

void TextWriter::WriteInt(int value, int width) {
  char text[16];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  line_.append(text, end);
  line_ += ' ';
  Flush(width);
}

void TextWriter::WriteByte(std::uint8_t value, int width) { WriteInt(value, width); }

void TextWriter::WriteFloat(float value, int width) {
  AppendNumber(std::isnan(value) ? 0.0 : static_cast<double>(value));
  line_ += ' ';
  Flush(width);
}

// The reader knows no escapes, so a quote inside the text would end it early. In double quotes,
// a"b is therefore written as a'b, with the length unchanged.
void TextWriter::WriteQuoted(std::string_view text, char quote, int width) {
  const char replacement = quote == '\'' ? '"' : '\'';
  line_ += quote;
  const std::size_t begin = line_.size();
  bool changed = false;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == quote) {
      c = replacement;
      changed = true;
    } else if (u == 0) {
      // The reader is byte-transparent up to the closing quote, so only the quote
      // and NUL (which ends the C-string copies) are changed: a player-typed name
      // keeps its leading mark byte through a save.
      c = ' ';
      changed = true;
    }
    line_ += c;
  }
  const std::size_t end = line_.size();
  line_ += quote;
  if (changed && !warnedText_) {
    warnedText_ = true;
    LogMessage(5, "Writing %s: a quote or NUL byte in a quoted text was replaced", path_.c_str());
  }
  Flush(width, begin, end);
}

void TextWriter::WriteChar(char c, int width) {
  line_ += c;
  Flush(width);
}

void TextWriter::NewLine() {
  line_ += '\n';
  Flush(0);
}

void TextWriter::WriteVector2(const Point2& p) {
  AppendNumber(p.x);
  line_ += ' ';
  AppendNumber(p.y);
  line_ += ' ';
  Flush(0);
}

void TextWriter::WriteVector(const Vec3& v) {
  for (float f : {v.x, v.y, v.z}) {
    AppendNumber(f);
    line_ += ' ';
  }
  Flush(0);
}

void TextWriter::WriteMatrix(const Matrix4& m) {
  for (const auto& row : m.m)
    for (float f : row) WriteFloat(f, 0);
}

// The base class writes to temp; target is not touched before Close.
MergeWriter::MergeWriter(std::string_view target, std::string_view temp, bool scrambled)
    : TextWriter(temp, scrambled, 1024), target_(target), temp_(temp) {}

// The merge has to happen here, because the base destructor would finish temp without joining it
// to the target.
MergeWriter::~MergeWriter() { MergeWriter::Close(); }

bool MergeWriter::Close() {
  if (merged_) return mergeResult_;
  merged_ = true;
  mergeResult_ = false;
  if (!CloseFile()) {
    LogMessage(5, "Merging into %s skipped: its new part was not written", target_.c_str());
    return false;
  }
  // joined stays empty when there is no target yet, and the new part then becomes the whole file.
  std::vector<std::uint8_t> joined, added;
  // A target that exists but cannot be read is kept as it is, not overwritten.
  if (plat::fs::Exists(target_) && !plat::fs::ReadWhole(target_, joined)) {
    LogMessage(5, "Merging into %s failed: it cannot be read", target_.c_str());
  } else if (!plat::fs::ReadWhole(temp_, added)) {
    LogMessage(5, "Merging into %s failed: %s cannot be read", target_.c_str(), temp_.c_str());
  } else if (IsReadOnlyFile(target_)) {
    LogMessage(5, "Merging into %s failed: the file is read-only", target_.c_str());
  } else {
    // The keystream chains from the first byte, so both parts are joined as plain text.
    if (Scrambled()) {
      ScrambleBytes(joined.data(), joined.size(), kDataFileScrambleState);
      ScrambleBytes(added.data(), added.size(), kDataFileScrambleState);
    }
    joined.insert(joined.end(), added.begin(), added.end());
    // Scrambled again as one text, since the added bytes now stand at later positions in the
    // chain.
    if (Scrambled()) ScrambleBytes(joined.data(), joined.size(), kDataFileScrambleState);
    mergeResult_ = plat::fs::WriteAtomic(target_, joined.data(), joined.size());
    if (!mergeResult_) LogMessage(5, "Merging into %s failed: cannot write it", target_.c_str());
  }
  plat::fs::Remove(temp_);
  return mergeResult_;
}
