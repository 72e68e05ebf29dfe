#ifndef KAVRO_TESTS_SUPPORT_FAKE_BACK_END_H_
#define KAVRO_TESTS_SUPPORT_FAKE_BACK_END_H_

// A back end of the console seams' fakes that notes, in order, each step
// of the way out it is asked for, so that tests hold the shared run's
// decisions (RunOn) to what each way out must do.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/console/back_end.h"
#include "tests/support/fake_console_io.h"

class FakeBackEnd : public BackEnd {
 public:
  explicit FakeBackEnd(const Streams& streams = {.scripted = false}) { Wire(streams, shown, typed); }

  void ReleaseScreen() override { Note("screen released"); }
  void Leave() override { Note("left"); }
  void WriteUnderTheReport(std::string_view text) override { Note("under the report: " + std::string(text)); }
  // "key", or "key within N us" for a bounded wait.
  void WaitForAnyKey(std::optional<std::int64_t> micros) override {
    Note(micros ? "key within " + std::to_string(*micros) + " us" : "key");
  }
  void WriteBelowTheScreen(std::string_view cp437, std::string_view asIs) override {
    Note("below: " + std::string(cp437) + std::string(asIs));
  }

  // Each step as it came; `onStep` runs at each (a check of what is done by
  // then, say).
  std::vector<std::string> steps;
  std::function<void(const std::string& step)> onStep;

  FakeClock clock;
  ScriptedKeys typed;
  RecordingDisplay shown{clock};

 private:
  void Note(const std::string& step) {
    steps.push_back(step);
    if (onStep) onStep(step);
  }
};

#endif  // KAVRO_TESTS_SUPPORT_FAKE_BACK_END_H_
