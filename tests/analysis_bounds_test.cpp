// Work that must stay bounded on crafted pools (tests/testdata/bounds,
// gen_bounds.py): certificates that all carry one name, each a candidate
// issuer of every other and verified by none; and deep chains.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "certs/analysis/analyze.h"
#include "certs/analysis/cache.h"
#include "certs/analysis/pool.h"
#include "certs/read/read.h"
#include "certs/report/report_json.h"
#include "test_support.h"

namespace olvanta::certs {
namespace {

using ::olvanta::testing::ReadFileBytes;
using ::olvanta::testing::TestData;

Instant Now() {
  return *Instant::ParseRfc3339("2026-06-01T00:00:00Z");
}

Input Load(const std::string& name) {
  const Bytes data = ReadFileBytes(TestData("bounds/" + name));
  auto parsed = Parse(data, "");
  EXPECT_TRUE(parsed.ok()) << name;
  return Input{name, std::make_shared<Parsed>(std::move(parsed).value())};
}

std::string Json(const Analysis& a) {
  auto text = ReportJSON(a);
  EXPECT_TRUE(text.ok());
  return text.ok() ? *text : std::string();
}

std::size_t CountCode(const Analysis& a, const std::string& code) {
  return static_cast<std::size_t>(std::count_if(a.findings.begin(), a.findings.end(),
                                                [&](const Finding& f) { return f.code == code; }));
}

// 200 certificates of one name: the search of each stops after its share of
// the budget, and what the analysis says of them claims no check it did not
// make.
TEST(SameNamedCandidates, SearchesStopAtTheBudget) {
  const std::vector<Input> inputs = {Load("same-name.pem")};
  const Set set = NewSet(inputs);
  ASSERT_EQ(set.certs.size(), 200u);
  AnalysisCache cache;
  Relations rel(set, &cache);
  rel.Resolve();
  EXPECT_EQ(rel.Tries(), kCandidateBudget / 200);
  // The self-signed tests (every certificate is self-issued) and at most
  // Tries() failed candidates for each, against 200 × 199 without a bound.
  EXPECT_LE(rel.Verifications(), 200 + 200 * rel.Tries());
  EXPECT_LE(rel.Verifications(), 200 + kCandidateBudget);
  for (const CertPtr& c : set.certs) {
    EXPECT_EQ(Issuer(rel, *c), nullptr);
    EXPECT_TRUE(rel.SearchCut(*c));
  }

  const Analysis a = Analyze(inputs, Now(), 30, {}, &cache);  // the outcomes of rel's searches
  ASSERT_EQ(a.chains.size(), 200u);
  for (const Chain& ch : a.chains) {
    EXPECT_EQ(ch.status, ChainStatus::kIssuerMissing);
    EXPECT_NE(ch.summary.find("was not determined: 199 provided certificates carry its name"),
              std::string::npos)
        << ch.summary;
    EXPECT_EQ(ch.summary.find("was not provided"), std::string::npos);
  }
  // Not "does not verify" (that was not checked against every candidate):
  // "not checked", once per certificate.
  EXPECT_EQ(CountCode(a, "issuer-not-checked"), 200u);
  EXPECT_EQ(CountCode(a, "signature-mismatch"), 0u);
}

// A cached failure counts like a fresh one: the second analysis with the
// cache makes no verification and gives the same answer, cut where the first
// was.
TEST(SameNamedCandidates, CachedFailuresStillCount) {
  const std::vector<Input> inputs = {Load("same-name.pem")};
  const std::string want = Json(Analyze(inputs, Now(), 30));
  AnalysisCache cache;
  EXPECT_EQ(Json(Analyze(inputs, Now(), 30, {}, &cache)), want);
  EXPECT_LE(cache.Checks(), 200 + kCandidateBudget);
  EXPECT_EQ(Json(Analyze(inputs, Now(), 30, {}, &cache)), want);

  const Set set = NewSet(inputs);
  Relations rel(set, &cache);
  rel.Resolve();
  EXPECT_EQ(rel.Verifications(), 0u);
  for (const CertPtr& c : set.certs)
    EXPECT_TRUE(rel.SearchCut(*c));
}

// The real holder of the name, last in the order of the issuer choice and
// far beyond the tries, is found first through the leaf's authority key
// identifier.
TEST(SameNamedCandidates, AuthorityKeyIdentifierFindsTheIssuerFirst) {
  const std::vector<Input> inputs = {Load("same-name.pem"), Load("same-name-issuer.pem")};
  const Analysis a = Analyze(inputs, Now(), 30);
  const auto leaf = std::find_if(a.chains.begin(), a.chains.end(),
                                 [](const Chain& c) { return c.name == "bounds.example.test"; });
  ASSERT_NE(leaf, a.chains.end());
  EXPECT_EQ(leaf->status, ChainStatus::kComplete);
  ASSERT_EQ(leaf->links.size(), 2u);
  EXPECT_EQ(a.certificates[leaf->links[1].certificate].subjectName, "Olvanta Same Name");
}

// A chain of depth 300 under 300 leaves: each leaf's chain stops at the
// limit and says so, and the report grows with the input, not with leaves ×
// depth (3,000 × 3,000 wrote 1.9 GB of JSON).
TEST(DeepChains, CutAtTheLimitAndSaidSo) {
  const std::vector<Input> inputs = {Load("deep.pem")};
  const Analysis a = Analyze(inputs, Now(), 30);
  ASSERT_EQ(a.certificates.size(), 600u);
  ASSERT_EQ(a.chains.size(), 300u);  // one per leaf
  for (const Chain& ch : a.chains) {
    EXPECT_EQ(ch.links.size(), kMaxChainLength);
    EXPECT_EQ(ch.status, ChainStatus::kRootNotProvided);
    EXPECT_EQ(ch.summary,
              "The chain is longer than 32 certificates, the most that are followed; it is cut "
              "after \"Deep 269\", whose issuer \"Deep 268\" was provided but is not listed.");
  }
  EXPECT_EQ(CountCode(a, "chain-too-long"), 300u);
  const std::size_t input = ReadFileBytes(TestData("bounds/deep.pem")).size();
  EXPECT_LT(Json(a).size(), 40 * input);
}

// At the limit a chain is whole; one link more and it is cut.
TEST(DeepChains, LimitIsExact) {
  const Analysis whole = Analyze({Load("deep-32.pem")}, Now(), 30);
  ASSERT_EQ(whole.chains.size(), 1u);
  EXPECT_EQ(whole.chains[0].links.size(), 32u);
  EXPECT_EQ(whole.chains[0].status, ChainStatus::kComplete);
  EXPECT_EQ(CountCode(whole, "chain-too-long"), 0u);

  const Analysis cut = Analyze({Load("deep-33.pem")}, Now(), 30);
  ASSERT_EQ(cut.chains.size(), 1u);
  EXPECT_EQ(cut.chains[0].links.size(), 32u);
  EXPECT_EQ(cut.chains[0].status, ChainStatus::kRootNotProvided);
  EXPECT_EQ(CountCode(cut, "chain-too-long"), 1u);
}

}  // namespace
}  // namespace olvanta::certs
