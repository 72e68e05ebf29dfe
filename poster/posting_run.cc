#include "poster/posting_run.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/console/number_format.h"
#include "common/console/shown_text.h"
#include "common/files/news_config.h"
#include "common/files/os_file.h"
#include "poster/news_log.h"
#include "poster/news_preview.h"
#include "poster/poster_texts.h"
#include "poster/random_source.h"

namespace {

// The poster's screen as sysops know it, misspellings included.
constexpr std::string_view kTitleLine = "KAVRO - Maitenance File";
constexpr std::string_view kInstallLine = "-Put this File in Your START.BAT file!-";
constexpr std::string_view kInstallWhereLine = "After the Lord Directory has been called.";
constexpr std::string_view kNumberLabel = "The Random Number was: ";
constexpr std::string_view kHitLine = "Random ANsi Coming Up!";
constexpr std::string_view kUpgradeLine = "ATTENTION: UPGRADED VERSION OF KAVRO";
constexpr std::string_view kUpgradeDateLine = "Upgrade Created: Feburary 1, 1996";
constexpr std::string_view kLinkageLine = "Initiating Upgraded Linkage System";

constexpr TextColor kTitleColor = 10;
constexpr TextColor kInstallColor = 2;
constexpr TextColor kNumberLabelColor = 14;
constexpr TextColor kNumberColor = 27;  // blinking light cyan
constexpr TextColor kHitColor = 20;     // blinking red
constexpr TextColor kNoticeColor = 15;

// Each step's address in the failure report, frozen as it has always been
// (535B:0021 for the data files' opening): the segment made of the name
// "posting_run.cc", the offset a number of the step's own.
constexpr FrozenAddress kOpeningDataFiles{"posting_run.cc", 0x21};
constexpr FrozenAddress kReadingChance{"posting_run.cc", 0x22};
constexpr FrozenAddress kOpeningNews{"posting_run.cc", 0x31};
constexpr FrozenAddress kReadingMessages{"posting_run.cc", 0x3F};
constexpr FrozenAddress kPostingEntry{"posting_run.cc", 0x41};  // the lock's wait and the write
constexpr FrozenAddress kClosingNews{"posting_run.cc", 0x49};

// The files the run made (a dry run: would make), for its outcome line,
// as "A, B and C"; empty where it made none.
[[gnu::cold]] std::string FilesMade(const PosterSettings& config, const NewsLog& newsLog) {
  std::vector<std::string> made = config.FilesMade();
  if (newsLog.madeTheFile()) made.push_back(newsLog.fileName());
  std::string names;
  for (std::size_t k = 0; k < made.size(); ++k) {
    names += (k == 0 ? "" : k + 1 == made.size() ? " and " : ", ") + made[k];
  }
  return names;
}

// A number as the screen writes it, without the space behind it; the one
// before it (or its "-") is kept as the gap after the word before.
std::string Trimmed(std::string number) {
  while (!number.empty() && number.back() == ' ') number.pop_back();
  return number;
}

void ShowTitle(TextConsole& console) {
  console.ClearScreen();
  console.SetColor(kTitleColor);
  console.WriteLine(kTitleLine);
  console.SetColor(kInstallColor);
  console.WriteLine(kInstallLine);
  console.WriteLine(kInstallWhereLine);
}

void ShowDrawn(TextConsole& console, float drawn) {
  console.SetColor(kNumberLabelColor);
  console.WriteText(kNumberLabel);
  console.SetColor(kNumberColor);
  console.WriteNumberLine(drawn);
}

void ShowHitNotice(TextConsole& console) {
  console.WriteLine(kUpgradeLine);
  console.WriteLine(kUpgradeDateLine);
  console.WriteLine(poster_texts::kCreditLine);
  console.WriteLine(kLinkageLine);
}

// "posted message D to lognow.txt in " (a dry run: "would post"), with the
// files the run made before it; the directory follows.
std::string PostedOutcome(bool dryRun, const std::string& made, int pick, bool empty,
                          const NewsLog& newsLog) {
  return std::string(dryRun ? "would " : "") +
         (made.empty() ? "" : (dryRun ? "create " : "created ") + made + " and ") +
         (dryRun ? "post" : "posted") + " message " + static_cast<char>('A' + pick - 1) +
         (empty ? " (which is empty)" : "") + " to " + newsLog.fileName() + " in ";
}

std::string MissOutcome(float drawn, float postingChance) {
  return "drew" + Trimmed(FormatNumber(drawn)) + " against a chance of" +
         Trimmed(FormatNumber(postingChance)) + ": nothing posted";
}

// The directory's name as the system gives it, not as code page 437, its
// control bytes escaped.
std::string ShownDirectory() { return ShownText(CurrentDirectory()); }

}  // namespace

void RunPosterAt(TextConsole& console, TimeOfDaySource& clock, const PosterOptions& options) {
  PosterSettings config =
      options.dryRun ? PosterSettings::LookingAt(kOpeningDataFiles) : PosterSettings(kOpeningDataFiles);
  config.LoadPostingChance(kReadingChance);
  const float postingChance = config.postingChance;
  ShowTitle(console);

  RandomSource random;
  random.Seed(SecondsSinceMidnight(clock.Now()));

  // Opened before the draw, so a missing news file exists after every run.
  // While another program holds the file the run waits on the console, so
  // that Ctrl+C or a hang-up still ends it at once.
  NewsLog newsLog([&console](std::int64_t micros) { console.Delay(micros); }, options.dryRun);
  newsLog.OpenForAppend(kOpeningNews);

  const float drawn = DrawNumber(random.NextValue(), postingChance);
  ShowDrawn(console, drawn);

  std::string outcome;
  std::string directory;
  if (options.post || IsHit(drawn, postingChance)) {
    console.SetColor(kHitColor);
    console.WriteLine(kHitLine);
    console.SetColor(kNoticeColor);
    // All seven are read before the news file is touched, so an unreadable
    // message record leaves it as it was.
    config.LoadMessages(kReadingMessages);
    const int pick = PickMessage(random.NextValue());
    const std::string& message = config.messages[pick - 1];
    newsLog.AppendEntry(message, kPostingEntry);
    ShowHitNotice(console);
    outcome = PostedOutcome(options.dryRun, FilesMade(config, newsLog), pick, message.empty(), newsLog);
    directory = ShownDirectory();
    if (options.dryRun) {
      console.SetColor(kNoticeColor);
      newsLog.Close(kClosingNews);
      console.WriteLogLine("KAVRO: dry run: " + outcome, directory + ", this entry:");
      // Behind a last line without its line end, the entry begins with one.
      if (newsLog.lineEndFirst()) console.WriteLogLine("");
      LogNewsEntry(console, static_cast<char>('A' + pick - 1), message, "KAVRO: dry run: ");
      return;
    }
  } else {
    outcome = MissOutcome(drawn, postingChance);
    if (const std::string made = FilesMade(config, newsLog); !made.empty()) {
      outcome += (options.dryRun ? "; would create " : "; created ") + made + " in ";
      directory = ShownDirectory();
    }
  }

  console.SetColor(kNoticeColor);
  newsLog.Close(kClosingNews);
  console.WriteLogLine((options.dryRun ? "KAVRO: dry run: " : "KAVRO: ") + outcome, directory);
}

void RunPoster(TextConsole& console, const PosterOptions& options) {
  SystemTimeOfDay clock;
  RunPosterAt(console, clock, options);
}
