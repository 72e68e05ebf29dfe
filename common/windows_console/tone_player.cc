#include "common/windows_console/tone_player.h"

#include <windows.h>

#include <utility>

TonePlayer::TonePlayer(Sound sound) : sound_(std::move(sound)) {
  if (!sound_) sound_ = [](unsigned frequency, unsigned millis) { ::Beep(frequency, millis); };
}

TonePlayer::~TonePlayer() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void TonePlayer::Start(int frequency, std::int64_t micros) {
  if (frequency <= 0 || micros <= 0) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    next_ = Tone{static_cast<unsigned>(frequency), static_cast<unsigned>((micros + 500) / 1000)};
    // Made at the first tone: a program that plays none has no thread.
    if (!thread_.joinable()) thread_ = std::thread([this] { Play(); });
  }
  wake_.notify_one();
}

void TonePlayer::Play() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || next_.has_value(); });
    if (!next_) return;  // stopping, and nothing left to sound
    const Tone tone = *next_;
    next_.reset();
    lock.unlock();
    sound_(tone.frequency, tone.millis);
    lock.lock();
  }
}
