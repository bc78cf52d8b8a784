// Reading one file: ReadFile's limit, Parse's detection order, IsPKCS12,
// bare Base64, DER content, SamePath; and every fixture of the shared
// manifest read as the manifest says.
#include "certs/read/read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "certs/codec/base64.h"
#include "certs/der/der.h"
#include "certs/json/json.h"
#include "certs/read/readers.h"
#include "certs/x509/identity.h"
#include "read_fixtures.h"

namespace olvanta::certs {
namespace {

namespace fs = std::filesystem;
using olvanta::testing::CertDers;
using olvanta::testing::ReadFileText;
using olvanta::testing::ReadFixture;
using olvanta::testing::TempDir;
using olvanta::testing::TestData;

// Expected in full by the Detection rows whose content fits no supported format, so a change of
// wording in the reader has to be repeated here.
constexpr const char* kUnrecognized =
    "Unrecognized content. Supported: PEM, DER, PKCS#7 (.p7b) and PKCS#12 (.pfx/.p12) "
    "certificates and unencrypted private keys";
// Expected as the only note when bare Base64 turns out to hold DER or PKCS#7 content. PKCS#12 in
// Base64 gets no such note.
constexpr const char* kBase64Note = "Content is base64 without PEM headers; it was decoded as DER.";

// Joins the parts without any separator, which lets the cases put stray bytes or a second
// certificate directly behind a complete one.
Bytes Cat(std::initializer_list<ByteView> parts) {
  Bytes out;
  for (ByteView p : parts)
    Append(out, p);
  return out;
}

// Breaks text into lines of `width` characters and puts `eol` after each of them, the last
// included. Ten characters at width 4 become pieces of 4, 4 and 2, since substr stops at the end
// of the text. The width must not be zero, or the loop would not advance.
std::string Wrap(std::string_view b64, std::size_t width, std::string_view eol) {
  std::string out;
  for (std::size_t i = 0; i < b64.size(); i += width) {
    out.append(b64.substr(i, width));
    out.append(eol);
  }
  return out;
}

// ---- The four distinguishable errors -------------------------------------------

TEST(ParsedErrors, MessagesAndKinds) {
  EXPECT_EQ(FileEmptyError().Message(), "File is empty");
  EXPECT_EQ(FileTooLargeError().Message(),
            "File is larger than 8 MiB and is not a certificate file");
  EXPECT_EQ(PasswordRequiredError().Message(),
            "This PKCS#12 file is password protected. Enter its password");
  EXPECT_EQ(PasswordIncorrectError().Message(),
            "Incorrect password. Check the password and try again");
  // Callers tell these errors apart by kind, not by text, so each constructor must attach its own
  // kind. The two password errors in particular must not match each other.
  EXPECT_TRUE(FileEmptyError().Is(ErrFileEmpty));
  EXPECT_TRUE(FileTooLargeError().Is(ErrFileTooLarge));
  EXPECT_TRUE(PasswordRequiredError().Is(ErrPasswordRequired));
  EXPECT_TRUE(PasswordIncorrectError().Is(ErrPasswordIncorrect));
  EXPECT_FALSE(PasswordRequiredError().Is(ErrPasswordIncorrect));
  // The kind survives wrapping.
  EXPECT_TRUE(PasswordIncorrectError().Wrap("x: ").Is(ErrPasswordIncorrect));
  // An error with the same text but no kind is not one of them.
  EXPECT_FALSE(Error("File is empty").Is(ErrFileEmpty));
}

// ---- ReadFile ----------------------------------------------------------------------

TEST(ReadFile, SizeLimit) {
  TempDir dir;
  struct Case {
    std::size_t size;
    bool ok;
  };
  // The limit is inclusive: kMaxFileSize bytes are still read, one more byte is refused. An empty
  // file reads successfully here; it is Parse that rejects empty content.
  for (Case c :
       {Case{0, true}, Case{1, true}, Case{kMaxFileSize - 1, true}, Case{kMaxFileSize, true},
        Case{kMaxFileSize + 1, false}, Case{kMaxFileSize + 4096, false}}) {
    Bytes data(c.size, 0x5a);
    // A last byte unlike the filler makes a wrong end of the buffer visible in the comparison. The
    // guard is needed because back() on an empty vector is undefined.
    if (!data.empty()) data.back() = 0x01;
    std::string path = dir.Write("f", data);
    // Starting from -1 shows that ReadFile really sets the value. It must become 0 for files over
    // the limit as well, since no system call failed there.
    int err = -1;
    Result<Bytes> r = ReadFile(path, &err);
    EXPECT_EQ(err, 0);
    if (c.ok) {
      ASSERT_TRUE(r.ok()) << c.size << ": " << r.error().Message();
      EXPECT_EQ(*r, data) << c.size;
    } else {
      ASSERT_FALSE(r.ok()) << c.size;
      EXPECT_TRUE(r.error().Is(ErrFileTooLarge));
      EXPECT_EQ(r.error().Message(), "File is larger than 8 MiB and is not a certificate file");
    }
  }
}

TEST(ReadFile, HugeAndEndlessFilesAreCutAtTheLimit) {
  TempDir dir;
  // A sparse file of 64 GiB: reading all of it would take minutes.
  std::string sparse = dir / "sparse";
  { std::ofstream(sparse).put('x'); }
  // The cast comes before the shift so that 64 << 30 is computed as off_t and does not overflow
  // int. Extending a file this way writes no data, so the test needs hardly any disk space.
  ASSERT_EQ(::truncate(sparse.c_str(), off_t{64} << 30), 0);
  Result<Bytes> r = ReadFile(sparse);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().Is(ErrFileTooLarge));
  // A character device without end.
  r = ReadFile("/dev/zero");
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().Is(ErrFileTooLarge));
}

