#ifndef KAVRO_COMMON_TERMINAL_TERMINAL_MODES_H_
#define KAVRO_COMMON_TERMINAL_TERMINAL_MODES_H_

#include <cstdint>
#include <optional>
#include <string>

// The terminal's own cursor as it answered when asked (CursorQuery); what
// it did not answer is unknown, and the program leaves it alone.
struct FoundCursor {
  std::optional<int> style;  // its DECSCUSR parameter
  std::string colour;        // its colour as OSC 12 names it; empty: unknown
  bool operator==(const FoundCursor&) const = default;
};

// The terminal's settings that the program changes while it runs and gives
// back (as against what the terminal shows, ShownScreen): the cursor keys'
// and the keypad's modes, xterm's Alt key mode, the cursor's visibility,
// shape and colour, the Linux console's bell. Each is changed only where it
// can be given back, and given back only where it was changed.
class TerminalModes {
 public:
  // The Linux console: its own cursor shapes (ESC [ ? n c), a bell whose
  // pitch and length can be set, and no xterm modes or OSC at all.
  explicit TerminalModes(bool linuxConsole) : linuxConsole_(linuxConsole) {}

  // What the terminal answered (before Start).
  void SetFoundCursor(const FoundCursor& found) { found_ = found; }
  // As TerminalRenderer::Start.
  std::string Start();
  // What the terminal's cursor looks like is unknown (its content was lost).
  void Forget();

  // The cursor shown or hidden, of the shape for the editing mode: the
  // sequences that make it so, where it is not so already.
  void Visibility(bool visible, std::string& out);
  void Shape(bool insert, std::string& out);

  // As TerminalRenderer::Bell, Tone and ToneStopped.
  std::string Bell();
  std::string Tone(int frequency, std::int64_t micros);
  void ToneStopped() { toneRun_ = false; }

  // The sequences that give back what was changed (TerminalRenderer's
  // Finish), the terminal's own colours among them; an OSC is never the
  // last. GivenBack then notes them as the terminal's again.
  void AppendGiveBack(std::string& out) const;
  void GivenBack();

 private:
  bool linuxConsole_;
  FoundCursor found_;
  bool started_ = false;  // Start's modes and cursor colour are set
  // What Start set and the end gives back: the terminal's cursor colour, or
  // empty where it was left alone.
  std::string colourToGiveBack_;
  bool visibilityKnown_ = false;
  bool cursorVisible_ = true;
  bool shapeKnown_ = false;
  bool shapeInsert_ = false;
  bool shapeChanged_ = false;
  std::optional<int> styleToGiveBack_;  // what a changed shape goes back to
  bool bellChanged_ = false;
  bool toneRun_ = false;  // a tone rang the bell, and no tone has stopped since
};

#endif  // KAVRO_COMMON_TERMINAL_TERMINAL_MODES_H_
