#include "common/plain/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

DecodedKey K(Key key) { return {{key, 0}}; }
DecodedKey Ch(std::uint8_t ch) { return {{Key::kCharacter, ch}}; }
const DecodedKey kRefused{{Key::kRefused, 0}};
const DecodedKey kSwallowed = K(Key::kUnknown);

std::vector<DecodedKey> Decode(KeyDecoder& decoder, std::string_view bytes) {
  std::vector<DecodedKey> out;
  decoder.Feed(bytes, out);
  return out;
}

// Bytes in one read, then byte by byte, each time followed by an 'x' that
// must come out as itself: nothing of the sequence may leak into the line.
// A lone Esc is followed by the wait that tells it (else ESC x is Alt+x).
void ExpectDecodes(const std::string& bytes, const DecodedKey& key, const std::string& what) {
  const Charset utf8 = Charset::Utf8();
  {
    KeyDecoder decoder(utf8);
    std::vector<DecodedKey> out = Decode(decoder, bytes);
    if (bytes == "\x1b") decoder.TimeOut(out);
    decoder.Feed("x", out);
    EXPECT_EQ(out, (std::vector<DecodedKey>{key, Ch('x')})) << what << " at once";
    EXPECT_FALSE(decoder.Pending()) << what;
  }
  KeyDecoder decoder(utf8);
  std::vector<DecodedKey> out;
  for (char c : bytes) decoder.Feed(std::string_view(&c, 1), out);
  // A sequence of its own: complete without a timeout (a lone Esc is not).
  if (bytes != "\x1b") {
    EXPECT_FALSE(decoder.Pending()) << what << " byte by byte";
  } else {
    decoder.TimeOut(out);
  }
  decoder.Feed("x", out);
  EXPECT_EQ(out, (std::vector<DecodedKey>{key, Ch('x')})) << what << " byte by byte";
}

struct FamilyCase {
  const char* family;
  const char* keyName;
  std::string bytes;
  Key key;
};