TEST(ReadFile, ReadsNoMoreThanTheLimitPlusOne) {
  // A pipe whose writer offers far more than the limit: the reader takes at
  // most limit + 1 bytes, so the writer's total stays within that plus the
  // pipe's buffer.
  int fds[2];
  // The pipe has to exist before the fork so that both processes share it: the child writes, and
  // the parent reads through ReadFile.
  ASSERT_EQ(::pipe(fds), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGPIPE, SIG_IGN);
    ::close(fds[0]);
    // The child closed its read end and ignores SIGPIPE, so once the parent stops reading, write
    // returns -1 instead of killing the child before it can report its count.
    Bytes chunk(65536, 'a');
    std::size_t written = 0;
    // The 64 MiB cap ends the child even if the reader takes everything. Its exit code is 0 below
    // 32 MiB, which leaves ample room above the 8 MiB limit for the pipe's buffer and read-ahead.
    while (written < (64u << 20)) {
      ssize_t n = ::write(fds[1], chunk.data(), chunk.size());
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    ::_exit(written < (32u << 20) ? 0 : 1);
  }
  ::close(fds[1]);
  // ReadFile takes a path, and this one names the pipe's read end. The parent has closed its write
  // end by now, so the child is the only writer left.
  std::string path = "/proc/self/fd/" + std::to_string(fds[0]);
  Result<Bytes> r = ReadFile(path);
  ::close(fds[0]);  // the writer now gets EPIPE
  int status = 0;
  // Waiting is possible only after the read end is closed; with it open, the child could block for
  // good on a full pipe. The child is also collected before the assertions below, which may leave
  // the test early.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().Is(ErrFileTooLarge));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader read too much";
}

// Covers two failures at different points: a path that does not exist, and a directory, which can
// be opened but not read. Both have the general read-failed kind, and the errno value tells them
// apart.
TEST(ReadFile, SystemFailures) {
  TempDir dir;
  int err = 0;
  Result<Bytes> r = ReadFile(dir / "missing.pem", &err);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().Is(ErrFileReadFailed));
  EXPECT_EQ(err, ENOENT);
  EXPECT_EQ(r.error().Message(), "open " + dir / "missing.pem" + ": No such file or directory");

  // The same `err` is passed again while it still holds ENOENT, so the call must overwrite it with
  // the new cause.
  r = ReadFile(dir.path(), &err);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().Is(ErrFileReadFailed));
  EXPECT_EQ(err, EISDIR);
}

