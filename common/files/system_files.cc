// The running system's primitives, one for the whole program.

#include "common/files/system_file_system.h"

FileSystem& SystemFiles() {
  // Made as the program is loaded, nothing to do at its end.
  static constinit SystemFileSystem system;
  return system;
}
