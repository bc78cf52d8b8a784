// Analyze: the frame (record, files, sorting, counts, verdict), the
// certificate and key findings, chains, issuer checks and bundle order, and
// golden JSON reports of complete analyses.
#include "certs/analysis/analyze.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>

#include "analysis_fixtures.h"
#include "certs/read/read.h"
#include "certs/report/report_json.h"
#include "certs/x509/identity.h"

namespace olvanta::certs {
namespace {

using testing::At;
using testing::Cert;
using testing::Certs;
using testing::File;
using testing::Key;
using testing::TestNow;

// Calls Analyze without its list of files that were not inspected, so tests of those files call
// Analyze directly. The defaults fix the clock at 2026-06-01 and the threshold at 30 days, which
// keeps texts such as "in 10 days" the same on any date.
Analysis run(const std::vector<Input>& inputs, Instant now = TestNow(), int64_t days = 30) {
  return Analyze(inputs, now, days);
}

// The subject name of the certificate `id` names in `a`, or "-".
std::string certName(const Analysis& a, const std::string& id) {
  // An empty id is a normal result: file and key findings that concern no single certificate carry
  // one, and "-" marks them in the expected lines.
  if (id.empty()) return "-";
  // A linear search is enough because a described certificate appears once in the list, however
  // many files hold it.
  for (const CertificateInfo& c : a.certificates)
    if (c.id == id) return c.subjectName;
  // An id that is set but not described in this analysis gives "?" plus the id. It can match no
  // expected name, so a dangling reference shows up in the test failure.
  return "?" + id;
}

// Findings as "severity code | title | detail | certificate name".
std::vector<std::string> findings(const Analysis& a) {
  // Keeps the order of a.findings, so comparing the whole list checks the sorting as well as the
  // texts. The certificate id is turned into a subject name because ids would be unreadable in the
  // expected lines.
  std::vector<std::string> out;
  for (const Finding& f : a.findings)
    out.push_back(std::string(f.severity.Text()) + " " + f.code + " | " + f.title + " | " +
                  f.detail + " | " + certName(a, f.certificateId));
  return out;
}

// "severity code" of every finding.
std::vector<std::string> codes(const Analysis& a) {
  // The shorter form of findings(), for tests where the set and order of findings matter but the
  // wording is checked elsewhere.
  std::vector<std::string> out;
  for (const Finding& f : a.findings)
    out.push_back(std::string(f.severity.Text()) + " " + f.code);
  return out;
}

// Counts across the whole analysis, not per certificate or chain. A finding that is repeated for
// two chains counts twice, which IssuerNotCAOncePerChain relies on.
int countCode(const Analysis& a, const std::string& code) {
  return static_cast<int>(std::count_if(a.findings.begin(), a.findings.end(),
                                        [&](const Finding& f) { return f.code == code; }));
}

using Lines = std::vector<std::string>;

// ---- Frame ------------------------------------------------------------------

TEST(Frame, NoInputs) {
  // With neither ready files nor files waiting, the verdict is kInfo with an invitation to open
  // files. This differs from an analysis whose findings are all of info severity, which the
  // key-only case in the Keys tests expects to be kOk.
  Analysis a = run({});
  EXPECT_EQ(a.tool, "Olvanta 1.0.1");
  EXPECT_TRUE(a.files.empty() && a.certificates.empty() && a.keys.empty() && a.chains.empty() &&
              a.findings.empty() && a.counts.empty());
  EXPECT_EQ(a.verdict, Severity::kInfo);
  EXPECT_EQ(a.verdictText, "Open certificate files to start.");
  // Stops the test when the size differs, since the lines below index up to element 3.
  ASSERT_EQ(a.limitations.size(), 4u);
  EXPECT_EQ(a.limitations[0], "Revocation is not checked (no OCSP or CRL requests).");
  EXPECT_EQ(a.limitations[3],
            "Hostname matching, certificate policies and name constraints are not validated.");
}

TEST(Frame, Threshold) {
  // Zero and negative thresholds fall back to 30, while 1 is the smallest value here that is kept
  // as given.
  EXPECT_EQ(run({}, TestNow(), 0).expiringSoonDays, 30);
  EXPECT_EQ(run({}, TestNow(), -5).expiringSoonDays, 30);
  EXPECT_EQ(run({}, TestNow(), 1).expiringSoonDays, 1);
  // The threshold reaches the descriptions: 10 days left is valid with 5.
  Analysis a = run({File("s.pem", Certs({"soon-10"}))}, TestNow(), 5);
  // With a threshold of 5 the same certificate that gives a warning under the default of 30 must
  // be plain "valid", in its description and in the findings alike.
  EXPECT_EQ(a.certificates[0].validity.Text(), "valid");
  EXPECT_EQ(countCode(a, "expiring-soon"), 0);
}

// The record's time is cut to whole seconds but the validity check is not. At 0.999 s past
// midnight generatedAt reads exactly 2026-06-11 00:00:00, the end of soon-10, yet the certificate
// must already count as expired. Checking validity against the truncated time would hide that.
TEST(Frame, GeneratedAtTruncatedWhileValidityUsesTheExactInstant) {
  // soon-10 ends at 2026-06-11T00:00:00; half a second later it has expired.
  const Instant now = At(2026, 6, 11, 0, 0, 0, 999'000'000);
  Analysis a = run({File("s.pem", Certs({"soon-10"}))}, now);
  EXPECT_EQ(a.generatedAt, At(2026, 6, 11));
  EXPECT_EQ(a.certificates[0].validity.Text(), "expired");
  // Less than one day past the end counts as zero days, not as minus one.
  EXPECT_EQ(a.certificates[0].daysRemaining, 0);
}

TEST(Frame, FilesNotesAndSources) {
  // Two files share soon-10, and the first carries two notes of different severity. This lets one
  // analysis check per-file counts, merging of duplicates and the placing of notes among the other
  // findings.
  Analysis a = run({
      File("enc.pem", Certs({"soon-10"}), {}, Format::kPem,
           {{NoteKind::kEncryptedLegacyKey,
             "Encrypted private key skipped: cannot decrypt PEM block 2"},
            {NoteKind::kIgnoredPemBlock, "Some other remark"}}),
      File("copy.p7b", Certs({"root", "soon-10"}), {}, Format::kPkcs7),
  });
  ASSERT_EQ(a.files.size(), 2u);
  EXPECT_EQ(a.files[0].name, "enc.pem");
  EXPECT_EQ(a.files[0].format.Text(), "PEM");
  EXPECT_EQ(a.files[0].certificates, 1);
  EXPECT_EQ(a.files[0].notes.size(), 2u);
  EXPECT_EQ(a.files[1].format.Text(), "PKCS#7");
  EXPECT_EQ(a.files[1].certificates, 2);  // soon-10 is counted in both files
  EXPECT_EQ(a.files[1].keys, 0);
  EXPECT_TRUE(a.files[1].notes.empty());
  ASSERT_EQ(a.certificates.size(), 2u);  // described once
  // Certificates are listed by first appearance over the files in input order: soon-10 comes from
  // enc.pem and is first, root is new in copy.p7b and is second. The sources of a certificate
  // follow the same file order.
  EXPECT_EQ(a.certificates[0].sources, (Lines{"enc.pem", "copy.p7b"}));
  EXPECT_EQ(a.certificates[1].sources, (Lines{"copy.p7b"}));
  // The note on a key that was not loaded is a warning, the other one a remark; both
  // carry the file name as title and no certificate. The file note's warning
  // stays before the certificate's.
  EXPECT_EQ(findings(a),
            (Lines{"warning file-note | enc.pem | Encrypted private key skipped: cannot decrypt "
                   "PEM block 2 | -",
                   "warning expiring-soon | Expires soon: soon-10.example (End entity) | Expires "
                   "on 2026-06-11 00:00 UTC, in 10 days. | soon-10.example",
                   "info file-note | enc.pem | Some other remark | -",
                   "info no-key | No private key provided | Key\u2013certificate matching was "
                   "not checked. Add a .key, .pem or .pfx file containing the private key to "
                   "check it. | -",
                   "ok chain-complete | Chain complete: soon-10.example | Complete chain of 2 "
                   "certificates up to the root \"Olvanta Test Root\" provided in your files. "
                   "Trust is not evaluated. | soon-10.example"}));
}

TEST(Frame, StableSortCountsAndVerdicts) {
  // ok (chain-complete) is produced before error (key-mismatch): it ends after it.
  Analysis a = run({File("c.pem", Certs({"leaf", "intermediate", "root"})),
                    File("x.key", {}, {Key("p256-unrelated")})});
  // The bundle is in leaf-first order and a key is present, so neither bundle-order nor no-key
  // appears. That leaves exactly one finding of each severity, enough to show that sorting moves
  // the error ahead.
  EXPECT_EQ(codes(a), (Lines{"error key-mismatch", "ok chain-complete"}));
  EXPECT_EQ(a.counts, (SeverityCounts{{Severity::kError, 1}, {Severity::kOk, 1}}));
  EXPECT_EQ(a.verdict, Severity::kError);
  EXPECT_EQ(a.verdictText,
            "Problems need attention. Review findings and files that were not inspected.");

  Analysis w = run({File("l.pem", Certs({"leaf"}))});
  // The lone leaf gives a warning for its missing issuer and an info for the absent key. The
  // verdict follows the more severe of the two.
  EXPECT_EQ(w.verdict, Severity::kWarning);
  EXPECT_EQ(w.verdictText, "Warnings need review. Some checks or files may be incomplete.");

  // A lone root with its key: one "ok" finding and nothing else.
  Analysis o = run({File("r.pem", Certs({"root"}), {Key("root")})});
  // A root on its own has the status root-only, which produces no finding, so the key match is all
  // that remains and the verdict can be kOk.
  EXPECT_EQ(codes(o), (Lines{"ok key-match"}));
  EXPECT_EQ(o.counts, (SeverityCounts{{Severity::kOk, 1}}));
  EXPECT_EQ(o.verdict, Severity::kOk);
  EXPECT_EQ(o.verdictText, "No problems found in the provided files.");
}

// Files that were not inspected stand in the analysis after the ready ones:
// a summary each, and a finding that sorts after the analysis's own findings
// of its severity; they count, and they decide the verdict.
TEST(Frame, FilesNotInspected) {
  // One waiting file has no message and one has its own. For the first the summary and finding use
  // the standard request for the PFX password; for the other the given message replaces it.
  Analysis a = Analyze({File("l.pem", Certs({"leaf"}))}, TestNow(), 30,
                       {{"locked.pfx", FileState::kPassword, ""},
                        {"empty.pem", FileState::kError, "File is empty"},
                        {"tried.p12", FileState::kPassword,
                         "Incorrect password. Check the password and try again"}});
  // One ready file plus three that were not inspected. Their summaries keep the order in which
  // they were passed, unlike their findings, which are sorted by severity.
  ASSERT_EQ(a.files.size(), 4u);
  EXPECT_EQ(a.files[0].name, "l.pem");
  std::vector<std::string> summaries;
  // Starts at 1 to skip l.pem, the ready file. The others must have an empty format and zero
  // counts, and their first note holds the reason.
  for (std::size_t i = 1; i < a.files.size(); ++i) {
    const FileSummary& f = a.files[i];
    EXPECT_TRUE(f.format.empty() && f.certificates == 0 && f.keys == 0) << f.name;
    summaries.push_back(f.name + " | " + f.notes.at(0));
  }
  EXPECT_EQ(summaries,
            (Lines{"locked.pfx | Not inspected: Enter the PFX password to inspect this file.",
                   "empty.pem | Not inspected: File is empty",
                   "tried.p12 | Not inspected: Incorrect password. Check the password and try "
                   "again"}));
  // The leaf's own warning (its issuer is missing) comes before the files'.
  EXPECT_EQ(codes(a),
            (Lines{"error file-not-inspected", "warning issuer-missing",
                   "warning password-required", "warning password-required", "info no-key"}));
  // Keeps the lines whose title marks a file that was not inspected, so that the exact texts can
  // be compared without the findings about the leaf.
  Lines notInspected;
  for (const std::string& f : findings(a))
    if (f.find("File not inspected") != std::string::npos) notInspected.push_back(f);
  // empty.pem was passed second but comes first here because its state gives an error. The two
  // password files share a severity and therefore keep their passing order, locked.pfx before
  // tried.p12.
  EXPECT_EQ(notInspected,
            (Lines{"error file-not-inspected | File not inspected: empty.pem | File is empty | -",
                   "warning password-required | File not inspected: locked.pfx | Enter the PFX "
                   "password to inspect this file. | -",
                   "warning password-required | File not inspected: tried.p12 | Incorrect "
                   "password. Check the password and try again | -"}));
  // Three warnings: the leaf's missing issuer and the two files that wait for a password. The
  // single info is no-key.
  EXPECT_EQ(a.counts,
            (SeverityCounts{{Severity::kError, 1}, {Severity::kWarning, 3}, {Severity::kInfo, 1}}));
  EXPECT_EQ(a.verdict, Severity::kError);
  EXPECT_EQ(a.verdictText,
            "Problems need attention. Review findings and files that were not inspected.");

  // Nothing ready, one file waiting: a warning, not "open files to start".
  Analysis w = Analyze({}, TestNow(), 30, {{"locked.pfx", FileState::kPassword, ""}});
  // A waiting file alone is enough to leave the "no inputs" state. Nor does no-key appear,
  // although no key was given, since there is no certificate to match.
  EXPECT_EQ(codes(w), (Lines{"warning password-required"}));
  EXPECT_EQ(w.verdict, Severity::kWarning);
  EXPECT_EQ(w.verdictText, "Warnings need review. Some checks or files may be incomplete.");
}

// The kind of a note decides its severity, never its wording: a key that was
// found but not loaded is a warning, everything else a remark.
struct NoteCase {
  // Becomes the last part of the generated test name. GoogleTest needs it to be unique within the
  // list and made of letters, digits or underscores.
  const char* name;
  NoteKind kind;
  Severity severity;
};

class NoteSeverity : public ::testing::TestWithParam<NoteCase> {};

// Every case uses the same neutral text, "a remark", so a severity derived from the wording could
// not satisfy both the warning and the info cases.
TEST_P(NoteSeverity, ByKind) {
  const NoteCase& c = GetParam();
  Analysis a = run({File("k.pem", {}, {Key("leaf")}, Format::kPem, {{c.kind, "a remark"}})});
  ASSERT_FALSE(a.findings.empty());
  // Looks the note up by code because the file also holds a key without a certificate, which
  // yields a finding of its own. The position of the note among them depends on its severity.
  const auto note = std::find_if(a.findings.begin(), a.findings.end(),
                                 [](const Finding& f) { return f.code == "file-note"; });
  // Must be fatal: the lines below dereference the iterator.
  ASSERT_NE(note, a.findings.end());
  EXPECT_EQ(note->severity, c.severity);
  EXPECT_EQ(note->detail, "a remark");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NoteSeverity,
    ::testing::Values(
        NoteCase{"LegacyEncryptedKey", NoteKind::kEncryptedLegacyKey, Severity::kWarning},
        NoteCase{"EncryptedPkcs8Key", NoteKind::kEncryptedPkcs8Key, Severity::kWarning},
        NoteCase{"Base64", NoteKind::kBase64Decoded, Severity::kInfo},
        NoteCase{"IgnoredBlock", NoteKind::kIgnoredPemBlock, Severity::kInfo},
        NoteCase{"CertificatesOnly", NoteKind::kCertificatesOnly, Severity::kInfo}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Certificate findings ---------------------------------------------------

TEST(CertificateFindings, Table) {
  // The lines are written in the order in which the checks of one certificate report them: dates,
  // key, signature, then an unverifiable signature. An empty list states that the certificate
  // passes all of them, as with an RSA key of exactly 2048 bits against one of 2047.
  struct {
    const char* label;
    Lines want;  // certificate findings of this certificate alone, in order
  } cases[] = {
      {"expired-400",
       {"error expired | Expired: expired-400.example (End entity) | Expired on 2025-04-27 "
        "00:00 UTC (400 days ago). | expired-400.example"}},
      {"expired-3h",
       {"error expired | Expired: expired-3h.example (End entity) | Expired on 2026-05-31 "
        "21:00 UTC (0 days ago). | expired-3h.example"}},
      {"soon-10",
       {"warning expiring-soon | Expires soon: soon-10.example (End entity) | Expires on "
        "2026-06-11 00:00 UTC, in 10 days. | soon-10.example"}},
      {"soon-31", {}},
      {"future-1024",
       {"error not-yet-valid | Not yet valid: future-1024.example (End entity) | Valid from "
        "2026-06-02 00:00 UTC. Check the system clock or the certificate dates. | "
        "future-1024.example",
        "warning weak-key | Weak key: future-1024.example (End entity) | RSA 1024-bit keys are "
        "below the 2048-bit minimum accepted by current browsers and CAs. | "
        "future-1024.example"}},
      {"rsa2047",
       {"warning weak-key | Weak key: rsa2047.example (End entity) | RSA 2047-bit keys are "
        "below the 2048-bit minimum accepted by current browsers and CAs. | rsa2047.example"}},
      {"rsa2048", {}},
      {"ec-leaf", {}},
      {"sha1-root", {}},
      {"sig-sha1",
       {"warning weak-signature | Weak signature: sig-sha1.example (End entity) | SHA1-RSA "
        "signatures are rejected by modern clients. | sig-sha1.example"}},
      {"sig-md5",
       {"warning weak-signature | Weak signature: sig-md5.example (End entity) | MD5-RSA "
        "signatures are rejected by modern clients. | sig-md5.example",
        "error signature-unverified | Signature not verified: sig-md5.example (End entity) | "
        "MD5-RSA cannot be verified by this application. This certificate is not accepted as "
        "a verified issuer or self-signed root. | sig-md5.example"}},
      {"md5-self",
       {"warning weak-signature | Weak signature: MD5 Self (Intermediate CA) | MD5-RSA "
        "signatures are rejected by modern clients. | MD5 Self",
        "error signature-unverified | Signature not verified: MD5 Self (Intermediate CA) | "
        "MD5-RSA cannot be verified by this application. This certificate is not accepted as "
        "a verified issuer or self-signed root. | MD5 Self"}},
      {"expired-weak-sha1",
       {"error expired | Expired: old.example (End entity) | Expired on 2021-01-01 00:00 UTC "
        "(1977 days ago). | old.example",
        "warning weak-key | Weak key: old.example (End entity) | RSA 1024-bit keys are below "
        "the 2048-bit minimum accepted by current browsers and CAs. | old.example",
        "warning weak-signature | Weak signature: old.example (End entity) | SHA1-RSA "
        "signatures are rejected by modern clients. | old.example"}},
      {"dsa-leaf", {}},
  };
  // A certificate analyzed alone also produces chain and key findings such as issuer-missing and
  // no-key. Those are filtered out here, so a new certificate-level code must be added to this set
  // before the table can check it.
  const std::set<std::string> certCodes = {"expired",  "expiring-soon",  "not-yet-valid",
                                           "weak-key", "weak-signature", "signature-unverified"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Analysis a = run({File("c.pem", Certs({c.label}))});
    // Keep the stage's order: sort back by the order of the table codes.
    Lines got;
    for (const std::string& line : findings(a)) {
      // Cuts the code out of "severity code | ...". For "error expired | ..." the first space is
      // at 5 and " |" at 13, so it takes 13 - 5 - 1 = 7 characters from position 6: "expired".
      const std::string code =
          line.substr(line.find(' ') + 1, line.find(" |") - line.find(' ') - 1);
      if (certCodes.count(code)) got.push_back(line);
    }
    Lines want = c.want;
    // Sorting by severity moves errors first; compare as the sorted record has them.
    std::stable_sort(want.begin(), want.end(), [](const std::string& x, const std::string& y) {
      return x.rfind("error", 0) == 0 && y.rfind("error", 0) != 0;
    });
    EXPECT_EQ(got, want);
  }
}

// ---- Keys -------------------------------------------------------------------

TEST(Keys, MatchMismatchOnlyAndNoKey) {
  // The key file comes before the certificate file, so matching cannot depend on the certificate
  // having been read first.
  Analysis m = run({File("server.key", {}, {Key("leaf")}), File("server.pem", Certs({"leaf"}))});
  ASSERT_EQ(m.keys.size(), 1u);
  EXPECT_EQ(m.keys[0].id, KeyID(Key("leaf")->Public()));
  EXPECT_EQ(m.keys[0].description, "RSA 2048-bit");
  EXPECT_EQ(m.keys[0].source, "server.key");
  EXPECT_TRUE(m.keys[0].matched);
  EXPECT_EQ(m.keys[0].certificateId, m.certificates[0].id);
  // The key match has the severity ok, which ranks last, and is therefore the last line of the
  // sorted findings.
  EXPECT_EQ(findings(m).back(),
            "ok key-match | Private key matches: shop.example | The RSA 2048-bit private key from "
            "server.key belongs to this certificate. | shop.example");
  EXPECT_EQ(countCode(m, "no-key"), 0);

  Analysis only = run({File("a.key", {}, {Key("p256-unrelated")})});
  EXPECT_EQ(findings(only),
            (Lines{"info key-only | Private key without certificate | Add the certificate to "
                   "check that it matches the ECDSA P-256 (256-bit) private key from a.key. | -"}));
  // An info finding alone does not lower the verdict: key-only is listed, yet the result is kOk.
  EXPECT_EQ(only.verdict, Severity::kOk);
  EXPECT_EQ(only.verdictText, "No problems found in the provided files.");

  Analysis mis = run({File("a.key", {}, {Key("p256-unrelated")}), File("c.pem", Certs({"root"}))});
  EXPECT_EQ(findings(mis),
            (Lines{"error key-mismatch | Private key matches no certificate | The ECDSA P-256 "
                   "(256-bit) private key from a.key does not belong to any provided "
                   "certificate. | -"}));
  // A key without a match keeps an empty certificateId, so callers can test either field.
  EXPECT_FALSE(mis.keys[0].matched);
  EXPECT_EQ(mis.keys[0].certificateId, "");

  Analysis none = run({File("c.pem", Certs({"root"}))});
  EXPECT_EQ(findings(none),
            (Lines{"info no-key | No private key provided | Key\u2013certificate matching was not "
                   "checked. Add a .key, .pem or .pfx file containing the private key to check "
                   "it. | -"}));
}

TEST(Keys, SameKeyTwiceAndRenewedCertificates) {
  // soon-10 and soon-31 both carry the "leaf" key; the key names the first.
  Analysis a = run({File("k1.pem", Certs({"soon-31", "soon-10"}), {Key("leaf")}),
                    File("k2.pfx", {}, {Key("leaf")}, Format::kPkcs12)});
  // The key occurs in two files but is described once, with the first file as its source. One
  // key-match finding follows from that, although two certificates carry the key.
  ASSERT_EQ(a.keys.size(), 1u);
  EXPECT_EQ(a.keys[0].source, "k1.pem");
  // soon-31 is named because it stands first in k1.pem. The choice follows input order, not the
  // dates or the names.
  EXPECT_EQ(certName(a, a.keys[0].certificateId), "soon-31.example");
  EXPECT_EQ(countCode(a, "key-match"), 1);
  // Each chain still shows the key.
  ASSERT_EQ(a.chains.size(), 2u);
  EXPECT_EQ(a.chains[0].keyId, a.keys[0].id);
  EXPECT_EQ(a.chains[1].keyId, a.keys[0].id);
}

// ---- Bundle order -----------------------------------------------------------

TEST(BundleOrder, Cases) {
  // The text is the same for every file; the file name appears in the title.
  const std::string detail =
      "Certificates are not ordered from the end-entity certificate up to its issuers. Many "
      "servers expect leaf first, then intermediates. Exporting a PEM chain writes the correct "
      "order.";
  // The two container formats PKCS#7 and PKCS#12 are exempt from the check, while PEM and DER
  // files are held to it. Leaf followed directly by root is reported although the leaf comes
  // first, and so is a repeated leaf, but a repeated root is accepted.
  struct {
    const char* what;
    Input file;
    bool finding;
  } cases[] = {
      {"leaf first", File("ok.pem", Certs({"leaf", "intermediate", "root"})), false},
      {"root first", File("bad.pem", Certs({"root", "intermediate", "leaf"})), true},
      {"DER root first", File("bad.der", Certs({"root", "intermediate", "leaf"}), {}, Format::kDer),
       true},
      {"PKCS#7", File("b.p7b", Certs({"root", "intermediate", "leaf"}), {}, Format::kPkcs7), false},
      {"PKCS#12", File("b.pfx", Certs({"root", "leaf"}), {}, Format::kPkcs12), false},
      {"leaf and root", File("lr.pem", Certs({"leaf", "root"})), true},
      {"same leaf twice", File("2.pem", Certs({"leaf", "leaf"})), true},
      {"same root twice", File("2r.pem", Certs({"root", "root"})), false},
      {"one certificate", File("1.pem", Certs({"leaf"})), false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    Analysis a = run({c.file});
    EXPECT_EQ(countCode(a, "bundle-order"), c.finding ? 1 : 0);
    // Checks the content of the finding where one exists. When none is expected the loop asserts
    // nothing, and the count above is what covers the case.
    for (const Finding& f : a.findings) {
      if (f.code != "bundle-order") continue;
      EXPECT_EQ(f.severity, Severity::kInfo);
      EXPECT_EQ(f.title, "Bundle order: " + c.file.name);
      EXPECT_EQ(f.detail, detail);
      EXPECT_EQ(f.certificateId, "");
    }
  }
}

// ---- Chains -----------------------------------------------------------------

TEST(Chains, Complete) {
  // The certificates are passed with the root first and the leaf in the middle, so the order of
  // the links has to come from the issuer relations and not from the file.
  Analysis a = run({File("c.pem", Certs({"root", "leaf", "intermediate"}))});
  ASSERT_EQ(a.chains.size(), 1u);
  const Chain& ch = a.chains[0];
  // A chain starts at its end certificate, and LeafId gives the id of that first link.
  EXPECT_EQ(LeafId(a.certificates, ch), CertificateID(*Cert("leaf")));
  EXPECT_EQ(ch.name, "shop.example");
  EXPECT_EQ(ch.status.Text(), "complete");
  EXPECT_EQ(ch.summary,
            "Complete chain of 3 certificates up to the root \"Olvanta Test Root\" provided in "
            "your files. Trust is not evaluated.");
  ASSERT_EQ(ch.links.size(), 3u);
  // Each link names the description of its certificate.
  auto link = [&](std::size_t i) -> const CertificateInfo& {
    // A link stores an index into a.certificates, not a copy or an id, so a chain can be read only
    // together with the analysis it came from. The use of at() turns a bad index into an
    // exception.
    return a.certificates.at(ch.links[i].certificate);
  };
  EXPECT_EQ(link(0).role, "End entity");
  // Compares addresses, not text: LeafId must return a reference into the analysis's own list.
  // Callers may therefore hold the result as long as the analysis lives, and returning a copy
  // would break that.
  EXPECT_EQ(&link(0).id, &LeafId(a.certificates, ch));
  EXPECT_EQ(link(1).role, "Intermediate CA");
  EXPECT_EQ(link(2).role, "Root CA");
  EXPECT_EQ(link(2).subjectName, "Olvanta Test Root");
  EXPECT_EQ(link(2).validity.Text(), "valid");
  EXPECT_EQ(link(1).id, CertificateID(*Cert("intermediate")));
  EXPECT_EQ(ch.keyId, "");
  EXPECT_EQ(findings(a), (Lines{"info bundle-order | Bundle order: c.pem | Certificates are not "
                                "ordered from the end-entity certificate up to its issuers. Many "
                                "servers expect leaf first, then intermediates. Exporting a PEM "
                                "chain writes the correct order. | -",
                                "info no-key | No private key provided | Key\u2013certificate "
                                "matching was not checked. Add a .key, .pem or .pfx file "
                                "containing the private key to check it. | -",
                                "ok chain-complete | Chain complete: shop.example | " + ch.summary +
                                    " | shop.example"}));
}

TEST(Chains, StatusesAndSummaries) {
  // Covers chains that stop at different points. md5-self names itself as its issuer, but its
  // signature cannot be verified, so it is treated as lacking an issuer and not as self-signed.
  // The lone root has a status and a summary but no finding.
  struct {
    const char* what;
    std::vector<const char*> certs;
    const char* status;
    const char* summary;
    const char* finding;  // "severity code | title", or "" for none
  } cases[] = {
      {"leaf and intermediate",
       {"leaf", "intermediate"},
       "root-not-provided",
       "Chain of 2 certificates ends at \"Olvanta Test Intermediate\"; its issuer \"Olvanta "
       "Test Root\" was not provided. This is normal when the root is already in the client "
       "trust store.",
       "ok chain-to-intermediate | Chain linked: shop.example"},
      {"lone leaf",
       {"leaf"},
       "issuer-missing",
       "The issuer \"Olvanta Test Intermediate\" was not provided. An intermediate certificate "
       "is probably missing; servers must send it with the certificate.",
       "warning issuer-missing | Missing issuer: shop.example"},
      {"lone self-signed",
       {"self-leaf"},
       "self-signed",
       "Self-signed certificate. Clients trust it only if it is installed explicitly.",
       "info self-signed | Self-signed: localhost"},
      {"lone root", {"self-ca"}, "root-only", "A root certificate on its own.", ""},
      {"MD5 self-issued CA",
       {"md5-self"},
       "issuer-missing",
       "The issuer \"MD5 Self\" was not provided. An intermediate certificate is probably "
       "missing; servers must send it with the certificate.",
       "warning issuer-missing | Missing issuer: MD5 Self"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<CertPtr> certs;
    for (const char* l : c.certs)
      certs.push_back(Cert(l));
    Analysis a = run({File("f.p7b", certs, {}, Format::kPkcs7)});
    ASSERT_EQ(a.chains.size(), 1u);
    EXPECT_EQ(a.chains[0].status.Text(), c.status);
    EXPECT_EQ(a.chains[0].summary, c.summary);
    // The codes that report a chain status. Others, such as no-key or weak-signature for the MD5
    // case, are left out of the comparison.
    const std::set<std::string> statusCodes = {"self-signed", "chain-complete", "issuer-missing",
                                               "chain-to-intermediate"};
    Lines got;
    for (const Finding& f : a.findings)
      if (statusCodes.count(f.code)) {
        got.push_back(std::string(f.severity.Text()) + " " + f.code + " | " + f.title);
        // The finding repeats the chain's summary word for word and points to the end certificate,
        // so the two places cannot drift apart unnoticed.
        EXPECT_EQ(f.detail, c.summary);
        EXPECT_EQ(f.certificateId, LeafId(a.certificates, a.chains[0]));
      }
    // An empty string in the table means no finding is expected, so the first character decides
    // between a list of one line and an empty list.
    EXPECT_EQ(got, *c.finding ? Lines{c.finding} : Lines{});
  }
}

TEST(Chains, CrossIssuedPairBuildsNoChain) {
  // When two certificates are each issued by the other, neither is left as an end from which a
  // chain could start. Both must still be described even though no chain shows them.
  Analysis a = run({File("x.pem", Certs({"cross-a", "cross-b"}))});
  EXPECT_TRUE(a.chains.empty());
  EXPECT_EQ(a.certificates.size(), 2u);
}

TEST(Chains, IssuerNotCA) {
  Analysis a = run({File("n.p7b", Certs({"nobc-leaf", "nobc-ca", "root"}), {}, Format::kPkcs7)});
  ASSERT_EQ(a.chains.size(), 1u);
  // A missing CA mark does not break the link: the chain is built through the certificate up to
  // the root, and the problem is reported as a separate warning.
  EXPECT_EQ(a.chains[0].status.Text(), "complete");
  EXPECT_EQ(a.certificates[a.chains[0].links[1].certificate].role,
            "End entity");  // no basic constraints at all
  Lines want = {
      "warning issuer-not-ca | Issuer is not marked as a CA: No BC Intermediate | It signed "
      "nobc.example but lacks the CA basic constraint; clients will reject this chain. | No BC "
      "Intermediate"};
  Lines got;
  for (const std::string& l : findings(a))
    if (l.find("issuer-not-ca") != std::string::npos) got.push_back(l);
  EXPECT_EQ(got, want);
}

TEST(Chains, IssuerNotCAOncePerChain) {
  // An intermediate without basic constraints under two leaves: reported in
  // each chain.
  Analysis a = run(
      {File("n.p7b", Certs({"nobc-leaf", "nobc-leaf2", "nobc-ca", "root"}), {}, Format::kPkcs7)});
  // The intermediate and root are shared by both leaves, so all per-chain findings appear twice,
  // the complete status included.
  EXPECT_EQ(a.chains.size(), 2u);
  EXPECT_EQ(countCode(a, "issuer-not-ca"), 2);
  EXPECT_EQ(countCode(a, "chain-complete"), 2);
}

TEST(Chains, IssuerExpiresFirst) {
  const auto inputs = std::vector<Input>{
      File("s.p7b", Certs({"long-leaf", "short-ca", "root"}), {}, Format::kPkcs7)};
  // At the default instant of 2026-06-01 the intermediate is still valid and ends on 2026-12-01,
  // before its leaf. The finding names the intermediate because it is what limits the chain.
  Analysis a = run(inputs);
  Lines got;
  for (const std::string& l : findings(a))
    if (l.find("issuer-expires-first") != std::string::npos) got.push_back(l);
  EXPECT_EQ(got, (Lines{"info issuer-expires-first | Issuer expires before the certificate: "
                        "Short CA | The chain stops being valid on 2026-12-01 UTC, before "
                        "long.example expires. | Short CA"}));
  // Once the intermediate has expired its own finding covers it.
  Analysis later = run(inputs, At(2026, 12, 2));
  // One day after the end of the intermediate the advance notice gives way to a single expired
  // finding, so the same problem is not reported twice.
  EXPECT_EQ(countCode(later, "issuer-expires-first"), 0);
  EXPECT_EQ(countCode(later, "expired"), 1);
  // The root (2035) outlives the leaf: nothing for it.
  Analysis full = run({File("c.p7b", Certs({"leaf", "intermediate", "root"}), {}, Format::kPkcs7)});
  EXPECT_EQ(countCode(full, "issuer-expires-first"), 0);
}

TEST(Chains, SignatureMismatch) {
  Analysis a = run({File("w.p7b", Certs({"wrong-key-leaf", "intermediate"}), {}, Format::kPkcs7)});
  // The failed signature leaves the two certificates unlinked although the names agree. The leaf
  // then lacks an issuer, and the intermediate, having issued nothing here, becomes an end itself.
  ASSERT_EQ(a.chains.size(), 2u);
  EXPECT_EQ(a.chains[0].name, "wrong.example");
  EXPECT_EQ(a.chains[0].status.Text(), "issuer-missing");
  EXPECT_EQ(a.chains[1].name, "Olvanta Test Intermediate");  // a chain of its own
  // The mismatch is an error and so comes ahead of the issuer-missing warning that the same leaf
  // also gets.
  EXPECT_EQ(findings(a)[0],
            "error signature-mismatch | Issuer signature does not verify: wrong.example | A "
            "certificate named \"Olvanta Test Intermediate\" was provided, but it did not sign "
            "this certificate. It may be a different generation of the issuer. | wrong.example");
  EXPECT_EQ(countCode(a, "signature-mismatch"), 1);
}

TEST(Chains, NoSignatureMismatchForInsecureOrUnsupported) {
  // MD5 under the root, DSA under the DSA CA: the issuer by name is there,
  // but the check fails as insecure or unsupported.
  Analysis a = run({File("m.p7b", Certs({"sig-md5", "root", "dsa-leaf", "dsa-ca", "md5-self"}), {},
                         Format::kPkcs7)});
  // A mismatch claims that the named certificate did not sign. That cannot be known when the
  // algorithm is refused or unsupported, so the count must stay at zero even though issuers with
  // the right names are present.
  EXPECT_EQ(countCode(a, "signature-mismatch"), 0);
  // The same text in another string type is no issuer by name either.
  Analysis b = run({File("p.p7b", Certs({"utf8-issued", "printable-ca"}), {}, Format::kPkcs7)});
  EXPECT_EQ(countCode(b, "signature-mismatch"), 0);
  EXPECT_EQ(b.chains[0].status.Text(), "issuer-missing");
}

TEST(Chains, OrderNonCAFirstThenNameBytes) {
  // Passed in the reverse of the expected order. By name alone "Alpha CA" would stand before
  // "beta"; it comes last because chains that end in a CA follow those that end in other
  // certificates.
  Analysis a = run({File("o.pem", Certs({"order-alpha-ca", "order-beta", "order-alpha"}))});
  Lines got;
  for (const Chain& c : a.chains)
    got.push_back(c.name);
  EXPECT_EQ(got, (Lines{"Alpha", "beta", "Alpha CA"}));
}

TEST(Chains, KeyIdOfTheChainEnd) {
  // Two keys are given and the matching one is second, so the chain must select by key identity
  // and not by position. In the second analysis the key belongs to no provided certificate and the
  // field stays empty.
  Analysis a = run({File("c.pem", Certs({"leaf", "intermediate", "root"})),
                    File("k.key", {}, {Key("p256-unrelated"), Key("leaf")})});
  ASSERT_EQ(a.chains.size(), 1u);
  EXPECT_EQ(a.chains[0].keyId, KeyID(Key("leaf")->Public()));
  Analysis b = run({File("c.pem", Certs({"leaf"})), File("k.key", {}, {Key("root")})});
  EXPECT_EQ(b.chains[0].keyId, "");
}

TEST(Chains, GenerationsOfAnIntermediate) {
  Analysis a =
      run({File("g.p7b", Certs({"gen-leaf", "gen2028", "gen2030", "root"}), {}, Format::kPkcs7)});
  ASSERT_EQ(a.chains.size(), 2u);
  EXPECT_EQ(a.chains[0].name, "gen.example");
  ASSERT_EQ(a.chains[0].links.size(), 3u);
  // Both generations could serve as issuer, and gen2028 is listed first. The link must still go to
  // gen2030, so input order does not decide.
  EXPECT_EQ(a.certificates[a.chains[0].links[1].certificate].id, CertificateID(*Cert("gen2030")));
  // The losing generation is an end of its own, a CA, so it comes last.
  EXPECT_EQ(LeafId(a.certificates, a.chains[1]), CertificateID(*Cert("gen2028")));
  // The root was provided, so the generation that was passed over still forms a complete chain of
  // its own.
  EXPECT_EQ(a.chains[1].status.Text(), "complete");
}

// ---- Shared fixtures ---------------------------------------------------------

// The file at `path` (under tests/testdata), read as the application reads
// it, as an input named by its base name.
Input sharedFile(const std::string& path) {
  // A path that is absent from the manifest is allowed and read with an empty password. The
  // manifest supplies the password for protected files.
  const json::Value* facts = testing::Shared().manifest.Find("files")->Find(path);
  const json::Value* pw = facts ? facts->Find("password") : nullptr;
  Bytes data = testing::ReadFileBytes(testing::TestData(path));
  auto parsed = Parse(data, pw ? pw->AsString() : "");
  if (!parsed) {
    // A non-fatal failure is used because GoogleTest's ASSERT macros return without a value and
    // cannot stand in a function that returns one. The empty input lets the caller go on, with the
    // failure already recorded.
    ADD_FAILURE() << path << ": " << parsed.error().Message();
    return Input{path, std::make_shared<Parsed>()};
  }
  // For "chain/leaf-root.pem" the slash is at 5, so the name starts at 6: "leaf-root.pem". Without
  // a slash, npos + 1 wraps to 0 and the whole path is kept.
  return Input{path.substr(path.rfind('/') + 1), std::make_shared<Parsed>(*parsed)};
}

// The identifier of the `i`-th certificate of the file at `path`.
std::string idOf(const std::string& path, std::size_t i = 0) {
  // Precondition: the path is in the manifest and its "certificates" list has more than `i`
  // entries. Nothing is checked here, unlike in sharedFile.
  return testing::Shared()
      .manifest.Find("files")
      ->Find(path)
      ->Find("certificates")
      ->AsArray()[i]
      .AsString();
}

// Translates the indexes of the links into identifiers, from the end certificate upwards. The
// chain must belong to the same analysis, or the indexes would refer to other certificates.
std::vector<std::string> linkIds(const Analysis& a, const Chain& c) {
  std::vector<std::string> out;
  for (const ChainLink& l : c.links)
    out.push_back(a.certificates.at(l.certificate).id);
  return out;
}

// The statuses in chain order, so that a comparison covers the number of chains as well.
std::vector<std::string> statuses(const Analysis& a) {
  std::vector<std::string> out;
  for (const Chain& c : a.chains)
    out.push_back(std::string(c.status.Text()));
  return out;
}

Analysis runShared(std::initializer_list<const char*> paths) {
  // The inputs keep the order of the paths. This matters to tests such as the one for renewed
  // certificates, where the first match is the one named by the key.
  std::vector<Input> inputs;
  for (const char* p : paths)
    inputs.push_back(sharedFile(p));
  return run(inputs);
}

TEST(SharedFixtures, CrossSignedAndGenerations) {
  const std::string d = "chains-complex/";
  Analysis a = runShared({"chains-complex/cross-all.pem"});
  ASSERT_EQ(a.chains.size(), 2u);
  // The intermediate exists in two versions, one under each root. The leaf's chain takes the one
  // issued by root A, and the other version with root B is left as a second chain, so all five
  // certificates are shown.
  EXPECT_EQ(linkIds(a, a.chains[0]),
            (Lines{idOf(d + "cross-leaf.pem"), idOf(d + "cross-intermediate-by-a.pem"),
                   idOf(d + "cross-root-a.pem")}));
  EXPECT_EQ(linkIds(a, a.chains[1]),
            (Lines{idOf(d + "cross-intermediate-by-b.pem"), idOf(d + "cross-root-b.pem")}));
  EXPECT_EQ(statuses(a), (Lines{"complete", "complete"}));

  Analysis g = runShared({"chains-complex/generations-all.pem"});
  ASSERT_EQ(g.chains.size(), 2u);
  EXPECT_EQ(LeafId(g.certificates, g.chains[0]), idOf(d + "generations-leaf.pem"));
  // The same choice as in GenerationsOfAnIntermediate, here on certificates read together from one
  // file: the later generation is linked and the 2028 one is an end of its own.
  EXPECT_EQ(g.certificates[g.chains[0].links[1].certificate].id,
            idOf(d + "generations-int-2030.pem"));
  EXPECT_EQ(LeafId(g.certificates, g.chains[1]), idOf(d + "generations-int-2028.pem"));
}

TEST(SharedFixtures, LoopsAndCycles) {
  // Where every certificate has an issuer within the loop, there is no end to start from, be the
  // loop of two or of three.
  EXPECT_TRUE(runShared({"chains-complex/loop-pair.pem"}).chains.empty());
  EXPECT_TRUE(runShared({"chains-complex/cycle-of-three.pem"}).chains.empty());
  Analysis a = runShared({"chains-complex/loop-leaf.pem", "chains-complex/loop-pair.pem"});
  ASSERT_EQ(a.chains.size(), 1u);
  // An outside leaf gives the loop a starting point. The walk takes the leaf and both members of
  // the pair, then stops instead of repeating one: 3 links. No root was reached, hence
  // root-not-provided.
  EXPECT_EQ(a.chains[0].links.size(), 3u);
  EXPECT_EQ(a.chains[0].status.Text(), "root-not-provided");
  EXPECT_EQ(countCode(a, "chain-to-intermediate"), 1);
}

TEST(SharedFixtures, IssuerChecks) {
  // Three variants of an issuer that is not marked as a CA; one finding is expected for each of
  // them.
  for (const char* p : {"chains-complex/noca-chain.pem", "chains-complex/noca-false-chain.pem",
                        "chains-complex/noca-selfsigned-chain.pem"}) {
    SCOPED_TRACE(p);
    EXPECT_EQ(countCode(runShared({p}), "issuer-not-ca"), 1);
  }
  Analysis s = runShared({"chains-complex/short-chain.pem"});
  // Fatal on purpose: with no such finding the loop below would check nothing and the test would
  // pass.
  ASSERT_EQ(countCode(s, "issuer-expires-first"), 1);
  for (const Finding& f : s.findings) {
    if (f.code == "issuer-expires-first") {
      // Compares the beginning of the text, as far as "before "; the name of the certificate that
      // follows is left open.
      EXPECT_EQ(f.detail.rfind("The chain stops being valid on 2026-12-31 UTC, before ", 0), 0u);
    }
  }
  Analysis e = runShared({"chains-complex/expired-intermediate-chain.pem"});
  EXPECT_EQ(countCode(e, "issuer-expires-first"), 0);
  EXPECT_EQ(countCode(e, "expired"), 1);
  Analysis o = runShared({"chains-complex/orphan-leaf.pem"});
  EXPECT_EQ(statuses(o), (Lines{"issuer-missing"}));
  // The summary must quote the issuer name taken from the leaf itself, since the issuer's own
  // certificate is not there to supply it.
  EXPECT_NE(o.chains[0].summary.find("\"Absent Intermediate CA\""), std::string::npos);
}

TEST(SharedFixtures, DeepChainsOrderAndKeys) {
  Analysis a = runShared({"chains-complex/deep-chain.pem"});
  ASSERT_EQ(a.chains.size(), 1u);
  EXPECT_EQ(a.chains[0].status.Text(), "complete");
  // Five links in a row, deeper than the chains of three in the tests above. The name of the root
  // after the prefix is not compared.
  EXPECT_EQ(a.chains[0].summary.rfind("Complete chain of 5 certificates up to the root ", 0), 0u);
  EXPECT_EQ(countCode(a, "bundle-order"), 0);
  EXPECT_EQ(countCode(runShared({"chains-complex/deep-shuffled.pem"}), "bundle-order"), 1);
  Analysis k = runShared({"chains-complex/deep-two-intermediates-key.pem"});
  EXPECT_EQ(statuses(k), (Lines{"root-not-provided"}));
  // The end certificate and two intermediates make 3 links; no root is in the file, which agrees
  // with the status.
  EXPECT_EQ(k.chains[0].links.size(), 3u);
  EXPECT_EQ(countCode(k, "key-match"), 1);
  EXPECT_NE(k.chains[0].keyId, "");

  // The ordering rule of OrderNonCAFirstThenNameBytes again, this time with each certificate in a
  // file of its own, so the sorting has to work across files.
  Analysis s = runShared({"chains-complex/sort-alpha-ca.pem", "chains-complex/sort-beta.pem",
                          "chains-complex/sort-alpha.pem"});
  Lines names;
  for (const Chain& c : s.chains)
    names.push_back(c.name);
  EXPECT_EQ(names, (Lines{"Alpha", "beta", "Alpha CA"}));

  Analysis r = runShared({"chains-complex/renewed-old.pem", "chains-complex/renewed-new.pem",
                          "chains-complex/renewed-root.pem", "chains-complex/renewed.key"});
  ASSERT_EQ(r.keys.size(), 1u);
  // The old and the renewed certificate share one key. The old file is passed first and is the one
  // the key names, while both chains still refer to the key.
  EXPECT_EQ(r.keys[0].certificateId, idOf("chains-complex/renewed-old.pem"));
  ASSERT_EQ(r.chains.size(), 2u);
  EXPECT_EQ(r.chains[0].keyId, r.keys[0].id);
  EXPECT_EQ(r.chains[1].keyId, r.keys[0].id);
}

TEST(SharedFixtures, BundleOrderOfTheMainChain) {
  // The same rules as in BundleOrder, but here the format comes from reading real files. It shows
  // that the reader reports PKCS#7 and PKCS#12 in a way that exempts them.
  struct {
    const char* path;
    int findings;
  } cases[] = {
      {"chain/bundle-leaf-first.pem", 0}, {"chain/bundle-root-first.pem", 1},
      {"chain/bundle-shuffled.pem", 1},   {"chain/leaf-root.pem", 1},
      {"chain/leaf-twice.pem", 1},        {"chain/root-twice.pem", 0},
      {"pkcs7/chain-root-first.p7b", 0},  {"pkcs12/root-first.p12", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(countCode(runShared({c.path}), "bundle-order"), c.findings) << c.path;
  Analysis lr = runShared({"chain/leaf-root.pem"});
  // Having the root does not help the leaf: the intermediate between them is absent, so the chain
  // stops at the first link.
  EXPECT_EQ(lr.chains[0].status.Text(), "issuer-missing");
}

TEST(SharedFixtures, WeakKeysAndSignatures) {
  Analysis w = runShared({"weak/weak-ca.pem", "weak/rsa1024.pem", "weak/rsa2047.pem",
                          "weak/rsa2048.pem", "weak/rsa4096.pem"});
  // The 1024-bit and 2047-bit keys fall below the minimum of 2048 and make up the two findings;
  // 2048 itself is accepted.
  EXPECT_EQ(countCode(w, "weak-key"), 2);
  Analysis e = runShared({"weak/expired-rsa1024-sha1.pem", "weak/weak-ca.pem"});
  Lines got;
  // Restricts the check to the expired certificate, because the CA passed along with it may have
  // findings of its own. For the code "expired" the part of the detail from the parenthesis on is
  // added, which pins the day count at the fixed test instant.
  for (const Finding& f : e.findings)
    if (f.certificateId == idOf("weak/expired-rsa1024-sha1.pem") &&
        (f.code == "expired" || f.code == "weak-key" || f.code == "weak-signature"))
      got.push_back(f.code +
                    (f.code == "expired" ? " " + f.detail.substr(f.detail.find('(')) : ""));
  EXPECT_EQ(got, (Lines{"expired (151 days ago).", "weak-key", "weak-signature"}));
  EXPECT_EQ(countCode(runShared({"weak/mismatch-bundle.pem"}), "key-mismatch"), 1);

  // A bad signature, a wrong generation and a key of another family all
  // name the provided certificate; MD5 and DSA do not.
  for (const auto& files : std::vector<std::vector<const char*>>{
           {"sigalgs/sha256-rsa-badsig.pem", "sigalgs/rsa-ca.pem"},
           {"sigalgs/wrong-key-bundle.pem"},
           {"sigalgs/family-mismatch-leaf.pem", "sigalgs/ec-ca.pem"}}) {
    std::vector<Input> inputs;
    for (const char* p : files)
      inputs.push_back(sharedFile(p));
    Analysis a = run(inputs);
    // The counterpart of the MD5 case below: the signature check ran and failed, which is reported
    // exactly once. The chain must also refuse the issuer, so its status is issuer-missing and not
    // complete.
    EXPECT_EQ(countCode(a, "signature-mismatch"), 1) << files[0];
    EXPECT_EQ(a.chains[0].status.Text(), "issuer-missing") << files[0];
  }
  EXPECT_EQ(
      countCode(runShared({"sigalgs/md5-rsa.pem", "sigalgs/rsa-ca.pem"}), "signature-mismatch"), 0);
  Analysis enc =
      runShared({"names/encoding-leaf-printable-issuer.pem", "names/encoding-ca-utf8.pem"});
  // The issuer name and the CA's subject hold the same text in different string types, so they do
  // not match. The CA is then no candidate at all: no mismatch, just a missing issuer. With the
  // printable version of the CA below, the same leaf gets a complete chain.
  EXPECT_EQ(countCode(enc, "signature-mismatch"), 0);
  EXPECT_EQ(enc.chains[0].status.Text(), "issuer-missing");
  Analysis ok =
      runShared({"names/encoding-leaf-printable-issuer.pem", "names/encoding-ca-printable.pem"});
  EXPECT_EQ(ok.chains[0].status.Text(), "complete");
}

// ---- Golden reports --------------------------------------------------------

// Compares the JSON report of `a` with tests/testdata/golden/<name>.json.
// With OLVANTA_UPDATE_GOLDEN=1 the file is written instead.
void expectGolden(const std::string& name, const Analysis& a) {
  auto json = ReportJSON(a);
  // Must come before the result is dereferenced. In this helper it ends just the helper, not the
  // calling test, so calls that follow in a test would still run.
  ASSERT_TRUE(json.ok());
  const std::string path = testing::TestData("golden/" + name + ".json");
  const char* update = std::getenv("OLVANTA_UPDATE_GOLDEN");
  // The null test has to come first, because building a std::string from a null pointer is
  // undefined. Any value other than exactly "1" leaves the comparison on.
  if (update && std::string(update) == "1") {
    // Binary mode keeps line endings untranslated on Windows, so the stored bytes are those of the
    // report. The temporary stream is flushed and closed at the end of the statement.
    std::ofstream(path, std::ios::binary) << *json;
    std::printf("updated %s\n", path.c_str());
    // In update mode nothing is compared and the test passes, so a run with the variable set says
    // nothing about correctness. The rewritten files have to be read as a diff.
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << path << " is missing; run with OLVANTA_UPDATE_GOLDEN=1";
  // The extra parentheses around the first iterator keep the line from being parsed as a function
  // declaration.
  std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The comparison is byte for byte, so spacing, key order and line endings are part of the
  // expected report.
  EXPECT_EQ(*json, want) << "differs from " << path
                         << " (regenerate with OLVANTA_UPDATE_GOLDEN=1 if intended)";
}

TEST(Golden, Empty) {
  // The time has a fraction of 250 ms. As the Frame test shows, generatedAt drops it, so the
  // report carries 08:30:15.
  expectGolden("empty", run({}, At(2026, 6, 1, 8, 30, 15, 250'000'000)));
}

TEST(Golden, ServerWithKey) {
  // The plain good case: certificates in the right order, a complete chain and a key that matches
  // the leaf.
  expectGolden("server-with-key", run({File("server.pem", Certs({"leaf", "intermediate", "root"})),
                                       File("server.key", {}, {Key("leaf")}, Format::kPem)}));
}

TEST(Golden, MixedWorkspace) {
  // One report with many kinds of finding together: a reversed PEM bundle, expired, weak and
  // unverifiable certificates, an issuer split over two DER files, two generations of an
  // intermediate, unusual names, and a key that matches nothing. The file order is part of the
  // expected output, so new inputs change the stored report.
  expectGolden(
      "mixed",
      run({File("reversed.pem", Certs({"root", "intermediate", "leaf2"}), {}, Format::kPem,
                {{NoteKind::kEncryptedPkcs8Key,
                  "Encrypted private key skipped: cannot decrypt the PEM block"}}),
           File("bundle.p7b", Certs({"wrong-key-leaf", "expired-weak-sha1", "sig-md5", "soon-10"}),
                {}, Format::kPkcs7),
           File("nobc.der", Certs({"nobc-leaf"}), {}, Format::kDer),
           File("nobc-ca.der", Certs({"nobc-ca"}), {}, Format::kDer),
           File("generations.p7b", Certs({"gen2028", "gen-leaf", "gen2030"}), {}, Format::kPkcs7),
           File("names.pem", Certs({"name-escapes", "name-other-types", "name-empty"})),
           File("stray.key", {}, {Key("p256-unrelated")}, Format::kPem,
                {{NoteKind::kIgnoredPemBlock, "A remark from the reader"}})},
          TestNow(), 30));
}

// SortFindings orders by severity rank keeping the order within a rank:
// the order std::stable_sort gives, for lists of every shape.
class SortFindingsOrder : public ::testing::TestWithParam<std::pair<std::size_t, int>> {};

TEST_P(SortFindingsOrder, IsThatOfStdStableSort) {
  const auto [n, severities] = GetParam();
  // The seed depends on the parameters alone, for example 50 * 7 + 2 = 352. The standard fixes the
  // sequence of std::mt19937, so a failing list comes back identical on each run and platform.
  std::mt19937 random(static_cast<std::uint32_t>(n * 7 + static_cast<std::size_t>(severities)));
  std::vector<Finding> findings;
  for (std::size_t i = 0; i < n; ++i) {
    // Gives values from 0 to severities - 1, so the parameter must be at least 1. With 1, all
    // elements are equal and the sort must leave the list unchanged.
    const auto v = static_cast<Severity::Value>(random() % static_cast<unsigned>(severities));
    // The running number in the code records the original position, which makes two findings of
    // equal severity distinguishable after sorting.
    findings.push_back({Severity(v), "code-" + std::to_string(i), "title", "detail", ""});
  }
  // Has to be copied before SortFindings changes the list in place.
  std::vector<Finding> want = findings;
  std::stable_sort(want.begin(), want.end(), [](const Finding& a, const Finding& b) {
    return a.severity.Rank() < b.severity.Rank();
  });
  SortFindings(findings);
  // Fatal, so that the loop below does not index past the end of a shorter list.
  ASSERT_EQ(findings.size(), want.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Together with the unique codes this detects lost, doubled and swapped elements. Comparing
    // severities alone would miss a swap within one rank.
    EXPECT_EQ(findings[i].code, want[i].code) << i;
    EXPECT_EQ(findings[i].severity, want[i].severity) << i;
  }
}

// Lengths 0, 1 and 2 are the edge cases. The longer lists matter because an unstable sort often
// happens to keep the order of very short ones, and with 5,000 elements over few severities long
// runs of equal rank are certain.
INSTANTIATE_TEST_SUITE_P(
    Lists, SortFindingsOrder,
    ::testing::Values(std::pair<std::size_t, int>{0, 4}, std::pair<std::size_t, int>{1, 4},
                      std::pair<std::size_t, int>{2, 4}, std::pair<std::size_t, int>{50, 1},
                      std::pair<std::size_t, int>{50, 2}, std::pair<std::size_t, int>{333, 4},
                      std::pair<std::size_t, int>{5000, 5}));

}  // namespace
}  // namespace olvanta::certs
