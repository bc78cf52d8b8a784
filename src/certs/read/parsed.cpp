/*
 * Defines the error kinds and pairs each with its user message. Each function attaches the address
 * of its kind, so callers can tell the errors apart without comparing texts.
 */
#include "certs/read/parsed.h"

#include <cstdio>
#include <string>

namespace olvanta::certs {

const ErrorKind ErrFileEmpty{"ErrFileEmpty"};
const ErrorKind ErrFileTooLarge{"ErrFileTooLarge"};
const ErrorKind ErrPasswordRequired{"ErrPasswordRequired"};
const ErrorKind ErrPasswordIncorrect{"ErrPasswordIncorrect"};

namespace {

// Formed once from the template with the limit in MiB.
const std::string& fileTooLargeMessage() {
  // Initialized on the first call, so later calls return the same string.
  static const std::string message = [] {
    char buf[96];
    // The shift turns bytes into MiB: 8388608 >> 20 is 8. The finished text fits the 96-byte
    // buffer.
    std::snprintf(buf, sizeof buf, "File is larger than %d MiB and is not a certificate file",
                  static_cast<int>(kMaxFileSize >> 20));
    return std::string(buf);
  }();
  return message;
}

}  // namespace

Error FileEmptyError() {
  return Error("File is empty", &ErrFileEmpty);
}

Error FileTooLargeError() {
  return Error(fileTooLargeMessage(), &ErrFileTooLarge);
}

Error PasswordRequiredError() {
  return Error("This PKCS#12 file is password protected. Enter its password", &ErrPasswordRequired);
}

Error PasswordIncorrectError() {
  return Error("Incorrect password. Check the password and try again", &ErrPasswordIncorrect);
}

}  // namespace olvanta::certs