TEST(ReadFile, PermissionDeniedIsItsOwnKind) {
  TempDir dir;
  std::string path = dir.Write("secret.pem", AsBytes("x"));
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  // The folder is opened to other users so that the refusal comes from the file's own mode 0, not
  // from a folder the unprivileged child cannot enter.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  // Returns a bool instead of using EXPECT macros because it may run in the forked child, where a
  // recorded test failure would not reach the parent. Kind, errno and message must all fit.
  auto check = [&]() -> bool {
    int err = 0;
    Result<Bytes> r = ReadFile(path, &err);
    return !r.ok() && r.error().Is(ErrFileAccessDenied) && err == EACCES &&
           r.error().Message() == "open " + path + ": Permission denied";
  };
  if (::geteuid() != 0) {
    EXPECT_TRUE(check());
    return;
  }
  // As root the permission bits do not apply: check as an unprivileged user.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group has to change first, since a process that has given up root may no longer do so.
    // Exit code 2 marks a failed switch, distinct from 1 for a failed check.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit code, so this must hold before the code is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ---- Parse: the detection order -------------------------------------------------------

TEST(Parse, EmptyAndTooLarge) {
  // Empty content is an error of its own kind here and is not reported as unrecognized.
  Result<Parsed> r = Parse(ByteView(), "");
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().Is(ErrFileEmpty));
  EXPECT_EQ(r.error().Message(), "File is empty");

  // Too large is checked before anything is looked at: this one is PEM text.
  Bytes big = ReadFixture("leaf.pem");
  // Newlines pad the PEM text to one byte over the limit. Cutting that single byte off again below
  // makes the same content acceptable, so only the size can have caused the refusal.
  big.resize(kMaxFileSize + 1, '\n');
  r = Parse(big, "");
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().Is(ErrFileTooLarge));
  big.resize(kMaxFileSize);
  r = Parse(big, "");
  ASSERT_TRUE(r.ok()) << r.error().Message();
  EXPECT_EQ(r->certificates.size(), 1u);
}

// One row of the detection table. `data` is a function, so fixtures are loaded in the test body
// and not while the table is being built. Rows for success can stop early and rely on the
// defaults; rows for failure must fill every member up to `error`, which comes last.
struct DetectCase {
  const char* name;
  std::function<Bytes()> data;
  std::string format;  // "" when an error is expected
  std::vector<const char*> certs = {};
  std::size_t keys = 0;
  std::vector<std::string> notes = {};
  std::string error = "";
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in its
// messages. Without it the parameter would appear as a dump of raw bytes.
void PrintTo(const DetectCase& c, std::ostream* os) {
  *os << c.name;
}

// Needs no set-up or state of its own; it only ties the table below to the test body through
// GetParam.
class Detection : public ::testing::TestWithParam<DetectCase> {};

// Runs each row twice, without and with a password, and expects the same outcome both times.
// Certificates are compared by encoding and order, keys only by number, notes by their full text.
TEST_P(Detection, Parse) {
  const DetectCase& c = GetParam();
  Bytes data = c.data();
  for (const char* password : {"", "Olvanta-test-1"}) {
    // A password changes nothing for content that is not PKCS#12.
    Result<Parsed> r = Parse(data, password);
    // An empty format marks a row that must fail. The `continue` skips the checks on a result that
    // does not exist and goes on to the next password.
    if (c.format.empty()) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().Message(), c.error);
      continue;
    }
    ASSERT_TRUE(r.ok()) << r.error().Message();
    EXPECT_EQ(r->format.Text(), c.format);
    std::vector<Bytes> want;
    for (const char* f : c.certs)
      want.push_back(ReadFixture(f));
    EXPECT_EQ(CertDers(*r), want);
    EXPECT_EQ(r->keys.size(), c.keys);
    EXPECT_EQ(NoteTexts(r->notes), c.notes);
  }
}

// A short name that keeps the lambdas in the table on one line.
Bytes Fix(const char* name) {
  return ReadFixture(name);
}

// The leaf's encoding as the codec returns it; the rows add line breaks or damage themselves.
std::string LeafBase64() {
  return codec::Base64Encode(ReadFixture("leaf.der"));
}

