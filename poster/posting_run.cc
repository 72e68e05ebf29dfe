#include "poster/posting_run.h"

#include <cstdint>
#include <string>
#include <string_view>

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

// Each step's place in the failure report, as its address has always been
// (FailurePlace).
constexpr FailurePlace kOpeningDataFiles{"posting_run.cc", 33};
constexpr FailurePlace kReadingChance{"posting_run.cc", 34};
constexpr FailurePlace kOpeningNews{"posting_run.cc", 49};
constexpr FailurePlace kReadingMessages{"posting_run.cc", 63};
constexpr FailurePlace kPostingEntry{"posting_run.cc", 65};  // the lock's wait and the write
constexpr FailurePlace kClosingNews{"posting_run.cc", 73};

// A number as the screen writes it, without the space behind it; the one
// before it (or its "-") is kept as the gap after the word before.
std::string Trimmed(std::string number) {
  while (!number.empty() && number.back() == ' ') number.pop_back();
  return number;
}

}  // namespace

void RunPosterAt(TextConsole& console, TimeOfDaySource& clock, const PosterOptions& options) {
  PosterSettings config =
      options.dryRun ? PosterSettings::LookingAt(kOpeningDataFiles) : PosterSettings(kOpeningDataFiles);
  config.LoadPostingChance(kReadingChance);
  const float postingChance = config.postingChance;

  console.ClearScreen();
  console.SetColor(kTitleColor);
  console.WriteLine(kTitleLine);
  console.SetColor(kInstallColor);
  console.WriteLine(kInstallLine);
  console.WriteLine(kInstallWhereLine);

  RandomSource random;
  random.Seed(SecondsSinceMidnight(clock.Now()));

  // Opened before the draw, so a missing news file exists after every run.
  // While another program holds the file the run waits on the console, so
  // that Ctrl+C or a hang-up still ends it at once.
  NewsLog newsLog([&console](std::int64_t micros) { console.Delay(micros); }, options.dryRun);
  newsLog.OpenForAppend(kOpeningNews);

  const float drawn = DrawNumber(random.NextValue(), postingChance);
  console.SetColor(kNumberLabelColor);
  console.WriteText(kNumberLabel);
  console.SetColor(kNumberColor);
  console.WriteNumberLine(drawn);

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
    newsLog.AppendEntry(config.messages[pick - 1], kPostingEntry);
    console.WriteLine(kUpgradeLine);
    console.WriteLine(kUpgradeDateLine);
    console.WriteLine(poster_texts::kCreditLine);
    console.WriteLine(kLinkageLine);
    outcome = std::string(options.dryRun ? "would post" : "posted") + " message " +
              static_cast<char>('A' + pick - 1) + " to " + newsLog.fileName() + " in ";
    // The directory's name as the system gives it, not as code page 437,
    // its control bytes escaped.
    directory = ShownText(CurrentDirectory());
    if (options.dryRun) {
      console.SetColor(kNoticeColor);
      newsLog.Close(kClosingNews);
      console.WriteLogLine("KAVRO: dry run: " + outcome, directory + ", this entry:");
      LogNewsEntry(console, static_cast<char>('A' + pick - 1), config.messages[pick - 1], "KAVRO: dry run: ");
      return;
    }
  } else {
    outcome = "drew" + Trimmed(FormatNumber(drawn)) + " against a chance of" +
              Trimmed(FormatNumber(postingChance)) + ": nothing posted";
  }

  console.SetColor(kNoticeColor);
  newsLog.Close(kClosingNews);
  if (options.dryRun) {
    console.WriteLogLine("KAVRO: dry run: " + outcome, directory);
  } else {
    console.WriteLogLine("KAVRO: " + outcome, directory);
  }
}

void RunPoster(TextConsole& console, const PosterOptions& options) {
  SystemTimeOfDay clock;
  RunPosterAt(console, clock, options);
}
