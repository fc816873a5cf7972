// Where the program's files live: settings, log, the default save folder.
// The one place that knows the rules, used by the settings, the log and both
// front ends. Portable mode: a config.ini beside the program keeps settings
// and log there. Otherwise the XDG base folders hold them:
//   settings  $XDG_CONFIG_HOME/skarrow/config.ini  (~/.config/skarrow/)
//   log       $XDG_STATE_HOME/skarrow/tolm.log     (~/.local/state/skarrow/)
// Every path is UTF-8 with '/' separators and no doubled separators.
#pragma once

#include <string>
#include <vector>

namespace locations {

// Which front end asks: they differ only in the default save folder.
enum class Front { Window, Terminal };

// The program's own folder, ending in '/'.
std::string ProgramFolder();
// True when a config.ini sits beside the program.
bool IsPortable();
std::string ConfigFile();
std::string LogFile();
// The save folder used when none is configured: the window saves into the
// user's download folder (XDG user dirs, else ~/Downloads) in "Skarrow"; the
// terminal saves into the current folder, as wget and curl do.
std::string DefaultSaveFolder(Front front);
// The folder a crawl saves into: the configured one with '~' expanded and
// separators cleaned, or the default when none is configured.
std::string SaveFolder(const std::string& configured, Front front);

// '\' (from an old config.ini) becomes '/', runs of '/' become one, and a
// trailing '/' goes (except for the root itself).
std::string CleanPath(std::string path);
// "~" or "~/..." at the start becomes the home folder.
std::string ExpandHome(const std::string& path);

// Makes sure a crawl can save into folder: creates it with its parents and
// checks that files can be made in it. On failure, problem is a status line
// naming the folder.
bool PrepareSaveFolder(const std::string& folder, std::string& problem);

} // namespace locations
