// The small value types that describe what reading a file gave: its format,
// its state in a workspace and the kinds of notes a reader leaves. Each is
// decided on as a value and turned into its fixed text only where it is
// written out.
#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>

namespace olvanta::certs {

// The format in which a file's content was found, a text type with four
// values: "PEM", "DER", "PKCS#7", "PKCS#12". A default-constructed Format is
// the empty text (a file that was not read).
class Format {
 public:
  enum Value : std::uint8_t { kPem, kDer, kPkcs7, kPkcs12, kNone };

  constexpr Format() = default;
  constexpr Format(Value v) : v_(v) {}  // NOLINT: implicit, like Severity

  // "PEM", "DER", "PKCS#7", "PKCS#12", or "".
  constexpr std::string_view Text() const {
    switch (v_) {
      case kPem:
        return "PEM";
      case kDer:
        return "DER";
      case kPkcs7:
        return "PKCS#7";
      case kPkcs12:
        return "PKCS#12";
      default:
        return "";
    }
  }
  constexpr bool empty() const { return v_ == kNone; }
  constexpr Value value() const { return v_; }

  friend constexpr bool operator==(Format a, Format b) { return a.v_ == b.v_; }

 private:
  Value v_ = kNone;
};

// A loaded file's state, a text type with three values: "ready" (parsed;
// takes part in analysis and conversion), "password" (a PKCS#12 file that
// waits for its password), "error" (not readable or not parseable).
class FileState {
 public:
  enum Value : std::uint8_t { kReady, kPassword, kError };

  constexpr FileState() = default;
  constexpr FileState(Value v) : v_(v) {}  // NOLINT: implicit, like Severity

  // "ready", "password" or "error".
  constexpr std::string_view Text() const {
    switch (v_) {
      case kReady:
        return "ready";
      case kPassword:
        return "password";
      default:
        return "error";
    }
  }
  constexpr Value value() const { return v_; }

  friend constexpr bool operator==(FileState a, FileState b) { return a.v_ == b.v_; }

 private:
  Value v_ = kError;
};

// What a reader's note is about. The analysis grades notes by kind: a
// private key that was found but could not be loaded is a warning, every
// other note a remark.
enum class NoteKind : std::uint8_t {
  kBase64Decoded,       // bare Base64 content was decoded as DER
  kEncryptedLegacyKey,  // an encrypted legacy PEM private key was not loaded
  kEncryptedPkcs8Key,   // an encrypted PKCS#8 private key was not loaded
  kIgnoredPemBlock,     // a PEM block of another type was passed over
  kCertificatesOnly,    // a PKCS#12 file holds certificates and no key
};

// Test output (gtest prints values through these): the fixed texts.
inline std::ostream& operator<<(std::ostream& os, Format f) {
  return os << f.Text();
}
inline std::ostream& operator<<(std::ostream& os, FileState s) {
  return os << s.Text();
}

}  // namespace olvanta::certs
