#include "common/plain/plain_back_end.h"

PlainBackEnd::PlainBackEnd(const PlainStreams& streams)
    : keys_(streams.input, streams.inputCharset, streams.keys),
      display_(streams.output, streams.outputCharset, streams.display) {
  Wire({.scripted = !streams.typed,
        .asksForKey = false,
        .reportsOnStandardError = streams.reportsOnStandardError},
       display_, keys_);
}

void PlainBackEnd::TakeKeysThrough(KeySource& keys) { Wire(this->streams(), display_, keys); }
