#include "common/windows_console/tone_player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A sound that takes its time, as Beep does on Windows, and notes each
// tone and the thread it sounded on.
struct SlowSound {
  struct Played {
    unsigned frequency;
    unsigned millis;
    std::thread::id thread;
  };
  std::mutex mutex;
  std::vector<Played> played;
  TonePlayer::Sound Sound() {
    return [this](unsigned frequency, unsigned millis) {
      std::this_thread::sleep_for(std::chrono::milliseconds(millis));
      const std::lock_guard<std::mutex> lock(mutex);
      played.push_back({frequency, millis, std::this_thread::get_id()});
    };
  }
};

// A tone starts and the call returns at once, while the tone sounds on a
// thread of its own; its length goes to the nearest millisecond.
TEST(TonePlayer, StartReturnsAtOnceAndTheToneSoundsElsewhere) {
  SlowSound sound;
  {
    TonePlayer player(sound.Sound());
    const auto before = std::chrono::steady_clock::now();
    player.Start(440, 300'400);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 200ms) << "Start waited for the tone";
  }  // the tone ends on its own before the player goes
  ASSERT_EQ(sound.played.size(), 1u);
  EXPECT_EQ(sound.played[0].frequency, 440u);
  EXPECT_EQ(sound.played[0].millis, 300u);
  EXPECT_NE(sound.played[0].thread, std::this_thread::get_id());
}

// Tones one after the other, as the console starts them, sound in order
// with their own pitch and length (a PC tick, 56.6 ms, rounds to 57).
TEST(TonePlayer, TonesSoundInTheirOrder) {
  SlowSound sound;
  {
    TonePlayer player(sound.Sound());
    for (const int frequency : {100, 200, 300}) {
      player.Start(frequency, 56'633);
      std::this_thread::sleep_for(100ms);  // the console waits for each tone's end
    }
  }
  ASSERT_EQ(sound.played.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(sound.played[i].frequency, 100u * (i + 1));
    EXPECT_EQ(sound.played[i].millis, 57u);
  }
}

TEST(TonePlayer, NoToneNoThreadAndNothingSounds) {
  SlowSound sound;
  { TonePlayer player(sound.Sound()); }
  {
    TonePlayer player(sound.Sound());
    player.Start(0, 1000);
    player.Start(440, 0);
  }
  EXPECT_TRUE(sound.played.empty());
}

}  // namespace
