// The JSON report: layout, member order, optional members, escaping, times.
#include "certs/report/report_json.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "analysis_fixtures.h"

namespace olvanta::certs {
namespace {

using testing::At;

// A small analysis with one of everything, built by hand.
Analysis sample() {
  // Most tests below start from this value and change a copy, so a new entry here alters the
  // expected text as well as the indexes and list lengths they count on.
  Analysis a;
  a.tool = "Olvanta 1.0.1";
  // The month, day, hour and minute are single digits so that the expected "2025-03-07T09:05:59Z"
  // shows each padded to two places.
  a.generatedAt = At(2025, 3, 7, 9, 5, 59);
  a.expiringSoonDays = 30;
  a.verdict = Severity::kWarning;
  a.verdictText = "Warnings need review.";
  // The severities are listed here in a different order from the report, which has them by name:
  // error, info, ok, warning. The numbers also disagree with the two findings added below, so the
  // text can only match if the counts are written as given and not recomputed.
  a.counts = {
      {Severity::kWarning, 1}, {Severity::kOk, 2}, {Severity::kInfo, 3}, {Severity::kError, 4}};
  a.files.push_back({"a.pem", Format::kPem, 1, 1, {}});
  // The empty format must come out as "format": "", not as a missing member.
  a.files.push_back({"b.pfx", {}, 0, 0, {"Not inspected: x"}});
  CertificateInfo c;
  c.id = "ab";
  c.subject = "CN=R&D <Lab>";
  c.issuer = "";
  c.subjectName = "R&D <Lab>+";
  c.issuerName = "(empty name)";
  c.serialNumber = "01";
  c.notBefore = At(2025, 1, 1);
  // Half a second past midnight checks the fraction: it is written as ".5Z" without trailing
  // zeros, while the whole seconds of notBefore get no fraction at all.
  c.notAfter = At(2026, 1, 1, 0, 0, 0, 500'000'000);
  // The negative days and the expired state contradict notAfter, which is later than generatedAt.
  // They appear unchanged in the expected text, so the writer copies both and does not work them
  // out from the dates.
  c.daysRemaining = -3;
  c.validity = Validity::kExpired;
  c.dnsNames = {"x.example"};
  c.signatureAlgorithm = "SHA256-RSA";
  c.publicKeyAlgorithm = "RSA";
  c.keySize = 2048;
  c.keyDescription = "RSA 2048-bit";
  c.isCA = false;
  c.selfSigned = true;
  c.role = "Self-signed";
  c.sources = {"a.pem"};
  a.certificates.push_back(c);
  a.keys.push_back({"k1", "RSA 2048-bit", "a.pem", "ab", true});
  // The empty certificate id makes the writer drop "certificateId" for this key, whereas "matched"
  // is written even when false.
  a.keys.push_back({"k2", "Ed25519 (256-bit)", "a.pem", "", false});
  // A link holds only an index into the certificates. The expected leafId "ab" and the link's
  // name, role and validity are all looked up through it, so the order of the certificates matters
  // to each chain.
  a.chains.push_back({"R&D <Lab>+",
                      {ChainLink{0}},  // certificates[0]
                      ChainStatus::kSelfSigned,
                      "Self-signed certificate.",
                      ""});
  a.findings.push_back({Severity::kInfo, "no-key", "No key", "Key\u2013certificate", ""});
  a.findings.push_back({Severity::kError, "expired", "Expired", "d", "ab"});
  a.limitations = {"L1"};
  return a;
}

const char kSampleReport[] = R"json({
  "tool": "Olvanta 1.0.1",
  "generatedAt": "2025-03-07T09:05:59Z",
  "expiringSoonDays": 30,
  "verdict": "warning",
  "verdictText": "Warnings need review.",
  "counts": {
    "error": 4,
    "info": 3,
    "ok": 2,
    "warning": 1
  },
  "files": [
    {
      "name": "a.pem",
      "format": "PEM",
      "certificates": 1,
      "keys": 1,
      "notes": []
    },
    {
      "name": "b.pfx",
      "format": "",
      "certificates": 0,
      "keys": 0,
      "notes": [
        "Not inspected: x"
      ]
    }
  ],
  "certificates": [
    {
      "id": "ab",
      "subject": "CN=R\u0026D \u003cLab\u003e",
      "issuer": "",
      "subjectName": "R\u0026D \u003cLab\u003e+",
      "issuerName": "(empty name)",
      "serialNumber": "01",
      "notBefore": "2025-01-01T00:00:00Z",
      "notAfter": "2026-01-01T00:00:00.5Z",
      "daysRemaining": -3,
      "validity": "expired",
      "dnsNames": [
        "x.example"
      ],
      "ipAddresses": [],
      "emailAddresses": [],
      "uris": [],
      "signatureAlgorithm": "SHA256-RSA",
      "publicKeyAlgorithm": "RSA",
      "keySize": 2048,
      "keyDescription": "RSA 2048-bit",
      "isCA": false,
      "selfSigned": true,
      "role": "Self-signed",
      "keyUsage": [],
      "extKeyUsage": [],
      "subjectKeyId": "",
      "authorityKeyId": "",
      "sha1": "",
      "sha256": "",
      "sources": [
        "a.pem"
      ]
    }
  ],
  "keys": [
    {
      "id": "k1",
      "description": "RSA 2048-bit",
      "source": "a.pem",
      "certificateId": "ab",
      "matched": true
    },
    {
      "id": "k2",
      "description": "Ed25519 (256-bit)",
      "source": "a.pem",
      "matched": false
    }
  ],
  "chains": [
    {
      "leafId": "ab",
      "name": "R\u0026D \u003cLab\u003e+",
      "links": [
        {
          "certificateId": "ab",
          "name": "R\u0026D \u003cLab\u003e+",
          "role": "Self-signed",
          "validity": "expired"
        }
      ],
      "status": "self-signed",
      "summary": "Self-signed certificate."
    }
  ],
  "findings": [
    {
      "severity": "info",
      "code": "no-key",
      "title": "No key",
      "detail": "Key–certificate"
    },
    {
      "severity": "error",
      "code": "expired",
      "title": "Expired",
      "detail": "d",
      "certificateId": "ab"
    }
  ],
  "limitations": [
    "L1"
  ]
}
)json";

