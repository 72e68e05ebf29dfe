#ifndef KAVRO_COMMON_WINDOWS_CONSOLE_TONE_PLAYER_H_
#define KAVRO_COMMON_WINDOWS_CONSOLE_TONE_PLAYER_H_

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Tones with their real pitch through Beep, which sounds for the whole of
// its duration before it returns: on a thread of its own, so that a tone
// starts and PlayTone returns at once, as on the PC. The console never
// starts a tone before the last has ended.
class TonePlayer {
 public:
  // Sounds one tone and returns when it is over: ::Beep, or a test's own.
  using Sound = std::function<void(unsigned frequency, unsigned millis)>;

  explicit TonePlayer(Sound sound = nullptr);
  // Lets the tone started sound to its end (a tone cannot be cut short),
  // as the PC's goes on after the program.
  ~TonePlayer();
  TonePlayer(const TonePlayer&) = delete;
  TonePlayer& operator=(const TonePlayer&) = delete;

  // Starts the tone; returns at once. The length goes to the nearest
  // millisecond.
  void Start(int frequency, std::int64_t micros);

 private:
  struct Tone {
    unsigned frequency;
    unsigned millis;
  };
  void Play();

  Sound sound_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Tone> next_;
  bool stopping_ = false;
  std::thread thread_;
};

#endif  // KAVRO_COMMON_WINDOWS_CONSOLE_TONE_PLAYER_H_
