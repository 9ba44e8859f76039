/*
 * Turns a code address into a module, its base and, where possible, an exported symbol. ReadMaps
 * fills the caller's buffers from /proc/self/maps through ParseMaps, and ResolveAddress then
 * searches that table, so the maps must be read first. For file mappings and the vDSO it goes on
 * to walk the ELF headers, dynamic section and symbol table of the loaded module, testing ranges
 * against the same table before reading them. The results point into the maps text and the
 * module's own memory, so they hold only while both stay in place.
 */
#include "platform/crash/FrameResolver.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plat::crash {

namespace {

// Leaves `p` at the first character that is no hex digit, so the caller can test the separator: on
// "1000-2000" it yields 0x1000 and stops at '-'. False when there was no digit at all.
bool ParseHex(const char*& p, const char* end, std::uintptr_t& out) {
  std::uintptr_t v = 0;
  const char* start = p;
  while (p < end) {
    char c = *p;
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (d < 0) break;
    v = v * 16 + std::uintptr_t(d);
    ++p;
  }
  out = v;
  return p != start;
}

void SkipSpaces(const char*& p, const char* end) {
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
}

void SkipField(const char*& p, const char* end) {
  while (p < end && *p != ' ' && *p != '\t') ++p;
}

// Binary search over half-open ranges: `end` itself belongs to the next mapping. Null for an
// address in a gap or an empty table.
const Mapping* Find(std::uintptr_t address, const Mapping* maps, int count) {
  // The kernel lists mappings in address order.
  int lo = 0, hi = count - 1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    if (address < maps[mid].start)
      hi = mid - 1;
    else if (address >= maps[mid].end)
      lo = mid + 1;
    else
      return &maps[mid];
  }
  return nullptr;
}

// True when [p, p + n) lies in readable mappings.
bool InReadableMappings(std::uintptr_t p, std::size_t n, const Mapping* maps, int count) {
  // The range would wrap past the top of the address space.
  if (p + n < p) return false;
  std::uintptr_t at = p, last = p + n;
  while (at < last) {
    const Mapping* m = Find(at, maps, count);
    if (!m || !m->readable) return false;
    // A range may cross adjoining mappings: 16 bytes at 0x1FF8 are looked up at 0x1FF8 and, if
    // that mapping ends at 0x2000, again at 0x2000. Each step moves forward because ParseMaps
    // keeps only mappings with end > start.
    at = m->end;
  }
  return true;
}

// Dynamic-section addresses are relocated in place by the loader for most
// modules, but not for all (the vDSO); a value below the load bias is relative.
std::uintptr_t Absolute(std::uintptr_t value, std::uintptr_t bias) { return value < bias ? value + bias : value; }

// The GNU hash table stores no symbol count, so it is derived: take the highest symbol index any
// bucket starts at, then follow its chain to the entry whose lowest bit marks the end. If the
// highest bucket holds 5 and the chain ends at symbol 6, the count is 7. Returns 0 when the table
// cannot be read or looks implausible.
std::size_t SymbolCountFromGnuHash(std::uintptr_t table, const Mapping* maps, int count) {
  if (!InReadableMappings(table, 16, maps, count)) return 0;
  const auto* h = reinterpret_cast<const std::uint32_t*>(table);
  std::uint32_t buckets = h[0], symOffset = h[1], bloomWords = h[2];
  if (buckets == 0 || buckets > (1u << 24) || bloomWords > (1u << 24)) return 0;
  // The buckets follow the four header words and the bloom filter, whose words are as wide as an
  // address.
  std::uintptr_t bucketAt = table + 16 + std::uintptr_t(bloomWords) * sizeof(ElfW(Addr));
  if (!InReadableMappings(bucketAt, std::size_t(buckets) * 4, maps, count)) return 0;
  const auto* bucket = reinterpret_cast<const std::uint32_t*>(bucketAt);
  std::uint32_t last = 0;
  for (std::uint32_t i = 0; i < buckets; ++i)
    if (bucket[i] > last) last = bucket[i];
  // No bucket leads to a hashed symbol, which leaves just those before symOffset. This also keeps
  // `last - symOffset` below from wrapping.
  if (last < symOffset) return symOffset;
  const auto* chain = bucket + buckets;
  for (std::uint32_t guard = 0; guard < (1u << 24); ++guard, ++last) {
    std::uintptr_t at = reinterpret_cast<std::uintptr_t>(&chain[last - symOffset]);
    // The chain's length is not known beforehand, so each word is checked before it is read.
    if (!InReadableMappings(at, 4, maps, count)) return 0;
    if (chain[last - symOffset] & 1u) return std::size_t(last) + 1;
  }
  return 0;
}

