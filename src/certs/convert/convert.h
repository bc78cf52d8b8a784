// Converted copies of a pooled certificate (its DER, its chain as PEM,
// PKCS#7 or PKCS#12, the chain with its key, the key alone) and the writer
// of new files that every save goes through.
//
// Nothing here changes a loaded file or keeps state: Convert returns bytes,
// and WriteNew only ever creates a file that did not exist.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "certs/analysis/pool.h"
#include "certs/base/bytes.h"
#include "certs/base/result.h"
#include "certs/keys/keys.h"
#include "certs/x509/certificate.h"

namespace olvanta::certs {

// A PFX password needs at least this many characters (Unicode code points,
// not bytes).
inline constexpr std::size_t kPfxMinPasswordLength = 8;

// What the save dialog needs to know about a target.
struct TargetDescription {
  std::string extension;  // with its leading dot: ".pem"
  std::string pattern;    // dialog filter patterns separated by ";"
  bool needsKey = false;
};

// The seven targets:
//   "pem-chain"      ".pem"  "*.pem;*.crt"  no key
//   "der"            ".cer"  "*.cer;*.der"  no key
//   "p7b"            ".p7b"  "*.p7b"        no key
//   "pfx"            ".pfx"  "*.pfx;*.p12"  key
//   "pem-chain-key"  ".pem"  "*.pem"        key
//   "key-pem"        ".key"  "*.key;*.pem"  key
//   "pfx-compat"     ".pfx"  "*.pfx;*.p12"  key
// Anything else (compared exactly): "Unknown conversion %q" with the target
// quoted by olvanta::Quote.
Result<TargetDescription> TargetInfo(std::string_view target);

// The bytes of the converted copy of the first pooled certificate whose
// CertificateID is `id`. The chain is ChainFrom(set, certificate), the key
// KeyFor(set, certificate). `password` (UTF-8) is used by "pfx" and
// "pfx-compat" only.
//   "der"            the certificate's DER exactly as read;
//   "p7b"            EncodePKCS7 of the chain;
//   "pem-chain"      encodeCertsPEM of the chain;
//   "pfx"            EncodePkcs12 (pkcs/pkcs12_encode.h) of the key, the
//                    certificate and the rest of the chain;
//   "pfx-compat"     the same with EncodePkcs12Compat (3DES, HMAC-SHA-1),
//                    for systems that refuse the "pfx" form;
//   "key-pem"        encodeKeyPEM of the key;
//   "pem-chain-key"  the chain's PEM followed by the key's PEM.
// Errors, checked in this order:
//   "The selected certificate is no longer loaded";
//   "Unknown conversion %q";
//   "No loaded private key matches this certificate. Add the private key
//    file first" (targets that need a key);
//   "Use a PFX password of at least 8 characters" ("pfx" and "pfx-compat"; fewer than
//    kPfxMinPasswordLength code points);
//   the encoders' errors unchanged (for the PFX targets first "pkcs12:
//   string contains characters that cannot be encoded in UCS-2").
// The result of "pfx", "pfx-compat", "pem-chain-key" and "key-pem" holds key
// material (encrypted for the PFX targets): callers wipe it once written.
Result<Bytes> Convert(const Set& set, std::string_view id, std::string_view target,
                      std::string_view password);

// PEM text of the certificates in list order: for each, the line "# " +
// DisplayName of its subject (C0 control characters and DEL written as
// spaces, so that a name cannot break out of its comment line), then its DER
// exactly as read as a strict RFC 7468 "CERTIFICATE" block (64-character
// lines, LF line ends, no headers).
// An empty list gives the empty text.
std::string encodeCertsPEM(const std::vector<CertPtr>& certificates);

// The key as an unencrypted PKCS#8 PrivateKeyInfo (EncodePkcs8PrivateKey) in
// one strict "PRIVATE KEY" block. The text holds key material and lives in
// wiping storage, as do the DER and Base64 it is made from. Errors:
// EncodePkcs8PrivateKey's ("unsupported private key type %T").
Result<SecretString> encodeKeyPEM(const PrivateKey& key);

// A certificates-only PKCS#7 SignedData (RFC 2315) in DER:
//   30 len { 06 09 2A864886F70D010702,
//            A0 len { 30 len { 02 01 01, 31 00,
//                              30 0B 06 09 2A864886F70D010701,
//                              A0 len <the DER encodings as read, in order>,
//                              31 00 } } }
// No crls field; lengths definite and shortest. Does not fail; the Result
// leaves room for encoders that may.
Result<Bytes> EncodePKCS7(const std::vector<CertPtr>& certificates);

// Creates `path` as a new file and stores `data` in it. The name appears only
// once the file holds all of `data` on stable storage, so no reader ever sees
// it empty or partial and a crash leaves no name behind:
//   1. a path that SamePath (read/read.h) matches to any entry of `sources`
//      (another spelling, a symbolic or hard link to it) is refused with
//      "Choose a different file name. Olvanta never overwrites a source
//      file", before the file system is touched for creation;
//   2. an existing directory entry of that name, a symbolic link included
//      (dangling or not), is refused with "A file with this name already
//      exists. Choose a new file name; existing files are never replaced";
//   3. the data go to an unnamed file in the target's folder (O_TMPFILE,
//      mode 0600 less the umask), or, where the file system has no unnamed
//      files, to a new file of a unique hidden name there (O_CREAT | O_EXCL,
//      mode 0600); all bytes are written (short writes and EINTR continue),
//      then fsync;
//   4. the file gets the final name with linkat (link for the named
//      temporary), which never replaces an entry: a name that appeared
//      meanwhile is refused as in step 2; then the file is closed, the
//      temporary name removed and the folder synced;
//   5. when any step fails, the new file is gone (the unnamed file vanishes
//      on close, the temporary name and a final name that still names our
//      file are removed) and the failure returned.
// System failures read "<op> <path>: <strerror text>" with op "open" (the
// temporary file or the final name cannot be made), "write", "sync" or
// "close", e.g. "open /x/y.pem: Permission denied", "write /x/y.pem: File
// too large"; a path holding a NUL character is refused as "open <path>:
// Invalid argument" without creating anything.
Status WriteNew(const std::string& path, ByteView data, const std::vector<std::string>& sources);

namespace internal {

// How WriteNew makes its temporary file: unnamed where the file system
// allows it (what WriteNew does), or always named (what it falls back to;
// for the tests of that path).
enum class TempFile { kUnnamedWherePossible, kNamed };
Status WriteNew(const std::string& path, ByteView data, const std::vector<std::string>& sources,
                TempFile kind);

}  // namespace internal

// WriteNew for data made piece by piece, so that they are never held whole:
// Create runs steps 1 to 3 up to the empty temporary file, Write appends to
// it, Commit writes what is buffered, syncs and gives the file its name
// (steps 3 to 5). Until Commit succeeds the final name does not exist; a
// NewFile destroyed without a successful Commit (abandoned, or after any
// failure) removes its file. The errors are WriteNew's, with the same words.
class NewFile {
 public:
  static Result<NewFile> Create(
      const std::string& path, const std::vector<std::string>& sources,
      internal::TempFile kind = internal::TempFile::kUnnamedWherePossible);

  NewFile(NewFile&& other) noexcept;
  NewFile& operator=(NewFile&& other) noexcept;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile();

  // Appends `data` (buffered in pieces of 64 KiB). After the first failed
  // write the rest is dropped and Commit answers that failure ("write
  // <path>: <strerror text>"). Answers false once a write has failed or
  // Commit has run.
  bool Write(ByteView data);
  bool Write(std::string_view text) {
    return Write(ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }

  // Completes the file and names it; at most once. On failure the file is
  // gone.
  Status Commit();

 private:
  struct State;
  explicit NewFile(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace olvanta::certs
