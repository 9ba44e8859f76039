#include "menus/EndScreens.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "audio/MusicStreamPlayer.h"
#include "audio/VideoScreen.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "game/GameModes.h"
#include "menus/MenuHooks.h"
#include "platform/d3d/Device.h"
#include "render/Overlay2D.h"
#include "render/RenderContext.h"
#include "render/Texture.h"
#include "ui/ControllerLink.h"
#include "ui/ScreenManager.h"
#include "ui/Scroller.h"
#include "ui/TableList.h"
#include "ui/TextList.h"
#include "ui/UiHooks.h"
#include "ui/UiRender.h"

namespace d3d = plat::d3d;

namespace {

// Outlandish files stop somewhere.
constexpr int kMaxOutros = 100;
constexpr int kMaxOutroFrames = 1000;
constexpr int kMaxCreditsShots = 256;
constexpr int kMaxCreditsElements = 10000;

bool g_cameFromOutro = false;
bool g_playOutroVideo = false;

std::string TrimmedLine(TextReader& r) {
  std::string s = r.ReadLineAnyEnd();
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
  return s;
}

// The three pause flags: remembered, then the system pause alone (not in a
// multiplayer game); put back when the screen closes.
int HoldSystemPause() {
  UiHooks& h = GetUiHooks();
  const int bits = h.PauseBits();
  if (!IsMultiplayerGame()) {
    h.SetPause(false);
    h.SetHardPause(false);
    h.SetSystemPause(true);
  }
  return bits;
}

void RestorePause(int bits) {
  if (IsMultiplayerGame()) return;
  UiHooks& h = GetUiHooks();
  h.SetPause(bits & 1);
  h.SetHardPause(bits & 2);
  h.SetSystemPause(bits & 4);
}

void StopOutroSound(SoundHandle& voice) {
  if (gMusicStreamPlayer) gMusicStreamPlayer->StopAll();
  if (gSoundManager) gSoundManager->StopHandle(voice);
  voice = SoundHandle{};
}

// A picture over the whole screen with its alpha scaled (the credits' fade).
struct FadeVertex {
  float x, y, z, rhw;
  std::uint32_t colour;
  float u, v;
};

void DrawFadedPicture(std::intptr_t texture, std::intptr_t alpha) {
  d3d::Device* dev = gRender.device;
  auto* t = reinterpret_cast<Texture*>(texture);
  if (!dev || !t || alpha <= 0) return;
  d3d::Texture* tex = t->GetDeviceTexture();
  if (!tex) tex = t->Restore(true);
  if (!tex) return;
  const float w = float(UiScreenWidth()), h = float(UiScreenHeight());
  const std::uint32_t c = std::uint32_t(std::clamp<std::intptr_t>(alpha, 0, 255)) << 24 | 0xffffffu;
  const FadeVertex v[4] = {{-0.5f, -0.5f, 0, 1, c, 0, 0},
                           {w - 0.5f, -0.5f, 0, 1, c, 1, 0},
                           {-0.5f, h - 0.5f, 0, 1, c, 0, 1},
                           {w - 0.5f, h - 0.5f, 0, 1, c, 1, 1}};
  dev->SetTexture(0, tex);
  dev->SetVertexShader(d3d::D3DFVF_XYZRHW | d3d::D3DFVF_DIFFUSE | d3d::D3DFVF_TEX1);
  dev->SetRenderState(d3d::D3DRS_ZENABLE, 0);
  dev->SetRenderState(d3d::D3DRS_ALPHABLENDENABLE, 1);
  dev->SetRenderState(d3d::D3DRS_SRCBLEND, d3d::D3DBLEND_SRCALPHA);
  dev->SetRenderState(d3d::D3DRS_DESTBLEND, d3d::D3DBLEND_INVSRCALPHA);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_MODULATE);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLORARG1, d3d::D3DTA_TEXTURE);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLORARG2, d3d::D3DTA_DIFFUSE);
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_MODULATE);
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAARG1, d3d::D3DTA_TEXTURE);
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAARG2, d3d::D3DTA_DIFFUSE);
  dev->DrawPrimitiveUP(d3d::D3DPT_TRIANGLESTRIP, 2, v, sizeof(FadeVertex));
}

}  // namespace

// ---- outro ----

