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
//   SideBySide         all of it in one run, with the ratios to the minimal
//                      program: the posting run to /dev/null and through a
//                      pseudo-terminal of 80x25 (TERM=xterm, LANG=C.UTF-8),
//                      a run that does not post there, the bytes the
//                      terminal gets, and the instructions of one key typed
//                      in KAVROCFG (at the main menu's prompt, the average
//                      of 32 keys, each typed once the echo of the one
//                      before is there and the program waits again)
//
// Every run posts but the one that says it does not: the chance is 1 (a
// billion for that one, which draws a number below it all but never), the
// news file holds 4 KiB of old news ending in an end-of-file mark, and is
// put back before each run. Every program gets the same small environment.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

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
  explicit GameDirectory(float chance = 1) {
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

// The environment of every program run: the loader's start-up reads all
// of it, so each gets the same.
char* const* Environment() {
  static std::string home = std::string("HOME=") + (std::getenv("HOME") ? std::getenv("HOME") : "/");
  static char* environment[] = {const_cast<char*>("TERM=xterm"), const_cast<char*>("LANG=C.UTF-8"),
                                const_cast<char*>("PATH=/usr/bin:/bin"), home.data(), nullptr};
  return environment;
}

// In the child: the game directory, the terminal (a pseudo-terminal's
// other side, which becomes the controlling terminal of a new session) or
// none, then the program.
[[noreturn]] void ExecInGame(const char* binary, const std::string& dir, const char* terminal = nullptr) {
  int fd;
  if (terminal != nullptr) {
    ::setsid();
    fd = ::open(terminal, O_RDWR);
    if (fd >= 0) ::dup2(fd, STDERR_FILENO);
  } else {
    fd = ::open("/dev/null", O_RDWR);
  }
  if (fd < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
  ::dup2(fd, STDIN_FILENO);
  ::dup2(fd, STDOUT_FILENO);
  ::execle(binary, binary, static_cast<char*>(nullptr), Environment());
  ::_exit(127);
}

// A pseudo-terminal of 80x25, its master side here.
class Pty {
 public:
  Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
      throw std::runtime_error("no pty");
    name_ = ::ptsname(master_);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ::ioctl(master_, TIOCSWINSZ, &size);
  }
  ~Pty() { ::close(master_); }
  int master() const { return master_; }
  const char* name() const { return name_.c_str(); }
  // What the program wrote so far, waiting up to millis for the first byte.
  std::string Read(int millis) {
    std::string out;
    pollfd p{master_, POLLIN, 0};
    while (::poll(&p, 1, out.empty() ? millis : 0) > 0) {
      char buffer[4096];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  int master_ = -1;
  std::string name_;
};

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

Footprint MeasureFootprint(const char* binary, const std::string& dir, const char* terminal = nullptr) {
  Footprint result;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    ExecInGame(binary, dir, terminal);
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

// A run through the pseudo-terminal: its footprint and what the terminal got.
struct TerminalRun {
  Footprint footprint;
  std::string output;
};

TerminalRun RunOnTerminal(const char* binary, const std::string& dir) {
  Pty pty;
  TerminalRun run;
  run.footprint = MeasureFootprint(binary, dir, pty.name());
  run.output = pty.Read(100);
  return run;
}

// Counts the instructions of a running program from now to its exit,
// single-stepping it; steps: the count so far, for another thread.
void CountFromNow(pid_t pid, std::atomic<std::uint64_t>& steps) {
  if (::ptrace(PTRACE_SEIZE, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_EXITKILL)) != 0) return;
  ::ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr);
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::uint64_t count = 0;
  int signal = 0;
  for (;;) {
    if (::ptrace(PTRACE_SINGLESTEP, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal))) != 0)
      break;
    signal = 0;
    if (::waitpid(pid, &status, 0) != pid || WIFEXITED(status) || WIFSIGNALED(status)) break;
    if (WSTOPSIG(status) == SIGTRAP) {
      steps.store(++count, std::memory_order_relaxed);
    } else {
      signal = WSTOPSIG(status);
    }
  }
}

