// The check that the data files and folders of the installation are present.
#pragma once
#include <string>

// True when every item is present. `text` receives the message for the first
// missing item; unless quiet, a warning box shows it at once.
bool CheckInstallation(std::string& text, bool quiet);
bool CheckFolderExists(const char* path, std::string& text);
bool CheckFileExists(const char* path, std::string& text);
bool CheckPackArchiveExists(const char* name, std::string& text);