std::vector<Outro> ReadOutros(TextReader& r) {
  std::vector<Outro> out;
  while (!r.AtEnd() && int(out.size()) < kMaxOutros) {
    if (!r.IsKeyword("outro", true)) {
      r.SkipToken();
      continue;
    }
    Outro o;
    while (r.IsKeyword("frame", true) && int(o.size()) < kMaxOutroFrames) {
      OutroFrame f;
      r.SkipToken();  // "delay"
      f.delay = r.ReadInt();
      r.SkipToken();  // "picture"
      f.picture = TrimmedLine(r);
      if (r.IsKeyword("wav", true)) f.wav = TrimmedLine(r);
      if (r.IsKeyword("mp3", true)) f.mp3 = TrimmedLine(r);
      r.SkipToken();  // "Comments"
      f.comments = TrimmedLine(r);
      r.SkipToken();  // "end_frame"
      o.push_back(std::move(f));
    }
    r.SkipToken();  // "end_outro"
    out.push_back(std::move(o));
  }
  return out;
}

bool OutroClock::Advance(float seconds, const Outro& outro) {
  if (Finished() || frame_ >= int(outro.size())) return false;
  if (std::isfinite(seconds) && seconds > 0) clock_ += seconds;
  if (clock_ < float(outro[std::size_t(frame_)].delay)) return false;
  clock_ = 0;
  Next();
  return true;
}

bool OutroClock::Next() {
  clock_ = 0;
  if (frame_ + 1 >= frames_) {
    finished_ = true;
    return false;
  }
  ++frame_;
  return true;
}

int OutroNumberOf(const std::string& text) {
  const char* s = text.c_str();
  while (*s == ' ') ++s;
  if (*s < '0' || *s > '9') return -1;
  const long n = std::strtol(s, nullptr, 10);
  return n >= 0 && n < 1000000 ? int(n) : -1;
}

OutroScreen::OutroScreen() {
  const float xs = UiScaleX(), ys = UiScaleY();
  m_Cursor = UiRender().LoadBmpTexture("Menu\\Cursors\\CurMENUBullet.sqb", "HUD\\");
  m_Scroller = &Add<Scroller>(int(774 * xs), int(29 * ys), "NewPersInfo\\Slider.sqb", nullptr);
  m_Scroller->m_Vertical = 1;
  m_Scroller->m_Thumb = m_Scroller->m_GrabbedThumb = UiRender().LoadBmpTexture("NewPersInfo\\SliderPimpa.sqb", "HUD\\");
  m_Scroller->CreateArrows("NewPersInfo\\SliderUpBtn.sqb", "NewPersInfo\\SliderUpBtn_Sel.sqb",
                           "NewPersInfo\\SliderDownBtn.sqb", "NewPersInfo\\SliderDownBtn_Sel.sqb");
  m_Comments = std::make_unique<TextList>(int(560 * xs), int(150 * ys), int(200 * xs), int(420 * ys), 6);
  m_Comments->AttachScroller(m_Scroller);
  m_PauseBits = HoldSystemPause();
  TextReader r("INI\\Outro", true);
  if (!r.Failed()) m_Outros = ReadOutros(r);
  const int number = OutroNumberOf(MenuNeighbours().GameOverText());
  if (number >= 0 && number < int(m_Outros.size())) {
    m_Outro = &m_Outros[std::size_t(number)];
    m_Clock = std::make_unique<OutroClock>(int(m_Outro->size()));
    if (!m_Outro->empty()) ShowFrame();
  }
}

OutroScreen::~OutroScreen() {
  StopOutroSound(m_Voice);
  RestorePause(m_PauseBits);
}

void OutroScreen::ShowFrame() {
  if (!m_Outro || !m_Clock || m_Clock->Frame() >= int(m_Outro->size())) return;
  const OutroFrame& f = (*m_Outro)[std::size_t(m_Clock->Frame())];
  m_Comments->Clear();
  m_Comments->AddLine(f.comments.c_str(), 0xff000000u, 6, 0);
  m_Comments->AttachScroller(m_Scroller);
  if (gMusicStreamPlayer) {
    if (!f.mp3.empty()) {
      StreamTrack track = StreamTrack::Fresh();
      track.path = "mp3\\" + f.mp3;
      gMusicStreamPlayer->Play(track);
    } else {
      gMusicStreamPlayer->StopAll();
    }
  }
  if (gSoundManager) {
    gSoundManager->StopHandle(m_Voice);
    m_Voice = f.wav.empty() ? SoundHandle{} : gSoundManager->PlayVoice(("Outro\\" + f.wav).c_str(), true);
  }
  m_Picture = f.picture.empty() ? nullptr : UiRender().LoadTexture(f.picture.c_str(), nullptr, false, -1);
}

