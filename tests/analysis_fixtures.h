// Fixtures of tests/testdata/analysis (made by gen_analysis.py there) for the
// describe, pool, analyze and report tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "certs/json/json.h"
#include "certs/keys/keys.h"
#include "certs/read/parsed.h"
#include "certs/read/read.h"
#include "certs/x509/certificate.h"
#include "certs/x509/identity.h"
#include "test_support.h"

namespace olvanta::testing {

// The instant at which the analysis fixtures are evaluated.
inline Instant TestNow() {
  return Instant::FromCivil({2026, 6, 1, 0, 0, 0, 0});
}

inline Instant At(int64_t y, int mo, int d, int h = 0, int mi = 0, int s = 0, int32_t ns = 0) {
  return Instant::FromCivil({y, mo, d, h, mi, s, ns});
}

// certs/<label>.der, parsed; aborts when it cannot be read or parsed.
inline certs::CertPtr Cert(const std::string& label) {
  Bytes der = ReadFileBytes(TestData("analysis/certs/" + label + ".der"));
  auto c = certs::ParseCertificate(der);
  if (!c) {
    std::fprintf(stderr, "cannot parse %s: %s\n", label.c_str(), c.error().Message().c_str());
    std::abort();
  }
  return *c;
}

// keys/<label>.p8, decoded.
inline certs::KeyPtr Key(const std::string& label) {
  Bytes der = ReadFileBytes(TestData("analysis/keys/" + label + ".p8"));
  auto k = certs::ParsePkcs8PrivateKey(der);
  if (!k) {
    std::fprintf(stderr, "cannot decode key %s: %s\n", label.c_str(), k.error().Message().c_str());
    std::abort();
  }
  return *k;
}

inline std::vector<certs::CertPtr> Certs(std::initializer_list<const char*> labels) {
  std::vector<certs::CertPtr> out;
  for (const char* l : labels)
    out.push_back(Cert(l));
  return out;
}

// One input file with the given content.
inline certs::Input File(std::string name, std::vector<certs::CertPtr> certificates,
                         std::vector<certs::KeyPtr> keys = {},
                         certs::Format format = certs::Format::kPem,
                         std::vector<certs::Note> notes = {}) {
  auto p = std::make_shared<certs::Parsed>();
  p->format = std::move(format);
  p->certificates = std::move(certificates);
  p->keys = std::move(keys);
  p->notes = std::move(notes);
  return certs::Input{std::move(name), std::move(p)};
}

// The facts gen_analysis.py recorded from `openssl x509` per certificate.
inline const json::Value& Manifest() {
  static const json::Value m = [] {
    auto v = json::Value::Parse(ReadFileText(TestData("analysis/manifest.json")));
    if (!v) std::abort();
    return *v;
  }();
  return *m.Find("certificates");
}

// The shared fixtures of tests/testdata (generate.sh there): every file of
// its manifest.json that reads successfully, parsed with its password, and
// the distinct certificates and keys found in them by identifier.
struct SharedFixtures {
  json::Value manifest;
  std::map<std::string, certs::CertPtr> certs;  // by CertificateID
  std::map<std::string, certs::KeyPtr> keys;    // by KeyID
};

inline const SharedFixtures& Shared() {
  static const SharedFixtures f = [] {
    SharedFixtures s;
    auto m = json::Value::Parse(ReadFileText(TestData("manifest.json")));
    if (!m) std::abort();
    s.manifest = *m;
    for (const auto& [path, facts] : s.manifest.Find("files")->AsObject()) {
      if (!facts.Find("format")) continue;  // a file that is expected to fail
      const json::Value* pw = facts.Find("password");
      Bytes data = ReadFileBytes(TestData(path));
      auto parsed = certs::Parse(data, pw ? pw->AsString() : "");
      if (!parsed) {
        std::fprintf(stderr, "cannot read %s: %s\n", path.c_str(),
                     parsed.error().Message().c_str());
        std::abort();
      }
      for (const auto& c : parsed->certificates)
        s.certs.emplace(certs::CertificateID(*c), c);
      for (const auto& k : parsed->keys)
        s.keys.emplace(certs::KeyID(k->Public()), k);
    }
    return s;
  }();
  return f;
}

}  // namespace olvanta::testing
