/*
 * Builds the multiplayer menu and the parts that the host and find screens share: edit lines,
 * buttons, pictures, the panel and the provider toggles. Controls carry plain function pointers as
 * handlers, and these find their screen again through m_Owner, so the owner has to be set before a
 * control can be used. The menu's keys are passed to the controller as clicks on the same buttons.
 * One function at the end ties the screen ids to factories, and has to run before those ids can be
 * opened.
 */
#include <memory>
#include <string>
#include <utility>

#include "core/LocalStrings.h"
#include "menus/MultiplayerScreens.h"
#include "platform/text/Encoding.h"
#include "render/ScreenScale.h"
#include "ui/ControllerLink.h"
#include "ui/EditBox.h"
#include "ui/ScreenManager.h"
#include "ui/TextList.h"

namespace {

struct MpButtonSpec {
  const char* normal;
  const char* hover;
  const char* disabled;
  float x, y;
  int key;
};

// The rows follow the order of the Button enum: the constructor uses one index for the row and for
// m_Buttons, and then attaches handlers by enum name. A row moved here without the enum would give
// a picture another button's action.
const MpButtonSpec kMenuButtons[MultiplayerMenu::kButtons] = {
    {"Menu\\Multiplayer\\Menu\\HostServerBtn_Rus.sqb", "Menu\\Multiplayer\\Menu\\HostServerBtn_Pressed_Rus.sqb",
     nullptr, 73.4375f, 128.125f, 'H'},
    {"Menu\\Multiplayer\\Menu\\FindGameBtn_Rus.sqb", "Menu\\Multiplayer\\Menu\\FindGameBtn_Pressed_Rus.sqb", nullptr,
     98.4375f, 227.34375f, 'F'},
    {"Menu\\NewGame\\BackBtn.sqb", "Menu\\NewGame\\BackBtn_Sel.sqb", nullptr, 163.28125f, 331.25f, 'B'},
    {"Menu\\NewMainMenu\\ReplayIntroBtn.sqb", "Menu\\NewMainMenu\\ReplayIntroBtn_Sel.sqb",
     "Menu\\NewMainMenu\\ReplayIntroBtn_Dis.sqb", 548, 221, 0},
    {"Menu\\NewMainMenu\\HallOfFameBtn.sqb", "Menu\\NewMainMenu\\HallOfFameBtn_Sel.sqb",
     "Menu\\NewMainMenu\\HallOfFameBtn_Dis.sqb", 546, 277, 0},
    {"Menu\\NewMainMenu\\CreditsBtn.sqb", "Menu\\NewMainMenu\\CreditsBtn_Sel.sqb",
     "Menu\\NewMainMenu\\CreditsBtn_Dis.sqb", 557, 333, 0},
    {"Menu\\NewMainMenu\\OptionsBtn.sqb", "Menu\\NewMainMenu\\OptionsBtn_Sel.sqb", nullptr, 557, 385, 0},
};

// The cast is unchecked, so this fits only controls whose owner is a MenuScreenBase. A null owner
// comes back as null, which the callers test for.
MenuScreenBase* MpScreenOf(Control* c) { return static_cast<MenuScreenBase*>(c->m_Owner); }
bool MpUsable(const Control* c) { return !c->m_Greyed && !c->m_Disabled; }

// Every release shoots and changes the screen (the controller hands a
// release only to the button it was pressed and let go over).
void ShootAndOpen(Control* c, ScreenId screen) {
  Control::DefaultRelease(c);
  MenuScreenBase* s = MpScreenOf(c);
  MenuButtonHit(c, s ? s->m_Targets[0] : nullptr, 0);
  // A greyed or disabled button still takes the hit above; just the change of screen is held back.
  if (MpUsable(c)) ScreenManager::Open(screen);
}

void HostServerRelease(Control* c) { ShootAndOpen(c, ScreenId::NetSetup); }
void FindGameRelease(Control* c) { ShootAndOpen(c, ScreenId::FindGame); }
void MpBackRelease(Control* c) { ShootAndOpen(c, ScreenId::NewGame); }

// The side buttons act on the press, not on the release as the three main ones do, and they use
// the screen's second target.
void MpSideButtonPress(Control* c, ScreenId screen, int kind) {
  Control::DefaultPress(c);
  MenuScreenBase* s = MpScreenOf(c);
  MenuButtonHit(c, s ? s->m_Targets[1] : nullptr, kind);
  if (MpUsable(c)) ScreenManager::Open(screen);
}
void MpCreditsPress(Control* c) { MpSideButtonPress(c, ScreenId::Credits, 1); }
void MpOptionsPress(Control* c) { MpSideButtonPress(c, ScreenId::OptionsSystem, 0); }

void MpEditPress(Control* c) {
  auto* screen = static_cast<NetScreenBase*>(c->m_Owner);
  if (screen) screen->FocusEdit(static_cast<EditBox*>(c));
}

void MpTogglePress(Control* c) {
  auto* screen = static_cast<NetScreenBase*>(c->m_Owner);
  // The toggle is told apart by its pointer: m_Modem means provider 1, and another control with
  // this handler counts as provider 0.
  if (screen) screen->ChooseToggle(c == screen->m_Modem ? 1 : 0);
}

}  // namespace