void OutroScreen::NextFrame() {
  if (!m_Clock || !m_Clock->Next()) return Finish();
  ShowFrame();
}

void OutroScreen::Finish() {
  if (m_Finished) return;
  m_Finished = true;
  StopOutroSound(m_Voice);
  const int state = MenuNeighbours().EndOfGameState();
  if (state == 2) {
    g_cameFromOutro = true;
    g_playOutroVideo = true;
    ScreenManager::Open(ScreenId::HallOfFame);
  } else if (state == 0) {
    ScreenManager::Open(ScreenId::MainHud);
  }
}

bool OutroScreen::OnKey(InputCode code) {
  const int key = VirtualKey(code);
  if (Window::OnKey(code)) return true;
  if (key == 27) {
    Finish();
    return true;
  }
  if (key == ' ') {
    NextFrame();
    return true;
  }
  return false;
}

void OutroScreen::Draw(float dt) {
  if (m_Hidden || m_Finished) return;
  if (!m_Outro || !m_Clock || m_Clock->Finished()) return Finish();
  if (m_Clock->Advance(dt, *m_Outro)) {
    if (m_Clock->Finished()) return Finish();
    ShowFrame();
  }
  UiRenderer& r = UiRender();
  if (m_Picture) {
    PictureInfo info;
    r.Info(m_Picture, &info);
    if (info.width > 0 && info.height > 0)
      r.DrawSpriteScaled(m_Picture, 0, 0, float(UiScreenWidth()) / info.width, float(UiScreenHeight()) / info.height);
  }
  Window::Draw(dt);
  m_Comments->Draw(dt);
}

// ---- hall of fame ----

namespace {

void HofClosePress(Control* c) { Control::DefaultPress(c); }

void HofCloseRelease(Control* c) {
  Control::DefaultRelease(c);
  if (auto* s = static_cast<HallOfFameScreen*>(c->m_Owner)) s->CloseScreen();
}

void HofListPress(Control* c) {
  Control::DefaultPress(c);
  auto* s = static_cast<HallOfFameScreen*>(c->m_Owner);
  if (!s || !s->m_List) return;
  const int y = UiController().CursorY() - c->m_Y;
  const int row = int(float(y) / (33.5f * UiScaleY()));
  if (row >= 0 && row < 10 && row < int(s->m_Hof.entries.size())) s->Select(row);
}

}  // namespace

