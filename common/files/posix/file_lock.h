#ifndef KAVRO_COMMON_FILES_POSIX_FILE_LOCK_H_
#define KAVRO_COMMON_FILES_POSIX_FILE_LOCK_H_

// A write lock on a whole file, for a writer that must not meet another
// one: a POSIX record lock through fcntl, the family that DOS emulators,
// Samba and Wine map their own locks onto and that NFS carries to the
// server (flock locks meet none of them). Where the kernel has them the
// lock belongs to the open file description (F_OFD_SETLK): it stays while
// the descriptor's flags change, and only closing that description (or
// UnlockFile) gives it back. Older kernels get the classic process lock,
// which closing any descriptor of the file gives back.

// Takes the lock without waiting. Returns 0 when it is held now, else the
// errno: EWOULDBLOCK when another program holds a lock on the file
// (whichever of EAGAIN and EACCES the system says), anything else when the
// file cannot be locked at all (ENOLCK: a network file system without a
// lock service; EINVAL, EOPNOTSUPP: a file system without record locks).
int TryLockForWriting(int fd);

// Gives back the lock that TryLockForWriting took on fd.
void UnlockFile(int fd);

#endif  // KAVRO_COMMON_FILES_POSIX_FILE_LOCK_H_
