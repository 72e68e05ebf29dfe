#ifndef KAVRO_COMMON_OPEN_FILES_H_
#define KAVRO_COMMON_OPEN_FILES_H_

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

#endif  // KAVRO_COMMON_OPEN_FILES_H_