HallOfFameScreen::HallOfFameScreen() {
  const float xs = UiScaleX(), ys = UiScaleY();
  UiRenderer& r = UiRender();
  m_Cursor = r.LoadBmpTexture("Menu\\Cursors\\CurMENUBullet.sqb", "HUD\\");
  m_Close = &Add<Control>(int(653 * xs), int(513 * ys), "HallOfFame\\HOF_CloseBtn.sqb",
                          "HallOfFame\\HOF_CloseBtnPressed.sqb", nullptr);
  m_Close->m_Owner = this;
  m_Close->m_OnPress = HofClosePress;
  m_Close->m_OnRelease = HofCloseRelease;
  m_ListArea = &Add<Control>(int(41 * xs), int(86 * ys), nullptr, nullptr, nullptr);
  m_ListArea->m_Width = int(409 * xs);
  m_ListArea->m_Height = int(326 * ys);
  m_ListArea->m_Owner = this;
  m_ListArea->m_OnPress = HofListPress;
  m_ListArea->m_OnRelease = Control::DefaultRelease;
  m_Back = std::make_unique<Control>(int(40 * xs), int(30 * ys), "HallOfFame\\HOF_All.sqb", nullptr, nullptr);
  m_Headers[0] = r.LoadBmpTexture("HallOfFame\\HOF_SlrName.sqb", "HUD\\");
  m_Headers[1] = r.LoadBmpTexture("HallOfFame\\HOF_SlrScore.sqb", "HUD\\");
  TableColumn columns[2];
  columns[0].width = 330 * xs;
  columns[0].font = 6;
  columns[1].width = 80 * xs;
  columns[1].font = 6;
  columns[1].align = 1;
  m_List = std::make_unique<TableList>(2, columns, m_ListArea->m_Width, m_ListArea->m_Height, m_ListArea->m_X,
                                       m_ListArea->m_Y);
  m_List->SetRowHeight(33.5f * ys);
  TableColumn details[2];
  details[0].width = 124 * xs;
  details[0].font = 1;
  details[1].width = 73 * xs;
  details[1].font = 1;
  details[1].align = 2;
  m_Details = std::make_unique<TableList>(2, details, int(199 * xs), int(177 * ys), int(530 * xs), int(271 * ys));
  m_Details->SetRowHeight(16.2f * ys);
  m_Details->m_StateNormal = 0xff000000u;
  m_PauseBits = HoldSystemPause();
  m_HasFile = HallOfFameExists() && m_Hof.Read(kHallOfFameFile, true);
  for (const HallOfFameEntry& e : m_Hof.entries) {
    if (m_List->Count() >= TableList::kMaxRows) break;
    char score[24];
    std::snprintf(score, sizeof score, "%i", e.score);
    const TableCell cells[2] = {TableCell(e.name), TableCell(score)};
    m_List->AddRow(cells, m_List->m_StateNormal);
  }
  if (!m_Hof.entries.empty()) Select(0);
}

HallOfFameScreen::~HallOfFameScreen() { RestorePause(m_PauseBits); }

void HallOfFameScreen::Select(int index) {
  if (index < 0 || index >= int(m_Hof.entries.size())) return;
  m_Hof.selected = index;
  m_List->m_Selected = index;
  const GameStats& s = m_Hof.entries[std::size_t(index)].stats;
  char hours[24], gameHours[24];
  std::snprintf(hours, sizeof hours, "%i", int(std::floor(s.RealTime / 3600.0f)));
  std::snprintf(gameHours, sizeof gameHours, "%i", int(std::floor(s.GameTime / 3600.0f)));
  char money[24];
  std::snprintf(money, sizeof money, "%i", s.Money);
  const std::string values[11] = {"",
                                  hours,
                                  gameHours,
                                  FormatCount(s.LoadsCount),
                                  FormatCount(s.Shots),
                                  FormatCount(s.Hits),
                                  FormatCount(s.EnemiesKilled),
                                  FormatCount(s.CiviliansKilled),
                                  FormatCount(s.MembersKilled),
                                  FormatCount(s.SeriousWounds + s.SlightWounds),
                                  money};
  m_Details->Clear();
  for (int i = 0; i < 11; ++i) {
    const TableCell cells[2] = {TableCell(GetLocalString(224 + 2 * i)), TableCell(values[i])};
    m_Details->AddRow(cells, m_Details->m_StateNormal);
  }
}

void HallOfFameScreen::CloseScreen() {
  g_cameFromOutro = false;
  if (MenuNeighbours().EndOfGameState() == 2 && g_playOutroVideo) {
    g_playOutroVideo = false;
    if (!ShowVideo("Media\\Video\\Outro.bik", "", ScreenId::Credits)) ScreenManager::Open(ScreenId::Credits);
    return;
  }
  ScreenManager::Open(ScreenId::MainMenu);
}

bool HallOfFameScreen::OnKey(InputCode code) {
  const int key = VirtualKey(code);
  const int count = std::min<int>(10, int(m_Hof.entries.size()));
  switch (key) {
    case 27:
      UiController().ClickWidget(m_Close);
      return true;
    case 38:  // up
      if (count > 0) Select(m_Hof.selected <= 0 ? count - 1 : m_Hof.selected - 1);
      return true;
    case 40:  // down
      if (count > 0) Select(m_Hof.selected + 1 >= count ? 0 : m_Hof.selected + 1);
      return true;
    default:
      return false;
  }
}

void HallOfFameScreen::OnWheel(float delta) { OnKey(KeyCode(delta > 0 ? 38 : 40)); }