MultiplayerMenu::MultiplayerMenu() : MenuScreenBase(ScreenId::MultiplayerMenu) {
  for (int i = 0; i < kButtons; ++i) {
    const MpButtonSpec& s = kMenuButtons[i];
    Control* b = MakeControl(s.x, s.y, s.normal, s.hover, s.disabled);
    b->m_Owner = this;
    m_Buttons[i] = b;
    AddBelow(b);
  }
  m_Buttons[kHostServer]->m_OnRelease = HostServerRelease;
  m_Buttons[kFindGame]->m_OnRelease = FindGameRelease;
  m_Buttons[kBack]->m_OnRelease = MpBackRelease;
  m_Buttons[kCredits]->m_OnPress = MpCreditsPress;
  m_Buttons[kOptions]->m_OnPress = MpOptionsPress;
  // Greyed from the start: nothing to replay or to list from here.
  m_Buttons[kReplayIntro]->m_Greyed = 1;
  m_Buttons[kHallOfFame]->m_Greyed = 1;
  CreateBackground();
}

bool MultiplayerMenu::OnKey(InputCode code) {
  int key = VirtualKey(code);
  // Only codes 0 to 127 fit the cast to char, so larger key codes pass unchanged. For example 'f'
  // (102) becomes 'F' (70), and one comparison below serves both cases.
  if (key >= 0 && key < 128) key = plat::text::AsciiUpper(char(key));
  Control* b = key == 27 || key == 'B' ? m_Buttons[kBack]
               : key == 'F'            ? m_Buttons[kFindGame]
               : key == 'H'            ? m_Buttons[kHostServer]
                                       : nullptr;
  // Keys without a button are reported as not handled, so the caller may offer them elsewhere.
  if (!b) return false;
  UiController().ClickWidget(b);
  return true;
}

// ---- the host and find screens' common parts ----

NetScreenBase::NetScreenBase(ScreenId id) : MenuScreenBase(id) {
  m_Cursor = UiRender().LoadBmpTexture("Menu\\Cursors\\CurMENUBullet.sqb", "HUD\\");
  m_CursorHotX = m_CursorHotY = 0;
  m_ShowLogos = false;
}

// Position and size are in units of an 800 by 600 layout and are scaled to pixels here. The text
// starts 4 units in and is 8 narrower than the box, so a width of 100 leaves 92 for text with 4
// free on both sides.
EditBox* NetScreenBase::AddEdit(float x, float y, float w, float h, int maxLength, std::uint32_t colour) {
  const float xs = UiScaleX(), ys = UiScaleY();
  auto* box = new EditBox(int(x * xs), int(y * ys), int(4 * xs), int(2 * ys), int((w - 8) * xs), nullptr,
                          "BlinkCursor.ifl", 1, colour);
  box->m_Width = int(w * xs);
  box->m_Height = int(h * ys);
  box->m_MaxLength = maxLength;
  box->m_OnPress = MpEditPress;
  box->m_Owner = this;
  // The box goes into two lists: m_Edits serves focus and typed keys, m_Controls holds it among
  // the screen's controls. A box missing from m_Edits would never be offered a key by
  // OfferToEdits.
  m_Edits.push_back(box);
  AppendControl(m_Controls, box, true);
  return box;
}

Control* NetScreenBase::AddButton(float x, float y, const char* folder, const char* name, bool pressed, bool disabled,
                                  void (*release)(Control*)) {
  // The picture names are built from one stem: "TCPIPBtn" gives "TCPIPBtn.sqb",
  // "TCPIPBtn_Pressed.sqb" and "TCPIPBtn_Disabled.sqb". The flags say which of the last two are
  // asked for.
  const std::string base = std::string(folder) + name;
  const std::string p = base + "_Pressed.sqb", d = base + "_Disabled.sqb";
  auto* c = new Control(int(x * UiScaleX()), int(y * UiScaleY()), (base + ".sqb").c_str(),
                        pressed ? p.c_str() : nullptr, nullptr);
  if (disabled) c->m_DisabledPic = UiRender().LoadBmpTexture(d.c_str(), "HUD\\");
  c->m_OnPress = Control::DefaultPress;
  // A null release means the default one; a caller that wants no reaction has to pass NoAction.
  c->m_OnRelease = release ? release : Control::DefaultRelease;
  c->m_Owner = this;
  AppendControl(m_Controls, c, true);
  return c;
}

Control* NetScreenBase::AddPicture(float x, float y, const char* path) {
  auto* c = new Control(int(x * UiScaleX()), int(y * UiScaleY()), path, nullptr, nullptr);
  c->m_OnPress = c->m_OnRelease = Control::NoAction;
  AppendControl(m_Controls, c, true);
  return c;
}

