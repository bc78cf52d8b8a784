// Wycheproof signature-verification vectors (C2SP/wycheproof, testvectors_v1)
// for Ed25519, ECDSA with DER signatures, RSASSA-PKCS1-v1_5 and RSASSA-PSS.
// Keys are taken from the raw JSON fields (modulus/publicExponent,
// uncompressed, pk), never from the DER, which belongs to the SPKI parser.
//
// Every "valid" case must verify and every "invalid" one must not. The only
// "acceptable" cases in these files are the RSA PKCS#1 signatures flagged
// MissingNull (a DigestInfo whose AlgorithmIdentifier omits the NULL
// parameters); we reject them, as RFC 8017 section 9.2 note 2 lets a
// verifier do, and the test pins that choice.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "certs/crypto/verify.h"
#include "certs/json/json.h"
#include "test_support.h"

namespace olvanta::crypto {
namespace {

using json::Value;

// The trailing slash is needed because Load appends the bare file name directly.
const std::string kDir = "wycheproof/testvectors_v1/";

// Takes the raw result of Find, so a missing or non-string field becomes a recorded failure and an
// empty buffer, not a null dereference. EXPECT only records, and ASSERT cannot be used in a
// function that returns a value, hence the repeated test with an early return.
Bytes Hex(const Value* v) {
  EXPECT_TRUE(v != nullptr && v->IsString());
  if (v == nullptr || !v->IsString()) return {};
  return testing::Hex(v->AsString());
}

// Unlike Hex, this reports nothing itself: a missing or non-string member gives an empty string.
// Callers notice because an empty string matches no hash or curve name, nor "MGF1", nor any of the
// three results that ResultsMatch accepts.
std::string Str(const Value& obj, std::string_view key) {
  const Value* v = obj.Find(key);
  return v != nullptr && v->IsString() ? v->AsString() : std::string();
}

// An unknown name leaves out untouched, so after the failed expectation in Load the group carries
// on with the default hash from GroupKey.
bool HashFromName(const std::string& name, Hash& out) {
  static const std::map<std::string, Hash> kHashes = {{"SHA-1", Hash::kSha1},
                                                      {"SHA-224", Hash::kSha224},
                                                      {"SHA-256", Hash::kSha256},
                                                      {"SHA-384", Hash::kSha384},
                                                      {"SHA-512", Hash::kSha512}};
  auto it = kHashes.find(name);
  if (it == kHashes.end()) return false;
  out = it->second;
  return true;
}

// Same contract as HashFromName: on false, out keeps its earlier value.
bool CurveFromName(const std::string& name, Curve& out) {
  static const std::map<std::string, Curve> kCurves = {{"secp224r1", Curve::kP224},
                                                       {"secp256r1", Curve::kP256},
                                                       {"secp384r1", Curve::kP384},
                                                       {"secp521r1", Curve::kP521}};
  auto it = kCurves.find(name);
  if (it == kCurves.end()) return false;
  out = it->second;
  return true;
}

// Decides which JSON fields Load reads, which factory builds the key and which verify call both
// Run functions make. A new value needs a branch in each of those switches; in Load's key switch
// it would otherwise be taken for RSA by the default label.
enum class Scheme { kEd25519, kEcdsa, kRsaPkcs1, kRsaPss };

// One verification case, with everything needed to run it both through a
// shared prepared key and through the one-shot function.
struct Case {
  int tcId;
  std::string result;  // "valid", "invalid", "acceptable"
  std::vector<std::string> flags;
  Bytes msg, sig;
  // An index and not a pointer, because File::keys grows while groups are loaded and a
  // reallocation would leave pointers dangling.
  std::size_t group;  // index into File::keys
};

// Keeps the raw key bytes beside the prepared key, since RunOneShot starts from the bytes and
// RunShared from the key.
struct GroupKey {
  Scheme scheme = Scheme::kEd25519;
  Hash hash = Hash::kSha256, mgf1 = Hash::kSha256;
  std::size_t saltLength = 0;
  Curve curve = Curve::kP256;
  Bytes a, b;  // n and e, or the EC point, or the Ed25519 key
  // Empty if the key could not be built. RunShared then returns kUnusableKey, which is neither of
  // the results the tests expect, so the group's cases fail instead of being skipped.
  std::optional<VerifyKey> key;
};

struct File {
  std::vector<GroupKey> keys;
  std::vector<Case> cases;
};

// Loads one vector file; test failures for anything unexpected in it.
File Load(const std::string& name, Scheme scheme) {
  File file;
  auto doc = Value::Parse(testing::ReadFileText(testing::External(kDir + name)));
  EXPECT_TRUE(doc) << doc.error().Message();
  // An empty File goes back to the caller, where ResultsMatch stops at its check for empty cases,
  // so an unreadable file cannot pass as a run of zero cases.
  if (!doc) return file;
  const Value* groups = doc->Find("testGroups");
  EXPECT_TRUE(groups != nullptr && groups->IsArray());
  if (groups == nullptr || !groups->IsArray()) return file;
  for (const Value& g : groups->AsArray()) {
    GroupKey gk;
    gk.scheme = scheme;
    const Value* pk = g.Find("publicKey");
    EXPECT_NE(pk, nullptr);
    // Drops this group with its cases but goes on to the next one; the failure is already
    // recorded.
    if (pk == nullptr) continue;
    switch (scheme) {
      case Scheme::kEd25519:
        gk.a = Hex(pk->Find("pk"));
        break;
      case Scheme::kEcdsa:
        EXPECT_TRUE(CurveFromName(Str(*pk, "curve"), gk.curve)) << Str(*pk, "curve");
        EXPECT_TRUE(HashFromName(Str(g, "sha"), gk.hash)) << Str(g, "sha");
        gk.a = Hex(pk->Find("uncompressed"));
        break;
      // The braces give sLen its own scope. Without them the jump to the kRsaPkcs1 label would
      // cross an initialised variable, which C++ does not allow.
      case Scheme::kRsaPss: {
        EXPECT_EQ(Str(g, "mgf"), "MGF1");
        EXPECT_TRUE(HashFromName(Str(g, "mgfSha"), gk.mgf1)) << Str(g, "mgfSha");
        const Value* sLen = g.Find("sLen");
        EXPECT_TRUE(sLen != nullptr && sLen->IsInt());
        if (sLen != nullptr && sLen->IsInt())
          gk.saltLength = static_cast<std::size_t>(sLen->AsInt());
        // PSS groups take their hash, modulus and exponent from the same fields as PKCS#1 groups,
        // so the rest is shared.
        [[fallthrough]];
      }
      case Scheme::kRsaPkcs1:
        EXPECT_TRUE(HashFromName(Str(g, "sha"), gk.hash)) << Str(g, "sha");
        gk.a = Hex(pk->Find("modulus"));
        gk.b = Hex(pk->Find("publicExponent"));
        break;
    }
    // The placeholder error is overwritten on each path through the switch below.
    Result<VerifyKey> key = Error("unset");
    switch (scheme) {
      case Scheme::kEd25519:
        key = VerifyKey::FromEd25519(gk.a);
        break;
      case Scheme::kEcdsa:
        key = VerifyKey::FromEc(gk.curve, gk.a);
        break;
      // Serves both RSA schemes: the key is just n and e, and the padding is chosen only when a
      // signature is verified.
      default:
        key = VerifyKey::FromRsa(gk.a, gk.b);
        break;
    }
    // Every key in these files is well formed.
    EXPECT_TRUE(key) << name << ": " << key.error().Message();
    if (key) gk.key = *key;
    // Read before the push, so it names the slot gk is about to move into: with two groups stored,
    // the third gets index 2. gk must not be used after the move.
    const std::size_t index = file.keys.size();
    file.keys.push_back(std::move(gk));

    const Value* tests = g.Find("tests");
    EXPECT_TRUE(tests != nullptr && tests->IsArray());
    if (tests == nullptr || !tests->IsArray()) continue;
    for (const Value& t : tests->AsArray()) {
      // Positional initialisation follows the member order of Case. msg and sig have the same
      // type, so swapping them in the struct would still compile but exchange message and
      // signature.
      Case c{static_cast<int>(t.Find("tcId")->AsInt()),
             Str(t, "result"),
             {},
             Hex(t.Find("msg")),
             Hex(t.Find("sig")),
             index};
      // Absent flags leave the list empty. That only shortens the output of Describe for valid and
      // invalid cases, but fails an acceptable one, which must carry exactly MissingNull.
      if (const Value* flags = t.Find("flags"); flags != nullptr && flags->IsArray()) {
        for (const Value& f : flags->AsArray())
          c.flags.push_back(f.AsString());
      }
      file.cases.push_back(std::move(c));
    }
  }
  return file;
}

// SharedKeysAcrossThreads calls this from several threads on the same GroupKey, so it must not
// modify anything reachable from its arguments.
VerifyResult RunShared(const GroupKey& g, const Case& c) {
  if (!g.key) return VerifyResult::kUnusableKey;
  switch (g.scheme) {
    case Scheme::kEd25519:
      return g.key->VerifyEd25519(c.msg, c.sig);
    case Scheme::kEcdsa:
      return g.key->VerifyEcdsa(g.hash, c.msg, c.sig);
    case Scheme::kRsaPkcs1:
      return g.key->VerifyRsaPkcs1(g.hash, c.msg, c.sig);
    case Scheme::kRsaPss:
      return g.key->VerifyRsaPss(g.hash, g.mgf1, g.saltLength, c.msg, c.sig);
  }
  return VerifyResult::kUnusableKey;
}

// Works from the raw bytes and ignores g.key, so a key that only one of the two routes can handle
// shows up as a disagreement in ResultsMatch.
VerifyResult RunOneShot(const GroupKey& g, const Case& c) {
  switch (g.scheme) {
    case Scheme::kEd25519:
      return VerifyEd25519(g.a, c.msg, c.sig);
    case Scheme::kEcdsa:
      return VerifyEcdsa(g.curve, g.a, g.hash, c.msg, c.sig);
    case Scheme::kRsaPkcs1:
      return VerifyRsaPkcs1(g.a, g.b, g.hash, c.msg, c.sig);
    case Scheme::kRsaPss:
      return VerifyRsaPss(g.a, g.b, g.hash, g.mgf1, g.saltLength, c.msg, c.sig);
  }
  return VerifyResult::kUnusableKey;
}

// Builds the label for failure messages, for example "tcId 8 (acceptable MissingNull)" for one
// flag, or "tcId 8 (valid)" for none.
std::string Describe(const Case& c) {
  std::string s = "tcId " + std::to_string(c.tcId) + " (" + c.result;
  for (const auto& f : c.flags)
    s += " " + f;
  return s + ")";
}

struct VectorFile {
  const char* name;
  Scheme scheme = Scheme::kEd25519;
};

// Order matters: SharedKeysAcrossThreads picks entries 0, 4, 11 and 22 by position, one for each
// scheme, so insert new files with care. Names must end in "_test.json" and stay distinct, as the
// test names are derived from them.
const VectorFile kFiles[] = {
    {"ed25519_test.json", Scheme::kEd25519},
    {"ecdsa_secp224r1_sha224_test.json", Scheme::kEcdsa},
    {"ecdsa_secp224r1_sha256_test.json", Scheme::kEcdsa},
    {"ecdsa_secp224r1_sha512_test.json", Scheme::kEcdsa},
    {"ecdsa_secp256r1_sha256_test.json", Scheme::kEcdsa},
    {"ecdsa_secp256r1_sha512_test.json", Scheme::kEcdsa},
    {"ecdsa_secp384r1_sha256_test.json", Scheme::kEcdsa},
    {"ecdsa_secp384r1_sha384_test.json", Scheme::kEcdsa},
    {"ecdsa_secp384r1_sha512_test.json", Scheme::kEcdsa},
    {"ecdsa_secp521r1_sha512_test.json", Scheme::kEcdsa},
    {"rsa_signature_2048_sha224_test.json", Scheme::kRsaPkcs1},
    {"rsa_signature_2048_sha256_test.json", Scheme::kRsaPkcs1},
    {"rsa_signature_2048_sha384_test.json", Scheme::kRsaPkcs1},
    {"rsa_signature_2048_sha512_test.json", Scheme::kRsaPkcs1},
    {"rsa_signature_3072_sha256_test.json", Scheme::kRsaPkcs1},
    {"rsa_signature_3072_sha384_test.json", Scheme::kRsaPkcs1},
    {"rsa_signature_3072_sha512_test.json", Scheme::kRsaPkcs1},
    {"rsa_signature_4096_sha256_test.json", Scheme::kRsaPkcs1},
    {"rsa_signature_4096_sha384_test.json", Scheme::kRsaPkcs1},
    {"rsa_signature_4096_sha512_test.json", Scheme::kRsaPkcs1},
    {"rsa_pss_2048_sha1_mgf1_20_test.json", Scheme::kRsaPss},
    {"rsa_pss_2048_sha256_mgf1_0_test.json", Scheme::kRsaPss},
    {"rsa_pss_2048_sha256_mgf1_32_test.json", Scheme::kRsaPss},
    {"rsa_pss_2048_sha256_mgf1_32_params_test.json", Scheme::kRsaPss},
    {"rsa_pss_2048_sha384_mgf1_48_test.json", Scheme::kRsaPss},
    {"rsa_pss_3072_sha256_mgf1_32_test.json", Scheme::kRsaPss},
    {"rsa_pss_3072_sha256_mgf1_32_params_test.json", Scheme::kRsaPss},
    {"rsa_pss_4096_sha256_mgf1_32_test.json", Scheme::kRsaPss},
    {"rsa_pss_4096_sha384_mgf1_48_test.json", Scheme::kRsaPss},
    {"rsa_pss_4096_sha512_mgf1_64_test.json", Scheme::kRsaPss},
    {"rsa_pss_4096_sha512_mgf1_64_params_test.json", Scheme::kRsaPss},
    {"rsa_pss_misc_test.json", Scheme::kRsaPss},
    {"rsa_pss_misc_params_test.json", Scheme::kRsaPss},
};

class Wycheproof : public ::testing::TestWithParam<VectorFile> {};

// Mismatches use EXPECT, so one run lists every failing case of the file; ASSERT is kept for
// conditions that make the remaining loop pointless.
TEST_P(Wycheproof, ResultsMatch) {
  const File file = Load(GetParam().name, GetParam().scheme);
  ASSERT_FALSE(file.cases.empty());
  std::map<std::string, int> counts;
  for (const Case& c : file.cases) {
    const GroupKey& g = file.keys[c.group];
    const VerifyResult shared = RunShared(g, c);
    // The one-shot form builds the key itself and must agree.
    EXPECT_EQ(RunOneShot(g, c), shared) << Describe(c);
    ++counts[c.result];
    if (c.result == "valid") {
      EXPECT_EQ(shared, VerifyResult::kVerified) << Describe(c);
    } else if (c.result == "invalid") {
      // Compares with kNotVerified exactly instead of "not kVerified". A key that failed to load
      // yields kUnusableKey and so cannot pass for a correctly rejected signature.
      EXPECT_EQ(shared, VerifyResult::kNotVerified) << Describe(c);
    } else {
      ASSERT_EQ(c.result, "acceptable");
      // Only MissingNull occurs; it is rejected (see the top of this file).
      EXPECT_EQ(c.flags, std::vector<std::string>{"MissingNull"}) << Describe(c);
      EXPECT_EQ(shared, VerifyResult::kNotVerified) << Describe(c);
      std::cout << "  " << GetParam().name << " " << Describe(c) << ": rejected\n";
    }
  }
  // Indexing the map inserts a zero for a result that never occurred, so the summary prints 0 for
  // it.
  std::cout << "  " << GetParam().name << ": " << counts["valid"] << " valid, " << counts["invalid"]
            << " invalid, " << counts["acceptable"] << " acceptable\n";
}

INSTANTIATE_TEST_SUITE_P(Files, Wycheproof, ::testing::ValuesIn(kFiles),
                         [](const ::testing::TestParamInfo<VectorFile>& info) {
                           std::string name = info.param.name;
                           // Cuts the ten characters of "_test.json", turning "ed25519_test.json"
                           // into "ed25519".
                           name = name.substr(0, name.size() - std::string("_test.json").size());
                           for (char& ch : name) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names. The cast is needed because std::isalnum is undefined for
                             // negative values, which a plain char can hold.
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// The same prepared keys used from several threads at once, each thread
// running every case of four schemes, must give the single-threaded results.
TEST(WycheproofThreads, SharedKeysAcrossThreads) {
  std::vector<File> files;
  for (const VectorFile& f : {kFiles[0], kFiles[4], kFiles[11], kFiles[22]}) {
    files.push_back(Load(f.name, f.scheme));
  }
  // Filled completely before the first thread starts and only read afterwards, so the threads need
  // no lock for it.
  std::vector<std::vector<VerifyResult>> expected(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (const Case& c : files[i].cases)
      expected[i].push_back(RunShared(files[i].keys[c.group], c));
  }
  // The one shared object that the thread bodies write directly, hence atomic; the assertion on it
  // is made once, in the main thread.
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop changes it while threads are running. The objects
    // captured by reference outlive the threads thanks to the joins below.
    threads.emplace_back([&, t] {
      for (std::size_t k = 0; k < files.size(); ++k) {
        // Rotates the starting file: with four files, thread 0 goes 0, 1, 2, 3 and thread 5 goes
        // 1, 2, 3, 0. Two of the eight threads start on each file, so keys are shared while
        // different schemes also run side by side.
        const std::size_t i = (k + t) % files.size();
        for (std::size_t j = 0; j < files[i].cases.size(); ++j) {
          const Case& c = files[i].cases[j];
          if (RunShared(files[i].keys[c.group], c) != expected[i][j]) ++mismatches;
        }
      }
    });
  }
  // Joining must come before the counter is read and before files and expected go out of scope;
  // destroying a joinable std::thread would end the process.
  for (auto& th : threads)
    th.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace olvanta::crypto