void HallOfFameScreen::Draw(float dt) {
  if (m_Hidden) return;
  if (!m_HasFile) {
    // Nothing to show: back to the main menu at once.
    m_HasFile = true;
    ScreenManager::Open(ScreenId::MainMenu);
    return;
  }
  UiRenderer& r = UiRender();
  const float xs = UiScaleX(), ys = UiScaleY();
  m_Back->Draw(dt);
  Window::Draw(dt);
  if (m_Headers[0]) r.DrawSprite(m_Headers[0], 41 * xs, 62 * ys);
  if (m_Headers[1]) r.DrawSprite(m_Headers[1], (41 + 330) * xs, 62 * ys);
  m_List->Draw(dt);
  m_Details->Draw(dt);
  if (m_Hof.selected >= 0) {
    Texture* shot = m_Hof.entries[std::size_t(m_Hof.selected)].picture;
    PictureInfo info;
    if (shot && r.Info(shot, &info) && info.width > 0 && info.height > 0)
      r.DrawSpriteScaled(shot, 528.125f * xs, 90.625f * ys, 200 * xs / info.width, 151.5625f * ys / info.height);
  }
}

// ---- credits ----

void DefineCreditsNames(TextReader& r) {
  static const char* const kFonts[11] = {
      "fsTinyFont",  "fsSmallFont",       "fsMediumFont",       "fsLargeFont",       "fsHugeFont",      "fsBold",
      "fsSmallBold", "fsSmallFontFramed", "fsMediumFontFramed", "fsLargeFontFramed", "fsHugeFontFramed"};
  for (int i = 0; i < 11; ++i) r.DefineInt(kFonts[i], i);
  static const std::pair<const char*, std::uint32_t> kColours[] = {
      {"tcWhite", 0xffffffffu},      {"tcBlack", 0xff000000u},       {"tcRed", 0xffff0000u},
      {"tcGreen", 0xff00ff00u},      {"tcDarkGreen", 0xff528028u},   {"tcBlue", 0xff0000ffu},
      {"tcLightBlue", 0xff0066ffu},  {"tcYellow", 0xffffff00u},      {"tcViolet", 0xffae00e0u},
      {"tcGrey", 0xff8c8c8cu},       {"tcLightGrey", 0xffd2d2d2u},   {"tcBrown", 0xff23230bu},
      {"tcLightGreen", 0xff9ab278u}, {"tcLightCopper", 0xffb9c295u}, {"tcDarkOlive", 0xff55643cu}};
  for (const auto& [name, value] : kColours) r.DefineInt(name, int(value));
  r.DefineInt("<line>", 0);
  r.DefineInt("<br>", 1);
  r.DefineInt("<image>", 2);
  r.DefineInt("<style>", 3);
}

std::uint32_t ReadCreditsColour(TextReader& r) {
  if (r.IsKeyword("RGB", true)) {
    const int red = r.ReadInt(), green = r.ReadInt(), blue = r.ReadInt();
    return 0xff000000u + std::uint32_t(red & 255) * 65536u + std::uint32_t(green & 255) * 256u +
           std::uint32_t(blue & 255);
  }
  return std::uint32_t(r.ReadInt());
}

namespace {

int CreditsFont(int font) { return font >= 0 && font <= 10 ? font : 0; }

}  // namespace

void ReadCreditsMarkup(TextReader& r, std::vector<CreditsElement>& out) {
  int font = 0;
  std::uint32_t colour = 0;
  while (!r.AtEnd() && int(out.size()) < kMaxCreditsElements) {
    const int kind = r.ReadInt();
    CreditsElement e;
    switch (kind) {
      case 0:
        e.font = CreditsFont(r.ReadInt());
        e.colour = ReadCreditsColour(r);
        e.text = r.ReadQuoted();
        out.push_back(std::move(e));
        break;
      case 1:
        e.font = font;
        e.colour = colour;
        e.text = r.ReadQuoted();
        out.push_back(std::move(e));
        break;
      case 2:
        e.image = true;
        e.text = r.ReadQuoted();
        out.push_back(std::move(e));
        break;
      case 3:
        font = CreditsFont(r.ReadInt());
        colour = ReadCreditsColour(r);
        break;
      default:
        break;
    }
  }
}