// What each family of terminals sends for the editing keys (cursor keys in
// normal mode, numeric keypad: the modes the program sets at start).
const FamilyCase kFamilies[] = {
    // xterm, and the terminals that follow it: VTE (GNOME Terminal and
    // kin), Konsole, Windows Terminal, iTerm2.
    {"xterm", "Enter", "\r", Key::kEnter},
    {"xterm", "Backspace", "\x7f", Key::kBackspace},
    {"xterm", "Ctrl+Backspace or Backspace sending ^H", "\x08", Key::kBackspace},
    {"xterm", "Del", "\x1b[3~", Key::kDelete},
    {"xterm", "Ins", "\x1b[2~", Key::kInsert},
    {"xterm", "Left", "\x1b[D", Key::kLeft},
    {"xterm", "Right", "\x1b[C", Key::kRight},
    {"xterm", "Up", "\x1b[A", Key::kUp},
    {"xterm", "Down", "\x1b[B", Key::kDown},
    {"xterm", "Home", "\x1b[H", Key::kHome},
    {"xterm", "End", "\x1b[F", Key::kEnd},
    {"xterm", "Home in application mode", "\x1bOH", Key::kHome},
    {"xterm", "End in application mode", "\x1bOF", Key::kEnd},
    {"xterm", "Home with VT220 keys", "\x1b[1~", Key::kHome},
    {"xterm", "End with VT220 keys", "\x1b[4~", Key::kEnd},
    {"xterm", "Ctrl+Left", "\x1b[1;5D", Key::kCtrlLeft},
    {"xterm", "Ctrl+Right", "\x1b[1;5C", Key::kCtrlRight},
    {"xterm", "Ctrl+End", "\x1b[1;5F", Key::kCtrlEnd},
    {"xterm", "old Ctrl+Left", "\x1b[5D", Key::kCtrlLeft},
    {"xterm", "old Ctrl+Right", "\x1b[5C", Key::kCtrlRight},
    {"xterm", "old Ctrl+End", "\x1b[5F", Key::kCtrlEnd},
    {"xterm", "Ctrl+End with VT220 keys", "\x1b[4;5~", Key::kCtrlEnd},
    {"xterm", "Ctrl+Left, modifier in the SS3 form (modifyCursorKeys: 0)", "\x1bO5D", Key::kCtrlLeft},
    {"xterm", "Ctrl+Right, modifier in the SS3 form (modifyCursorKeys: 0)", "\x1bO5C", Key::kCtrlRight},
    {"xterm", "Ctrl+End, modifier in the SS3 form (modifyCursorKeys: 0)", "\x1bO5F", Key::kCtrlEnd},
    {"xterm", "Enter on the keypad in application mode", "\x1bOM", Key::kEnter},
    {"xterm", "Down in application mode, refused like Down", "\x1bOB", Key::kDown},
    {"xterm", "Tab", "\t", Key::kTab},
    {"xterm", "Esc", "\x1b", Key::kEscape},
    {"xterm", "Ctrl+C", "\x03", Key::kBreak},
    {"xterm", "Ctrl+K", "\x0b", Key::kCtrlEnd},
    // Alt+b and Alt+f once the program has xterm send ESC for Meta (by
    // default it sends them as the letters â and æ).
    {"xterm", "Alt+b with Meta sending ESC",
     "\x1b"
     "b",
     Key::kCtrlLeft},
    {"xterm", "Alt+f with Meta sending ESC",
     "\x1b"
     "f",
     Key::kCtrlRight},
    {"xterm", "Alt+x, ignored", "\x1bx", Key::kUnknown},
    {"VTE", "Home", "\x1b[H", Key::kHome},
    {"VTE", "End", "\x1b[F", Key::kEnd},
    {"VTE", "Ctrl+Left", "\x1b[1;5D", Key::kCtrlLeft},
    {"VTE", "Ctrl+Right", "\x1b[1;5C", Key::kCtrlRight},
    {"VTE", "Ctrl+End", "\x1b[1;5F", Key::kCtrlEnd},
    {"VTE", "Del", "\x1b[3~", Key::kDelete},
    {"VTE", "Ins", "\x1b[2~", Key::kInsert},
    {"VTE", "Alt+b",
     "\x1b"
     "b",
     Key::kCtrlLeft},
    {"VTE", "Alt+f",
     "\x1b"
     "f",
     Key::kCtrlRight},
    {"VTE", "Alt+Shift+b",
     "\x1b"
     "B",
     Key::kCtrlLeft},
    {"VTE", "Alt+Shift+f",
     "\x1b"
     "F",
     Key::kCtrlRight},
    {"VTE", "Alt+d, ignored",
     "\x1b"
     "d",
     Key::kUnknown},
    {"VTE", "Alt+Backspace, ignored", "\x1b\x7f", Key::kUnknown},
    {"VTE", "Alt+Enter, ignored", "\x1b\r", Key::kUnknown},
    {"VTE", "Alt+é, ignored", "\x1b\xc3\xa9", Key::kUnknown},
    {"Konsole", "Alt+b",
     "\x1b"
     "b",
     Key::kCtrlLeft},
    {"Konsole", "Alt+f",
     "\x1b"
     "f",
     Key::kCtrlRight},
    // rxvt and urxvt.
    {"rxvt", "Enter", "\r", Key::kEnter},
    {"rxvt", "Backspace", "\x7f", Key::kBackspace},
    {"rxvt", "Backspace sending ^H", "\x08", Key::kBackspace},
    {"rxvt", "Del", "\x1b[3~", Key::kDelete},
    {"rxvt", "Ins", "\x1b[2~", Key::kInsert},
    {"rxvt", "Left", "\x1b[D", Key::kLeft},
    {"rxvt", "Right", "\x1b[C", Key::kRight},
    {"rxvt", "Up", "\x1b[A", Key::kUp},
    {"rxvt", "Down", "\x1b[B", Key::kDown},
    {"rxvt", "Home", "\x1b[7~", Key::kHome},
    {"rxvt", "End", "\x1b[8~", Key::kEnd},
    {"rxvt", "Ctrl+Left", "\x1bOd", Key::kCtrlLeft},
    {"rxvt", "Ctrl+Right", "\x1bOc", Key::kCtrlRight},
    {"rxvt", "Ctrl+End", "\x1b[8^", Key::kCtrlEnd},
    {"rxvt", "Ctrl+End with VT220 Home and End", "\x1b[4^", Key::kCtrlEnd},
    {"rxvt", "Ctrl+End, xterm modifier on rxvt's End", "\x1b[8;5~", Key::kCtrlEnd},
    {"rxvt", "Tab", "\t", Key::kTab},
    {"rxvt", "Esc", "\x1b", Key::kEscape},
    {"rxvt", "Alt+b",
     "\x1b"
     "b",
     Key::kCtrlLeft},
    {"rxvt", "Alt+f",
     "\x1b"
     "f",
     Key::kCtrlRight},
    {"rxvt", "Alt+Left, as Left", "\x1b\x1b[D", Key::kLeft},
    {"rxvt", "Alt+Right, as Right", "\x1b\x1b[C", Key::kRight},
    {"rxvt", "Alt+Up, refused like Up", "\x1b\x1b[A", Key::kUp},
    {"rxvt", "Alt+Home, as Home", "\x1b\x1b[7~", Key::kHome},
    {"rxvt", "Alt+End, as End", "\x1b\x1b[8~", Key::kEnd},
    {"rxvt", "Alt+Ctrl+Left, as Ctrl+Left", "\x1b\x1bOd", Key::kCtrlLeft},
    {"rxvt", "Alt+Del, ignored", "\x1b\x1b[3~", Key::kUnknown},
    {"rxvt", "Alt+Ins, ignored", "\x1b\x1b[2~", Key::kUnknown},
    {"rxvt", "Alt+Ctrl+End, ignored", "\x1b\x1b[8^", Key::kUnknown},
    {"rxvt", "Alt+F1, ignored", "\x1b\x1b[11~", Key::kUnknown},
    // The Linux console: no Ctrl forms of the arrows or End.
    {"Linux console", "Enter", "\r", Key::kEnter},
    {"Linux console", "Backspace", "\x7f", Key::kBackspace},
    {"Linux console", "Del", "\x1b[3~", Key::kDelete},
    {"Linux console", "Ins", "\x1b[2~", Key::kInsert},
    {"Linux console", "Left", "\x1b[D", Key::kLeft},
    {"Linux console", "Right", "\x1b[C", Key::kRight},
    {"Linux console", "Up", "\x1b[A", Key::kUp},
    {"Linux console", "Down", "\x1b[B", Key::kDown},
    {"Linux console", "Home", "\x1b[1~", Key::kHome},
    {"Linux console", "End", "\x1b[4~", Key::kEnd},
    {"Linux console", "Ctrl+K for Ctrl+End", "\x0b", Key::kCtrlEnd},
    {"Linux console", "Tab", "\t", Key::kTab},
    {"Linux console", "Esc", "\x1b", Key::kEscape},
    {"Linux console", "F1, swallowed", "\x1b[[A", Key::kUnknown},
    {"Linux console", "F5, swallowed", "\x1b[[E", Key::kUnknown},
    // PuTTY, default keyboard settings, and its rxvt Home/End mode.
    {"PuTTY", "Enter", "\r", Key::kEnter},
    {"PuTTY", "Backspace", "\x7f", Key::kBackspace},
    {"PuTTY", "Backspace sending ^H", "\x08", Key::kBackspace},
    {"PuTTY", "Del", "\x1b[3~", Key::kDelete},
    {"PuTTY", "Ins", "\x1b[2~", Key::kInsert},
    {"PuTTY", "Left", "\x1b[D", Key::kLeft},
    {"PuTTY", "Right", "\x1b[C", Key::kRight},
    {"PuTTY", "Up", "\x1b[A", Key::kUp},
    {"PuTTY", "Down", "\x1b[B", Key::kDown},
    {"PuTTY", "Home", "\x1b[1~", Key::kHome},
    {"PuTTY", "End", "\x1b[4~", Key::kEnd},
    {"PuTTY", "Home in rxvt mode", "\x1b[H", Key::kHome},
    {"PuTTY", "End in rxvt mode", "\x1bOw", Key::kEnd},
    {"PuTTY", "Ctrl+Left", "\x1bOD", Key::kCtrlLeft},
    {"PuTTY", "Ctrl+Right", "\x1bOC", Key::kCtrlRight},
    {"PuTTY", "Ctrl+Left, xterm modifiers", "\x1b[1;5D", Key::kCtrlLeft},
    {"PuTTY", "Ctrl+Up, refused like Up", "\x1bOA", Key::kUp},
    {"PuTTY", "Ctrl+Down, refused like Down", "\x1bOB", Key::kDown},
    {"PuTTY", "Ctrl+K for Ctrl+End", "\x0b", Key::kCtrlEnd},
    {"PuTTY", "Tab", "\t", Key::kTab},
    {"PuTTY", "Esc", "\x1b", Key::kEscape},
    {"PuTTY", "F1, swallowed", "\x1b[11~", Key::kUnknown},
    // tmux and screen (TERM=screen or tmux).
    {"tmux", "Enter", "\r", Key::kEnter},
    {"tmux", "Backspace", "\x7f", Key::kBackspace},
    {"tmux", "Del", "\x1b[3~", Key::kDelete},
    {"tmux", "Ins", "\x1b[2~", Key::kInsert},
    {"tmux", "Left", "\x1b[D", Key::kLeft},
    {"tmux", "Right", "\x1b[C", Key::kRight},
    {"tmux", "Up", "\x1b[A", Key::kUp},
    {"tmux", "Down", "\x1b[B", Key::kDown},
    {"tmux", "Home", "\x1b[1~", Key::kHome},
    {"tmux", "End", "\x1b[4~", Key::kEnd},
    {"tmux", "Ctrl+Left", "\x1b[1;5D", Key::kCtrlLeft},
    {"tmux", "Ctrl+Right", "\x1b[1;5C", Key::kCtrlRight},
    {"tmux", "Ctrl+End", "\x1b[1;5F", Key::kCtrlEnd},
    {"tmux", "Ctrl+End, VT220 form", "\x1b[4;5~", Key::kCtrlEnd},
    {"tmux", "Tab", "\t", Key::kTab},
    {"tmux", "Esc", "\x1b", Key::kEscape},
    {"tmux", "Alt+b",
     "\x1b"
     "b",
     Key::kCtrlLeft},
    {"tmux", "Alt+f",
     "\x1b"
     "f",
     Key::kCtrlRight},
    {"screen", "Home", "\x1b[1~", Key::kHome},
    {"screen", "End", "\x1b[4~", Key::kEnd},
    {"screen", "Ctrl+Left", "\x1b[1;5D", Key::kCtrlLeft},
    {"screen", "Ctrl+End", "\x1b[1;5F", Key::kCtrlEnd},
    // st (stterm) in the keypad's normal mode; its terminfo entry tells
    // only the keypad-transmit forms.
    {"st", "Ins", "\x1b[4h", Key::kInsert},
    {"st", "Del", "\x1b[P", Key::kDelete},
    {"st", "Ctrl+End", "\x1b[J", Key::kCtrlEnd},
    {"st", "Home", "\x1b[H", Key::kHome},
    {"st", "End", "\x1b[4~", Key::kEnd},
    {"st", "Ctrl+Left", "\x1b[1;5D", Key::kCtrlLeft},
    {"st", "Ctrl+Right", "\x1b[1;5C", Key::kCtrlRight},
};