TEST(ReportJSON, LayoutOrderAndOptionalMembers) {
  auto got = ReportJSON(sample());
  ASSERT_TRUE(got.ok());
  // Comparing the strings, not parsed values, also pins the indentation, the order of members and
  // the empty lists written as [] on one line.
  EXPECT_EQ(*got, kSampleReport);
}

// The protection of a PKCS#12 file is the last member of its file summary;
// other files have none, so their summaries are unchanged.
TEST(ReportJSON, ProtectionIsTheLastMemberOfAPkcs12Summary) {
  Analysis a = sample();
  Pkcs12Protection p;
  p.mac = MacScheme{MacScheme::Kind::kHmac, crypto::Hash::kSha1, crypto::Hash::kSha1, 2048};
  p.keyBags = {PbeScheme{PbeScheme::Kind::kPkcs12Pbe, crypto::Cipher::kDesEde3Cbc,
                         crypto::Hash::kSha1, 2048}};
  // The 600 here and the 2048 of the MAC and key bag give the two ends of "600 to 2048 iterations"
  // in the summary. SHA-512 appears as "prf" for this PBES2 scheme, while the key bag's SHA-1 has
  // no member of its own.
  p.certificates =
      PbeScheme{PbeScheme::Kind::kPbes2, crypto::Cipher::kAes128Cbc, crypto::Hash::kSha512, 600};
  a.files.push_back({"c.pfx", Format::kPkcs12, 1, 1, {}, p});
  auto got = ReportJSON(a);
  ASSERT_TRUE(got.ok());
  // Only the one summary has it.
  EXPECT_EQ(got->find("\"protection\""), got->rfind("\"protection\""));
  // The text runs from the member before "protection" to the end of the files list, so it matches
  // only if nothing follows the protection and this file is the last one added. The bytes C2 B7
  // are the UTF-8 middle dot.
  const std::string want =
      "\"notes\": [],\n      \"protection\": {\n"
      "        \"summary\": \"3DES key, AES-128 certificates \xC2\xB7 SHA-1 MAC \xC2\xB7 600 to "
      "2048 "
      "iterations\",\n"
      "        \"mac\": {\n          \"scheme\": \"HMAC\",\n          \"digest\": \"SHA-1\",\n"
      "          \"iterations\": 2048\n        },\n"
      "        \"keyBags\": [\n          {\n            \"scheme\": \"PKCS#12 PBE\",\n"
      "            \"cipher\": \"3DES-CBC\",\n            \"iterations\": 2048\n          }\n"
      "        ],\n"
      "        \"certificates\": {\n          \"scheme\": \"PBES2\",\n"
      "          \"cipher\": \"AES-128-CBC\",\n          \"prf\": \"HMAC-SHA-512\",\n"
      "          \"iterations\": 600\n        }\n      }\n    }\n  ],";
  EXPECT_NE(got->find(want), std::string::npos) << *got;
}

