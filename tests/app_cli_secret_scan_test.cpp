// Secrets never stay in freed memory: olvanta-cli runs with a preload library
// (tests/tools/scan_freed.c) that looks into every heap block the program
// frees for the RSA private exponent d, the prime p, the key's PKCS#8 DER,
// its Base64 and the PFX password (as text and as BMPString). The secrets
// are taken from the key file with openssl, not with this code. Conversions
// to key-pem, pem-chain-key and pfx, and the unlock of the PFX written, must
// free no block that holds any of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "certs/codec/base64.h"
#include "test_process.h"
#include "test_support.h"

namespace olvanta::testing {
namespace {

#ifdef OLVANTA_SCAN_FREED

constexpr char kPassword[] = "scan-Pfx-Secret-2026-password";

// The hexadecimal digits of one "name:" block of `openssl rsa -text`.
std::string TextField(const std::string& text, const std::string& name) {
  std::istringstream in(text);
  std::string line, hex;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] != ' ') {
      if (inside) break;
      inside = line == name + ":";
      continue;
    }
    if (inside)
      for (char c : line)
        if (std::isxdigit(static_cast<unsigned char>(c))) hex.push_back(c);
  }
  // A leading 00 only marks a positive number.
  if (hex.size() >= 2 && hex.compare(0, 2, "00") == 0) hex.erase(0, 2);
  return hex;
}

// Lines "label piece" for the 16-byte pieces of `secret` (the last one may
// overlap the one before) that occur nowhere in `published`: the modulus and
// the structure of a PKCS#8 DER are also in the certificate and its public
// key, which are no secrets.
std::string Pieces(const std::string& label, ByteView secret, const std::vector<Bytes>& published) {
  std::string out;
  for (std::size_t off = 0; off < secret.size(); off += 16) {
    const std::size_t at = std::min(off, secret.size() - 16);
    const ByteView piece = secret.subspan(at, 16);
    bool isPublic = false;
    for (const Bytes& p : published)
      isPublic = isPublic || std::search(p.begin(), p.end(), piece.begin(), piece.end()) != p.end();
    if (!isPublic) out += label + " " + HexLower(piece) + "\n";
  }
  return out;
}

std::string Utf16BeHex(const std::string& ascii) {
  std::string out;
  for (char c : ascii)
    out += "00" + HexLower(Bytes{static_cast<std::uint8_t>(c)});
  return out + "0000";
}

class SecretScan : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("openssl")) GTEST_SKIP() << "openssl not found";
    key_ = TestData("chain/leaf.key");
    const CommandResult der =
        RunCommand({"openssl", "pkcs8", "-topk8", "-nocrypt", "-in", key_, "-outform", "DER"});
    ASSERT_EQ(der.exitCode, 0) << der.err;
    pkcs8_ = Bytes(der.out.begin(), der.out.end());
    const CommandResult text = RunCommand({"openssl", "rsa", "-in", key_, "-noout", "-text"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const std::string d = TextField(text.out, "privateExponent");
    const std::string p = TextField(text.out, "prime1");
    ASSERT_GE(d.size(), 400u);
    ASSERT_GE(p.size(), 200u);
    const CommandResult pub =
        RunCommand({"openssl", "pkey", "-in", key_, "-pubout", "-outform", "DER"});
    ASSERT_EQ(pub.exitCode, 0) << pub.err;
    const std::vector<Bytes> published = {
        Bytes(pub.out.begin(), pub.out.end()), ReadFileBytes(TestData("chain/leaf.der")),
        ToBytes(AsBytes(codec::Base64Encode(ReadFileBytes(TestData("chain/leaf.der")))))};
    const std::string secrets =
        "rsa-d " + d + "\nrsa-p " + p + "\n" + Pieces("pkcs8-der", pkcs8_, published) +
        Pieces("pkcs8-base64", AsBytes(codec::Base64Encode(pkcs8_)), published) + "pfx-password " +
        HexLower(AsBytes(kPassword)) + "\npfx-password-bmp " + Utf16BeHex(kPassword) + "\n";
    secretsFile_ = dir_.Write("secrets", AsBytes(secrets));
    passwordFile_ = dir_.Write("password", AsBytes(std::string(kPassword) + "\n"));
  }

  // Runs olvanta-cli under the scanner; answers the outcome and fails the
  // test for every freed block that held a secret.
  CommandResult Scanned(std::vector<std::string> args) {
    args.insert(args.begin(), OLVANTA_CLI);
    CommandOptions options;
    options.environment = {{"LD_PRELOAD", OLVANTA_SCAN_FREED},
                           {"OLVANTA_SCAN_SECRETS", secretsFile_}};
    CommandResult r = RunProgram(args, options);
    EXPECT_NE(r.err.find("secret-scan: "), std::string::npos) << "the scanner did not run";
    EXPECT_NE(r.err.find(" freed blocks scanned, 0 held secrets"), std::string::npos) << r.err;
    return r;
  }

  TempDir dir_;
  std::string key_, secretsFile_, passwordFile_;
  Bytes pkcs8_;
};

TEST_F(SecretScan, ConversionsFreeNoSecret) {
  const std::string leaf = TestData("chain/leaf.pem");
  const std::string chain = TestData("chain/intermediate.pem");
  const std::string root = TestData("chain/root.pem");

  CommandResult keyPem =
      Scanned({"convert", "--to", "key-pem", "--out", dir_ / "out.key", leaf, key_});
  ASSERT_EQ(keyPem.exitCode, 0) << keyPem.err;
  // What the scanner looked for is what the program wrote.
  EXPECT_NE(ReadFileText(dir_ / "out.key").find(codec::Base64Encode(pkcs8_).substr(0, 64)),
            std::string::npos);

  CommandResult chainKey = Scanned(
      {"convert", "--to", "pem-chain-key", "--out", dir_ / "chain.pem", leaf, chain, root, key_});
  ASSERT_EQ(chainKey.exitCode, 0) << chainKey.err;

  CommandResult pfx = Scanned({"convert", "--to", "pfx", "--new-password-file", passwordFile_,
                               "--out", dir_ / "out.pfx", leaf, chain, root, key_});
  ASSERT_EQ(pfx.exitCode, 0) << pfx.err;
}

TEST_F(SecretScan, UnlockFreesNoSecret) {
  const CommandResult made =
      RunProgram({OLVANTA_CLI, "convert", "--to", "pfx", "--new-password-file", passwordFile_,
                  "--out", dir_ / "locked.pfx", TestData("chain/leaf.pem"), key_});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  CommandResult report = Scanned({"report", "--password-file", passwordFile_, "--out",
                                  dir_ / "report.json", dir_ / "locked.pfx"});
  EXPECT_LE(report.exitCode, 2) << report.err;
  // The file was unlocked: its key was read.
  EXPECT_NE(ReadFileText(dir_ / "report.json").find("\"keys\": 1"), std::string::npos);
}

#else

TEST(SecretScan, NeedsThePreloadLibrary) {
  GTEST_SKIP() << "the scanner is not built with the sanitizers";
}

#endif

}  // namespace
}  // namespace olvanta::testing