TEST(KeyDecoderTest, DecodesWhatEveryTerminalFamilySends) {
  for (const FamilyCase& c : kFamilies) {
    ExpectDecodes(c.bytes, K(c.key), std::string(c.family) + " " + c.keyName);
  }
}

// A sequence in the decoder's table that no terminal above is known to send
// would go untested: its removal or a wrong key would pass unnoticed.
TEST(KeyDecoderTest, EverySequenceOfTheTableHasATerminalThatSendsIt) {
  for (const KeySequence& known : KnownKeySequences()) {
    const bool sent = std::any_of(std::begin(kFamilies), std::end(kFamilies), [&](const FamilyCase& c) {
      return c.bytes == known.bytes && c.key == known.key;
    });
    EXPECT_TRUE(sent) << "no terminal family row for ESC" << known.bytes.substr(1);
  }
}

TEST(KeyDecoderTest, SwallowsUnknownSequencesWhole) {
  const char* unknown[] = {
      "\x1bOP",    "\x1b[11~",  "\x1b[15~",
      "\x1b[24~",  "\x1b[5~",   "\x1b[6~",
      "\x1b[Z",    "\x1b[1;5H", "\x1b[1;2D",
      "\x1b[3;5~", "\x1b[2$",   "\x1b[7$",
      "\x1b[8@",   "\x1b[4l",   "\x1b[1;5A",
      "\x1bO1;5P", "\x1b[200~", "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17D",
  };
  for (const char* bytes : unknown) ExpectDecodes(bytes, kSwallowed, bytes + 1);
}

