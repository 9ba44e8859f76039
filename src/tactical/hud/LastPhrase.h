// The last line an actor said: a framed portrait with the text at the top
// right of the screen, shown for a while. Phrases said at once queue: each
// waits until those already up have gone.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "ui/Control.h"

class TextList;

class LastPhrasePanel : public Control {
 public:
  LastPhrasePanel(Texture* portrait, const char* text);
  ~LastPhrasePanel() override;
  void Draw(float dt) override;

  std::unique_ptr<TextList> m_Text;
  Texture* m_Portrait = nullptr;
  float m_PortraitX, m_PortraitY;
  int m_NameX = 0, m_NameY = 0;
  std::string m_Name;
  float m_Delay = 1000000.0f;
  float m_TimeLeft = 1000000.0f;
};

// Appended to the current screen (null without one); `name` may be null.
LastPhrasePanel* ShowLastPhrase(Texture* portrait, const char* text, float seconds, std::uint32_t argb,
                                const char* name);
