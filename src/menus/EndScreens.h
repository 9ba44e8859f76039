// The screens at the end of a campaign and the credits: the outro (screen
// 25), a slide show of comment frames with a voice-over and a track; the hall
// of fame (screen 27); the credits (screen 18), styled lines scrolling over
// cross-fading pictures. Their readers ("INI\Outro", "INI\Credits.ini") stand
// apart so that tests and tools use them without a screen.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/SoundManager.h"
#include "menus/HallOfFame.h"
#include "ui/Window.h"

class Scroller;
class TableList;
class TextList;
class TextReader;

// ---- outro ----

struct OutroFrame {
  int delay = 0;  // seconds
  std::string picture, wav, mp3, comments;
};
using Outro = std::vector<OutroFrame>;
// The outros of "INI\Outro" in file order (reading stops at the end of data).
std::vector<Outro> ReadOutros(TextReader& r);

// The frame clock of one outro: Advance moves it by real seconds; a frame
// stays for its delay (at least one frame's time); the last one finishes it.
class OutroClock {
 public:
  explicit OutroClock(int frames) : frames_(frames) {}
  // True when a new frame is due (Frame() tells which) or the outro finished.
  bool Advance(float seconds, const Outro& outro);
  // The next frame (Space); false when that was the last one (finished).
  bool Next();
  int Frame() const { return frame_; }
  bool Finished() const { return finished_ || frames_ == 0; }

 private:
  int frames_;
  int frame_ = 0;
  float clock_ = 0;
  bool finished_ = false;
};

// The outro number of the game over text ("0", "2 ..."); -1 for none.
int OutroNumberOf(const std::string& text);

class OutroScreen : public Window {
 public:
  OutroScreen();
  ~OutroScreen() override;
  bool OnKey(InputCode code) override;
  void Draw(float dt) override;
  void ShowFrame();
  void NextFrame();
  void Finish();

  std::vector<Outro> m_Outros;
  const Outro* m_Outro = nullptr;
  std::unique_ptr<OutroClock> m_Clock;
  SoundHandle m_Voice;
  Texture* m_Picture = nullptr;
  Scroller* m_Scroller = nullptr;
  std::unique_ptr<TextList> m_Comments;
  int m_PauseBits = 0;
  bool m_Finished = false;
};

// ---- hall of fame ----

class HallOfFameScreen : public Window {
 public:
  HallOfFameScreen();
  ~HallOfFameScreen() override;
  bool OnKey(InputCode code) override;
  void OnWheel(float delta) override;
  void Draw(float dt) override;
  void Select(int index);
  void CloseScreen();

  HallOfFame m_Hof;
  bool m_HasFile = false;
  Control* m_Close = nullptr;
  std::unique_ptr<Control> m_Back;  // the header picture, drawn by hand
  Control* m_ListArea = nullptr;
  std::unique_ptr<TableList> m_List;
  std::unique_ptr<TableList> m_Details;
  Texture* m_Headers[2] = {};
  int m_PauseBits = 0;
};

// ---- credits ----

struct CreditsElement {
  bool image = false;
  std::string text;  // the text, or the picture's name under "bmp\"
  std::uint32_t colour = 0;
  int font = 0;  // 0..10
  Texture* picture = nullptr;
};
struct CreditsData {
  float shotPause = 1;
  float speed = 0;
  std::vector<std::string> shots;
  std::vector<CreditsElement> elements;
};
// "INI\Credits.ini" as read: the picture count stops at the end of data,
// fonts outside 0..10 are 0, a non-finite speed is 0.
void ReadCredits(TextReader& r, CreditsData& out);
void ReadCreditsMarkup(TextReader& r, std::vector<CreditsElement>& out);
std::uint32_t ReadCreditsColour(TextReader& r);
void DefineCreditsNames(TextReader& r);

// The slide show's clock: moves by t seconds; the fade fraction of the next
// picture, in 0..1 (the last second of each picture fades).
float StepCreditsFade(float& clock, int& index, int count, float shotPause, float t);

class CreditsScreen : public Window {
 public:
  CreditsScreen();
  ~CreditsScreen() override;
  bool OnKey(InputCode code) override;
  void Draw(float dt) override;

  CreditsData m_Data;
  std::vector<Texture*> m_Shots;
  Control* m_Back = nullptr;
  int m_Index = 0;
  float m_Clock = 0;
  float m_Scroll = 0;
  float m_Fade = 0;
};

std::unique_ptr<Window> CreateOutroScreen();
std::unique_ptr<Window> CreateHallOfFameScreen();
std::unique_ptr<Window> CreateCreditsScreen();