// Keys typed at KAVROCFG's menu prompt, one at a time: each once the echo
// of the one before is there and the program has gone back to waiting (no
// instruction counted for a while). The program runs freely until it waits
// at the prompt (its menu's tones would take long single-stepped), and is
// counted from there; the tracer runs on a thread of its own, as it waits
// for every step. Negative where the program did not get that far.
double InstructionsPerKey(int keys) {
  // A configuration whose guide has been read: KAVROCFG starts at its menu.
  const GameDirectory game;
  const std::string dir = game.path() + "/config";
  if (::mkdir(dir.c_str(), 0755) != 0) return -1;
  std::string marker(
      "\x04\x00"
      "done",
      6);
  marker.resize(128, '\0');
  WriteFile(dir + "/Kavro2.Dat", marker);
  Pty pty;
  const pid_t pid = ::fork();
  if (pid == 0) ExecInGame(KAVROCFG_BINARY, dir, pty.name());
  std::string shown;
  // The cursor is shown only while a line is typed.
  constexpr std::string_view kCursorShown = "\x1b[?25h";
  for (int i = 0; i < 1000 && shown.find(kCursorShown) == std::string::npos; ++i) shown += pty.Read(10);
  for (std::string more = "-"; !more.empty();) {
    more = pty.Read(300);
    shown += more;
  }
  const bool atPrompt = shown.find(kCursorShown) != std::string::npos;
  std::atomic<std::uint64_t> steps{0};
  std::thread tracer([&] { CountFromNow(pid, steps); });
  // Reads what comes until no instruction was counted for quietMillis
  // (long enough that a busy machine's pause of the tracer is not taken
  // for the program waiting).
  auto settle = [&](int quietMillis) {
    std::uint64_t last = steps.load();
    for (int quiet = 0; quiet < quietMillis; quiet += 10) {
      shown += pty.Read(10);
      const std::uint64_t now = steps.load();
      if (now != last) quiet = 0;
      last = now;
    }
    return last;
  };
  const std::uint64_t before = settle(1000);
  int typed = 0;
  for (; atPrompt && typed < keys; ++typed) {
    const auto echoes = std::count(shown.begin(), shown.end(), 'w');
    if (::write(pty.master(), "w", 1) != 1) break;
    for (int i = 0; i < 3000 && std::count(shown.begin(), shown.end(), 'w') == echoes; ++i)
      shown += pty.Read(10);
    settle(200);
  }
  const std::uint64_t after = settle(1000);
  // Ctrl+C ends it. Only the tracer waits for it meanwhile: a wait here
  // would take the tracer's stops.
  if (::write(pty.master(), "\x03", 1) != 1) ::kill(pid, SIGKILL);
  tracer.join();
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  if (!atPrompt || typed != keys) return -1;
  return static_cast<double>(after - before) / keys;
}

void BM_SideBySide(benchmark::State& state) {
  GameDirectory game;
  GameDirectory missing(1e9f);
  Footprint kavroNull, baselineNull;
  TerminalRun kavroTerminal, baselineTerminal, notPosting;
  double perKey = 0;
  for (auto _ : state) {
    game.Reset();
    kavroNull = MeasureFootprint(KAVRO_BINARY, game.path());
    game.Reset();
    baselineNull = MeasureFootprint(POSTER_BASELINE_BINARY, game.path());
    game.Reset();
    kavroTerminal = RunOnTerminal(KAVRO_BINARY, game.path());
    game.Reset();
    baselineTerminal = RunOnTerminal(POSTER_BASELINE_BINARY, game.path());
    missing.Reset();
    notPosting = RunOnTerminal(KAVRO_BINARY, missing.path());
    perKey = InstructionsPerKey(32);
  }
  for (const Footprint* f : {&kavroNull, &baselineNull, &kavroTerminal.footprint, &baselineTerminal.footprint,
                             &notPosting.footprint}) {
    if (!f->ok) {
      state.SkipWithError("a program failed under ptrace");
      return;
    }
  }
  auto ratio = [](const Footprint& a, const Footprint& b) {
    return static_cast<double>(a.instructions) / static_cast<double>(b.instructions);
  };
  state.counters["null_instructions"] = static_cast<double>(kavroNull.instructions);
  state.counters["null_minimal"] = static_cast<double>(baselineNull.instructions);
  state.counters["null_ratio"] = ratio(kavroNull, baselineNull);
  state.counters["null_peak_KiB"] = static_cast<double>(kavroNull.peakKiB);
  state.counters["pty_instructions"] = static_cast<double>(kavroTerminal.footprint.instructions);
  state.counters["pty_minimal"] = static_cast<double>(baselineTerminal.footprint.instructions);
  state.counters["pty_ratio"] = ratio(kavroTerminal.footprint, baselineTerminal.footprint);
  state.counters["pty_peak_KiB"] = static_cast<double>(kavroTerminal.footprint.peakKiB);
  state.counters["pty_bytes"] = static_cast<double>(kavroTerminal.output.size());
  state.counters["miss_instructions"] = static_cast<double>(notPosting.footprint.instructions);
  state.counters["miss_ratio"] = ratio(notPosting.footprint, baselineTerminal.footprint);
  state.counters["miss_bytes"] = static_cast<double>(notPosting.output.size());
  state.counters["key_instructions"] = perKey;
  std::fprintf(stderr,
               "posting run, to /dev/null:       %9llu instructions, %.2fx the minimal %llu, peak %ld KiB\n"
               "posting run, to a terminal:      %9llu instructions, %.2fx the minimal %llu, peak %ld KiB, "
               "%zu bytes (the minimal: the same %zu)\n"
               "not posting, to a terminal:      %9llu instructions, %.2fx, peak %ld KiB, %zu bytes\n"
               "KAVROCFG, a key typed:           %9.0f instructions\n",
               static_cast<unsigned long long>(kavroNull.instructions), ratio(kavroNull, baselineNull),
               static_cast<unsigned long long>(baselineNull.instructions), kavroNull.peakKiB,
               static_cast<unsigned long long>(kavroTerminal.footprint.instructions),
               ratio(kavroTerminal.footprint, baselineTerminal.footprint),
               static_cast<unsigned long long>(baselineTerminal.footprint.instructions),
               kavroTerminal.footprint.peakKiB, kavroTerminal.output.size(), baselineTerminal.output.size(),
               static_cast<unsigned long long>(notPosting.footprint.instructions),
               ratio(notPosting.footprint, baselineTerminal.footprint), notPosting.footprint.peakKiB,
               notPosting.output.size(), perKey);
}

BENCHMARK(BM_SideBySide)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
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
