#ifndef KAVRO_COMMON_FILES_PATH_WALK_H_
#define KAVRO_COMMON_FILES_PATH_WALK_H_

// The way to a game file or to the game directory, one component at a
// time from the current directory (from the root, for a full name), each
// looked at as itself through the directory held before it, so that no
// step is taken by the system unjudged and a name changed meanwhile
// changes nothing already judged; every link met on the way, one to a
// directory as well as the last, is judged before it is followed, and the
// file at the end is judged in its own directory (link_judge.h gives the
// rules). The file opened is the very file judged (FileSystem::OpenLooked):
// nothing put under its name since, not even a device for a moment. Each
// step gives one result: the walk goes on, or it ends with the file or the
// directory, or with the refusal and the rule that refused.

#include <string>

#include "common/files/file_system.h"

// Opens the existing file `name` names with `access`. A link that leads to
// no file is refused (kMissing, by its rule), a directory at the end too
// (kADirectory).
Result<FileHandle> OpenGameFile(FileSystem& system, const std::string& name, Access access);

// Makes the file `name` names anew, where its name is: never through a
// link, never over a name that exists (kExists, for a link to nothing as
// well). Made by a program that may give its files away in a directory of
// someone else's, it is given to the directory's owner at once, so that a
// run as root never takes the board's files; then its name is synced to
// disk, and where that fails the file is taken back, so that a failed
// creation leaves no file (the sync's refusal is a write's).
Result<FileHandle> CreateGameFile(FileSystem& system, const std::string& name, Access access);

// The directory `name` names, reached by the same rules, held (with all it
// needs held on the way) until the object goes. kNotADirectory for a file.
Result<Place> ReachGameDirectory(FileSystem& system, const std::string& name);

#endif  // KAVRO_COMMON_FILES_PATH_WALK_H_
