// One posting run of KAVRO as a whole process, beside poster_baseline, a
// program that asks the system for the same work and nothing more.
//
//   PosterRun/*        wall time of fork, exec and wait; CPU time and the
//                      child's ru_maxrss from wait4 (which also counts the
//                      pages the fork copied from this process)
//   PosterFootprint/*  one run under ptrace: user-space instructions from
//                      exec to exit, counted by single-stepping (no hardware
//                      counters needed), and the peak resident set of the
//                      program's own image (VmHWM at exit)
//
// Every run posts: the chance is 1, the news file holds 4 KiB of old news
// ending in an end-of-file mark, and is put back before each run.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

void WriteFile(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("cannot write " + path);
  }
  ::close(fd);
}

class GameDirectory {
 public:
  GameDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/kavro-bench.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    std::string messages;
    for (int k = 0; k < 7; ++k) {
      const std::string text = "`2The dragon was seen near the inn, says message " + std::to_string(k + 1);
      messages.resize(static_cast<size_t>(k) * 128, '\0');
      messages.push_back(static_cast<char>(text.size()));
      messages.push_back('\0');
      messages += text;
    }
    WriteFile(path_ + "/KAVRO.DAT", messages);
    const float chance = 1;
    char bytes[4];
    std::memcpy(bytes, &chance, sizeof bytes);
    WriteFile(path_ + "/Kavro3.dat", std::string(bytes, 4));
    for (int line = 0; news_.size() < 4096; ++line)
      news_ += "  Old news, line " + std::to_string(line) + "\r\n";
    news_ += '\x1A';
    Reset();
  }
  ~GameDirectory() {
    ::nftw(
        path_.c_str(), [](const char* p, const struct stat*, int, FTW*) { return ::remove(p); }, 8,
        FTW_DEPTH | FTW_PHYS);
  }
  void Reset() const { WriteFile(path_ + "/lognow.txt", news_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string news_;
};

// In the child: the game directory, no terminal, then the program.
[[noreturn]] void ExecInGame(const char* binary, const std::string& dir) {
  const int null = ::open("/dev/null", O_RDWR);
  if (null < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
  ::dup2(null, STDIN_FILENO);
  ::dup2(null, STDOUT_FILENO);
  ::execl(binary, binary, static_cast<char*>(nullptr));
  ::_exit(127);
}

void BM_PosterRun(benchmark::State& state, const char* binary) {
  GameDirectory game;
  double cpuMicros = 0;
  long maxRssKiB = 0;
  for (auto _ : state) {
    state.PauseTiming();
    game.Reset();
    state.ResumeTiming();
    const pid_t pid = ::fork();
    if (pid == 0) ExecInGame(binary, game.path());
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the program failed");
      break;
    }
    cpuMicros += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    maxRssKiB = std::max(maxRssKiB, usage.ru_maxrss);
  }
  state.counters["cpu_us"] = benchmark::Counter(cpuMicros, benchmark::Counter::kAvgIterations);
  state.counters["ru_maxrss_KiB"] = static_cast<double>(maxRssKiB);
}

long VmHwmKiB(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/status";
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::strtol(line + 6, nullptr, 10);
  }
  std::fclose(file);
  return kib;
}

struct Footprint {
  std::uint64_t instructions = 0;
  long peakKiB = -1;
  bool ok = false;
};

Footprint MeasureFootprint(const char* binary, const std::string& dir) {
  Footprint result;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    ExecInGame(binary, dir);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);  // stopped at the exec
  if (!WIFSTOPPED(status)) return result;
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
  int signal = 0;
  for (;;) {
    if (::ptrace(PTRACE_SINGLESTEP, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal))) != 0)
      break;
    signal = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) || WIFSIGNALED(status)) return result;
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      result.peakKiB = VmHwmKiB(pid);
      break;
    }
    if (WSTOPSIG(status) == SIGTRAP) {
      ++result.instructions;
    } else {
      signal = WSTOPSIG(status);
    }
  }
  ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
  ::waitpid(pid, &status, 0);
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

void BM_PosterFootprint(benchmark::State& state, const char* binary) {
  GameDirectory game;
  Footprint footprint;
  for (auto _ : state) footprint = MeasureFootprint(binary, game.path());
  if (!footprint.ok) {
    state.SkipWithError("the program failed under ptrace");
    return;
  }
  state.counters["instructions"] = static_cast<double>(footprint.instructions);
  state.counters["peak_rss_KiB"] = static_cast<double>(footprint.peakKiB);
}

BENCHMARK_CAPTURE(BM_PosterRun, kavro, KAVRO_BINARY)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PosterRun, baseline, POSTER_BASELINE_BINARY)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PosterFootprint, kavro, KAVRO_BINARY)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PosterFootprint, baseline, POSTER_BASELINE_BINARY)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