TEST(KeyDecoderTest, TellsALoneEscFromASequenceByTheTimeout) {
  KeyDecoder decoder(Charset::Utf8());
  EXPECT_EQ(Decode(decoder, "\x1b"), std::vector<DecodedKey>{});
  EXPECT_TRUE(decoder.Pending());
  std::vector<DecodedKey> out;
  decoder.TimeOut(out);
  EXPECT_EQ(out, std::vector<DecodedKey>{K(Key::kEscape)});
  EXPECT_FALSE(decoder.Pending());

  // Bytes already read are parsed at once: ESC followed by a key is that
  // key with Alt (Alt+a is ignored, Alt+Left is Left).
  EXPECT_EQ(Decode(decoder,
                   "\x1b"
                   "a\x1b\x1b[D"),
            (std::vector<DecodedKey>{kSwallowed, K(Key::kLeft)}));

  // A sequence cut off by the timeout is swallowed; what comes later is new.
  EXPECT_EQ(Decode(decoder, "\x1b[1;"), std::vector<DecodedKey>{});
  out.clear();
  decoder.TimeOut(out);
  EXPECT_EQ(out, std::vector<DecodedKey>{kSwallowed});
  EXPECT_EQ(Decode(decoder, "5"), std::vector<DecodedKey>{Ch('5')});
}