INSTANTIATE_TEST_SUITE_P(
    Order, Detection,
    ::testing::Values(
        DetectCase{"PemCertificate", [] { return Fix("leaf.pem"); }, "PEM", {"leaf.der"}},
        // "-----BEGIN " decides for PEM even inside DER; the PEM reader's
        // answer stands.
        DetectCase{"DerContainingBegin",
                   [] {
                     // The marker alone opens no complete block, so the PEM reader finds nothing.
                     // The valid certificate in front of it is not tried as DER afterwards.
                     return Cat({Fix("leaf.der"), AsBytes("-----BEGIN ")});
                   },
                   "",
                   {},
                   0,
                   {},
                   "No readable PEM certificate or private key blocks were found"},
        DetectCase{"DerCertificate", [] { return Fix("leaf.der"); }, "DER", {"leaf.der"}},
        DetectCase{"TwoDerCertificates",
                   [] {
                     // Certificates placed back to back are all read, in file order.
                     return Cat({Fix("leaf.der"), Fix("inter.der")});
                   },
                   "DER",
                   {"leaf.der", "inter.der"}},
        DetectCase{"DerCertificateAndZeroByte",
                   [] {
                     // One zero byte is enough to reject the whole file, the valid certificate
                     // included. IsPKCS12, by contrast, tolerates trailing zeros.
                     return Cat({Fix("leaf.der"), Bytes{0}});
                   },
                   "",
                   {},
                   0,
                   {},
                   kUnrecognized},
        DetectCase{"DerCertificateAndOtherByte",
                   [] {
                     // 0x30 is the tag of a SEQUENCE, so this looks like the start of a second
                     // certificate that has no length or content.
                     return Cat({Fix("leaf.der"), Bytes{0x30}});
                   },
                   "",
                   {},
                   0,
                   {},
                   kUnrecognized},
        DetectCase{"DerPkcs7",
                   [] { return Fix("chain.p7b.der"); },
                   "PKCS#7",
                   {"leaf.der", "inter.der", "root.der"}},
        DetectCase{"DerPkcs7WithCrl",
                   [] { return Fix("chain-crl.p7b.der"); },
                   "PKCS#7",
                   {"leaf.der", "inter.der", "root.der"}},
        DetectCase{"DerPkcs7WithoutCertificates",
                   [] { return Fix("crl-only.p7b.der"); },
                   "",
                   {},
                   0,
                   {},
                   kUnrecognized},
        DetectCase{"DerPkcs8Key", [] { return Fix("leaf-key.pk8.der"); }, "DER", {}, 1},
        DetectCase{"DerPkcs1Key", [] { return Fix("leaf-key.pkcs1.der"); }, "DER", {}, 1},
        DetectCase{"DerSec1Key", [] { return Fix("ec-leaf-key.sec1.der"); }, "DER", {}, 1},
        DetectCase{"Base64Lf64",
                   [] { return Fix("leaf.der.b64"); },
                   "DER",
                   {"leaf.der"},
                   0,
                   {kBase64Note}},
        DetectCase{"Base64CrLf76",
                   [] {
                     std::string t = Wrap(LeafBase64(), 76, "\r\n");
                     return Bytes(t.begin(), t.end());
                   },
                   "DER",
                   {"leaf.der"},
                   0,
                   {kBase64Note}},
        DetectCase{"Base64OneLineWithSpaces",
                   [] {
                     // Blanks in front, a space after every ten characters and empty lines at the
                     // end must all be skipped before decoding.
                     std::string t = "  \t" + Wrap(LeafBase64(), 10, " ") + "\n\n";
                     return Bytes(t.begin(), t.end());
                   },
                   "DER",
                   {"leaf.der"},
                   0,
                   {kBase64Note}},
        DetectCase{"Base64TwoCertificates",
                   [] {
                     // Both certificates are joined before encoding, so the text is a single
                     // Base64 run with padding, if any, only at its end.
                     std::string t = codec::Base64Encode(Cat({Fix("leaf.der"), Fix("root.der")}));
                     return Bytes(t.begin(), t.end());
                   },
                   "DER",
                   {"leaf.der", "root.der"},
                   0,
                   {kBase64Note}},
        DetectCase{"Base64Pkcs7",
                   [] {
                     // The decoded bytes go through detection again: the format is PKCS#7, not
                     // DER, though the note is the same.
                     std::string t = Wrap(codec::Base64Encode(Fix("chain.p7b.der")), 64, "\n");
                     return Bytes(t.begin(), t.end());
                   },
                   "PKCS#7",
                   {"leaf.der", "inter.der", "root.der"},
                   0,
                   {kBase64Note}},
        DetectCase{"Base64Key",
                   [] {
                     std::string t = codec::Base64Encode(Fix("ec-leaf-key.sec1.der"));
                     return Bytes(t.begin(), t.end());
                   },
                   "DER",
                   {},
                   1,
                   {kBase64Note}},
        DetectCase{"Base64FewerThan64Characters",
                   [] {
                     // Sixty is a multiple of four, so the cut text is still well-formed Base64
                     // and decodes to 45 bytes. That is also too little for the whole certificate.
                     std::string t = LeafBase64().substr(0, 60);
                     return Bytes(t.begin(), t.end());
                   },
                   "",
                   {},
                   0,
                   {},
                   kUnrecognized},
        DetectCase{"Base64UrlSafe",
                   [] {
                     std::string t = LeafBase64();
                     // Only the standard alphabet is accepted. The row relies on the leaf's
                     // encoding containing at least one '+' or '/', because otherwise the text
                     // would stay unchanged and parse.
                     for (char& ch : t)
                       ch = ch == '+' ? '-' : ch == '/' ? '_' : ch;
                     return Bytes(t.begin(), t.end());
                   },
                   "",
                   {},
                   0,
                   {},
                   kUnrecognized},
        DetectCase{"Base64PaddingRemoved",
                   [] {
                     // root.der's length is not a multiple of three (checked below).
                     std::string t = codec::Base64Encode(Fix("root.der"));
                     // Takes off one or two '=' signs, which leaves a text whose length is no
                     // multiple of four and must be refused.
                     while (!t.empty() && t.back() == '=')
                       t.pop_back();
                     return Bytes(t.begin(), t.end());
                   },
                   "",
                   {},
                   0,
                   {},
                   kUnrecognized},
        DetectCase{"Base64OfGarbage",
                   [] {
                     // The 96 bytes become 128 characters of valid Base64, so the text itself is
                     // acceptable and the refusal comes from what it decodes to. The error is the
                     // general one, without the Base64 note.
                     std::string t = codec::Base64Encode(Bytes(96, 0x42));
                     return Bytes(t.begin(), t.end());
                   },
                   "",
                   {},
                   0,
                   {},
                   kUnrecognized},
        DetectCase{"IndefiniteLengthPkcs12",
                   [] {
                     // The outer SEQUENCE re-encoded with an indefinite length.
                     Bytes p12 = Fix("openssl-default.p12");
                     // Takes the outer element apart and writes its contents back behind 30 80,
                     // closed by two zero bytes. Length byte 0x80 means "until the end marker",
                     // which BER allows and DER does not, so the file is no longer recognized
                     // although its contents are the same.
                     der::Reader r(p12);
                     auto outer = r.ReadAny();
                     Bytes out = {0x30, 0x80};
                     Append(out, outer->contents);
                     out.insert(out.end(), {0, 0});
                     return out;
                   },
                   "",
                   {},
                   0,
                   {},
                   kUnrecognized},
        DetectCase{"Text",
                   [] { return ToBytes(AsBytes("hello, world\n")); },
                   "",
                   {},
                   0,
                   {},
                   kUnrecognized}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Parse, PaddingFixtureIsUsable) {
  // Base64 pads only when the length is not a multiple of three. Should root.der ever be replaced
  // by a file of, say, 900 bytes, Base64PaddingRemoved would have nothing to strip, and this check
  // points to the reason.
  ASSERT_NE(ReadFixture("root.der").size() % 3, 0u);
}

TEST(Parse, Pkcs12BeforeDerAndBase64) {
  // Raw and Base64 PKCS#12 take the password; a wrong one is a password
  // outcome, never "unrecognized".
  for (const char* f : {"openssl-default.p12", "openssl-default.p12.b64"}) {
    // The second file is the Base64 form, so both passes must give the same format and the same
    // password errors.
    Bytes data = ReadFixture(f);
    Result<Parsed> r = Parse(data, "Olvanta-test-1");
    ASSERT_TRUE(r.ok()) << f;
    EXPECT_EQ(r->format.Text(), "PKCS#12");
    // Unlike other bare Base64 content, a PKCS#12 file read from Base64 carries no note about it.
    EXPECT_TRUE(r->notes.empty()) << f;
    r = Parse(data, "nope");
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().Is(ErrPasswordIncorrect)) << f;
  }
}

