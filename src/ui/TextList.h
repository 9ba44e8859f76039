// The multi-line text area of the game (message boxes, hints, help pages,
// the HUD message log, dialogue answers, chat): up to 80 entries, each with
// its colour, font and link number, wrapped to the list's width, with small
// pictures inside the game's own texts, smooth scrolling and selection. It is
// no control: its owner creates it, draws it and forwards input to it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class Control;
class Scroller;
class Texture;
class TextReader;
class TextWriter;

struct InlinePicture {
  Texture* texture = nullptr;
  int width = 0;   // in placeholder characters
  int height = 0;  // in lines
};

class TextList {
 public:
  static constexpr int kMaxEntries = 80;
  static constexpr int kMaxPictures = 11;
  static constexpr int kSameAsIndex = 0xffff;  // a link that becomes the entry's index
  static constexpr std::size_t kMaxJoined = 16 * 1024;
  static constexpr char kPlaceholder = '`';

  // Inside the control's home position, dx and dy from its edges.
  TextList(const Control* parent, int dx, int dy, int font);
  TextList(int width, int height, int x, int y, int font);
  TextList(const TextList&) = delete;
  TextList& operator=(const TextList&) = delete;

  // Adds one entry per line of `text` (split at "\n"); returns the count.
  // Pictures named in "<" ">" are shown only when `ownText` is set: text that
  // came from another player never loads pictures.
  int AddLine(const char* text, std::uint32_t colour, int font, int link, bool ownText = true);
  int AddJoined(const char* text, const char* prefix, std::uint32_t colour, int link, bool ownText = true);
  int AddJoinedFont(const char* text, const char* prefix, std::uint32_t colour, int font, int link,
                    bool ownText = true);
  void Clear();
  void RemoveFirst(int keep);
  // A new width: every entry is wrapped again.
  void SetWidth(int width);

  int Count() const { return m_Count; }
  const std::string& EntryText(int i) const { return m_Entries[i].text; }
  int EntryLink(int i) const { return m_Entries[i].link; }
  std::uint32_t EntryColour(int i) const { return m_Entries[i].colour; }
  int EntryTop(int i) const { return m_Tops[i]; }
  int ContentHeight() const { return m_Tops[m_Count]; }
  int WidestLine() const;
  int LineHeight(int font) const;

  int LineAt(int x, int y) const;
  void SetSelection(int index);
  void HoverAtCursor();
  void SelectNext();
  void SelectPrevious();
  bool IsSelected(int index) const;

  // Smooth scrolling by clicks: direction > 0 moves the content up.
  void StartClickScroll(int direction);
  void StopClickScroll();

  // Wheel notches: positive moves toward the top (older entries), three
  // lines a notch; the scroll bar, when given, follows. False when the
  // content fits and nothing can move.
  bool ScrollByWheel(float steps, Scroller* follower = nullptr);

  void AttachScroller(Scroller* s);
  void ScrollFromScroller(Scroller* s);
  void ScrollToScroller(Scroller* s);

  void Draw(float dt);
  // Entry 0 drawn into a picture, character by character.
  void RenderToTexture(Texture* t, int x, int y, int font);

  // "PhraseNum", the count and every entry's text (line breaks as spaces).
  void Save(TextWriter& w) const;
  void Load(TextReader& r);

  // The wrapped form of a text: lines joined by "\n", the number of lines
  // (pictures count their height) and where the picture runs stand.
  struct PictureRun {
    std::size_t offset = 0;  // in the wrapped text
    int length = 0;          // placeholders
    int slot = 0;
  };
  std::string Wrap(const char* text, int font, bool ownText, int* lines, std::vector<PictureRun>* runs);

  // Layout.
  int m_Font = 0;
  int m_Width = 0, m_Height = 0;
  int m_Indent = 0;  // continuation lines start with this many spaces
  std::uint32_t m_Highlight = 0xff00ff00u;
  int m_X = 0, m_Y = 0;
  // Scrolling: the offset is 0 or negative.
  float m_Offset = 0;
  float m_Speed = 0;
  float m_Rate = 0;
  std::uint8_t m_ClickScrolling = 0;
  std::uint8_t m_FollowNew = 0;
  std::uint8_t m_FirstSelectable = 1;
  int m_Hover = -1;
  int m_Selected = -1;
  std::uint8_t m_MultiSelect = 0;

  InlinePicture m_Pictures[kMaxPictures];
  int m_PictureCount = 0;

 private:
  struct Entry {
    std::string text;    // wrapped
    std::string source;  // as added, for wrapping again
    bool own = true;
    int link = 0;
    std::uint32_t colour = 0xffffffffu;
    int font = 0;
    int lines = 0;
    bool selected = false;
    std::vector<PictureRun> runs;
  };
  int AddOne(const char* text, std::uint32_t colour, int font, int link, bool ownText);
  int LineUnits(const Entry& e, std::size_t lineStart, std::size_t lineEnd) const;
  // Draws one line; false when the list's drawing ends here.
  void DrawLine(const Entry& e, std::size_t start, std::size_t end, int x, int y, int units, std::uint32_t colour);

  Entry m_Entries[kMaxEntries];
  int m_Tops[kMaxEntries + 2] = {};
  int m_Count = 0;
};
