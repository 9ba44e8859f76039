/*
 * Turns added text into wrapped entries, keeps their pixel positions and draws the part that
 * shows. An added text passes through AddLine and AddOne to Wrap, which breaks it into lines,
 * swaps picture names for placeholder runs and reports the height in lines. From that height
 * m_Tops is filled: m_Tops[i] is the top of entry i, and m_Tops[m_Count] is the height of the
 * whole content. Drawing, hit tests and the scroll bar all work from these tops plus m_Offset, so
 * a change to the entries must keep m_Tops in step.
 */
#include "ui/TextList.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "packages/Package.h"
#include "ui/Control.h"
#include "ui/ControllerLink.h"
#include "ui/Scroller.h"
#include "ui/UiRender.h"

namespace {
constexpr std::size_t kMaxPictureName = 127;
constexpr int kMaxPlaceholders = 1024;
}  // namespace

// Without a parent the size is 0, and AddOne then takes no entries. The margin counts on both
// sides: a parent 300 wide with dx 10 gives a list 280 wide.
TextList::TextList(const Control* parent, int dx, int dy, int font)
    : m_Font(font),
      m_Width(parent ? parent->m_Width - 2 * dx : 0),
      m_Height(parent ? parent->m_Height - 2 * dy : 0),
      m_X(parent ? parent->m_HomeX + dx : dx),
      m_Y(parent ? parent->m_HomeY + dy : dy),
      m_Rate(50.0f * UiScaleY()) {}

TextList::TextList(int width, int height, int x, int y, int font)
    : m_Font(font), m_Width(width), m_Height(height), m_X(x), m_Y(y), m_Rate(50.0f * UiScaleY()) {}

// The extra 5% is line spacing, and the fraction is cut off: a text height of 16 gives 16.8, so
// 16.
int TextList::LineHeight(int font) const { return int(float(UiRender().GetTextHeight("l", font)) * 1.05f); }

// Recurses once per "\n", so "a\nb" becomes two entries with the same colour and link, and a
// trailing "\n" adds an empty entry. With kSameAsIndex each entry gets its own index instead.
int TextList::AddLine(const char* text, std::uint32_t colour, int font, int link, bool ownText) {
  const char* t = text ? text : "";
  const char* nl = std::strchr(t, '\n');
  if (!nl) return AddOne(t, colour, font, link, ownText);
  std::string first(t, std::size_t(nl - t));
  AddOne(first.c_str(), colour, font, link, ownText);
  return AddLine(nl + 1, colour, font, link, ownText);
}

int TextList::AddJoined(const char* text, const char* prefix, std::uint32_t colour, int link, bool ownText) {
  return AddJoinedFont(text, prefix, colour, m_Font, link, ownText);
}

int TextList::AddJoinedFont(const char* text, const char* prefix, std::uint32_t colour, int font, int link,
                            bool ownText) {
  std::string joined = prefix ? prefix : "";
  joined += text ? text : "";
  // The limit counts the prefix too, so it is the end of the text that gets lost.
  if (joined.size() > kMaxJoined) joined.resize(kMaxJoined);
  return AddLine(joined.c_str(), colour, font, link, ownText);
}

int TextList::AddOne(const char* text, std::uint32_t colour, int font, int link, bool ownText) {
  // Makes room before m_Count is used as an index: with 80 entries this drops the oldest one and
  // leaves 79.
  if (m_Count >= kMaxEntries) RemoveFirst(kMaxEntries);
  // In a list without width nothing is added, and the result is the width, not the count.
  if (m_Width <= 0) return m_Width;
  Entry& e = m_Entries[m_Count];
  e = Entry{};
  // The link is fixed here; it does not change when RemoveFirst later moves the entry to a lower
  // index.
  e.link = link == kSameAsIndex ? m_Count : link;
  e.source = text ? text : "";
  e.own = ownText;
  e.text = Wrap(text, font, ownText, &e.lines, &e.runs);
  e.colour = colour;
  e.font = font;
  const int bottom = m_Tops[m_Count] + e.lines * LineHeight(font);
  m_Tops[m_Count + 1] = bottom;
  // Once the content reaches the bottom edge the speed is set to move it up; Draw applies it while
  // later lines are still out of sight only if m_FollowNew is set.
  if (bottom >= m_Height) m_Speed = -m_Rate;
  // Forgetting the hovered entry makes HoverAtCursor select again even if the cursor has not
  // moved.
  m_Hover = -1;
  return ++m_Count;
}

