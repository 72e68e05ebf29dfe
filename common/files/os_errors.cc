#include "common/files/os_errors.h"

#include "common/files/system_codes.h"

std::string_view FailureMessage(const OsError& error) {
  switch (error.kind) {
    case OsError::Kind::kHeldElsewhere:
      return "Permission denied";
    case OsError::Kind::kNoRoomForEntry:
      return "Too many files";
    case OsError::Kind::kDiskFull:
      return "Disk full";
    case OsError::Kind::kOther:
      break;
  }
  return "Path/File access error";
}

FailureCause CauseOf(std::string_view fileName, const OsError& error) {
  return FailureCause{std::string(fileName), SystemReason(error), std::string(error.rule)};
}

FailureCause CauseOf(const OpenedFile& opened) {
  const OsError& error = *opened.error;
  if (!opened.creating) return CauseOf(opened.name, error);
  std::string rule = "cannot make " + opened.name + " there";
  if (!error.rule.empty()) (rule += "; ") += error.rule;
  return FailureCause{CurrentDirectory(), SystemReason(error), std::move(rule)};
}

namespace {

using Is = OsError::Is;
using Kind = OsError::Kind;

OsError Of(int code, Kind kind) { return {code, kind, {}, WhatTheCodeSays(code)}; }

bool HeldElsewhere(const OsError& error) {
  return error.is == Is::kHeldElsewhere || error.is == Is::kLockHeld;
}

}  // namespace

OsError OpenError(int code, const char* rule) {
  OsError refusal = Of(code, Kind::kOther);
  if (HeldElsewhere(refusal)) {
    refusal.kind = Kind::kHeldElsewhere;
  } else if (refusal.is == Is::kFull || refusal.is == Is::kDirectoryFull) {
    refusal.kind = Kind::kNoRoomForEntry;
  }
  if (rule != nullptr) refusal.rule = rule;
  return refusal;
}

OsError ReadError(int code) {
  OsError refusal = Of(code, Kind::kOther);
  if (HeldElsewhere(refusal)) refusal.kind = Kind::kHeldElsewhere;
  return refusal;
}

OsError WriteError(int code) {
  OsError refusal = Of(code, Kind::kOther);
  if (code == 0 || refusal.is == Is::kFull || refusal.is == Is::kTooLarge) {
    refusal.kind = Kind::kDiskFull;
  } else if (HeldElsewhere(refusal)) {
    refusal.kind = Kind::kHeldElsewhere;
  }
  return refusal;
}

OsError LockError(int code) {
  OsError refusal = Of(code, Kind::kOther);
  if (refusal.is == Is::kLockHeld) refusal.kind = Kind::kHeldElsewhere;
  return refusal;
}
