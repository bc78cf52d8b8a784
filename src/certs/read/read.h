// Reading one certificate or key file: the size-limited file read, format
// detection and the result record (parsed.h), and the same-file test.
//
// Detection order of Parse (the first step that applies decides):
//   1. empty data: ErrFileEmpty;
//   2. more than kMaxFileSize bytes: ErrFileTooLarge;
//   3. "-----BEGIN " anywhere: the PEM reader, whatever it answers;
//   4. a password-integrity PKCS#12 structure (IsPKCS12): the PKCS#12 reader,
//      whatever it answers;
//   5. DER certificates, a DER PKCS#7 SignedData or a DER private key;
//   6. bare Base64 of a PKCS#12 file (read with the password) or of any DER
//      form of step 5 (then with the note "Content is base64 without PEM
//      headers; it was decoded as DER.");
//   7. "Unrecognized content. Supported: PEM, DER, PKCS#7 (.p7b) and PKCS#12
//      (.pfx/.p12) certificates and unencrypted private keys".
#pragma once

#include <string>
#include <string_view>

#include "certs/base/bytes.h"
#include "certs/base/error.h"
#include "certs/base/result.h"
#include "certs/read/parsed.h"

namespace olvanta::certs {

// The system failures of ReadFile, told apart by kind. Their message is the
// operating system's own text with the operation and the path:
// "open /x/a.pem: Permission denied", "read /x/dir: Is a directory".
// Opening or reading was refused for lack of permission (EACCES, EPERM).
extern const ErrorKind ErrFileAccessDenied;
// Any other failure to open or read (ENOENT, EISDIR, EIO, ...).
extern const ErrorKind ErrFileReadFailed;

// Reads the whole file at `path`, opened read-only, through a limit of
// kMaxFileSize + 1 bytes: no more than that is ever read, however large the
// file is. Returns the bytes (zero bytes for an empty file).
// Errors: ErrFileTooLarge when more than kMaxFileSize bytes could be read;
// ErrFileAccessDenied or ErrFileReadFailed for a failure to open or read.
// When `sysErrno` is given, it receives the errno of a system failure (0 on
// success and for ErrFileTooLarge).
Result<Bytes> ReadFile(const std::string& path, int* sysErrno = nullptr);

// What opened at the path is no regular file (a folder, a pipe, a socket or a
// device): "<path>: not a regular file".
extern const ErrorKind ErrNotRegularFile;

// ReadFile for a path that must name a regular file. The path is opened
// without waiting (O_NONBLOCK: a pipe opens at once, writer or not), the
// opened descriptor is checked with fstat, and anything but a regular file is
// refused with ErrNotRegularFile before a byte is read. The check and the read
// concern the same file however the path changes meanwhile, so a path swapped
// for a pipe never leaves the caller waiting. Errors: those of ReadFile and
// ErrNotRegularFile.
Result<Bytes> ReadRegularFile(const std::string& path, int* sysErrno = nullptr);

// Detects the format of `data` and reads it (order above). `password` (UTF-8;
// empty when the user supplied none) is used only for PKCS#12 content. The
// Parsed holds at least one certificate or key; on error nothing is returned.
// Distinguishable errors: ErrFileEmpty, ErrFileTooLarge, ErrPasswordRequired
// (PKCS#12 with a MAC, no password given), ErrPasswordIncorrect. Everything
// else is a plain message.
Result<Parsed> Parse(ByteView data, std::string_view password);

// True when `data` has the structure of a password-integrity PFX: one
// SEQUENCE of an INTEGER that fits int64 and equals 3, any element whose
// encoding is a SEQUENCE starting with the OID 1.2.840.113549.1.7.1 (data),
// and optionally one more element (further elements are not examined); only
// zero bytes may follow the SEQUENCE. Strict DER; nothing is decrypted or
// verified.
bool IsPKCS12(ByteView data);

// True when the two paths name the same file: their absolute, lexically
// normalised forms are equal (letter case ignored by Unicode simple case
// folding on Windows, significant elsewhere), or both exist and the system
// reports one file (same device and inode / volume and file index; this
// catches links and other aliases). False when either path cannot be made
// absolute.
bool SamePath(std::string_view a, std::string_view b);

// The text comparison of SamePath: byte-wise equality, or with `foldCase`
// equality of the UTF-8 texts after Unicode simple case folding of every
// character (CaseFolding.txt statuses C and S); bytes that are not valid
// UTF-8 compare as they are.
bool SamePathText(std::string_view a, std::string_view b, bool foldCase);

// The simple case folding of one code point (itself when it has none).
int32_t SimpleFold(int32_t cp);

}  // namespace olvanta::certs
