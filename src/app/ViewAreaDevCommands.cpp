/*
 * Switches the main selected actor's sight or fire area from the console by clicking the HUD's own
 * two buttons, then reports what the world holds afterwards.
 */
#include "app/ViewAreaDevCommands.h"

#include <cstring>

#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "console/Console.h"
#include "tactical/hud/MainHud.h"
#include "ui/Control.h"
#include "ui/ControllerLink.h"
#include "world/World.h"

namespace {

void DevViewArea(int argc, char** argv) {
  const char* usage = "Usage: dev_viewarea sight|fire|off   (the main man's area over the level, as the HUD's buttons)";
  if (argc != 2) return ConsolePrint(usage);
  const bool sight = std::strcmp(argv[1], "sight") == 0, fire = std::strcmp(argv[1], "fire") == 0;
  if (!sight && !fire && std::strcmp(argv[1], "off") != 0) return ConsolePrint(usage);
  MainHud* hud = MainHud::Instance();
  World* w = CurrentWorld();
  if (!hud || !w) return ConsolePrintf("%s: no tactical screen.", argv[0]);
  ZMonster* a = MainSelected();
  if (!a) return ConsolePrintf("%s: nobody is selected.", argv[0]);
  const int wanted = sight ? MainHud::hwFOVBtn : fire ? MainHud::hwFOFBtn : -1;
  // A button is clicked only when its state differs from the wanted one, so repeating a command
  // changes nothing. The state is read afresh for the second button, after the first click. For
  // "off" the id is -1, which matches neither, so a lit button is clicked.
  for (int id : {MainHud::hwFOVBtn, MainHud::hwFOFBtn}) {
    Control* c = hud->Widget(id);
    if (c && (c->m_On != 0) != (id == wanted)) UiController().ClickWidget(c);
  }
  // The answer comes from the world's area, not from the request.
  const ViewArea& area = w->m_ViewArea;
  if (!area.shown) return ConsolePrintf("%s: the area is off.", argv[0]);
  ConsolePrintf("%s: %s's %s area is on (drawn from the next frame).", argv[0], a->Name ? a->Name : "?",
                area.mode ? "sight" : "fire");
}

}  // namespace

void RegisterViewAreaDevCommands(Console& console) { console.RegisterCommand(DevViewArea, "dev_viewarea", true); }
