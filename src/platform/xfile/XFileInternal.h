// Shared pieces of the .x readers and writers. Internal to platform/xfile.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/xfile/XFile.h"

namespace plat::xfile {

void LogX(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Binary token numbers of the file format.
enum Token : std::uint16_t {
  kTokName = 1,
  kTokString = 2,
  kTokInteger = 3,
  kTokGuid = 5,
  kTokIntegerList = 6,
  kTokFloatList = 7,
  kTokOBrace = 10,
  kTokCBrace = 11,
  kTokOParen = 12,
  kTokCParen = 13,
  kTokOBracket = 14,
  kTokCBracket = 15,
  kTokOAngle = 16,
  kTokCAngle = 17,
  kTokDot = 18,
  kTokComma = 19,
  kTokSemicolon = 20,
  kTokTemplate = 31,
  kTokWord = 40,
  kTokDword = 41,
  kTokFloat = 42,
  kTokDouble = 43,
  kTokChar = 44,
  kTokUchar = 45,
  kTokSword = 46,
  kTokSdword = 47,
  kTokVoid = 48,
  kTokLpstr = 49,
  kTokUnicode = 50,
  kTokCstring = 51,
  kTokArray = 52,
};
Prim PrimOfToken(std::uint16_t token);  // kNone for other tokens
std::uint16_t TokenOfPrim(Prim p);
// Text keywords of the primitive types (any case; BYTE and LPSTR too).
Prim PrimOfKeyword(std::string_view word);

// Where the values of an object come from: the text or the binary token stream.
class ValueSource {
 public:
  virtual ~ValueSource() = default;
  virtual bool NextInt(double& out) = 0;
  virtual bool NextFloat(double& out) = 0;
  virtual bool NextString(std::string& out) = 0;
  // An upper bound on the values still to come (bytes left plus pending ones).
  virtual std::size_t Remaining() const = 0;
  std::string error;
};

// Reads the values of one object of `t` (members in order, nested templates
// inline). `top` records the member starts.
bool ReadObjectValues(const Template& t, DataObject& o, ValueSource& src, bool top, int depth);

// Resolves every reference of the document by name (then by GUID); an
// unresolved one stays null with a log line.
void ResolveReferences(Document& doc);

// `known` are the templates a file may use without declaring them (null
// while the standard set itself is read).
bool ReadText(const char* data, std::size_t size, Document& out, std::string& error, const TemplateSet* known);
bool ReadBinary(const std::uint8_t* data, std::size_t size, Document& out, std::string& error,
                const TemplateSet* known);

// The characters of a name: a letter or '_' first, then also digits, '-' and '.'.
inline bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
inline bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Names used in the header line.
inline constexpr std::string_view kMagic = "xof ";

}  // namespace plat::xfile