// ---- IsPKCS12 ---------------------------------------------------------------------------

Bytes Pfx(int64_t version, const char* contentOid, std::vector<Bytes> extra = {}) {
  // Builds the outer shape of a PFX: the version, then a content info with the given OID and an
  // empty OCTET STRING under [0]. The `extra` elements follow in the order given, so the first of
  // them takes the place of the MAC.
  std::vector<Bytes> fields = {der::Integer(version),
                               der::Sequence({der::ObjectIdentifier(der::Oid(contentOid)),
                                              der::Explicit(0, der::OctetString({}))})};
  for (Bytes& e : extra)
    fields.push_back(std::move(e));
  return der::Sequence(fields);
}

TEST(IsPKCS12, Structure) {
  const char* data = "1.2.840.113549.1.7.1";
  const char* signedData = "1.2.840.113549.1.7.2";
  // A SEQUENCE with just a NULL is no usable MAC, yet WithMac expects true: the test for PKCS#12
  // looks at the structure, not at the MAC's content.
  Bytes mac = der::Sequence({der::Null()});
  struct Case {
    const char* name;
    Bytes bytes;
    bool want;
  };
  // Nine content bytes make a positive integer too large for 64 bits, so reading the version must
  // fail and not wrap around to some small number.
  Bytes bigVersion = der::Sequence({der::Tlv(der::kInteger, Bytes(9, 0x01)),
                                    der::Sequence({der::ObjectIdentifier(der::Oid(data))})});
  // The value is 3, but DER demands the shortest form and the leading 00 is superfluous, so the
  // version does not count as valid.
  Bytes nonMinimal = der::Sequence({der::Tlv(der::kInteger, Bytes{0x00, 0x03}),
                                    der::Sequence({der::ObjectIdentifier(der::Oid(data))})});
  // The second element is well formed but has the wrong type; the next case has the right type
  // there but an INTEGER where the OID belongs.
  Bytes notSequence = der::Sequence({der::Integer(3), der::OctetString(Bytes{1})});
  Bytes noOid = der::Sequence({der::Integer(3), der::Sequence({der::Integer(1)})});
  Bytes withZeros = Pfx(3, data);
  // Five zero bytes after the PFX are tolerated as padding. In the next case a 7 follows two
  // zeros, which shows that the whole remainder is examined and not just its first byte.
  withZeros.insert(withZeros.end(), 5, 0);
  Bytes withOther = Pfx(3, data);
  withOther.insert(withOther.end(), {0, 0, 7});
  Bytes badMac = Pfx(3, data);
  // A third element whose length runs past the SEQUENCE: the outer length is
  // adjusted so that only the inner element is malformed.
  badMac = der::Sequence({der::Integer(3), der::Sequence({der::ObjectIdentifier(der::Oid(data))}),
                          Bytes{0x30, 0x05, 0x00}});
  std::vector<Case> cases = {
      {"Minimal", Pfx(3, data), true},
      {"WithMac", Pfx(3, data, {mac}), true},
      {"FurtherElementsTolerated", Pfx(3, data, {mac, der::Integer(1), der::Null()}), true},
      {"TrailingZeros", withZeros, true},
      {"TrailingOther", withOther, false},
      {"Version2", Pfx(2, data), false},
      {"Version4", Pfx(4, data), false},
      {"SignedAuthSafe", Pfx(3, signedData), false},
      {"VersionTooBig", bigVersion, false},
      {"VersionNotMinimal", nonMinimal, false},
      {"AuthSafeNotSequence", notSequence, false},
      {"AuthSafeWithoutOid", noOid, false},
      {"MalformedMac", badMac, false},
      {"OnlyVersion", der::Sequence({der::Integer(3)}), false},
      {"Empty", {}, false},
      {"NotSequence", der::OctetString(Bytes{1, 2}), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsPKCS12(c.bytes), c.want) << c.name;
  // The same answers on complete files: a PFX, a PFX rejected for its version, and a PKCS#7
  // bundle, which is also a SEQUENCE but starts with an OID instead of a version.
  EXPECT_TRUE(IsPKCS12(ReadFixture("openssl-legacy.p12")));
  EXPECT_FALSE(IsPKCS12(ReadFixture("hand-version-2.p12")));
  EXPECT_FALSE(IsPKCS12(ReadFixture("chain.p7b.der")));
}

// ---- Every fixture of tests/testdata/manifest.json ----------------------------------------

TEST(Manifest, EveryFileReadsAsListed) {
  // The manifest is the list of expectations, so a new fixture is covered once it has an entry
  // there, without a change to this test.
  std::string text = ReadFileText(TestData("manifest.json"));
  auto manifest = json::Value::Parse(text);
  ASSERT_TRUE(manifest.ok()) << manifest.error().Message();
  const json::Value* files = manifest->Find("files");
  ASSERT_NE(files, nullptr);
  int checked = 0;
  for (const auto& [name, entry] : files->AsObject()) {
    SCOPED_TRACE(name);
    // The password is optional; entries without one are read with an empty password.
    const json::Value* pw = entry.Find("password");
    Bytes data = olvanta::testing::ReadFileBytes(TestData(name));
    Result<Parsed> r = Parse(data, pw ? pw->AsString() : std::string());
    ++checked;
    // An entry takes one of three forms, tried in this order: an exact `error`, an `errorPrefix`
    // that fixes only the start of the message, or a successful read with format, certificates,
    // keys and notes. The first two skip the remaining checks.
    if (const json::Value* err = entry.Find("error")) {
      ASSERT_FALSE(r.ok()) << "expected: " << err->AsString();
      EXPECT_EQ(r.error().Message(), err->AsString());
      continue;
    }
    if (const json::Value* prefix = entry.Find("errorPrefix")) {
      ASSERT_FALSE(r.ok()) << "expected: " << prefix->AsString();
      EXPECT_TRUE(r.error().Message().starts_with(prefix->AsString())) << r.error().Message();
      continue;
    }
    ASSERT_TRUE(r.ok()) << r.error().Message();
    EXPECT_EQ(r->format.Text(), entry.Find("format")->AsString());
    // Certificates and keys are compared by their identifiers as lists, so the manifest must name
    // them in reading order and repeat any that occur twice.
    std::vector<std::string> certs, keys, notes;
    for (const auto& c : r->certificates)
      certs.push_back(CertificateID(*c));
    for (const auto& k : r->keys)
      keys.push_back(KeyID(k->Public()));
    std::vector<std::string> wantCerts, wantKeys, wantNotes;
    for (const auto& v : entry.Find("certificates")->AsArray())
      wantCerts.push_back(v.AsString());
    for (const auto& v : entry.Find("keys")->AsArray())
      wantKeys.push_back(v.AsString());
    for (const auto& v : entry.Find("notes")->AsArray())
      wantNotes.push_back(v.AsString());
    EXPECT_EQ(certs, wantCerts);
    EXPECT_EQ(keys, wantKeys);
    EXPECT_EQ(NoteTexts(r->notes), wantNotes);
  }
  // An empty list of files would pass the loop without a single check, so at least one entry is
  // required.
  EXPECT_GT(checked, 0);
}

// ---- SamePath -------------------------------------------------------------------------------

TEST(SamePath, FilesLinksAndSpellings) {
  TempDir dir;
  fs::path a = dir / "a";
  fs::path b = dir / "b";
  fs::create_directories(a);
  fs::create_directories(b);
  // The two files share a name but lie in different folders, so a comparison of the last path
  // component alone would wrongly match them.
  std::string fileA = dir.Write("a/cert.pem", AsBytes("one"));
  std::string fileB = dir.Write("b/cert.pem", AsBytes("two"));
  fs::create_symlink(fileA, dir / "link.pem");
  fs::create_hard_link(fileA, dir / "hard.pem");
  fs::create_directory_symlink(a, dir / "alink");

  // Relative paths in the table need the temporary folder as current directory. That setting
  // belongs to the whole process, so it is saved here and restored after the loop for the tests
  // that follow.
  fs::path cwd = fs::current_path();
  fs::current_path(dir.path());
  struct Case {
    std::string x, y;
    bool want;
  };
  std::vector<Case> cases = {
      {fileA, fileA, true},
      {"a/cert.pem", fileA, true},               // relative and absolute
      {"./a/../a/./cert.pem", fileA, true},      // lexical normalisation
      {dir / "a//cert.pem", fileA, true},        // repeated separator
      {"link.pem", fileA, true},                 // symbolic link
      {"hard.pem", "a/cert.pem", true},          // hard link
      {"alink/cert.pem", fileA, true},           // through a linked folder
      {fileA, fileB, false},                     // same name, other folder
      {"a/missing.pem", "a/missing.pem", true},  // equal text, no file
      {"a/missing.pem", "b/missing.pem", false},
      {"a", "a/", true},   // trailing separator
      {"", fileA, false},  // not a path
  };
  // Letter case is significant on this system.
  cases.push_back({"a/CERT.pem", fileA, false});
  // Each pair is checked in both directions, because the answer must not depend on which path
  // comes first.
  for (const Case& c : cases) {
    EXPECT_EQ(SamePath(c.x, c.y), c.want) << c.x << " | " << c.y;
    EXPECT_EQ(SamePath(c.y, c.x), c.want) << c.y << " | " << c.x;
  }
  fs::current_path(cwd);
}

TEST(SamePathText, CaseRules) {
  struct Case {
    const char* a;
    const char* b;
    bool folded;  // the Windows rule; the POSIX rule is byte equality
  };
  // The texts are UTF-8 bytes written as escapes. Some literals are split, as in "\xC3\xB3" "d",
  // because a hex escape takes in every hex digit that follows and would otherwise swallow the
  // letter d.
  const std::vector<Case> cases = {
      {"C:\\Certs\\a.pem", "c:\\certs\\A.PEM", true},
      {"C:\\Certs\\a.pem", "C:\\Certs\\b.pem", false},
      {"caf\xC3\x89.pem", "caf\xC3\xA9.pem", true},    // É é (Latin-1)
      {"\xC3\x9E\xC3\xB0", "\xC3\xBE\xC3\x90", true},  // Þð þÐ
      {"\xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       "\xC5\x82\xC3\x93"
       "D\xC5\xB9",
       true},                                                          // Łódź łÓDŹ
      {"\xC4\xB0", "i", false},                                        // İ has no simple folding
      {"\xC4\xB1", "I", false},                                        // ı neither
      {"\xCE\xA3\xCE\xB1\xCF\x82", "\xCF\x83\xCE\x91\xCE\xA3", true},  // Σας σΑΣ, final sigma
      {"\xCE\x86", "\xCE\xAC", true},                                  // Ά ά
      {"\xD0\x96\xD0\x81", "\xD0\xB6\xD1\x91", true},                  // ЖЁ жё (Cyrillic)
      {"\xD2\x90", "\xD2\x91", true},                                  // Ґ ґ
      {"\xC3\x9F", "\xE1\xBA\x9E", true},                              // ß ẞ (status S)
      {"\xC3\x9F", "ss", false},                                       // no full folding
      {"\xE2\x84\xAA", "k", true},                                     // Kelvin sign
      {"\xC5\xBF", "S", true},                                         // long s
      {"\xE1\xBE\x88", "\xE1\xBE\x80", true},                          // ᾈ ᾀ (status S)
      {"a\xFF", "A\xFF", true},  // invalid byte compared as is
      {"a\xFF", "A\xFE", false},
      {"ab", "abc", false},
      {"", "", true},
  };
  // These calls compare text only and need no files. Folding is checked both ways round, while the
  // unfolded rule must agree with plain byte equality: "ab" and "abc" differ under both, two empty
  // texts match under both.
  for (const Case& c : cases) {
    EXPECT_EQ(SamePathText(c.a, c.b, true), c.folded) << c.a << " | " << c.b;
    EXPECT_EQ(SamePathText(c.b, c.a, true), c.folded) << c.b << " | " << c.a;
    EXPECT_EQ(SamePathText(c.a, c.b, false), std::string_view(c.a) == c.b) << c.a;
  }
  // Folding maps one code point to one other. U+0130 returns itself because it has no simple
  // folding, and final sigma U+03C2 becomes the ordinary sigma U+03C3, which is why the words with
  // both forms match above.
  EXPECT_EQ(SimpleFold('A'), 'a');
  EXPECT_EQ(SimpleFold(0x0130), 0x0130);
  EXPECT_EQ(SimpleFold(0x03C2), 0x03C3);
  EXPECT_EQ(SimpleFold(0x10400), 0x10428);  // Deseret, outside the BMP
}

}  // namespace
}  // namespace olvanta::certs
