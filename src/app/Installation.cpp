/*
 * Tests that the files, folders and pack archives listed here are present and reports the first
 * one that is not. CheckInstallation walks kItems in order and hands each entry to the checker for
 * its kind, which returns true or fills `text` with a localised message. The walk ends at the
 * first failure, so `text` holds a single message, which goes to the log and, unless quiet, into a
 * warning box.
 */
#include "app/Installation.h"

#include "core/LocalStrings.h"
#include "core/Log.h"
#include "packages/PackArchive.h"
#include "platform/fs/FileSystem.h"
#include "platform/msgbox/MessageBox.h"

namespace {

// Short names for the kinds, used by the table and by the switch in CheckInstallation.
constexpr auto kFile = InstallationItem::kFile;
constexpr auto kFolder = InstallationItem::kFolder;
constexpr auto kPack = InstallationItem::kPack;

// In the order they are tested; the first missing one stops the check.
constexpr InstallationItem kItems[] = {
    {kFile, "autocamera.def"},
    {kFile, "autocamera.cfg"},
    {kFolder, "Log"},
    {kPack, "Fonts"},
    {kPack, "bmp1"},
    {kPack, "media1"},
    {kPack, "actors1"},
    {kFolder, "Actors\\Monsters"},
    {kFolder, "INI"},
    {kFile, "INI\\ActorsBase.ini"},
    {kFile, "INI\\Items\\AddonInfo"},
    {kFile, "INI\\Items\\AmmoInfo"},
    {kFile, "INI\\Items\\ArmourInfo"},
    {kFile, "INI\\Items\\AttachTypes"},
    {kFile, "INI\\bulletmaps.ini"},
    {kFile, "INI\\Items\\CaliberInfo"},
    {kFile, "INI\\Cars.ini"},
    {kFile, "INI\\Test\\characters.ini"},
    {kFile, "INI\\Items\\ClipInfo"},
    {kFile, "INI\\Coefs.ini"},
    {kFile, "INI\\Credits.ini"},
    {kFile, "INI\\Economy.ini"},
    {kFile, "INI\\fog.ini"},
    {kFile, "INI\\Items\\GrenadeInfo"},
    {kFile, "INI\\Items\\ItemBones.ini"},
    {kFile, "INI\\Items\\ItemInfo"},
    {kFile, "INI\\Items\\Items"},
    {kFile, "INI\\Items\\ItemsRotation"},
    {kFile, "INI\\Items\\KeyItems"},
    {kFile, "INI\\matdesc"},
    {kFile, "INI\\Materials"},
    {kFile, "INI\\Items\\MineInfo"},
    {kFile, "INI\\ModelMap"},
    {kFile, "INI\\NickNames"},
    {kFile, "INI\\Outro"},
    {kFile, "INI\\Pockets.ini"},
    {kFile, "INI\\Sounds"},
    {kFile, "INI\\Items\\WeaponInfo"},
    {kFile, "INI\\KeyPlaceBitmaps"},
    {kFile, "INI\\SectorMapParams"},
    {kFile, "INI\\Phrases"},
    {kFile, "INI\\Test\\FastStart.ini"},
    {kFile, "INI\\Items\\FlashParam.ini"},
    {kFile, "INI\\Test\\MinMaxSkills.ini"},
    {kFile, "INI\\Test\\Tables"},
    {kFile, "INI\\Test\\Test"},
    {kFile, "INI\\Test\\SelectCharHUD_Inv.ini"},
    {kFile, "INI\\MusicManager.ini"},
    {kFolder, "Scenarios"},
    {kFolder, "Scenarios\\!Received!"},
    {kFolder, "Quests"},
    {kFolder, "Quests\\QST"},
    {kFolder, "Saves"},
    {kFolder, "Saves\\Shots"},
    {kFolder, "Saves\\GamePlay"},
    {kFolder, "Saves\\HallOfFame"},
    {kFolder, "Shots"},
    {kFolder, "Sounds"},
    {kFolder, "WorldINI"},
    {kFile, "WorldINI\\AIMan.ini"},
    {kFile, "WorldINI\\General.ini"},
    {kFile, "WorldINI\\NDF.ini"},
    {kFile, "WorldINI\\NDF.ini"},
    {kFile, "WorldINI\\Player.ini"},
    {kFile, "WorldINI\\OrderCoef.ini"},
    {kFile, "WorldINI\\TerrainPaths.grf"},
    {kFile, "WorldINI\\World.ini"},
    {kFile, "WorldINI\\AttackDefendPlaces.ini"},
    {kFolder, "WorldINI\\Sectors"},
};

}  // namespace

// The span refers to the constant table, which lives as long as the program, so callers may keep
// it.
std::span<const InstallationItem> InstallationItems() { return kItems; }

// Like the other two checkers, it writes `text` only on failure.
bool CheckFolderExists(const char* path, std::string& text) {
  if (plat::fs::IsFolder(path)) return true;
  text = FormatLocal(678, "The folder \"%s\" is missing.", path);
  return false;
}

bool CheckFileExists(const char* path, std::string& text) {
  if (plat::fs::Exists(path)) return true;
  text = FormatLocal(679, "The file \"%s\" is missing.", path);
  return false;
}

bool CheckPackArchiveExists(const char* name, std::string& text) {
  // Being there is not enough for a pack: it has to open.
  PackArchive pack;
  if (pack.Open(name)) return true;
  // Both files there but refused: the log says why; the player learns that
  // it is damaged, not gone.
  std::string base = name;
  // For "Fonts" this looks for Fonts.sqp and Fonts.sqi. With both there the pack is called
  // damaged; with either one gone it is called missing.
  if (plat::fs::IsFile(base + ".sqp") && plat::fs::IsFile(base + ".sqi"))
    text = FormatLocal(1010, "The pack archive \"%s\" is damaged.", name);
  else
    text = FormatLocal(680, "The pack archive \"%s\" is missing.", name);
  return false;
}

bool CheckInstallation(std::string& text, bool quiet) {
  // Cleared first, so that a message from an earlier check does not outlive a check that passes.
  text.clear();
  bool ok = true;
  // An exception from a checker becomes a failed check with a general message and does not reach
  // the caller.
  try {
    for (const InstallationItem& item : kItems) {
      switch (item.kind) {
        case kFile:
          ok = CheckFileExists(item.name, text);
          break;
        case kFolder:
          ok = CheckFolderExists(item.name, text);
          break;
        case kPack:
          ok = CheckPackArchiveExists(item.name, text);
          break;
      }
      // The breaks above leave only the switch; this one leaves the loop, before the next item
      // could overwrite `ok` and the message.
      if (!ok) break;
    }
  } catch (...) {
    text = GetLocalString(681, "The installation could not be checked.");
    // Set by hand, since a checker that threw never assigned its result and `ok` is still true
    // from the item before.
    ok = false;
  }
  if (ok) LogInfo("Installation check: every file, folder and pack is there");
  if (!ok) {
    // Logged even when quiet, which holds back only the box. The message goes in as an argument
    // and not as the format, so a percent sign in it does no harm.
    LogMessage(5, "%s", text.c_str());
    if (!quiet)
      plat::msgbox::MessageBox(text.c_str(), GetLocalString(930, "SQ Project"),
                               plat::msgbox::MB_SYSTEMMODAL | plat::msgbox::MB_ICONWARNING);
  }
  return ok;
}