// Every early return leaves `out.symbol` null while the path and base set by ResolveAddress stay,
// so the frame is still printed with its module and "?" as the symbol.
void FindSymbol(std::uintptr_t address, std::uintptr_t base, const Mapping* maps, int count, FrameInfo& out) {
  if (!InReadableMappings(base, sizeof(ElfW(Ehdr)), maps, count)) return;
  const auto* eh = reinterpret_cast<const ElfW(Ehdr)*>(base);
  if (std::memcmp(eh->e_ident, ELFMAG, SELFMAG) != 0 || eh->e_phentsize != sizeof(ElfW(Phdr))) return;
  std::uintptr_t phAt = base + eh->e_phoff;
  if (!InReadableMappings(phAt, std::size_t(eh->e_phnum) * sizeof(ElfW(Phdr)), maps, count)) return;
  const auto* ph = reinterpret_cast<const ElfW(Phdr)*>(phAt);
  std::uintptr_t firstLoad = ~std::uintptr_t(0), dynamic = 0;
  for (int i = 0; i < eh->e_phnum; ++i) {
    if (ph[i].p_type == PT_LOAD && ph[i].p_vaddr < firstLoad) firstLoad = ph[i].p_vaddr;
    if (ph[i].p_type == PT_DYNAMIC) dynamic = ph[i].p_vaddr;
  }
  if (firstLoad == ~std::uintptr_t(0) || !dynamic) return;
  std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
  // The bias is what must be added to an address in the file to get the one in memory. A module
  // linked at 0 gets its base as bias; a program linked at 0x400000 and mapped there gets 0.
  std::uintptr_t bias = base - (firstLoad & ~(page - 1));

  std::uintptr_t symtab = 0, strtab = 0, strsz = 0, hash = 0, gnuHash = 0, syment = sizeof(ElfW(Sym));
  const auto* dyn = reinterpret_cast<const ElfW(Dyn)*>(bias + dynamic);
  // The bound ends the walk if a damaged section has no DT_NULL.
  for (int i = 0; i < 1024; ++i) {
    if (!InReadableMappings(reinterpret_cast<std::uintptr_t>(&dyn[i]), sizeof dyn[i], maps, count)) return;
    const ElfW(Dyn)& d = dyn[i];
    if (d.d_tag == DT_NULL) break;
    switch (d.d_tag) {
      case DT_SYMTAB:
        symtab = Absolute(d.d_un.d_ptr, bias);
        break;
      case DT_STRTAB:
        strtab = Absolute(d.d_un.d_ptr, bias);
        break;
      case DT_STRSZ:
        strsz = d.d_un.d_val;
        break;
      case DT_HASH:
        hash = Absolute(d.d_un.d_ptr, bias);
        break;
      case DT_GNU_HASH:
        gnuHash = Absolute(d.d_un.d_ptr, bias);
        break;
      case DT_SYMENT:
        syment = d.d_un.d_val;
        break;
      default:
        break;
    }
  }
  if (!symtab || !strtab || !strsz || syment != sizeof(ElfW(Sym))) return;
  // The second word of the older DT_HASH table is its chain count, which equals the number of
  // symbols; the GNU table is used only when that one is absent or unreadable.
  std::size_t symbols = 0;
  if (hash && InReadableMappings(hash, 8, maps, count))
    symbols = reinterpret_cast<const std::uint32_t*>(hash)[1];
  else if (gnuHash)
    symbols = SymbolCountFromGnuHash(gnuHash, maps, count);
  // Both tables are checked whole here, so the loop below can read entries without testing each
  // one.
  if (!symbols || symbols > (1u << 24) || !InReadableMappings(symtab, symbols * sizeof(ElfW(Sym)), maps, count) ||
      !InReadableMappings(strtab, strsz, maps, count))
    return;
  const auto* syms = reinterpret_cast<const ElfW(Sym)*>(symtab);
  const ElfW(Sym)* best = nullptr;
  for (std::size_t i = 0; i < symbols; ++i) {
    const ElfW(Sym)& s = syms[i];
    int type = ELF64_ST_TYPE(s.st_info);
    if ((type != STT_FUNC && type != STT_GNU_IFUNC) || s.st_shndx == SHN_UNDEF || !s.st_value || s.st_name >= strsz)
      continue;
    std::uintptr_t start = bias + s.st_value;
    // A symbol of size 0 covers just its first byte.
    if (address < start || address - start >= (s.st_size ? s.st_size : 1)) continue;
    // Where symbols overlap, the one starting nearest below the address wins; of aliases with the
    // same start, the first is kept.
    if (!best || s.st_value > best->st_value) best = &s;
  }
  if (!best) return;
  const char* name = reinterpret_cast<const char*>(strtab) + best->st_name;
  // The name must end inside the table.
  if (!std::memchr(name, 0, strsz - best->st_name)) return;
  out.symbol = name;
  out.symbolAddress = bias + best->st_value;
}

}  // namespace