void ReadCredits(TextReader& r, CreditsData& out) {
  DefineCreditsNames(r);
  r.SkipToken();
  out.shotPause = r.ReadFloat();
  if (!std::isfinite(out.shotPause)) out.shotPause = 1;
  r.SkipToken();
  out.speed = r.ReadFloat();
  if (!std::isfinite(out.speed)) out.speed = 0;
  r.SkipToken();
  const int n = r.ReadInt();
  for (int i = 0; i < n && i < kMaxCreditsShots && !r.AtEnd(); ++i) out.shots.push_back(r.ReadQuoted());
  r.SkipToken();  // "Code"
  ReadCreditsMarkup(r, out.elements);
}

float StepCreditsFade(float& clock, int& index, int count, float shotPause, float t) {
  if (std::isfinite(t) && t > 0) clock += t;
  if (clock >= shotPause) {
    clock = 0;
    if (count > 0) index = (index + 1) % count;
    return 0;
  }
  const float f = clock - (shotPause - 1);
  return std::clamp(f, 0.0f, 1.0f);
}

CreditsScreen::CreditsScreen() {
  m_Back = &Add<Control>(int(153 * UiScaleX()), int(29 * UiScaleY()), "CreateCharHUD\\back.sqb", nullptr, nullptr);
  m_Scroll = float(UiScreenHeight());
  TextReader r("INI\\Credits.ini", true);
  if (!r.Failed()) ReadCredits(r, m_Data);
  UiRenderer& ui = UiRender();
  for (const std::string& s : m_Data.shots)
    m_Shots.push_back(ui.LoadTexture(("bmp\\" + s).c_str(), nullptr, false, -1));
  for (CreditsElement& e : m_Data.elements)
    if (e.image) e.picture = ui.LoadTexture(("bmp\\" + e.text).c_str(), nullptr, false, -1);
}

CreditsScreen::~CreditsScreen() = default;

bool CreditsScreen::OnKey(InputCode code) {
  const int key = VirtualKey(code);
  if (key == 27) ScreenManager::Open(ScreenId::MainMenu);
  return true;
}

void CreditsScreen::Draw(float t) {
  if (m_Hidden) return;
  m_Scroll -= t * m_Data.speed;
  const int count = int(m_Shots.size());
  m_Fade = StepCreditsFade(m_Clock, m_Index, count, m_Data.shotPause, t);
  UiRenderer& r = UiRender();
  if (count > 0) {
    QueueOverlayCallback(DrawFadedPicture, reinterpret_cast<std::intptr_t>(m_Shots[std::size_t(m_Index)]),
                         std::intptr_t((1.0f - m_Fade) * 255.0f));
    QueueOverlayCallback(DrawFadedPicture, reinterpret_cast<std::intptr_t>(m_Shots[std::size_t((m_Index + 1) % count)]),
                         std::intptr_t(m_Fade * 255.0f));
  }
  Window::Draw(t);
  const float screenH = float(UiScreenHeight());
  float y = m_Scroll;
  bool drawn = false;
  for (const CreditsElement& e : m_Data.elements) {
    float w = 0, h = 0;
    if (e.image) {
      PictureInfo info;
      if (e.picture && r.Info(e.picture, &info)) w = info.width, h = info.height;
    } else {
      w = float(r.GetTextWidth(e.text.c_str(), e.font));
      h = float(r.GetTextHeight("I", e.font));
    }
    if (y + h > 0 && y < screenH) {
      const float x = (float(UiScreenWidth()) - w) / 2;
      if (e.image) {
        if (e.picture) r.DrawSprite(e.picture, x, y);
      } else {
        r.DrawText2D(int(x) + 1, int(y) + 1, e.text.c_str(), 0xff000000u, e.font);
        r.DrawText2D(int(x), int(y), e.text.c_str(), e.colour, e.font);
      }
      drawn = true;
    }
    y += h;
    if (y > screenH) break;
  }
  // Every line has left at the top: they come again from the bottom.
  if (!drawn) m_Scroll = screenH;
}

std::unique_ptr<Window> CreateOutroScreen() { return std::make_unique<OutroScreen>(); }
std::unique_ptr<Window> CreateHallOfFameScreen() { return std::make_unique<HallOfFameScreen>(); }
std::unique_ptr<Window> CreateCreditsScreen() { return std::make_unique<CreditsScreen>(); }