// Works in two passes: the first replaces picture names with placeholders, the second wraps the
// result word by word. New runs are appended to `runs`, so the caller must pass an empty vector,
// and each picture shown takes a slot in m_Pictures.
std::string TextList::Wrap(const char* text, int font, bool ownText, int* lines, std::vector<PictureRun>* runs) {
  UiRenderer& r = UiRender();
  const char* t = text ? text : "";
  // 1. Picture names become runs of placeholders (slot per character, -1 for text).
  std::string src;
  // Runs parallel to src, one value per character. It tells a placeholder from a "`" that the text
  // itself contains.
  std::vector<int> slot;
  const std::size_t n = std::strlen(t);
  for (std::size_t i = 0; i < n; ++i) {
    // If a condition fails here or below (slots used up, name empty or too long, no such
    // resource), the "<" stays in the text as an ordinary character.
    if (t[i] == '<' && ownText && m_PictureCount < kMaxPictures) {
      const char* close = std::strchr(t + i + 1, '>');
      std::size_t len = close ? std::size_t(close - (t + i + 1)) : 0;
      if (close && len > 0 && len <= kMaxPictureName) {
        std::string name(t + i + 1, len);
        Texture* tex = ResourceExists(name) ? r.LoadTexture(name.c_str(), nullptr, true, -1) : nullptr;
        if (tex) {
          const int accent = r.GetTextWidth("`", font);
          const int lh = LineHeight(font);
          InlinePicture& p = m_Pictures[m_PictureCount];
          p.texture = tex;
          // Rounds up to whole placeholders so that the following text clears the picture: 45
          // pixels with an 8-pixel "`" give 6 placeholders, or 48 pixels. An exact fit gets one
          // more: 40 pixels also give 6.
          p.width = accent > 0 ? int(PictureWidth(tex) / float(accent) + 1) : 1;
          p.width = std::clamp(p.width, 1, kMaxPlaceholders);
          p.height = lh > 0 ? int(PictureHeight(tex) / float(lh) + 1) : 1;
          p.height = std::max(1, p.height);
          src.append(std::size_t(p.width), kPlaceholder);
          slot.insert(slot.end(), std::size_t(p.width), m_PictureCount);
          ++m_PictureCount;
          // Stops on the ">", which the loop's own ++i then passes.
          i += len + 1;
          continue;
        }
      }
    }
    src.push_back(t[i]);
    slot.push_back(-1);
  }

  // 2-4. Word wrap; "^" ends a line; picture lines count the picture's height.
  std::string out;
  int total = 0;
  bool firstLine = true;
  std::string line;
  std::vector<int> lineSlot;
  bool lineHasWord = false;
  // Ends the current line and appends it to the output. `soft` marks a break made by the wrapping;
  // only after such a break does the next line start with the indent, not after "^".
  auto flush = [&](bool soft) {
    if (!firstLine) out.push_back('\n');
    firstLine = false;
    int units = 1;
    for (std::size_t k = 0; k < line.size();) {
      if (lineSlot[k] < 0) {
        ++k;
        continue;
      }
      std::size_t e = k;
      while (e < line.size() && lineSlot[e] == lineSlot[k]) ++e;
      // The offset is right only because the "\n" is already in `out` and the line itself is not
      // yet.
      if (runs) runs->push_back(PictureRun{out.size() + k, int(e - k), lineSlot[k]});
      // The tallest picture sets the height of the line: with one of 3 lines it counts as 3 units.
      units = std::max(units, m_Pictures[lineSlot[k]].height);
      k = e;
    }
    out += line;
    total += units;
    line.clear();
    lineSlot.clear();
    lineHasWord = false;
    if (soft && m_Indent > 0) {
      line.assign(std::size_t(m_Indent), ' ');
      lineSlot.assign(std::size_t(m_Indent), -1);
    }
  };
  std::string spaces;
  for (std::size_t i = 0; i < src.size();) {
    if (slot[i] < 0 && src[i] == '^') {
      flush(false);
      spaces.clear();
      ++i;
      continue;
    }
    if (slot[i] < 0 && src[i] == ' ') {
      spaces.push_back(' ');
      ++i;
      continue;
    }
    // A word runs to the next space or "^" of the text. Placeholders belong to it, so a picture
    // written against a word wraps together with it.
    std::size_t j = i;
    while (j < src.size() && !(slot[j] < 0 && (src[j] == ' ' || src[j] == '^'))) ++j;
    std::string candidate = line + spaces + src.substr(i, j - i);
    // The first word of a line is taken even if it is wider than the list, because words are never
    // split; without lineHasWord such a word would leave an empty line before it.
    if (lineHasWord && r.GetTextWidth(candidate.c_str(), font) > m_Width) {
      flush(true);  // the spaces at the break go
      spaces.clear();
    }
    line += spaces;
    lineSlot.insert(lineSlot.end(), spaces.size(), -1);
    line.append(src, i, j - i);
    lineSlot.insert(lineSlot.end(), slot.begin() + std::ptrdiff_t(i), slot.begin() + std::ptrdiff_t(j));
    spaces.clear();
    lineHasWord = true;
    i = j;
  }
  // Runs even with nothing pending, so an empty text still has one line and "a^" has two. Spaces
  // at the end of the text are dropped.
  flush(false);
  if (lines) *lines = total;
  return out;
}