// Each '\n' is overwritten with a terminator and the mappings point at the paths in `text`, so it
// must outlive them. The order of the lines is kept, as Find relies on it. Malformed lines are
// skipped.
int ParseMaps(char* text, std::size_t length, Mapping* out, int capacity) {
  int n = 0;
  char* p = text;
  char* end = text + length;
  while (p < end && n < capacity) {
    char* lineEnd = static_cast<char*>(std::memchr(p, '\n', std::size_t(end - p)));
    if (!lineEnd) break;  // a cut last line is dropped
    const char* q = p;
    Mapping m;
    bool ok = ParseHex(q, lineEnd, m.start) && q < lineEnd && *q++ == '-' && ParseHex(q, lineEnd, m.end);
    SkipSpaces(q, lineEnd);
    if (ok && lineEnd - q >= 4) m.readable = q[0] == 'r';
    SkipField(q, lineEnd);
    SkipSpaces(q, lineEnd);
    ok = ok && ParseHex(q, lineEnd, m.offset);
    SkipSpaces(q, lineEnd);
    SkipField(q, lineEnd);  // device
    SkipSpaces(q, lineEnd);
    SkipField(q, lineEnd);  // inode
    SkipSpaces(q, lineEnd);
    *lineEnd = 0;
    // The rest of the line is the path, spaces included. For anonymous memory `q` has reached the
    // terminator, which gives "".
    m.path = q;
    if (ok && m.end > m.start) out[n++] = m;
    p = lineEnd + 1;
  }
  return n;
}

bool ReadMaps(MapsBuffer& buffer) {
  buffer.count = 0;
  int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t length = 0;
  // One byte is kept back for the terminator, so `textSize` must be at least 1. The loop is needed
  // because a read may return only part of the text.
  while (length + 1 < buffer.textSize) {
    ssize_t r = ::read(fd, buffer.text + length, buffer.textSize - 1 - length);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    length += std::size_t(r);
  }
  ::close(fd);
  buffer.text[length] = 0;
  buffer.count = ParseMaps(buffer.text, length, buffer.maps, buffer.capacity);
  return buffer.count > 0;
}

// True with a null path means the address is mapped but belongs to no module, such as generated
// code.
bool ResolveAddress(std::uintptr_t address, const Mapping* maps, int count, FrameInfo& out) {
  out = FrameInfo{};
  const Mapping* m = Find(address, maps, count);
  if (!m) return false;
  if (!m->path[0] || m->path[0] == '[') {
    // Anonymous memory (generated code) or a kernel-provided area.
    if (std::strcmp(m->path, "[vdso]") != 0) return true;
  }
  out.path = m->path;
  // The module starts at its mapping of file offset 0, just below this one.
  out.base = m->start - m->offset;
  // Start minus offset is only a fallback, since segments may be spaced differently in memory than
  // in the file. With offset 0 mapped at 0x10000 and code from offset 0x12000 at 0x23000, it gives
  // 0x11000, while walking down finds the true 0x10000. A different path ends the walk, so another
  // module's start is not taken.
  for (std::ptrdiff_t i = m - maps; i >= 0; --i) {
    if (std::strcmp(maps[i].path, m->path) != 0) break;
    if (maps[i].offset == 0) {
      out.base = maps[i].start;
      break;
    }
  }
  FindSymbol(address, out.base, maps, count, out);
  return true;
}

}  // namespace plat::crash