TEST(KeyDecoderTest, AltWithEscAndWithBrokenKeys) {
  KeyDecoder decoder(Charset::Utf8());
  std::vector<DecodedKey> out;
  // Alt+Esc (ESC ESC) erases the line as Esc does, after the wait.
  EXPECT_EQ(Decode(decoder, "\x1b\x1b"), std::vector<DecodedKey>{});
  decoder.TimeOut(out);
  EXPECT_EQ(out, std::vector<DecodedKey>{K(Key::kEscape)});
  // A third ESC begins anew; ESC ESC then a letter: Alt+Esc, the letter.
  EXPECT_EQ(Decode(decoder,
                   "\x1b\x1b\x1b"
                   "b\x1b\x1bq"),
            (std::vector<DecodedKey>{K(Key::kEscape), K(Key::kCtrlLeft), K(Key::kEscape), Ch('q')}));
  // Ctrl+C stays the Break key with Alt.
  EXPECT_EQ(Decode(decoder, "\x1b\x03"), std::vector<DecodedKey>{K(Key::kBreak)});
  // Alt with a character code page 437 lacks, or a broken one: swallowed,
  // no beep; what breaks it off counts on its own.
  EXPECT_EQ(Decode(decoder, "\x1b\xe2\x82\xac\x1b\xc3x"),
            (std::vector<DecodedKey>{kSwallowed, kSwallowed, Ch('x')}));
  // A sequence cut off after ESC ESC is swallowed whole.
  EXPECT_EQ(Decode(decoder, "\x1b\x1b[1;"), std::vector<DecodedKey>{});
  out.clear();
  decoder.TimeOut(out);
  EXPECT_EQ(out, std::vector<DecodedKey>{kSwallowed});
  EXPECT_EQ(Decode(decoder, "b"), std::vector<DecodedKey>{Ch('b')});
  // Alt is forgotten with the sequence when type-ahead is discarded.
  EXPECT_EQ(Decode(decoder, "\x1b"), std::vector<DecodedKey>{});
  decoder.Discard();
  EXPECT_EQ(Decode(decoder, "b"), std::vector<DecodedKey>{Ch('b')});
}

