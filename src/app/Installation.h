// The check that the data files and folders of the installation are present.
#pragma once
#include <span>
#include <string>

struct InstallationItem {
  enum Kind { kFile, kFolder, kPack };
  Kind kind;
  const char* name;
};

// The items in the order they are tested.
std::span<const InstallationItem> InstallationItems();

// True when every item is present. `text` receives the message for the first
// missing item; unless quiet, a warning box shows it at once.
bool CheckInstallation(std::string& text, bool quiet);
bool CheckFolderExists(const char* path, std::string& text);
bool CheckFileExists(const char* path, std::string& text);
bool CheckPackArchiveExists(const char* name, std::string& text);
