// What errno's codes say (system_codes.h), and their words.

#include <cerrno>
#include <cstring>
#include <string>

#include "common/files/system_codes.h"

namespace {

using Is = OsError::Is;

struct Saying {
  int code;
  Is is;
};

// The first code that says a thing is the one a refusal of that kind
// gives. EWOULDBLOCK, where it is not EAGAIN, and EACCES from a lock that
// another program holds, are what DOS called a sharing violation.
constexpr Saying kSayings[] = {
    {ENOENT, Is::kMissing},      {EEXIST, Is::kExists},
    {EISDIR, Is::kADirectory},   {ENOTDIR, Is::kNotADirectory},
    {ELOOP, Is::kTooManyLinks},  {EACCES, Is::kDenied},
    {EPERM, Is::kDenied},        {EWOULDBLOCK, Is::kLockHeld},
    {EAGAIN, Is::kLockHeld},     {ETXTBSY, Is::kHeldElsewhere},
    {EBUSY, Is::kHeldElsewhere}, {ENOSPC, Is::kFull},
    {EDQUOT, Is::kFull},         {EMLINK, Is::kDirectoryFull},
    {EFBIG, Is::kTooLarge},      {EIO, Is::kOther},
};

}  // namespace

OsError::Is WhatTheCodeSays(int code) {
  for (const Saying& saying : kSayings) {
    if (saying.code == code) return saying.is;
  }
  return Is::kOther;
}

int CodeSaying(OsError::Is is) {
  for (const Saying& saying : kSayings) {
    if (saying.is == is) return saying.code;
  }
  return EIO;
}

std::string SystemReason(const OsError& error) {
  // A write that stored fewer bytes than asked, without a code of its own.
  if (error.code == 0) return error.kind == OsError::Kind::kDiskFull ? std::strerror(ENOSPC) : "";
  return std::strerror(error.code);
}