// A terminal in its own line mode hands the line over whole, with no wait
// between an Esc and what was typed after it.
TEST(KeyDecoderTest, InLineModeEscAndTheNextCharacterAreTwoKeys) {
  KeyDecoder decoder(Charset::Utf8(), KeyDecoder::Escape::kKeyOfItsOwn);
  EXPECT_EQ(Decode(decoder,
                   "\x1b"
                   "b\x1b\xc3\xa9\x1b\x1b[D"),
            (std::vector<DecodedKey>{K(Key::kEscape), Ch('b'), K(Key::kEscape), Ch(0x82), K(Key::kEscape),
                                     K(Key::kLeft)}));
}

TEST(KeyDecoderTest, AControlByteBreaksOffASequence) {
  KeyDecoder decoder(Charset::Utf8());
  EXPECT_EQ(Decode(decoder, "\x1b[1\r"), (std::vector<DecodedKey>{kSwallowed, K(Key::kEnter)}));
  EXPECT_EQ(Decode(decoder, "\x1bO\x7f"), (std::vector<DecodedKey>{kSwallowed, K(Key::kBackspace)}));
}

TEST(KeyDecoderTest, MapsControlBytes) {
  KeyDecoder decoder(Charset::Utf8());
  // CR LF is one Enter (a telnet client's newline); LF alone is one too.
  EXPECT_EQ(Decode(decoder, "\r\n\n\r\r"), std::vector<DecodedKey>(4, K(Key::kEnter)));
  const DecodedKey redraw{.event = {Key::kUnknown, 0}, .redraw = true};
  const DecodedKey suspend{.event = {Key::kUnknown, 0}, .suspend = true};
  EXPECT_EQ(Decode(decoder, std::string("\x00\x01\x1a\x1c\x0c", 5)),
            (std::vector<DecodedKey>{kSwallowed, kSwallowed, suspend, kSwallowed, redraw}));
  EXPECT_EQ(Decode(decoder, " ~"), (std::vector<DecodedKey>{Ch(' '), Ch('~')}));
}

DecodedKey Answer(TerminalAnswer::Kind kind, std::string text = "") {
  return {.event = {Key::kUnknown, 0}, .answer = {kind, std::move(text)}};
}

