// What a durable store costs: one record written as KAVROCFG writes it
// (the file layer's write and its sync), beside the bare pwrite of the same
// bytes, and a missing data file created (its name synced with the
// directory), in the directory that TMPDIR names. Run it on a real file
// system and on a tmpfs (TMPDIR=/dev/shm), where a sync costs next to
// nothing, to see what the disk adds.
//
//   StoreRecord/file_layer    OsFile::WriteWholeOrRestore: pwrite, fdatasync
//   StoreRecord/pwrite_only   the write alone, as it was before syncs
//   CreateDataFile            OpenDataFile on a missing name: create, sync
//                             the directory, open again; then removed

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "common/files/os_file.h"

namespace {

// A scratch directory under TMPDIR, made the current one while it lives.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/kavro-bench.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    if (::getcwd(previous_, sizeof previous_) == nullptr || ::chdir(path_.c_str()) != 0) {
      throw std::runtime_error("cannot enter " + path_);
    }
  }
  ~ScratchDirectory() {
    if (::chdir(previous_) != 0) std::perror("chdir");
    ::nftw(
        path_.c_str(), [](const char* p, const struct stat*, int, FTW*) { return ::remove(p); }, 8,
        FTW_DEPTH | FTW_PHYS);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

 private:
  std::string path_;
  char previous_[4096];
};

// A text record as KAVROCFG stores message A: its length, then its text.
const std::string kRecord = std::string("\x2A\0", 2) + "`2The dragon was seen near the inn, says A";

void BM_StoreRecord_FileLayer(benchmark::State& state) {
  const ScratchDirectory dir;
  OpenedFile opened = OpenDataFile("KAVRO.DAT");
  if (opened.error) {
    state.SkipWithError("cannot open KAVRO.DAT");
    return;
  }
  for (auto _ : state) {
    if (opened.file.WriteWholeOrRestore(0, kRecord)) {
      state.SkipWithError("the write failed");
      break;
    }
  }
}

void BM_StoreRecord_PwriteOnly(benchmark::State& state) {
  const ScratchDirectory dir;
  const int fd = ::open("KAVRO.DAT", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    state.SkipWithError("cannot open KAVRO.DAT");
    return;
  }
  for (auto _ : state) {
    if (::pwrite(fd, kRecord.data(), kRecord.size(), 0) != static_cast<ssize_t>(kRecord.size())) {
      state.SkipWithError("the write failed");
      break;
    }
  }
  ::close(fd);
}

void BM_CreateDataFile(benchmark::State& state) {
  const ScratchDirectory dir;
  for (auto _ : state) {
    OpenedFile opened = OpenDataFile("Kavro4.dat");
    if (opened.error) {
      state.SkipWithError("cannot create Kavro4.dat");
      break;
    }
    state.PauseTiming();
    opened.file.Close();
    ::unlink("Kavro4.dat");
    state.ResumeTiming();
  }
}

BENCHMARK(BM_StoreRecord_FileLayer)
    ->Name("StoreRecord/file_layer")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreRecord_PwriteOnly)
    ->Name("StoreRecord/pwrite_only")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreateDataFile)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
