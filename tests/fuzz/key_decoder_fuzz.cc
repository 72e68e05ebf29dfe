// Whatever a keyboard, a terminal or a line noise sends goes through the key
// decoder. For any bytes: the keys do not depend on how the bytes were split
// into reads, no byte gives more than one key, and after the pause that ends
// a begun sequence the decoder is back in its ground state and reads the
// next key right.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "common/plain/key_decoder.h"
#include "common/terminal/locale_charset.h"

namespace {

Charset CharsetFor(std::uint8_t selector) {
  constexpr std::string_view kCodesets[] = {"UTF-8", "IBM437", "ISO-8859-1", "ANSI_X3.4-1968"};
  return CharsetForCodeset(kCodesets[selector % 4]);
}

void Check(bool condition) {
  if (!condition) std::abort();
}

// A key event carries a character only when it is one; only an unknown
// key asks for a redraw.
void CheckWellFormed(const std::vector<DecodedKey>& keys) {
  for (const DecodedKey& k : keys) {
    if (k.event.key != Key::kCharacter) Check(k.event.ch == 0);
    if (k.redraw) Check(k.event.key == Key::kUnknown);
    Check(k.event.key != Key::kEndOfInput && k.event.key != Key::kHangUp);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const Charset charset = CharsetFor(data[0]);
  // The second byte picks the size of the reads in the split run.
  const std::size_t step = 1 + data[1] % 7;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

  KeyDecoder whole(charset);
  std::vector<DecodedKey> once;
  whole.Feed(bytes, once);
  whole.TimeOut(once);
  Check(!whole.Pending());

  KeyDecoder split(charset);
  std::vector<DecodedKey> pieces;
  for (std::size_t at = 0; at < bytes.size(); at += step) split.Feed(bytes.substr(at, step), pieces);
  split.TimeOut(pieces);

  Check(once == pieces);
  Check(once.size() <= bytes.size());
  CheckWellFormed(once);

  // Back in the ground state: a known sequence and a plain letter read right.
  std::vector<DecodedKey> next;
  whole.Feed("\x1b[D", next);
  whole.Feed("x", next);
  Check(next.size() == 2 && next[0].event.key == Key::kLeft &&
        next[1].event == KeyEvent{Key::kCharacter, 'x'});

  // Discarded type-ahead leaves nothing begun.
  KeyDecoder discarding(charset);
  std::vector<DecodedKey> ignored;
  discarding.Feed(bytes, ignored);
  discarding.Discard();
  Check(!discarding.Pending());
  std::vector<DecodedKey> afterDiscard;
  discarding.TimeOut(afterDiscard);
  Check(afterDiscard.empty());
  return 0;
}