// The picture slots are only forgotten here; the textures are not released.
void TextList::Clear() {
  for (int i = 0; i < m_Count; ++i) m_Entries[i] = Entry{};
  for (InlinePicture& p : m_Pictures) p = InlinePicture{};
  m_PictureCount = 0;
  m_Count = 0;
  m_Selected = -1;
  m_Hover = -1;
  m_Offset = 0;
  m_Speed = 0;
  std::fill(std::begin(m_Tops), std::end(m_Tops), 0);
}

// Wraps from the source, since the wrapped text has already lost its "^" marks and picture names.
// The picture slots are emptied first because Wrap hands them out anew, and the runs are cleared
// because Wrap appends to them.
void TextList::SetWidth(int width) {
  m_Width = width;
  for (InlinePicture& p : m_Pictures) p = InlinePicture{};
  m_PictureCount = 0;
  for (int i = 0; i < m_Count; ++i) {
    Entry& e = m_Entries[i];
    e.runs.clear();
    e.text = Wrap(e.source.c_str(), e.font, e.own, &e.lines, &e.runs);
    m_Tops[i + 1] = m_Tops[i] + e.lines * LineHeight(e.font);
  }
}

// Leaves keep - 1 entries, so that one more brings the count to `keep`: with 10 entries and a keep
// of 4, 7 go and 3 stay.
void TextList::RemoveFirst(int keep) {
  const int k = m_Count - keep + 1;
  if (k <= 0) return;
  const int drop = std::min(k, m_Count);
  const int shift = m_Tops[drop];
  for (int i = drop; i < m_Count; ++i) m_Entries[i - drop] = std::move(m_Entries[i]);
  for (int i = m_Count - drop; i < m_Count; ++i) m_Entries[i] = Entry{};
  // Includes m_Tops[m_Count], the content height. The tops start from 0 again: 0, 20, 60, 80 with
  // one entry dropped become 0, 40, 60.
  for (int i = drop; i <= m_Count; ++i) m_Tops[i - drop] = m_Tops[i] - shift;
  m_Count -= drop;
  for (int i = m_Count + 1; i < kMaxEntries + 2; ++i) m_Tops[i] = 0;
  // The selection stays with its entry, or is cleared if that entry was dropped.
  if (m_Selected >= 0) m_Selected = m_Selected >= drop ? m_Selected - drop : -1;
  m_Hover = -1;
}

int TextList::WidestLine() const {
  UiRenderer& r = UiRender();
  int widest = 0;
  for (int i = 0; i < m_Count; ++i) {
    const Entry& e = m_Entries[i];
    int w = 0;
    for (char c : e.text) {
      if (c == '\n') {
        widest = std::max(widest, w);
        w = 0;
        continue;
      }
      char s[2] = {c, 0};
      w += r.GetTextWidth(s, e.font);
    }
    widest = std::max(widest, w);
  }
  return widest;
}

// Gives -1 outside the list. With m_FirstSelectable clear, entry 0 cannot be hit, like a heading.
// A point on the edge between two entries belongs to the upper one, except that the top edge of
// the last entry, like the empty space below it, gives the last entry.
int TextList::LineAt(int x, int y) const {
  if (m_Count == 0) return -1;
  if (x < m_X || x >= m_X + m_Width || y < m_Y || y >= m_Y + m_Height) return -1;
  auto top = [&](int i) { return float(m_Y + m_Tops[i]) + m_Offset; };
  const float fy = float(y);
  if (m_FirstSelectable && fy <= top(0)) return 0;
  if (fy < top(m_Count - 1)) {
    for (int i = m_FirstSelectable ? 0 : 1; i < m_Count; ++i)
      if (top(i) <= fy && fy <= top(i + 1)) return i;
    return -1;
  }
  return m_FirstSelectable || m_Count > 1 ? m_Count - 1 : -1;
}

