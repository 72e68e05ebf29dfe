// The least a posting run must ask of the system, for poster_bench to weigh
// KAVRO against: open the two data files and the news file, read the
// chance, the time of day in the local zone (the draw's seed), the seven
// messages and the news file's tail, write the screen lines, lock the news
// file, read its tail again under the lock, write one entry (over the mark
// the benchmark's news file ends in), sync it, unlock, ask for the current
// directory (the closing line names it), close; on a terminal, the screen
// painted as KAVRO paints it on an xterm, in raw mode, then the closing
// line below it, elsewhere the lines and the closing line as text. Plain
// system calls, no C++ runtime.

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

int Open(const char* name) { return open(name, O_RDWR | O_CREAT | O_CLOEXEC, 0666); }

// The first end-of-file mark among the last 128 bytes, else the end.
off_t WritePosition(int news) {
  struct stat status;
  if (fstat(news, &status) != 0) return -1;
  off_t position = status.st_size;
  const off_t start = position > 128 ? position - 128 : 0;
  char tail[128];
  const ssize_t got = pread(news, tail, static_cast<size_t>(position - start), start);
  for (ssize_t i = 0; i < got; ++i) {
    if (tail[i] == 0x1A) return start + i;
  }
  return position;
}

}  // namespace

int main() {
  const int messages = Open("KAVRO.DAT");
  const int chance = Open("Kavro3.dat");
  if (messages < 0 || chance < 0) return 1;
  unsigned char number[4] = {0, 0, 0, 0};
  if (pread(chance, number, sizeof number, 0) < 0) return 1;
  // The seed: the time of day where the board is.
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tzset();
  struct tm local;
  if (localtime_r(&now.tv_sec, &local) == nullptr) return 1;

  // On a terminal the screen as KAVRO paints it for an xterm (in colour,
  // its blank rows erased) goes out at the end, in one write; elsewhere
  // the lines as plain text, in two.
  const bool terminal = isatty(STDOUT_FILENO);
  static const char kScreen[] =
      "KAVRO - Maitenance File\n-Put this File in Your START.BAT file!-\n"
      "After the Lord Directory has been called.\nThe Random Number was:  1\n"
      "Random ANsi Coming Up!\n";
  if (!terminal && write(STDOUT_FILENO, kScreen, sizeof kScreen - 1) < 0) return 1;

  const int news = open("lognow.txt", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (news < 0) return 1;
  off_t position = WritePosition(news);
  if (position < 0) return 1;

  char records[7][128];
  for (int k = 0; k < 7; ++k) {
    memset(records[k], 0, sizeof records[k]);
    if (pread(messages, records[k], sizeof records[k], k * 128) < 0) return 1;
  }
  const char* text = records[0] + 2;
  size_t length = static_cast<unsigned char>(records[0][0]);
  if (length > 126) return 1;

  static const char kSeparator[] =
      "`.                             `2- `1-`9=`3-`!=`%\xE9`!=`3-`9=`1- `2-\r\n";
  char entry[2 + 126 + 2 + sizeof kSeparator];
  entry[0] = entry[1] = ' ';
  memcpy(entry + 2, text, length);
  memcpy(entry + 2 + length, "\r\n", 2);
  memcpy(entry + 4 + length, kSeparator, sizeof kSeparator - 1);
  const size_t size = 4 + length + sizeof kSeparator - 1;
  struct flock lock;
  memset(&lock, 0, sizeof lock);
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (fcntl(news, F_OFD_SETLK, &lock) != 0) return 1;
  position = WritePosition(news);
  if (position < 0) return 1;
  if (pwrite(news, entry, size, position) != static_cast<ssize_t>(size)) return 1;
  // Synced before the lock goes back, as a stored entry must be.
  if (fdatasync(news) != 0) return 1;
  lock.l_type = F_UNLCK;
  fcntl(news, F_OFD_SETLK, &lock);

  static const char kNotice[] =
      "ATTENTION: UPGRADED VERSION OF KAVRO\nUpgrade Created: Feburary 1, 1996\n"
      "Written by the KAVRO project\nInitiating Upgraded Linkage System\n";
  // The closing line, which names the directory: as text off a terminal,
  // on one below the screen.
  static const char kPosted[] = "KAVRO: posted message A to lognow.txt in ";
  char closing[sizeof kNotice + sizeof kPosted + 4096];
  memcpy(closing, kNotice, sizeof kNotice - 1);
  memcpy(closing + sizeof kNotice - 1, kPosted, sizeof kPosted - 1);
  char* directory = closing + sizeof kNotice - 1 + sizeof kPosted - 1;
  if (getcwd(directory, 4096) == nullptr) return 1;
  const size_t directoryLength = strlen(directory);
  directory[directoryLength] = '\n';
  const size_t closingSize = static_cast<size_t>(directory - closing) + directoryLength + 1;
  if (!terminal && write(STDOUT_FILENO, closing, closingSize) < 0) return 1;
  if (terminal) {
    static const char kPainted[] =
        "\x1b[?1l\x1b>\x1b[?25l\x1b[?1036;1039s\x1b[?1036;1039h\x1b[H\x1b[0;40;92mKAVRO - Maitenance "
        "File\x1b[K\n"
        "\r\x1b[22;32m-Put this File in Your START.BAT file!-\x1b[K\n"
        "\rAfter the Lord Directory has been called.\x1b[K\n"
        "\r\x1b[93mThe Random Number was:  \x1b[96;5m1\x1b[25m\x1b[K\n"
        "\r\x1b[22;31;5mRandom\x1b[25m \x1b[5mANsi\x1b[25m \x1b[5mComing\x1b[25m \x1b[5mUp!\x1b[25m\x1b[K\n"
        "\r\x1b[97mATTENTION: UPGRADED VERSION OF KAVRO\x1b[K\n"
        "\rUpgrade Created: Feburary 1, 1996\x1b[K\n\rWritten by the KAVRO project\x1b[K\n"
        "\rInitiating Upgraded Linkage System\x1b[K\n\r\x1b[K\n\x1b[K\n\x1b[K\n\x1b[K\n\x1b[K\n\x1b[K\n"
        "\x1b[K\n\x1b[K\n\x1b[K\n\x1b[K\n\x1b[K\n\x1b[K\n\x1b[K\n\x1b[K\n"
        "\x1b[K\n\x1b[K\x1b[10H\x1b[0m\x1b[?25h\x1b[?1036;1039r";
    // In raw mode, as KAVRO holds the terminal: a line feed only moves down.
    termios saved;
    if (tcgetattr(STDOUT_FILENO, &saved) != 0) return 1;
    termios raw = saved;
    cfmakeraw(&raw);
    if (tcsetattr(STDOUT_FILENO, TCSANOW, &raw) != 0) return 1;
    if (write(STDOUT_FILENO, kPainted, sizeof kPainted - 1) < 0) return 1;
    tcsetattr(STDOUT_FILENO, TCSANOW, &saved);
    const char* line = closing + sizeof kNotice - 1;
    if (write(STDOUT_FILENO, line, closingSize - (sizeof kNotice - 1)) < 0) return 1;
  }
  close(news);
  close(chance);
  close(messages);
  return 0;
}
