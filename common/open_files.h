#ifndef KAVRO_COMMON_OPEN_FILES_H_
#define KAVRO_COMMON_OPEN_FILES_H_

// Every file descriptor the program holds open, so that the failure report
// can close them all before it waits for a key.
void RegisterOpenFile(int fd);
void UnregisterOpenFile(int fd);
// Closes every registered descriptor; their owners then see them closed.
void CloseAllOpenFiles();
bool IsRegisteredOpenFile(int fd);

#endif  // KAVRO_COMMON_OPEN_FILES_H_
