/*
 * Puts a question or a message to the player in a modal box, once a window is known to exist.
 * Without one, the text goes to the log and the call returns at once.
 */
#include "app/Questions.h"

#include <memory>
#include <utility>

#include "core/Log.h"
#include "platform/window/Window.h"
#include "ui/MessageBox.h"
#include "ui/TextList.h"

bool AskYesNo(const char* text) {
  if (!plat::window::HasWindow()) {
    LogMessage(4, "No window to ask in; answering No: %s", text ? text : "");
    return false;
  }
  // Any result other than mbYes counts as No.
  return MessageBoxWindow::Show(text ? text : "", mbYes | mbNo) == mbYes;
}

void ShowMessage(const char* line1, const char* line2) {
  if (!plat::window::HasWindow()) {
    LogMessage(4, "No window to show a message in: %s %s", line1 ? line1 : "", line2 ? line2 : "");
    return;
  }
  std::unique_ptr<MessageBoxWindow> box = MessageBoxWindow::Create(mbOk);
  // A box without a text list still runs, only without these lines.
  if (TextList* text = box->Text()) {
    text->AddJoinedFont(line1 ? line1 : "", "<bmp\\HUD\\MessageBox\\ErrorSign.sqb>", 0xFF000000u, 3, 0);
    // The second line may hold a name typed by the player: no pictures in it.
    if (line2 && *line2) text->AddLine(line2, 0xFF000000u, 2, 0, false);
  }
  MessageBoxWindow::RunModal(std::move(box));
}