// With multiple selection a call toggles the entry and ignores an index out of range; otherwise
// the index is stored as given, so -1 clears the selection.
void TextList::SetSelection(int index) {
  if (!m_MultiSelect) {
    m_Selected = index;
    return;
  }
  if (index >= 0 && index < m_Count) {
    m_Entries[index].selected = !m_Entries[index].selected;
    m_Selected = index;
  }
}

bool TextList::IsSelected(int index) const {
  if (index < 0 || index >= m_Count) return false;
  return m_MultiSelect ? m_Entries[index].selected : index == m_Selected;
}

void TextList::HoverAtCursor() {
  ControllerLink& c = UiController();
  const int i = LineAt(c.CursorX(), c.CursorY());
  // Needed because SetSelection toggles in multiple selection: without it an entry would flip on
  // every call while the cursor rests on it. It also lets a selection made by keys stand until the
  // cursor reaches another entry.
  if (i == m_Hover) return;
  SetSelection(i);
  m_Hover = i;
}

void TextList::SelectNext() {
  if (m_Selected < m_Count - 1) SetSelection(m_Selected + 1);
}

void TextList::SelectPrevious() {
  if (m_Selected > (m_FirstSelectable ? 0 : 1)) SetSelection(m_Selected - 1);
}

void TextList::StartClickScroll(int direction) {
  m_ClickScrolling = 1;
  m_Speed = direction > 0 ? -m_Rate : m_Rate;
}

void TextList::StopClickScroll() {
  m_ClickScrolling = 0;
  m_Speed = 0;
}

void TextList::AttachScroller(Scroller* s) {
  if (!s) return;
  s->m_Vertical = 1;
  s->m_Hidden = 1;
  s->m_Min = 0;
  const int content = ContentHeight();
  if (content > m_Height) {
    s->m_Pos = 0;
    // The range is the hidden height: content of 500 in a list of 200 gives 300.
    s->m_Max = float(content - m_Height);
    s->SetTrackSize(float(content), float(m_Height));
    s->m_Hidden = 0;
  }
}

bool TextList::ScrollByWheel(float steps, Scroller* follower) {
  const float hidden = float(ContentHeight() - m_Height);
  // Also guards the clamp below, whose lower bound -hidden must not exceed 0.
  if (hidden <= 0 || !std::isfinite(steps)) return false;
  m_Offset = std::clamp(m_Offset + steps * 3.0f * float(LineHeight(m_Font)), -hidden, 0.0f);
  m_Speed = 0;
  m_ClickScrolling = 0;
  if (follower) ScrollToScroller(follower);
  return true;
}

void TextList::ScrollFromScroller(Scroller* s) {
  // The bar's position runs against the content: with a maximum of 300, position 300 is offset 0,
  // the top of the content, and position 0 is offset -300, its end.
  m_Offset = s->m_Pos - s->m_Max;
  m_Speed = 0;
}

// The inverse of ScrollFromScroller. A position outside the bar's range is pulled back, and
// m_Offset with it, so the two stay in agreement.
void TextList::ScrollToScroller(Scroller* s) {
  s->m_Pos = m_Offset + s->m_Max;
  if (s->m_Pos < s->m_Min) {
    s->m_Pos = s->m_Min;
    m_Offset = s->m_Min - s->m_Max;
  } else if (s->m_Pos > s->m_Max) {
    s->m_Pos = s->m_Max;
    m_Offset = 0;
  }
  m_Speed = 0;
}

// Must give the same height as flush in Wrap, or the drawn lines would drift away from m_Tops.
int TextList::LineUnits(const Entry& e, std::size_t lineStart, std::size_t lineEnd) const {
  int units = 1;
  for (const PictureRun& run : e.runs)
    if (run.offset >= lineStart && run.offset < lineEnd) units = std::max(units, m_Pictures[run.slot].height);
  return units;
}

void TextList::DrawLine(const Entry& e, std::size_t start, std::size_t end, int x, int y, int units,
                        std::uint32_t colour) {
  UiRenderer& r = UiRender();
  const int lh = LineHeight(e.font);
  // Centres the text beside a taller picture: 3 units of 20 pixels move it down by 20.
  const int textY = y + (units - 1) * lh / 2;
  const int accent = r.GetTextWidth("`", e.font);
  std::size_t pos = start;
  auto text = [&](std::size_t from, std::size_t to) {
    if (to <= from) return;
    std::string seg = e.text.substr(from, to - from);
    r.DrawText2D(x, textY, seg.c_str(), colour, e.font);
    x += r.GetTextWidth(seg.c_str(), e.font);
  };
  for (const PictureRun& run : e.runs) {
    if (run.offset < start || run.offset >= end) continue;
    text(pos, run.offset);
    Texture* pic = m_Pictures[run.slot].texture;
    const float w = PictureWidth(pic), h = PictureHeight(pic);
    // Clipped to the list's top and bottom.
    SpriteRect rect{0, w, 0, h};
    float top = float(y);
    if (top < float(m_Y)) {
      rect.top = float(m_Y) - top;
      top = float(m_Y);
    }
    const float bottom = float(m_Y + m_Height);
    // A picture taller than the space left in the list is cut at the bottom edge.
    if (float(y) + h > bottom) rect.bottom = bottom - float(y);
    if (pic && rect.bottom > rect.top) r.DrawSpriteRect(pic, rect, float(x), top);
    // Advances by the placeholders' width, not the picture's, because wrapping measured the line
    // that way.
    x += run.length * accent;
    pos = run.offset + std::size_t(run.length);
  }
  text(pos, end);
}

