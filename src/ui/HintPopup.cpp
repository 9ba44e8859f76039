/*
 * Runs the hover hint as a state machine stepped by Update: waiting, appearing, shown, hiding,
 * hidden. When the cursor has rested on a hint, Build measures the text, Compose paints frame and
 * text into one reused picture, and Place picks a corner beside the cursor and sets up the slide.
 * SlideMotion then moves the popup control by whole pixels, and StartHide turns the slide round.
 * The order in Build matters, since Compose needs the width and the text, and Place the finished
 * height.
 */
#include "ui/HintPopup.h"

#include <algorithm>
#include <cstring>

#include "core/Random.h"
#include "ui/ControllerLink.h"
#include "ui/TextList.h"

namespace {

constexpr int kPictureWidth = 256, kPictureHeight = 512;

struct Frame {
  Texture* top;
  Texture* middle;
  Texture* bottom;
};

// Looked up in the texture cache each time: cheap, and never stale.
Frame FramePictures() {
  UiRenderer& r = UiRender();
  return Frame{r.LoadBmpTexture("Hint\\Top.tga", "HUD\\"), r.LoadBmpTexture("Hint\\Middle.tga", "HUD\\"),
               r.LoadBmpTexture("Hint\\Bottom.tga", "HUD\\")};
}

// Copies a frame picture into the popup in two halves, so that any width up
// to twice its half fits: its left columns to the left, its right columns to the right.
void CopyHalves(Texture* dst, Texture* src, int width, int y) {
  if (!src) return;
  const int sw = int(PictureWidth(src)), sh = int(PictureHeight(src));
  // With a width of 150 and a source of 100, columns 0 to 74 go to the left and columns 25 to 99
  // to the right.
  const int half = std::min(width / 2, sw);
  UiRenderer& r = UiRender();
  r.CopyTextureRect(dst, src, 0, 0, 0, y, half, sh);
  r.CopyTextureRect(dst, src, std::max(0, sw - (width - half)), 0, half, y, std::min(width - half, sw), sh);
}

}  // namespace

void SlideMotion::Step(ControlLink* list, float dt) {
  if (finished) return;
  time += dt;
  // Only whole pixels are stepped and the rest of the time is carried over: at a rate of 100,
  // 0.025 s gives 2 pixels and keeps 0.005 s.
  const int n = int(time * rate);
  if (n < 1 || rate <= 0) return;
  time = std::max(0.0f, time - float(n) / rate);
  bool done = true;
  // StepSlide stands before done, so each control is stepped even after one has reported that it
  // is not finished.
  for (ControlLink* c = list; c; c = c->next) done = c->control->StepSlide(n) && done;
  finished = done;
}

HintPopup::HintPopup(int font, Lookup lookup) : m_Font(font), m_Lookup(lookup) {
  m_Picture = UiRender().CreateBlank(kPictureWidth, kPictureHeight);
  m_Popup = &AddControl<Control>(m_List);
  m_Popup->SetPicture(m_Picture);
}

HintPopup::~HintPopup() {
  FreeControlList(m_List);
  UiRender().FreeBlank(m_Picture);
}

void HintPopup::Reset() {
  m_State = 0;
  m_Timer = 0;
  m_Current = nullptr;
}

int HintPopup::PopupWidth(const HintText* hint, int font) {
  // Measured on what the popup shows, the bound key included.
  const std::string text = hint ? hint->Format() : std::string();
  const int w = UiRender().GetTextWidth(text.c_str(), font);
  const int m = int(PictureWidth(FramePictures().middle));
  // For a middle picture of 200, text of 100 gets a width of 120, text of 300 gets 180, and text
  // of 360 or more the full 200.
  if (w < m - 20) return w + 20;
  if (w >= 2 * (m - 20)) return m;
  return std::min(m, int(float(w) * 0.6f));
}

void HintPopup::Build() {
  m_PopupWidth = PopupWidth(m_Current, m_Font);
  m_Popup->m_Width = m_PopupWidth;
  m_Text = std::make_unique<TextList>(m_Popup, 10, 10, 2);
  const std::string text = m_Current ? m_Current->Format() : std::string();
  m_Text->AddLine(text.c_str(), 0xffffffffu, m_Font, 0);
  // Forty characters stay for 4 seconds at the default 0.1; the text counted is the hint's own,
  // not the formatted one.
  m_Duration = float(m_Current ? m_Current->m_Text.size() : 0) * m_TimePerChar;
  Compose();
  Place();
}

