#include "tests/support/windows/program_runs.h"

#include <windows.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/support/file_bytes.h"

namespace test_support {

namespace {

std::wstring Widened(std::string_view text) {
  std::wstring wide;
  if (text.empty()) return wide;
  const int length =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  wide.resize(static_cast<std::size_t>(length));
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// A handle that the child inherits, and the test's own end, which it does not.
struct Pipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
};

Pipe MakePipe(bool childReads) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  Pipe pipe;
  if (!::CreatePipe(&pipe.read, &pipe.write, &inherited, 0)) throw std::runtime_error("CreatePipe failed");
  ::SetHandleInformation(childReads ? pipe.write : pipe.read, HANDLE_FLAG_INHERIT, 0);
  return pipe;
}

HANDLE OpenNul(DWORD access) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  return ::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0,
                       nullptr);
}

}  // namespace

std::wstring WindowsPath(std::string_view path) {
  std::wstring windows = Widened(path);
  for (wchar_t& c : windows) {
    if (c == L'/') c = L'\\';
  }
  if (!windows.empty() && windows[0] == L'\\') windows = L"Z:" + windows;
  return windows;
}

namespace {

WindowsRun Run(std::string_view program, std::string_view arguments, const std::string& directory,
               std::string_view input, Redirection redirection, std::chrono::milliseconds timeout);

}  // namespace

WindowsRun RunRedirected(std::string_view program, const std::string& directory, std::string_view input,
                         Redirection redirection, std::chrono::milliseconds timeout) {
  return Run(program, "", directory, input, redirection, timeout);
}

WindowsRun RunRedirectedWith(std::string_view program, std::string_view arguments,
                             const std::string& directory, std::string_view input, Redirection redirection) {
  return Run(program, arguments, directory, input, redirection, std::chrono::seconds(20));
}

