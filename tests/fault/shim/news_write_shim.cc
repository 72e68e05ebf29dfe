// Preloaded into KAVRO (LD_PRELOAD) by the fault suite, to make the news
// entry's write fail where a real disk would, on lognow.txt alone:
//   KAVRO_SHIM_FAIL=sync   every fdatasync of it fails with EIO, after the
//                          write went in whole;
//   KAVRO_SHIM_FAIL=short  every write of it takes only the first half of
//                          its bytes, as a disk that fills up does.
// And it plays the game's part at the worst moment: just before any
// ftruncate of the news file, it appends one line to it through a
// descriptor of its own, as a program that appends without a lock may do
// at any time, and notes that line in lognow.txt.appended, so that the
// test knows to look for it.

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr char kNewsName[] = "/lognow.txt";
constexpr char kGameLine[] = "a line the game appended\r\n";

// Whether fd stands for the news file.
bool IsNewsFile(int fd, char* path, size_t size) {
  char self[32];
  snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(self, path, size - 1);
  if (length <= 0) return false;
  path[length] = '\0';
  const size_t name = sizeof kNewsName - 1;
  return static_cast<size_t>(length) >= name && strcmp(path + length - name, kNewsName) == 0;
}

bool Failing(const char* what) {
  const char* mode = getenv("KAVRO_SHIM_FAIL");
  return mode != nullptr && strcmp(mode, what) == 0;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Appends bytes to the file of that path, on a descriptor of its own.
void AppendTo(const char* path, const char* bytes) {
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  (void)!Next<ssize_t (*)(int, const void*, size_t)>("write")(fd, bytes, strlen(bytes));
  close(fd);
}

}  // namespace

extern "C" {

int fdatasync(int fd) {
  char path[4096];
  if (Failing("sync") && IsNewsFile(fd, path, sizeof path)) {
    errno = EIO;
    return -1;
  }
  return Next<int (*)(int)>("fdatasync")(fd);
}

ssize_t write(int fd, const void* bytes, size_t count) {
  char path[4096];
  if (Failing("short") && count > 1 && IsNewsFile(fd, path, sizeof path)) count /= 2;
  return Next<ssize_t (*)(int, const void*, size_t)>("write")(fd, bytes, count);
}

ssize_t pwrite64(int fd, const void* bytes, size_t count, off64_t offset) {
  char path[4096];
  if (Failing("short") && count > 1 && IsNewsFile(fd, path, sizeof path)) count /= 2;
  return Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64")(fd, bytes, count, offset);
}

ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset) {
  return pwrite64(fd, bytes, count, offset);
}

int ftruncate64(int fd, off64_t length) {
  char path[4096];
  if (IsNewsFile(fd, path, sizeof path)) {
    AppendTo(path, kGameLine);
    strncat(path, ".appended", sizeof path - strlen(path) - 1);
    AppendTo(path, kGameLine);
  }
  return Next<int (*)(int, off64_t)>("ftruncate64")(fd, length);
}

int ftruncate(int fd, off_t length) { return ftruncate64(fd, length); }

}  // extern "C"
