// The result of reading one file, and the errors callers tell apart.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "certs/base/error.h"
#include "certs/keys/keys.h"
#include "certs/pkcs/pkcs12.h"
#include "certs/read/format.h"
#include "certs/x509/certificate.h"

namespace olvanta::certs {

// A sentence about content that a reader skipped or read in a particular
// way, with its kind. The text is shown to the user as it is.
struct Note {
  NoteKind kind;
  std::string text;

  friend bool operator==(const Note&, const Note&) = default;
};

// The texts of `notes`, in order.
inline std::vector<std::string> NoteTexts(const std::vector<Note>& notes) {
  std::vector<std::string> out;
  out.reserve(notes.size());
  for (const Note& n : notes)
    out.push_back(n.text);
  return out;
}

// What one file holds. Returned without error, it has at least one
// certificate or one key.
struct Parsed {
  Format format;
  std::vector<CertPtr> certificates;  // file order
  std::vector<KeyPtr> keys;           // file order; each RSA, ECDSA or Ed25519
  std::vector<Note> notes;            // may be empty
  // What protects a PKCS#12 file (its MAC and encryptions); only for
  // PKCS#12 files that were read.
  std::optional<Pkcs12Protection> protection;
};

// A file's display name (its base name) with its parse result.
struct Input {
  std::string name;
  std::shared_ptr<const Parsed> parsed;
};

// The four distinguishable errors. Compare with err.Is(...).
extern const ErrorKind ErrFileEmpty;
extern const ErrorKind ErrFileTooLarge;
extern const ErrorKind ErrPasswordRequired;
extern const ErrorKind ErrPasswordIncorrect;

// Errors of those kinds with their fixed messages.
Error FileEmptyError();
Error FileTooLargeError();
Error PasswordRequiredError();
Error PasswordIncorrectError();

// 8 MiB.
inline constexpr std::size_t kMaxFileSize = 8u << 20;

}  // namespace olvanta::certs
