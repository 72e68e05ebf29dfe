#ifndef KAVRO_COMMON_FILES_POSIX_OPEN_FILES_H_
#define KAVRO_COMMON_FILES_POSIX_OPEN_FILES_H_

#include <sys/types.h>

#include <string>

// Opens a file of the game the way both programs do: close-on-exec, never
// as a controlling terminal, and without waiting: O_NONBLOCK while opening
// makes a file that another program holds under a lease (a file server for
// its clients) a refusal at once (EWOULDBLOCK) instead of a wait for the
// holder; the descriptor blocks as usual afterwards. A directory is no file
// to hold records or news, as DOS never opened one: it is refused (EISDIR)
// even where it would open for reading. Returns -1 with errno set.
//
// Whoever may write a directory on the way must not be able to steer a
// program run by root (or by anyone else) into a file that they could not
// read or write themselves. The name is resolved one component at a time
// from the current directory (from the root, for a full name), each
// component opened as itself through the directory held before it, and
// every link met on the way (a link to a directory, a link that a link
// leads through, the last component) is judged before it is followed:
// - A symbolic link is followed only when its owner is the program's
//   effective user or root, or owns what it leads to as well (the file or
//   directory its target ends at); else the open fails with EACCES. A link
//   of root's lends nothing to what it leads into: the links beyond it are
//   judged the same way. Nothing is created through a link: with O_CREAT a
//   link that leads nowhere fails (EEXIST with O_EXCL, else ENOENT), and
//   creates no file at its end.
// - In a directory that someone other than the program's user and root may
//   write, anyone's link (root's, the program's user's) leads only to what
//   that directory's owner owns, and in one whose group or others may move
//   its entries (not sticky) no link is followed (EACCES): whoever may
//   rename or swap its entries could make a trusted link stand for another
//   name there.
// - An entry (the file, or a link on the way) that has another name
//   besides this one (a hard link) is refused (EACCES) unless the one who
//   can have made it, its directory's owner when no one else may write that
//   directory, is the program's user, root or the entry's owner. The
//   program's own file is no exception: a second name of it (say, of
//   ~/.ssh/authorized_keys) is a way into it for whoever else may write the
//   directory.
// - Only a regular file is opened: a FIFO, a device or a socket is refused
//   (EACCES) before anything opens it.
// The checks go through descriptors, so a name changed between them does
// not get past them, and the file opened is the one judged: its judged
// descriptor is opened again through /proc. Only /proc tells the name of
// an open file: without it a file or link whose second names would have
// to be counted (in a directory that others may write) is refused, saying
// so, and the rest is opened by its name again and kept only when it is
// the file judged.
// Where one of these rules refused, `rule` (if given) says which, in the
// words of the diagnostic line (OsError::rule); else it is left empty.
int OpenGameFile(const std::string& name, int flags, mode_t mode = 0666, std::string* rule = nullptr);

// The game directory that a command line names, reached by the same rules
// (from the root for a full name, else from the current directory), as an
// O_PATH descriptor, for the program to enter: -1 with errno set (ENOTDIR
// for a name that is no directory) and `rule` as above.
int OpenGameDirectory(const std::string& name, std::string* rule = nullptr);

#endif  // KAVRO_COMMON_FILES_POSIX_OPEN_FILES_H_