void HintPopup::Compose() {
  const Frame f = FramePictures();
  const int h = m_Text ? m_Text->ContentHeight() : 0;
  const int mh = int(PictureHeight(f.middle));
  const int th = int(PictureHeight(f.top)), bh = int(PictureHeight(f.bottom));
  // Whole tiles only: text 50 high over tiles of 16 gives n = 3. The text is centred over the full
  // height of the frame, so the remainder runs into the top and bottom pieces.
  const int n = mh > 0 ? h / mh : 0;
  m_PopupHeight = std::min(kPictureHeight, n * mh + th + bh);
  m_Popup->m_Height = m_PopupHeight;
  UiRenderer& r = UiRender();
  r.ClearTexture(m_Picture);
  CopyHalves(m_Picture, f.top, m_PopupWidth, 0);
  for (int k = 0; k < n && th + (k + 1) * mh <= kPictureHeight; ++k)
    CopyHalves(m_Picture, f.middle, m_PopupWidth, th + k * mh);
  if (th + n * mh + bh <= kPictureHeight) CopyHalves(m_Picture, f.bottom, m_PopupWidth, th + n * mh);
  if (m_Text)
    m_Text->RenderToTexture(m_Picture, (m_PopupWidth - m_Text->WidestLine()) / 2, (m_PopupHeight - h) / 2, m_Font);
}

void HintPopup::Place() {
  ControllerLink& controller = UiController();
  int hotX = 0, hotY = 0;
  Texture* cursor = controller.CursorPicture(&hotX, &hotY);
  const int px = m_CursorX - hotX, py = m_CursorY - hotY;
  const int cw = int(PictureWidth(cursor)), ch = int(PictureHeight(cursor));
  const int W = UiScreenWidth(), H = UiScreenHeight();
  const int w = m_PopupWidth, h = m_PopupHeight;
  auto onScreen = [&](int x, int y) { return x >= 0 && x < W && y >= 0 && y < H; };
  struct Choice {
    int x, y, tx, ty, testX, testY, kindA, kindB;
  };
  // Tried in order: below left, above left, above right, below right of the cursor picture. Only
  // the far corner is tested: on an 800 x 600 screen, a 200 x 100 popup beside a 32 x 32 cursor
  // picture at (100, 100) fails on the left and settles at (132, 0).
  const Choice choices[4] = {
      {px - w, py + ch, px, py + ch, px - w, py + ch + h, smDown, smLeft},
      {px - w, py - h, px, py, px - w, py - h, smLeft, smUp},
      {px + cw, py - h, px + cw, py, px + w + cw, py - h, smUp, smRight},
      {px + cw, py + ch, px + cw, py + ch, px + w + cw, py + ch + h, smRight, smDown},
  };
  const Choice* chosen = nullptr;
  for (const Choice& c : choices)
    if (onScreen(c.testX, c.testY)) {
      chosen = &c;
      break;
    }
  if (!chosen) return;  // keeps its previous place
  // The side is looks only: the game's generator stays in step with peers.
  m_Kind = LooksRandomFloat() < 0.5f ? chosen->kindA : chosen->kindB;
  m_PopupX = chosen->x;
  m_PopupY = chosen->y;
  m_TargetX = chosen->tx;
  m_TargetY = chosen->ty;
  Control* c = m_Popup;
  c->m_HomeX = m_PopupX;
  c->m_HomeY = m_PopupY;
  c->m_X = m_PopupX;
  c->m_Y = m_PopupY;
  c->m_SlideMode = m_Kind;
  // Each case parks the popup just outside one edge of its resting rectangle and puts m_SlideLimit
  // on that edge; m_ClipSide is 0 for the right and bottom edges, 1 for the left and top.
  switch (m_Kind) {
    case smLeft:
      c->m_SlideLimit = c->m_HomeX + w;
      c->m_X = c->m_SlideLimit + 1;
      c->m_ClipSide = 0;
      break;
    case smRight:
      c->m_SlideLimit = c->m_HomeX;
      c->m_X = c->m_HomeX - w;
      c->m_ClipSide = 1;
      break;
    case smUp:
      c->m_SlideLimit = c->m_HomeY + h;
      c->m_Y = c->m_SlideLimit + 1;
      c->m_ClipSide = 0;
      break;
    default:
      c->m_SlideLimit = c->m_HomeY;
      c->m_Y = c->m_HomeY - h;
      c->m_ClipSide = 1;
      break;
  }
  const float distance = float(m_Kind == smLeft || m_Kind == smRight ? w : h);
  // A width of 200 in 0.2 s gives 1000 pixels per second; a slide time of 0 makes it last one
  // second.
  m_Motion.rate = m_SlideTime > 0 ? distance / m_SlideTime : distance;
  m_Motion.time = 0;
  m_Motion.finished = false;
}