// Draws whole lines only: those starting above the list are skipped, and the first one that would
// not fit below ends the drawing. Scrolling moves on here too, by speed times dt, and a click
// scroll stops when the content's end or start comes into view.
void TextList::Draw(float dt) {
  if (m_ClickScrolling) {
    if (m_Speed < 0 && float(m_Tops[m_Count]) + m_Offset <= float(m_Height)) {
      StopClickScroll();
    } else if (m_Speed > 0 && float(m_Tops[0]) + m_Offset >= 0) {
      StopClickScroll();
    }
    m_Offset += dt * m_Speed;
  }
  for (int i = 0; i < m_Count; ++i) {
    const Entry& e = m_Entries[i];
    const int lh = LineHeight(e.font);
    const std::uint32_t colour = IsSelected(i) ? m_Highlight : e.colour;
    float top = float(m_Y + m_Tops[i]) + m_Offset;
    std::size_t start = 0;
    // The "<=" lets an empty line at the end of the text, or an empty text, take up its height as
    // Wrap counted it.
    while (start <= e.text.size()) {
      std::size_t end = e.text.find('\n', start);
      if (end == std::string::npos) end = e.text.size();
      if (top > float(m_Y + m_Height - lh)) {
        // A click scroll has already moved the offset above, so it must not be moved twice in one
        // frame.
        if (!m_ClickScrolling && m_FollowNew) m_Offset += dt * m_Speed;
        return;
      }
      const int units = LineUnits(e, start, end);
      if (top >= float(m_Y)) DrawLine(e, start, end, m_X, int(top), units, colour);
      top += float(units * lh);
      start = end + 1;
    }
  }
  if (float(m_Tops[m_Count]) + m_Offset <= float(m_Height)) {
    m_Speed = 0;
    m_ClickScrolling = 0;
  } else if (!m_ClickScrolling) {
    m_Offset += dt * m_Speed;
  }
}

// Uses the wrapped lines of entry 0 but the given font. Lines starting at or below the texture
// height less one line are left out: with 256 and a line height of 20, those from 236 on.
void TextList::RenderToTexture(Texture* t, int x, int y, int font) {
  if (m_Count == 0 || !t) return;
  UiRenderer& r = UiRender();
  const Entry& e = m_Entries[0];
  const int lh = LineHeight(font);
  const int limit = int(PictureHeight(t)) - lh;
  int px = x, py = y;
  for (char c : e.text) {
    if (c == '\n') {
      px = x;
      py += lh;
      continue;
    }
    char s[2] = {c, 0};
    const int w = r.GetTextWidth(s, font);
    if (c != ' ' && py < limit) r.RenderTextToTexture(t, px, py, s, font, e.colour);
    px += w;
  }
}

// Only the wrapped text is written, not colours, fonts or links; Load gives the entries white, the
// list's font and their number as link, and wraps them to the current width.
void TextList::Save(TextWriter& w) const {
  w.WriteKey("PhraseNum");
  w.WriteInt(m_Count);
  for (int i = 0; i < m_Count; ++i) {
    std::string text = m_Entries[i].text;
    std::replace(text.begin(), text.end(), '\n', ' ');
    w.WriteQuoted(text, '"');
  }
}

void TextList::Load(TextReader& r) {
  Clear();
  r.SkipKeyword("PhraseNum");
  const int n = r.ReadInt();
  // A count beyond the data ends with the data; only the last entries stay.
  for (int i = 0; i < n && !r.AtEnd(); ++i) {
    std::string text = r.ReadQuoted('"');
    // An empty text is a valid entry unless the data has ended with it.
    if (text.empty() && r.AtEnd()) break;
    AddLine(text.c_str(), 0xffffffffu, m_Font, i);
  }
}