TEST(ReportJSON, EmptyAnalysis) {
  Analysis a;
  a.tool = "Olvanta 1.0.1";
  a.verdict = Severity::kInfo;
  auto got = ReportJSON(a);
  ASSERT_TRUE(got.ok());
  // Only the tool and the verdict were set, so the epoch time and the 30 days are the defaults of
  // Analysis. Empty lists and empty counts are still written, as [] and {}.
  EXPECT_EQ(*got, R"({
  "tool": "Olvanta 1.0.1",
  "generatedAt": "1970-01-01T00:00:00Z",
  "expiringSoonDays": 30,
  "verdict": "info",
  "verdictText": "",
  "counts": {},
  "files": [],
  "certificates": [],
  "keys": [],
  "chains": [],
  "findings": [],
  "limitations": []
}
)");
  // An undecided verdict is the empty text.
  Analysis b;
  auto text = ReportJSON(b);
  ASSERT_TRUE(text.ok());
  EXPECT_NE(text->find("\"verdict\": \"\","), std::string::npos);
}

TEST(ReportJSON, Escaping) {
  Analysis a;
  // The space after each hex escape also ends it, since C++ would otherwise take following hex
  // digits into the same escape. The lone byte FF is not valid UTF-8.
  a.verdictText = std::string("q\" b\\ t\t n\n c\x01 \x7f / \xe2\x80\xa8 \xe2\x80\xa9 bad\xff end");
  auto got = ReportJSON(a);
  ASSERT_TRUE(got.ok());
  // Raw pieces hold the escapes as the report spells them, and ordinary pieces supply real bytes:
  // 7F passes through unescaped, and the invalid FF is replaced by U+FFFD, which is EF BF BD.
  EXPECT_NE(got->find(R"("verdictText": "q\" b\\ t\t n\n c\u0001 )"
                      "\x7f"
                      R"( / \u2028 \u2029 bad)"
                      "\xef\xbf\xbd"
                      R"( end",)"),
            std::string::npos)
      << *got;
}

TEST(ReportJSON, TimesOutsideRfc3339Fail) {
  Analysis a = sample();
  a.certificates[0].notAfter = At(10000, 1, 1);
  auto got = ReportJSON(a);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Message(),
            "The report cannot be written: a time lies outside the years 0 to 9999");
  // Both limits are inclusive: the last second of 9999 and the first day of year 0 are accepted
  // together.
  a.certificates[0].notAfter = At(9999, 12, 31, 23, 59, 59);
  a.certificates[0].notBefore = At(0, 1, 1);
  EXPECT_TRUE(ReportJSON(a).ok());
  // The certificate times are valid by now, so this failure can only come from generatedAt, which
  // is checked as well.
  a.generatedAt = At(-1, 12, 31);
  EXPECT_FALSE(ReportJSON(a).ok());
}