// The terminal's answers to the program's questions come among the keys:
// each is an answer, whole, and never a key, in one read or byte by byte;
// what is typed around them stays what it is. (What they mean:
// cursor_query_test.cc.)
TEST(KeyDecoderTest, TakesTheTerminalsAnswersApartFromTheKeys) {
  using Kind = TerminalAnswer::Kind;
  struct Case {
    const char* what;
    std::string bytes;
    DecodedKey answer;
  };
  const Case cases[] = {
      {"xterm's style, a steady block", "\x1bP1$r2 q\x1b\\", Answer(Kind::kString, "P1$r2 q")},
      {"DEC's valid mark", "\x1bP0$r4 q\x1b\\", Answer(Kind::kString, "P0$r4 q")},
      {"a refused question", "\x1bP0$r\x1b\\", Answer(Kind::kString, "P0$r")},
      {"another setting", "\x1bP1$r0m\x1b\\", Answer(Kind::kString, "P1$r0m")},
      {"a style that is no number", "\x1bP1$rx q\x1b\\", Answer(Kind::kString, "P1$rx q")},
      {"the colour, ended by BEL", "\x1b]12;rgb:0000/0000/0000\a",
       Answer(Kind::kString, "]12;rgb:0000/0000/0000")},
      {"the colour, ended by ST", "\x1b]12;#a0b0c0\x1b\\", Answer(Kind::kString, "]12;#a0b0c0")},
      {"a colour with a byte it could not give back", "\x1b]12;rgb:0;x\a",
       Answer(Kind::kString, "]12;rgb:0;x")},
      {"another OSC", "\x1b]11;rgb:ffff/ffff/ffff\a", Answer(Kind::kString, "]11;rgb:ffff/ffff/ffff")},
      {"an answer too long to be one", "\x1b]12;" + std::string(100, 'a') + "\a", kSwallowed},
      {"xterm's device attributes", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", Answer(Kind::kAttributes)},
      {"the Linux console's", "\x1b[?6c", Answer(Kind::kAttributes)},
      {"rxvt's", "\x1b[?1;2c", Answer(Kind::kAttributes)},
  };
  for (const Case& c : cases) ExpectDecodes(c.bytes, c.answer, c.what);

  KeyDecoder decoder(Charset::Utf8());
  EXPECT_EQ(
      Decode(decoder, "a\x1bP1$r2 q\x1b\\\x1b[Db\x1b]12;red\a\x1b[?1;2c\r"),
      (std::vector<DecodedKey>{Ch('a'), Answer(Kind::kString, "P1$r2 q"), K(Key::kLeft), Ch('b'),
                               Answer(Kind::kString, "]12;red"), Answer(Kind::kAttributes), K(Key::kEnter)}));
  // A string broken off by an ESC that is not ST is swallowed, and the ESC
  // begins what it begins; CAN cancels one.
  EXPECT_EQ(Decode(decoder, "\x1b]12;rgb:1\x1b[D\x1bP1$r\x18x"),
            (std::vector<DecodedKey>{kSwallowed, K(Key::kLeft), kSwallowed, Ch('x')}));
  // Cut off by the wait for the rest: swallowed whole, what follows is new.
  EXPECT_EQ(Decode(decoder, "\x1bP1$r2"), std::vector<DecodedKey>{});
  EXPECT_TRUE(decoder.Pending());
  std::vector<DecodedKey> out;
  decoder.TimeOut(out);
  EXPECT_EQ(out, std::vector<DecodedKey>{kSwallowed});
  EXPECT_EQ(Decode(decoder, "q"), std::vector<DecodedKey>{Ch('q')});
  // With Alt, ESC ESC P is Alt+Esc and P, as before.
  EXPECT_EQ(Decode(decoder, "\x1b\x1bP"), (std::vector<DecodedKey>{K(Key::kEscape), Ch('P')}));
  // In a terminal's own line mode there are no answers: Esc and the
  // characters.
  KeyDecoder lineMode(Charset::Utf8(), KeyDecoder::Escape::kKeyOfItsOwn);
  EXPECT_EQ(Decode(lineMode, "\x1bPa"), (std::vector<DecodedKey>{K(Key::kEscape), Ch('P'), Ch('a')}));
}

TEST(KeyDecoderTest, TakesUtf8CharactersAsTheirCodePage437Bytes) {
  KeyDecoder decoder(Charset::Utf8());
  EXPECT_EQ(Decode(decoder, "é£░☺⌂\u00a0"),
            (std::vector<DecodedKey>{Ch(0x82), Ch(0x9C), Ch(0xB0), Ch(0x01), Ch(0x7F), Ch(0xFF)}));
  // Not in code page 437, or not UTF-8 at all: refused, one beep each.
  EXPECT_EQ(Decode(decoder, "€x\xff\xc0\xaf"),
            (std::vector<DecodedKey>{kRefused, Ch('x'), kRefused, kRefused, kRefused}));
  EXPECT_EQ(Decode(decoder, "\xc3x"), (std::vector<DecodedKey>{kRefused, Ch('x')}));
  EXPECT_EQ(Decode(decoder, "\xe2\x98"), std::vector<DecodedKey>{});
  std::vector<DecodedKey> out;
  decoder.TimeOut(out);
  EXPECT_EQ(out, std::vector<DecodedKey>{kRefused});
}

// (Sets that a converter tells: locale_charset_test.cc.)
TEST(KeyDecoderTest, TakesBytesOfSingleByteCharacterSets) {
  KeyDecoder cp437(Charset::Cp437());
  EXPECT_EQ(Decode(cp437, "\x82\xb0\xff"), (std::vector<DecodedKey>{Ch(0x82), Ch(0xB0), Ch(0xFF)}));
}

TEST(KeyDecoderTest, DiscardForgetsABegunSequence) {
  KeyDecoder decoder(Charset::Utf8());
  EXPECT_EQ(Decode(decoder, "\x1b[1;5"), std::vector<DecodedKey>{});
  decoder.Discard();
  EXPECT_FALSE(decoder.Pending());
  EXPECT_EQ(Decode(decoder, "D"), std::vector<DecodedKey>{Ch('D')});
}

}  // namespace
