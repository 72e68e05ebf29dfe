#include "common/open_files.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {
std::vector<int>& OpenFiles() {
  static std::vector<int> files;
  return files;
}
unsigned long& Generation() {
  static unsigned long generation = 0;
  return generation;
}
}  // namespace

void RegisterOpenFile(int fd) { OpenFiles().push_back(fd); }

void UnregisterOpenFile(int fd) { std::erase(OpenFiles(), fd); }

bool IsRegisteredOpenFile(int fd) {
  const auto& files = OpenFiles();
  return std::find(files.begin(), files.end(), fd) != files.end();
}

void CloseAllOpenFiles() {
  for (int fd : OpenFiles()) ::close(fd);
  OpenFiles().clear();
  ++Generation();
}

unsigned long OpenFilesGeneration() { return Generation(); }
