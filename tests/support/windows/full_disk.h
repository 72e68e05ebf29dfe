#ifndef KAVRO_TESTS_SUPPORT_WINDOWS_FULL_DISK_H_
#define KAVRO_TESTS_SUPPORT_WINDOWS_FULL_DISK_H_

// A disk that is really full, for the Windows programs under Wine: a small
// tmpfs that tests/windows/on_small_disk.sh mounts for each test where the
// Wine server sees it (in the mount namespace of tests/windows/run.sh) and
// makes the test's scratch directories live on (KAVRO_SCRATCH_BASE).

#include <string>

namespace test_support {

// Whether this test runs on such a disk; why not in `why` when it does not.
bool OnSmallDisk(std::string* why);

// Writes a file named "filler" into the current directory until the disk
// takes no further byte: whole blocks, then single bytes.
void FillUp();

// Makes empty files (fill0, fill1, ...) in the current directory until the
// disk's table of files takes no further one.
void FillFileTable();

}  // namespace test_support

#endif  // KAVRO_TESTS_SUPPORT_WINDOWS_FULL_DISK_H_