void HintPopup::StartHide() {
  Control* c = m_Popup;
  // A slide that ended is set to the exact resting place; one broken off midway turns back from
  // where it is.
  if (m_Motion.finished) {
    c->m_X = m_PopupX;
    c->m_Y = m_PopupY;
  }
  const int w = m_PopupWidth, h = m_PopupHeight;
  // The direction is reversed, while the limit and the clip side come out as Place set them, so
  // the popup goes back behind the edge it came from.
  switch (m_Kind) {
    case smLeft:  // back to the right, behind the target corner
      c->m_HomeX = m_TargetX;
      c->m_SlideLimit = m_TargetX;
      c->m_SlideMode = smRight;
      c->m_ClipSide = 0;
      break;
    case smRight:
      c->m_HomeX = m_TargetX - w;
      c->m_SlideLimit = c->m_HomeX + w;
      c->m_SlideMode = smLeft;
      c->m_ClipSide = 1;
      break;
    case smUp:
      c->m_HomeY = m_TargetY;
      c->m_SlideLimit = m_TargetY;
      c->m_SlideMode = smDown;
      c->m_ClipSide = 0;
      break;
    default:
      c->m_HomeY = m_TargetY - h;
      c->m_SlideLimit = c->m_HomeY + h;
      c->m_SlideMode = smUp;
      c->m_ClipSide = 1;
      break;
  }
  m_Motion.finished = false;
  m_Motion.time = 0;
}

void HintPopup::Update(float dt) {
  ControllerLink& controller = UiController();
  const int cx = controller.CursorX(), cy = controller.CursorY();
  auto lookup = [&]() -> const HintText* { return m_Lookup ? m_Lookup(cx, cy) : nullptr; };
  switch (m_State) {
    case 0:
      if (cx == m_CursorX && cy == m_CursorY) {
        if (!m_Current) {
          m_Timer += dt;
          if (m_Timer >= m_HoverDelay) {
            const HintText* h = m_Lookup ? m_Lookup(m_CursorX, m_CursorY) : nullptr;
            if (h) {
              m_Timer = 0;
              m_Current = h;
              m_State = 1;
              Build();
            }
          }
        }
      } else {
        m_CursorX = cx;
        m_CursorY = cy;
        m_Timer = 0;
        m_Current = nullptr;
      }
      break;
    case 1:
      m_Motion.Step(m_List, dt);
      if (m_Motion.finished) m_State = 2;
      // Checked after the step, so leaving the control wins even in the frame in which the slide
      // ends.
      if (lookup() != m_Current) {
        m_State = 3;
        StartHide();
        m_Timer = 0;
      }
      m_Popup->Draw(dt);
      break;
    case 2:
      m_Timer += dt;
      if (m_Timer >= m_Duration || lookup() != m_Current) {
        m_State = 3;
        StartHide();
        m_Timer = 0;
        m_Duration = 0;
      }
      m_Popup->Draw(dt);
      break;
    case 3:
      m_Motion.Step(m_List, dt);
      if (m_Motion.finished) {
        m_State = 4;
        m_Timer = 0;
      } else {
        m_Popup->Draw(dt);
      }
      break;
    case 4:
      if (m_Lookup) {
        const HintText* h = lookup();
        // The same hint does not pop up again while the cursor stays on it; only a change of hint
        // returns to waiting.
        if (h != m_Current) {
          m_CursorX = cx;
          m_CursorY = cy;
          m_Timer = 0;
          m_Current = h;
          m_State = 0;
        }
      }
      break;
    default:
      break;
  }
}
