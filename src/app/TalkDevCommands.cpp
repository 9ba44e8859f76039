/*
 * Registers two console commands: one opens a dialogue between two named actors, the other lists
 * the key places of the current sector and switches their drawing on or off. The switch is a
 * file-wide flag that DevKeyPlaces sets and QueueKeyPlaceDevOverlay reads when it queues the boxes
 * and names. Registering the commands clears the flag again.
 */
#include "app/TalkDevCommands.h"

#include <cstdio>
#include <string>

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "app/AppControllerHooks.h"
#include "app/GameApplication.h"
#include "app/Hooks.h"
#include "console/Console.h"
#include "core/Maths.h"
#include "quest/KeyPlaces.h"
#include "quest/QuestHooks.h"
#include "quest/Talk.h"
#include "render/Overlay2D.h"
#include "render/RenderBatch.h"

namespace {

constexpr std::uint32_t kQuestPlace = 0xFFFFC040u, kShopPlace = 0xFF40FF80u, kOtherPlace = 0xFFA0A0FFu;
bool g_showPlaces = false;

void DevTalk(int argc, char** argv) {
  if (argc < 2 || argc > 3) return ConsolePrint("Usage: dev_talk NAME [SPEAKER]   (speaker: the main selected)");
  ZMonster* listener = FindMonsterByName(argv[1]);
  if (!listener) return ConsolePrintf("%s: no actor is named \"%s\".", argv[0], argv[1]);
  // The speaker is looked up by name only when a third argument is given, so the failed lookup
  // below is reported only in that case.
  ZMonster* speaker = argc == 3 ? FindMonsterByName(argv[2]) : MainSelected();
  if (argc == 3 && !speaker) return ConsolePrintf("%s: no actor is named \"%s\".", argv[0], argv[2]);
  if (speaker == listener) return ConsolePrintf("%s: %s cannot talk to himself.", argv[0], argv[1]);
  if (listener->IsDead()) return ConsolePrintf("%s: %s is dead.", argv[0], argv[1]);
  // The dialogue takes the keys: the console steps aside.
  if (gConsole && gConsole->IsOpen()) gConsole->Close();
  if (!StartTalk(speaker, listener)) ConsolePrintf("%s: the dialogue could not be opened.", argv[0]);
}

const char* TypeName(int type) {
  switch (type) {
    case kpShop:
      return "shop";
    case kpQuest:
      return "quest";
    default:
      return "other";
  }
}

void DevKeyPlaces(int argc, char** argv) {
  // The argument must be exactly "0" or "1"; "01" or "on" falls through to the usage text. With no
  // argument the flag keeps its value and only the list is printed.
  if (argc == 2 && (argv[1] == std::string("0") || argv[1] == std::string("1"))) {
    g_showPlaces = argv[1][0] == '1';
  } else if (argc != 1) {
    return ConsolePrint("Usage: dev_keyplaces [0|1]   (1 draws the boxes and names)");
  }
  // The list covers the current sector only, while the last line also gives the total over all
  // sectors.
  const int sector = QuestNeighbours().CurrentSector();
  int here = 0;
  for (const auto& p : KeyPlaces()) {
    if (p->sector != sector) continue;
    ++here;
    ConsolePrintf("  %s (%s%s) at %.1f %.1f %.1f size %.1f %.1f %.1f", p->name.c_str(), TypeName(p->type),
                  p->active ? ", active" : "", p->center.x, p->center.y, p->center.z, p->size.x, p->size.y, p->size.z);
  }
  ConsolePrintf("%s: %d places in this sector (%d in all), drawing %s.", argv[0], here, int(KeyPlaces().size()),
                g_showPlaces ? "on" : "off");
}

void Edge(const Vec3& a, const Vec3& b, std::uint32_t c) {
  const LineVertex3D v[2] = {{a.x, a.y, a.z, c}, {b.x, b.y, b.z, c}};
  QueueLineBatch3D(v, 2, 2 /* line list */, true, false);
}

}  // namespace

void QueueKeyPlaceDevOverlay() {
  // Nothing is queued while the flag is off. The application is needed too, for the back buffer
  // size and the projection used to place the names.
  if (!g_showPlaces || !gApp) return;
  const int sector = QuestNeighbours().CurrentSector();
  Matrix4 view;
  const bool hasView = controller_shell::GetViewMatrix(&view);
  for (const auto& p : KeyPlaces()) {
    if (p->sector != sector) continue;
    const std::uint32_t c = p->type == kpQuest ? kQuestPlace : p->type == kpShop ? kShopPlace : kOtherPlace;
    const Vec3 lo = p->center - p->size, hi = p->center + p->size;  // half sizes
    Vec3 corner[8];
    // Bits 0, 1 and 2 of the index choose the high side in x, y and z: corner 5 (binary 101) is
    // hi.x, lo.y, hi.z.
    for (int i = 0; i < 8; ++i) corner[i] = Vec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
    // Two corners share an edge when their indices differ in one bit. Going only from a clear bit
    // to a set one queues each of the 12 edges once: corner 0 leads to 1, 2 and 4, corner 7 to
    // none.
    for (int i = 0; i < 8; ++i)
      for (int bit = 1; bit < 8; bit <<= 1)
        if (!(i & bit)) Edge(corner[i], corner[i | bit], c);
    // Without a view matrix the name cannot be projected, but the box is still queued.
    if (!hasView) continue;
    Vec3 screen;
    const Viewport vp{0, 0, gApp->m_BackBufferWidth, gApp->m_BackBufferHeight, 0, 1};
    // The name is anchored at the middle of the box's top face. The depth test below drops names
    // whose point projects outside the near and far planes.
    Vec3Project(screen, Vec3(p->center.x, hi.y, p->center.z), vp, gApp->m_Projection, view, Matrix4::Identity());
    if (screen.z > 0 && screen.z < 1) gOverlay.QueueText(int(screen.x), int(screen.y), p->name.c_str(), c, 3);
  }
}

void RegisterTalkDevCommands(Console& console) {
  // A new console (a new game) starts with the places hidden.
  g_showPlaces = false;
  console.RegisterCommand(DevTalk, "dev_talk", true);
  console.RegisterCommand(DevKeyPlaces, "dev_keyplaces", true);
}
