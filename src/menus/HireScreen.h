// Screen 2: up to six mercenaries a quest offers for hire, with their faces,
// names, experience and three best skills, what they carry and their
// history. OK raises "<name> selected"; the quest scripts do the hiring.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ui/Window.h"

class Scroller;
class TextList;
class Texture;
class ZMonster;

inline constexpr int kHireSlots = 6;
// The equipment text keeps at most this many characters.
inline constexpr std::size_t kHireEquipmentMax = 199;

// One offered mercenary. The actor is kept by GUMID and looked up when
// used: the list outlives the screen, and actors die and levels change.
struct HireCandidate {
  bool present = false;
  std::string equipment;
  int gumid = -1;  // -1: no actor of that name
  // The candidate's actor as of now; null when it no longer exists.
  ZMonster* Actor() const;
};

// Every non-empty name, in order, fills the next slot; the slots after them
// are empty.
std::array<HireCandidate, kHireSlots>& HireCandidates();
// The last actor of the actor list whose name matches (any case); its
// equipment text.
HireCandidate MakeHireCandidate(const char* name);
// Local string 910 and the item names joined by ","; 911 in place of the
// names when there are none; cut to 199 characters.
std::string HireEquipmentText(const std::vector<std::string>& itemNames);
// The three best skills other than experience, highest first; equal values
// put the later skill first.
std::array<int, 3> BestHireSkills(const int (&values)[26]);

class HireScreen : public Window {
 public:
  HireScreen();
  ~HireScreen() override;
  void Draw(float dt) override;

  static void SetCandidates(const char* const* names, int count);
  // Ignored for an empty slot or one whose actor is gone.
  void SelectCandidate(int slot);
  // OK: "<name> selected", then the tactical screen.
  void Choose();

  int m_Selected = -1;  // -1 before the first draw
  Control* m_Slots[kHireSlots] = {};
  Control* m_Ok = nullptr;
  Control* m_Cancel = nullptr;
  Scroller* m_Scroller = nullptr;
  Texture* m_SelectionFrame = nullptr;  // loaded on first use
  std::unique_ptr<TextList> m_Equipment;
  std::unique_ptr<TextList> m_History;
};

// IDCode 101 and "_hirechar": the candidates, then screen 2.
void OpenHireScreen(const char* const* names, int count);
std::unique_ptr<Window> CreateHireScreen();
