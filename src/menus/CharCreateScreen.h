// Screen 17: the questionnaire one question at a time, its answers below a
// changing photograph. The last answer (or a questionnaire that cannot go
// on) finishes the hero's creation.
#pragma once
#include <bitset>
#include <memory>

#include "menus/Questionnaire.h"
#include "ui/Window.h"

class TextList;
class Texture;

inline constexpr int kQuestionPhotos = 20;

// The photograph shown next: from `start` on (cyclically) the first number
// 0..19 not shown yet, marked as shown; once all twenty were shown the set
// starts again.
int NextQuestionPhoto(std::bitset<kQuestionPhotos>& shown, int start);

class CharCreateDialogScreen : public Window {
 public:
  CharCreateDialogScreen();
  ~CharCreateDialogScreen() override;
  bool OnKey(InputCode code) override;
  void Draw(float dt) override;

  void PickPhoto();
  // The engine's question and answers into the two lists.
  void Show();
  // The marked answer lines (list order), or the selected one.
  std::vector<int> ChosenLines() const;
  // Selects (or, in a "multy" question, marks) answer line i.
  void SelectAnswer(int line);
  // OK: the answer goes to the engine.
  void Confirm();
  void Finish();

  Questionnaire m_Questionnaire;
  std::unique_ptr<Control> m_Background;  // drawn by hand, below the list
  Control* m_QuestionArea = nullptr;
  Control* m_AnswerArea = nullptr;
  Control* m_Ok = nullptr;
  std::unique_ptr<TextList> m_QuestionList;
  std::unique_ptr<TextList> m_AnswerList;
  std::bitset<kQuestionPhotos> m_Shown;
  int m_Photo = -1;  // 0..19
  Texture* m_PhotoPicture = nullptr;
  float m_PhotoScale = 0;  // from the first photograph
  bool m_Finished = false;
};

std::unique_ptr<Window> CreateCharCreateScreen();
