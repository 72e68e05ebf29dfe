#ifndef KAVRO_COMMON_OPEN_FILES_H_
#define KAVRO_COMMON_OPEN_FILES_H_

#include <sys/types.h>

#include <string>

// Opens a file of the game the way both programs do: close-on-exec, never
// as a controlling terminal, and without waiting: O_NONBLOCK while opening
// makes a file that another program holds under a lease (a file server for
// its clients) a refusal at once (EWOULDBLOCK) instead of a wait for the
// holder; the descriptor blocks as usual afterwards. A directory is no file
// to hold records or news, as DOS never opened one: it is refused (EISDIR)
// even where it would open for reading. Returns -1 with errno set.
int OpenGameFile(const std::string& name, int flags, mode_t mode = 0666);

// Every file descriptor the program holds open, so that the failure report
// can close them all before it waits for a key.
void RegisterOpenFile(int fd);
void UnregisterOpenFile(int fd);
// Closes every registered descriptor; their owners then see them closed.
void CloseAllOpenFiles();
bool IsRegisteredOpenFile(int fd);

// Counts the calls of CloseAllOpenFiles. An owner that remembers the count
// from when it opened its file knows, when the count has moved on, that its
// descriptor was closed for it, even if the number has since been reused.
unsigned long OpenFilesGeneration();

// Closes an owner's descriptor, opened in the given generation, unless the
// failure report closed it already (the number may since belong to a newer
// file). Sets fd to -1. Returns 0, or the errno of a failed close.
int CloseOwnFile(int& fd, unsigned long generation);

#endif  // KAVRO_COMMON_OPEN_FILES_H_