void NetScreenBase::AddPanel(const char* path) {
  Control* panel = MakeControl(40, 30, path, nullptr, nullptr);
  panel->m_OnPress = panel->m_OnRelease = Control::NoAction;
  // AddBelow puts the panel under the controls that exist by now, so a screen adds its buttons and
  // edit lines before it calls this.
  AddBelow(panel);
  m_Background = MakeControl(0, 0, "MENU\\NewMainMenu\\MenuBackground1024.sqb", nullptr, nullptr);
  m_Background->m_OnPress = m_Background->m_OnRelease = Control::NoAction;
  m_Default = m_Background;
}

bool NetScreenBase::OfferToEdits(InputCode code) {
  // A focused box that is hidden or disabled is passed over, and one that refuses the character
  // lets the search go on.
  for (EditBox* e : m_Edits)
    if (e->m_Focus && !e->m_Hidden && !e->m_Disabled && e->OnChar(int(code))) return true;
  return false;
}

void NetScreenBase::FocusEdit(EditBox* box) {
  // SetFocus runs on all boxes, which leaves at most one with the focus; a null box takes it from
  // all of them.
  for (EditBox* e : m_Edits) e->SetFocus(e == box);
  if (box) EditBox::OnPress(box);
}

void NetScreenBase::ChooseToggle(int provider) {
  Control* on = provider == 0 ? m_Tcpip : m_Modem;
  Control* off = provider == 0 ? m_Modem : m_Tcpip;
  // Returning early for the toggle that is already on means a second press can't switch both off.
  // A disabled provider can't be chosen, and the other one then stays as it was.
  if (!on || on->m_Disabled || on->m_On) return;
  // m_On holds the choice that ChosenProvider reads and m_PressedLook its appearance, so the two
  // change together.
  on->m_On = on->m_PressedLook = 1;
  if (off) off->m_On = off->m_PressedLook = 0;
}

int NetScreenBase::ChosenProvider() const {
  if (m_Tcpip && m_Tcpip->m_On) return 0;
  if (m_Modem && m_Modem->m_On) return 1;
  return -1;
}

void ShowNetFailure(int id, const char* detail) {
  std::unique_ptr<MessageBoxWindow> box = MessageBoxWindow::Create(mbOk);
  // The lines go in before RunModal, because the move there gives the box away. Without a text
  // list the box still opens, just empty.
  if (TextList* text = box->Text()) {
    text->AddJoinedFont(GetLocalString(id, ""), "<bmp\\HUD\\MessageBox\\ErrorSign.sqb>", 0xff000000u, 3, 0);
    // The detail may carry a name from the network: no pictures in it.
    if (detail && *detail) text->AddLine(detail, 0xff000000u, 2, 0, false);
  }
  MessageBoxWindow::RunModal(std::move(box));
}

// The toggles' press handler is shared by both screens.
void InstallProviderToggles(NetScreenBase* s, float tx, float ty, float mx, float my) {
  const char* folder = "Menu\\Multiplayer\\HostServer\\";
  // NoAction is passed for the release because null would bring in the default handler. The press
  // handler that AddButton installs is replaced in the loop below.
  s->m_Tcpip = s->AddButton(tx, ty, folder, "TCPIPBtn", true, false, Control::NoAction);
  s->m_Modem = s->AddButton(mx, my, folder, "ModemBtn", true, false, Control::NoAction);
  for (Control* t : {s->m_Tcpip, s->m_Modem}) {
    t->m_Toggle = 1;
    t->m_OnPress = MpTogglePress;
  }
}

// Each factory builds a new screen when it is called. The id given here is the one the screen's
// own constructor sets where that is visible, as with TimedMessage and MultiplayerWait, and the
// two should stay in step.
void RegisterMultiplayerScreens() {
  ScreenManager::RegisterScreen(ScreenId::MultiplayerMenu,
                                []() -> std::unique_ptr<Window> { return std::make_unique<MultiplayerMenu>(); });
  ScreenManager::RegisterScreen(ScreenId::NetSetup,
                                []() -> std::unique_ptr<Window> { return std::make_unique<NetSetupScreen>(); });
  ScreenManager::RegisterScreen(ScreenId::FindGame,
                                []() -> std::unique_ptr<Window> { return std::make_unique<FindGameScreen>(); });
  ScreenManager::RegisterScreen(ScreenId::Lobby,
                                []() -> std::unique_ptr<Window> { return std::make_unique<LobbyScreen>(); });
  ScreenManager::RegisterScreen(ScreenId::TimedMessage,
                                []() -> std::unique_ptr<Window> { return std::make_unique<OutOfMatchScreen>(); });
  ScreenManager::RegisterScreen(ScreenId::MultiplayerWait,
                                []() -> std::unique_ptr<Window> { return std::make_unique<WaitScreen>(); });
}
