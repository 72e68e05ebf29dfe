#include "common/plain/plain_back_end.h"

#include <string>

#include "common/plain/fd_io.h"

PlainBackEnd::PlainBackEnd(const PlainStreams& streams)
    : output_(streams.output),
      keys_(streams.input, streams.inputCharset, streams.keys),
      display_(streams.output, streams.outputCharset, streams.display) {
  Wire({.scripted = !streams.typed,
        .asksForKey = false,
        .report = streams.report,
        .reportsOnStandardError = streams.reportsOnStandardError,
        .datesErrorLines = streams.datesErrorLines},
       display_, keys_);
}

void PlainBackEnd::WriteUnderTheReport(std::string_view text) {
  WriteAll(output_, std::string(text) + "\r\n");
}

void PlainBackEnd::TakeKeysThrough(KeySource& keys) { Wire(this->streams(), display_, keys); }
