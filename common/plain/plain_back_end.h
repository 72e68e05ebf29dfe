#ifndef KAVRO_COMMON_PLAIN_PLAIN_BACK_END_H_
#define KAVRO_COMMON_PLAIN_PLAIN_BACK_END_H_

#include "common/console/back_end.h"
#include "common/plain/plain_io.h"

// What the system tells of redirected standard streams (or of a terminal
// that cannot place its cursor), for plain I/O on them.
struct PlainStreams {
  int input = 0;
  int output = 1;
  CharsetOf inputCharset = nullptr;
  CharsetOf outputCharset = nullptr;
  PlainKeysOptions keys = {};
  PlainDisplayOptions display = {};
  // The answers are typed at a keyboard (a terminal or console in its own
  // line mode), not a script's.
  bool typed = false;
  // As BackEnd::Streams.
  BackEnd::Streams::Report report = BackEnd::Streams::Report::kLines;
  bool reportsOnStandardError = false;
  bool datesErrorLines = false;
};

// The back end of plain I/O: the screen as lines of text, answers line by
// line. It holds nothing to give back: its ways out only see that every
// line has gone out. Only a screen asks for a key.
class PlainBackEnd : public BackEnd {
 public:
  explicit PlainBackEnd(const PlainStreams& streams);

  void ReleaseScreen() override { display_.Finish(); }
  void Leave() override { display_.Finish(); }
  // A terminal that cannot place its cursor shows the report's rows too.
  void WriteUnderTheReport(std::string_view text) override;

 protected:
  // Answers through other keys that take them from these (LineModeBackEnd).
  void TakeKeysThrough(KeySource& keys);
  PlainKeys& plainKeys() { return keys_; }

 private:
  int output_;
  PlainKeys keys_;
  PlainDisplay display_;
};

#endif  // KAVRO_COMMON_PLAIN_PLAIN_BACK_END_H_