AppendedLog::AppendedLog(std::string_view old) : old_(old) {
  static int made = 0;
  path_ = Utf8((std::filesystem::temp_directory_path() /
                ("kavro-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++made) + ".log"))
                   .wstring());
  SetFileBytes(path_, old_);
}

AppendedLog::~AppendedLog() { ::DeleteFileW(Utf16(path_).c_str()); }

WindowsRun AppendedLog::Run(std::string_view program, std::string_view arguments,
                            const std::string& directory, std::string_view input) const {
  const std::string line = "\"" + Utf8(WindowsPath(program)) + "\"" + (arguments.empty() ? "" : " ") +
                           std::string(arguments) + " >>\"" + path_ + "\" 2>&1";
  // cmd takes the first and the last quote of what follows /c away.
  return RunRedirectedWith("C:/windows/system32/cmd.exe", "/c \"" + line + "\"", directory, input,
                           Redirection::kPipes);
}

std::string AppendedLog::Bytes() const { return FileBytes(path_).value_or(""); }

std::wstring Utf16(std::string_view text) { return Widened(text); }

std::string Utf8(std::wstring_view text) {
  std::string narrow;
  if (text.empty()) return narrow;
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
  narrow.resize(static_cast<std::size_t>(length));
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length,
                        nullptr, nullptr);
  return narrow;
}

namespace {

WindowsRun Run(std::string_view program, std::string_view arguments, const std::string& directory,
               std::string_view input, Redirection redirection, std::chrono::milliseconds timeout) {
  HANDLE childInput = nullptr, childOutput = nullptr;
  Pipe in{}, out{}, err{};
  const std::wstring log = WindowsPath(directory + "/kavro-run.log");
  const std::wstring answers = WindowsPath(directory + "/kavro-answers.txt");
  if (redirection == Redirection::kAnswersFile) {
    const HANDLE file = ::CreateFileW(answers.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    if (file == INVALID_HANDLE_VALUE ||
        !::WriteFile(file, input.data(), static_cast<DWORD>(input.size()), &written, nullptr)) {
      throw std::runtime_error("cannot make the answers file");
    }
    ::CloseHandle(file);
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    childInput = ::CreateFileW(answers.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, &inherited,
                               OPEN_EXISTING, 0, nullptr);
    out = MakePipe(false);
    childOutput = out.write;
  } else if (redirection == Redirection::kNul) {
    childInput = OpenNul(GENERIC_READ);
    childOutput = OpenNul(GENERIC_WRITE);
  } else if (redirection == Redirection::kOneLog) {
    childInput = OpenNul(GENERIC_READ);
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    childOutput = ::CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                CREATE_ALWAYS, 0, nullptr);
    if (childOutput == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot make the log");
  } else {
    in = MakePipe(true);
    out = MakePipe(false);
    childInput = in.read;
    childOutput = out.write;
  }
  HANDLE error = redirection == Redirection::kOneLog ? childOutput : ::GetStdHandle(STD_ERROR_HANDLE);
  HANDLE errorCopy = nullptr;
  if (redirection == Redirection::kPipes) {
    err = MakePipe(false);
    error = err.write;
  }
  if (redirection == Redirection::kOnePipe || redirection == Redirection::kAnswersFile) {
    // A handle of its own to the same pipe, as a command prompt's 2>&1 makes.
    if (!::DuplicateHandle(::GetCurrentProcess(), childOutput, ::GetCurrentProcess(), &errorCopy, 0, TRUE,
                           DUPLICATE_SAME_ACCESS)) {
      throw std::runtime_error("DuplicateHandle failed");
    }
    error = errorCopy;
  }
  ::SetHandleInformation(error, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childInput;
  startup.hStdOutput = childOutput;
  startup.hStdError = error;
  std::wstring commandLine = L"\"" + WindowsPath(program) + L"\"";
  if (!arguments.empty()) commandLine += L" " + Widened(arguments);
  const std::wstring where = WindowsPath(directory);
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        where.c_str(), &startup, &process);
  const DWORD why = ::GetLastError();
  ::CloseHandle(childInput);
  ::CloseHandle(childOutput);
  if (errorCopy != nullptr) ::CloseHandle(errorCopy);
  if (err.write != nullptr) ::CloseHandle(err.write);
  if (!started) {
    if (in.write != nullptr) ::CloseHandle(in.write);
    if (out.read != nullptr) ::CloseHandle(out.read);
    if (err.read != nullptr) ::CloseHandle(err.read);
    throw std::runtime_error("CreateProcessW failed: " + std::to_string(why));
  }
  ::CloseHandle(process.hThread);

  WindowsRun run;
  std::thread writer, reader, errorReader;
  if (redirection == Redirection::kAnswersFile) {
    reader = std::thread([&] {
      char buffer[4096];
      DWORD got = 0;
      while (::ReadFile(out.read, buffer, sizeof buffer, &got, nullptr) && got > 0)
        run.output.append(buffer, got);
    });
  }
  if (redirection == Redirection::kPipes || redirection == Redirection::kOnePipe) {
    writer = std::thread([&, bytes = std::string(input)] {
      DWORD written = 0;
      if (!bytes.empty())
        ::WriteFile(in.write, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
      ::CloseHandle(in.write);  // the end of the input
    });
    reader = std::thread([&] {
      char buffer[4096];
      DWORD got = 0;
      while (::ReadFile(out.read, buffer, sizeof buffer, &got, nullptr) && got > 0)
        run.output.append(buffer, got);
    });
  }
  if (err.read != nullptr) {
    errorReader = std::thread([&] {
      char buffer[4096];
      DWORD got = 0;
      while (::ReadFile(err.read, buffer, sizeof buffer, &got, nullptr) && got > 0)
        run.errors.append(buffer, got);
    });
  }
  run.finished =
      ::WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
  if (!run.finished) ::TerminateProcess(process.hProcess, 1);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  if (run.finished && ::GetExitCodeProcess(process.hProcess, &code)) run.exitCode = code;
  ::CloseHandle(process.hProcess);
  if (writer.joinable()) writer.join();
  if (reader.joinable()) reader.join();
  if (errorReader.joinable()) errorReader.join();
  if (out.read != nullptr) ::CloseHandle(out.read);
  if (err.read != nullptr) ::CloseHandle(err.read);
  if (redirection == Redirection::kAnswersFile) ::DeleteFileW(answers.c_str());
  if (redirection == Redirection::kOneLog) {
    const HANDLE written = ::CreateFileW(log.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, 0, nullptr);
    char buffer[4096];
    DWORD got = 0;
    while (written != INVALID_HANDLE_VALUE && ::ReadFile(written, buffer, sizeof buffer, &got, nullptr) &&
           got > 0)
      run.output.append(buffer, got);
    if (written != INVALID_HANDLE_VALUE) ::CloseHandle(written);
    ::DeleteFileW(log.c_str());
  }
  return run;
}

}  // namespace

}  // namespace test_support
