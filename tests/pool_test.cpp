// The pool: distinct certificates and keys with their sources, the issuer
// relation, chains and chain ends.
#include "certs/analysis/pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "analysis_fixtures.h"
#include "certs/analysis/describe.h"
#include "certs/x509/identity.h"
#include "certs/x509/signature.h"

namespace olvanta::certs {
namespace {

using testing::Cert;
using testing::Certs;
using testing::File;
using testing::Key;

// Subject display names of a certificate list, for readable comparisons.
std::vector<std::string> names(const std::vector<CertPtr>& list) {
  std::vector<std::string> out;
  for (const CertPtr& c : list)
    out.push_back(DisplayName(*c, true));
  return out;
}

std::string nameOf(const CertPtr& c) {
  return c ? DisplayName(*c, true) : "(none)";
}

TEST(NewSet, CertificatesPooledOnceWithSourcesInLoadOrder) {
  CertPtr root = Cert("root");
  // Separately parsed copies of the same DER count as one certificate.
  Set s = NewSet({File("a.pem", {Cert("root"), Cert("leaf")}),
                  File("b.p7b", {root}, {}, Format::kPkcs7), File("a.pem", {Cert("root")})});
  ASSERT_EQ(s.certs.size(), 2u);
  EXPECT_EQ(names(s.certs), (std::vector<std::string>{"Olvanta Test Root", "shop.example"}));
  EXPECT_EQ(s.Sources(0), (std::vector<std::string>{"a.pem", "b.p7b"}));
  EXPECT_EQ(s.Sources(1), (std::vector<std::string>{"a.pem"}));

  Set r = NewSet(
      {File("b.p7b", {root}, {}, Format::kPkcs7), File("a.pem", {Cert("leaf"), root, root})});
  EXPECT_EQ(names(r.certs), (std::vector<std::string>{"Olvanta Test Root", "shop.example"}));
  EXPECT_EQ(r.certs[0], root);  // the object of the first occurrence
  EXPECT_EQ(r.Sources(0), (std::vector<std::string>{"b.p7b", "a.pem"}));
  EXPECT_EQ(r.Sources(1), (std::vector<std::string>{"a.pem"}));
}

TEST(NewSet, KeysPooledOnceWithTheFirstFileAsSource) {
  KeyPtr k = Key("leaf");
  Set s = NewSet({File("server.pem", {}, {k, Key("leaf")}),
                  File("bundle.pfx", {Cert("leaf")}, {Key("leaf"), Key("ed")}, Format::kPkcs12)});
  ASSERT_EQ(s.keys.size(), 2u);
  EXPECT_EQ(s.keys[0], k);
  EXPECT_EQ(s.keySrc.at(KeyID(k->Public())), "server.pem");
  EXPECT_EQ(s.keySrc.at(KeyID(Key("ed")->Public())), "bundle.pfx");
}

// Leaf, intermediate and root in every order and every split over files.
TEST(Chains, FullChainInAnyOrderAndFiles) {
  std::vector<std::string> labels = {"leaf", "intermediate", "root"};
  std::sort(labels.begin(), labels.end());
  int orders = 0;
  do {
    ++orders;
    std::vector<CertPtr> c;
    for (const auto& l : labels)
      c.push_back(Cert(l));
    // One file; one file each; the first two together.
    const std::vector<std::vector<Input>> splits = {
        {File("all.pem", c)},
        {File("1.pem", {c[0]}), File("2.cer", {c[1]}, {}, Format::kDer), File("3.pem", {c[2]})},
        {File("12.pem", {c[0], c[1]}), File("3.p7b", {c[2]}, {}, Format::kPkcs7)},
    };
    for (const auto& inputs : splits) {
      Set s = NewSet(inputs);
      SCOPED_TRACE(labels[0] + "," + labels[1] + "," + labels[2]);
      EXPECT_EQ(names(ends(s)), (std::vector<std::string>{"shop.example"}));
      EXPECT_EQ(names(ChainFrom(s, Cert("leaf"))),
                (std::vector<std::string>{"shop.example", "Olvanta Test Intermediate",
                                          "Olvanta Test Root"}));
    }
  } while (std::next_permutation(labels.begin(), labels.end()));
  EXPECT_EQ(orders, 6);
}

TEST(Chains, LeafAndRootWithoutIntermediate) {
  Set s = NewSet({File("x.pem", Certs({"root", "leaf"}))});
  EXPECT_EQ(names(ends(s)), (std::vector<std::string>{"Olvanta Test Root", "shop.example"}));
  EXPECT_EQ(ChainFrom(s, s.certs[1]).size(), 1u);
  EXPECT_EQ(Issuer(s, *s.certs[1]), nullptr);
  // A root is never its own issuer.
  EXPECT_EQ(Issuer(s, *s.certs[0]), nullptr);
}

TEST(Issuer, LaterExpiringGenerationWins) {
  CertPtr g28 = Cert("gen2028"), g30 = Cert("gen2030"), g30b = Cert("gen2030b");
  CertPtr leaf = Cert("gen-leaf"), root = Cert("root");
  for (const auto& order : std::vector<std::vector<CertPtr>>{
           {g28, g30, leaf, root}, {g30, g28, leaf, root}, {leaf, root, g30, g28}}) {
    Set s = NewSet({File("f.pem", order)});
    EXPECT_EQ(Issuer(s, *leaf), g30);
    std::vector<CertPtr> e = ends(s);
    EXPECT_EQ(e.size(), 2u);
    EXPECT_TRUE(std::count(e.begin(), e.end(), g28));
    EXPECT_TRUE(std::count(e.begin(), e.end(), leaf));
    EXPECT_EQ(ChainFrom(s, leaf), (std::vector<CertPtr>{leaf, g30, root}));
  }
  // Equal end dates: the one met first in the pool.
  EXPECT_EQ(Issuer(NewSet({File("f.pem", {g30b, g28, g30})}), *leaf), g30b);
  EXPECT_EQ(Issuer(NewSet({File("f.pem", {g30, g30b})}), *leaf), g30);
}

TEST(Chains, CrossIssuedPairHasNoEnd) {
  Set s = NewSet({File("x.pem", Certs({"cross-a", "cross-b"}))});
  EXPECT_TRUE(ends(s).empty());
  // The loop guard stops before a certificate would repeat.
  EXPECT_EQ(names(ChainFrom(s, s.certs[0])), (std::vector<std::string>{"Cross A", "Cross B"}));
  EXPECT_EQ(names(ChainFrom(s, s.certs[1])), (std::vector<std::string>{"Cross B", "Cross A"}));
}

TEST(SignedBy, Cases) {
  struct {
    const char* cert;
    const char* candidate;
    bool want;
  } cases[] = {
      {"leaf", "intermediate", true},
      {"intermediate", "root", true},
      {"leaf", "root", false},                 // names differ
      {"root", "root", true},                  // self-signed
      {"utf8-issued", "printable-ca", false},  // same text, other string type
      {"sig-md5", "root", false},              // MD5 never verifies
      {"sig-sha1", "root", true},              // SHA-1 is accepted
      {"sig-pss256", "root", true},
      {"sig-md2", "root", false},     // unknown algorithm
      {"dsa-leaf", "dsa-ca", false},  // DSA keys never verify
      {"ec-leaf", "ec-root", true},
      {"wrong-key-leaf", "intermediate", false},  // right name, other key
      {"md5-self", "md5-self", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(signedBy(*Cert(c.cert), *Cert(c.candidate)), c.want)
        << c.cert << " by " << c.candidate;
}

TEST(Issuer, OnlyVerifiedSignaturesCount) {
  Set s = NewSet({File("x.pem", Certs({"root", "sig-md5", "sig-sha1", "printable-ca", "utf8-issued",
                                       "dsa-ca", "dsa-leaf"}))});
  EXPECT_EQ(nameOf(Issuer(s, *Cert("sig-md5"))), "(none)");
  EXPECT_EQ(nameOf(Issuer(s, *Cert("sig-sha1"))), "Olvanta Test Root");
  EXPECT_EQ(nameOf(Issuer(s, *Cert("utf8-issued"))), "(none)");
  EXPECT_EQ(nameOf(Issuer(s, *Cert("dsa-leaf"))), "(none)");
  // Root is used by sig-sha1 only; everything else is an end.
  EXPECT_EQ(names(ends(s)),
            (std::vector<std::string>{"sig-md5.example", "sig-sha1.example", "Printable CA",
                                      "utf8-issued.example", "DSA CA", "dsa-leaf.example"}));
}

TEST(Chains, SelfSignedAlone) {
  Set s = NewSet({File("x.pem", Certs({"self-leaf"}))});
  EXPECT_EQ(names(ends(s)), (std::vector<std::string>{"localhost"}));
  EXPECT_EQ(names(ChainFrom(s, s.certs[0])), (std::vector<std::string>{"localhost"}));
}

TEST(KeyFor, FirstMatchingKey) {
  CertPtr leaf = Cert("leaf");
  Set s = NewSet({File("k.pem", {leaf}, {Key("ed"), Key("leaf"), Key("root")})});
  KeyPtr k = KeyFor(s, *leaf);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(KeyID(k->Public()), KeyID(leaf->PublicKeyValue()));
  EXPECT_EQ(k, s.keys[1]);
  // A P-256 key never matches an RSA certificate; nor does an unrelated RSA key.
  Set t = NewSet({File("k.pem", {leaf}, {Key("p256-unrelated"), Key("root")})});
  EXPECT_EQ(KeyFor(t, *leaf), nullptr);
  // ECDSA and Ed25519 keys match their certificates.
  Set u = NewSet({File("k.pem", Certs({"ec-leaf", "ed-self"}), {Key("ed"), Key("ec-leaf")})});
  EXPECT_EQ(KeyFor(u, *u.certs[0]), u.keys[1]);
  EXPECT_EQ(KeyFor(u, *u.certs[1]), u.keys[0]);
}

}  // namespace
}  // namespace olvanta::certs

namespace olvanta::certs {
namespace {

// signedBy over every pair of shared fixtures, against the generator's list
// of verifying issuers; and key descriptions and matches of its keys.
TEST(SharedFixtures, SignedByAndKeyMatches) {
  const auto& shared = testing::Shared();
  const json::Value& all = *shared.manifest.Find("certificates");
  for (const auto& [id, cert] : shared.certs) {
    const json::Value* facts = all.Find(id);
    ASSERT_NE(facts, nullptr) << id;
    std::set<std::string> want;
    if (const json::Value* s = facts->Find("signedBy"))
      for (const auto& e : s->AsArray())
        if (shared.certs.count(e.AsString())) want.insert(e.AsString());
    std::set<std::string> got;
    for (const auto& [otherId, other] :
         shared.certs)  // the manifest leaves out the certificate itself
      if (otherId != id && signedBy(*cert, *other)) got.insert(otherId);
    EXPECT_EQ(signedBy(*cert, *cert), IsSelfSigned(*cert));
    EXPECT_EQ(got, want) << facts->Find("files")->AsArray()[0].AsString();
  }
  for (const auto& [keyId, facts] : shared.manifest.Find("keys")->AsObject()) {
    auto it = shared.keys.find(keyId);
    if (it == shared.keys.end()) continue;
    SCOPED_TRACE(facts.Find("files")->AsArray()[0].AsString());
    const PublicKey pub = it->second->Public();
    EXPECT_EQ(KeyDescription(pub).description, facts.Find("description")->AsString());
    std::set<std::string> want, got;
    for (const auto& e : facts.Find("matchesCertificates")->AsArray())
      if (shared.certs.count(e.AsString())) want.insert(e.AsString());
    for (const auto& [id, cert] : shared.certs)
      if (SamePublicKey(pub, cert->PublicKeyValue())) got.insert(id);
    EXPECT_EQ(got, want);
  }
}

}  // namespace
}  // namespace olvanta::certs