// Streamed, the report is the same bytes in bounded pieces; a report that
// cannot be written hands on nothing at all.
TEST(ReportJSON, StreamedInPiecesIsTheSameText) {
  Analysis a = sample();
  // With the sample's own, this makes 2001 certificates of over 500 characters each, about a
  // megabyte or more. Pieces below 80 KiB therefore have to number well over two.
  for (int i = 0; i < 2000; ++i)
    a.certificates.push_back(a.certificates[0]);
  auto whole = ReportJSON(a);
  ASSERT_TRUE(whole.ok());
  std::string streamed;
  std::size_t pieces = 0, largest = 0;
  ASSERT_TRUE(StreamReportJSON(a, [&](std::string_view p) {
                streamed.append(p);
                ++pieces;
                largest = std::max(largest, p.size());
              }).ok());
  EXPECT_EQ(streamed, *whole);
  EXPECT_GT(pieces, 2u);
  EXPECT_LT(largest, 80u * 1024);

  // The bad time sits in the last certificate, so a writer that checked each entry just before
  // writing it would already have handed on earlier pieces. Zero bytes means the times are checked
  // before the first piece.
  a.certificates.back().notAfter = At(10000, 1, 1);
  std::size_t handed = 0;
  EXPECT_FALSE(StreamReportJSON(a, [&](std::string_view p) { handed += p.size(); }).ok());
  EXPECT_EQ(handed, 0u);
}

// Long lists are written on the worker threads, in runs joined in order: the
// text is the one a plain loop over the entries writes, in both styles.
// The compact JSON array of `list`, each entry written by `write` alone.
template <class List, class Write>
std::string Joined(const List& list, Write write) {
  json::Writer w(json::Style::kCompact);
  w.BeginArray();
  for (const auto& e : list)
    write(w, e);
  w.EndArray();
  return w.Take();
}

TEST(WriteAnalysis, LongListsAreTheTextOfOneLoop) {
  Analysis a = sample();
  for (int i = 0; i < 1500; ++i) {
    CertificateInfo c = a.certificates[0];
    // Distinct ids and serial numbers make a lost, repeated or swapped run of entries show up in
    // the text.
    c.id = "c" + std::to_string(i);
    c.serialNumber = std::to_string(i);
    a.certificates.push_back(c);
    Chain ch = a.chains[0];
    ch.links[0] = ChainLink{a.certificates.size() - 1};  // c
    // Chains get one, two or three links in turn (i = 0, 1, 2), so entries differ in length.
    ch.links.resize(1 + i % 3, ch.links[0]);
    a.chains.push_back(ch);
    a.findings.push_back({Severity::kWarning, "w" + std::to_string(i), "T", "d", c.id});
  }
  json::Writer compact(json::Style::kCompact);
  ASSERT_TRUE(WriteAnalysis(compact, a).ok());
  const std::string whole = compact.Take();
  // WriteChain needs the certificates to resolve link indexes, so this wraps it in the
  // two-argument form that Joined calls.
  auto writeChain = [&a](json::Writer& w, const Chain& c) { WriteChain(w, c, a.certificates); };
  // Including the next key in the search text ties the match to the whole list; a list with extra
  // entries at its end would not match.
  EXPECT_NE(
      whole.find("\"certificates\":" + Joined(a.certificates, WriteCertificate) + ",\"keys\":"),
      std::string::npos);
  EXPECT_NE(whole.find("\"chains\":" + Joined(a.chains, writeChain) + ",\"findings\":"),
            std::string::npos);
  EXPECT_NE(whole.find("\"findings\":" + Joined(a.findings, WriteFinding) + ",\"limitations\":"),
            std::string::npos);

  auto indented = ReportJSON(a);
  ASSERT_TRUE(indented.ok());
  auto back = json::Value::Parse(*indented);
  ASSERT_TRUE(back.ok());
  // Parsing and serializing again must give the same bytes. The newline is added because
  // ReportJSON ends with one and Serialize does not.
  EXPECT_EQ(json::Serialize(*back, json::Style::kIndented) + "\n", *indented);
  EXPECT_EQ(*back, *json::Value::Parse(whole));
}

TEST(WriteAnalysis, CompactInsideAnotherObject) {
  json::Writer w(json::Style::kCompact);
  w.BeginObject();
  w.Key("analysis");
  ASSERT_TRUE(WriteAnalysis(w, sample()).ok());
  // Writing another key here shows that WriteAnalysis closed its own object and left the outer one
  // open. The name repeats one inside the analysis, but at a different level.
  w.Key("expiringSoonDays");
  w.Int(30);
  w.EndObject();
  const std::string text = w.Take();
  EXPECT_EQ(text.find('\n'), std::string::npos);
  // Searching backwards from position 0 can only match at the start, so this is a test for a
  // prefix.
  EXPECT_EQ(
      text.rfind(R"({"analysis":{"tool":"Olvanta 1.0.1","generatedAt":"2025-03-07T09:05:59Z",)", 0),
      0u);
  // The same members as the indented report.
  auto compact = json::Value::Parse(text);
  auto indented = json::Value::Parse(*ReportJSON(sample()));
  ASSERT_TRUE(compact.ok() && indented.ok());
  EXPECT_EQ(*compact->Find("analysis"), *indented);
  const auto& members = indented->AsObject();
  std::vector<std::string> keys;
  for (const auto& m : members)
    keys.push_back(m.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"tool", "generatedAt", "expiringSoonDays", "verdict",
                                            "verdictText", "counts", "files", "certificates",
                                            "keys", "chains", "findings", "limitations"}));
}

// Cut to a limit, each long list is the prefix of the whole one and every
// other member is whole; the entry writers write exactly the entries of the
// whole text, so entries written one by one concatenate to its lists.
TEST(WriteAnalysis, ListsCutToALimitAndEntriesAlone) {
  Analysis a = sample();
  // Together with the sample this gives five certificates, five chains and six findings. Limit 5
  // therefore cuts only the findings, and 6 is the first limit that cuts nothing.
  for (int i = 0; i < 4; ++i) {
    CertificateInfo c = a.certificates[0];
    c.id = "c" + std::to_string(i);
    c.notAfter = At(2027 + i, 1, 1);
    a.certificates.push_back(c);
    Chain ch = a.chains[0];
    ch.links[0] = ChainLink{a.certificates.size() - 1};  // c
    a.chains.push_back(ch);
    a.findings.push_back({Severity::kWarning, "w" + std::to_string(i), "T", "d", c.id});
  }
  auto compact = [](const Analysis& an, std::size_t limit) {
    json::Writer w(json::Style::kCompact);
    // EXPECT is used because the ASSERT macros return without a value, which a lambda returning a
    // string does not allow.
    EXPECT_TRUE(WriteAnalysis(w, an, limit).ok());
    return w.Take();
  };
  json::Writer full(json::Style::kCompact);
  ASSERT_TRUE(WriteAnalysis(full, a).ok());
  const std::string whole = full.Take();
  auto wholeValue = json::Value::Parse(whole);
  ASSERT_TRUE(wholeValue.ok());
  for (std::size_t limit : {0u, 1u, 3u, 5u, 6u, 100u}) {
    SCOPED_TRACE(limit);
    auto cut = json::Value::Parse(compact(a, limit));
    ASSERT_TRUE(cut.ok());
    json::Value expected = *wholeValue;
    // The minimum keeps resize from lengthening a list when the limit exceeds its size. The "keys"
    // list stays whole even at limit 0.
    for (auto& [key, value] : expected.AsObject())
      if (key == "certificates" || key == "chains" || key == "findings")
        value.AsArray().resize(std::min(limit, value.AsArray().size()));
    EXPECT_EQ(*cut, expected);
  }
  EXPECT_EQ(compact(a, 6), whole);  // no list is longer than 6

  auto writeChain = [&a](json::Writer& w, const Chain& c) { WriteChain(w, c, a.certificates); };
  const std::string certificates = Joined(a.certificates, WriteCertificate);
  const std::string chains = Joined(a.chains, writeChain);
  const std::string findings = Joined(a.findings, WriteFinding);
  EXPECT_NE(whole.find("\"certificates\":" + certificates + ",\"keys\":"), std::string::npos);
  EXPECT_NE(whole.find("\"chains\":" + chains + ",\"findings\":"), std::string::npos);
  EXPECT_NE(whole.find("\"findings\":" + findings + ",\"limitations\":"), std::string::npos);

  EXPECT_TRUE(AnalysisWritable(a));
  // Entry 3 lies beyond the limit of 1 used below, yet the write is refused and the writer stays
  // empty: times are checked in the whole analysis, not only in the entries that would be written.
  a.certificates[3].notBefore = At(-1, 1, 1);
  EXPECT_FALSE(AnalysisWritable(a));
  json::Writer refused(json::Style::kCompact);
  EXPECT_FALSE(WriteAnalysis(refused, a, 1).ok());
  EXPECT_EQ(refused.str(), "");
}

}  // namespace
}  // namespace olvanta::certs
