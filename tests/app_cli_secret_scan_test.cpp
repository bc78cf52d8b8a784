// Secrets never stay in freed memory: olvanta-cli runs with a preload library
// (tests/tools/scan_freed.c) that looks into every heap block the program
// frees for the RSA private exponent d, the prime p, the key's PKCS#8 DER,
// its Base64 and the PFX password (as text and as BMPString). The secrets
// are taken from the key file with openssl, not with this code. Conversions
// to key-pem, pem-chain-key and pfx, and the unlock of the PFX written, must
// free no block that holds any of them. So must the window's page calls,
// run as the shell runs them (tests/tools/page_call_probe.cpp): unlocks of a
// PFX and of an encrypted PEM key with a wrong and then the right password,
// and conversions to pfx, pfx-compat and key-pem.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "certs/codec/base64.h"
#include "certs/json/json.h"
#include "test_process.h"
#include "test_support.h"

namespace olvanta::testing {
namespace {

#ifdef OLVANTA_SCAN_FREED

constexpr char kPassword[] = "scan-Pfx-Secret-2026-password";
// A mistyped password is as secret as the right one.
constexpr char kWrongPassword[] = "mistyped-PFX-secret-2026-passwrd";
constexpr char kNewPassword[] = "scan-New-Pfx-Secret-for-the-copy";
// Passwords as short as people type them: kept inside the string object
// wherever a copy of them fits its short-string storage.
constexpr char kShortPassword[] = "Pw-short-11";
constexpr char kShortWrongPassword[] = "Wr0ng-pw-9";
constexpr char kShortNewPassword[] = "New-pw-12";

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
    std::string secrets =
        "rsa-d " + d + "\nrsa-p " + p + "\n" + Pieces("pkcs8-der", pkcs8_, published) +
        Pieces("pkcs8-base64", AsBytes(codec::Base64Encode(pkcs8_)), published) + "pfx-password " +
        HexLower(AsBytes(kPassword)) + "\npfx-password-bmp " + Utf16BeHex(kPassword) + "\n";
    for (const auto& [label, password] : std::initializer_list<std::pair<std::string, std::string>>{
             {"wrong-password", kWrongPassword},
             {"new-password", kNewPassword},
             {"short-password", kShortPassword},
             {"short-wrong-password", kShortWrongPassword},
             {"short-new-password", kShortNewPassword}})
      secrets += label + " " + HexLower(AsBytes(password)) + "\n" + label + "-bmp " +
                 Utf16BeHex(password) + "\n";
    secretsFile_ = dir_.Write("secrets", AsBytes(secrets));
    passwordFile_ = dir_.Write("password", AsBytes(std::string(kPassword) + "\n"));
    shortPasswordFile_ = dir_.Write("short", AsBytes(std::string(kShortPassword) + "\n"));
  }

  // Runs olvanta-cli (or `program`) under the scanner; answers the outcome
  // and fails the test for every freed block that held a secret.
  CommandResult Scanned(std::vector<std::string> args, const std::string& program = OLVANTA_CLI) {
    args.insert(args.begin(), program);
    CommandOptions options;
    options.environment = {{"LD_PRELOAD", OLVANTA_SCAN_FREED},
                           {"OLVANTA_SCAN_SECRETS", secretsFile_}};
    CommandResult r = RunProgram(args, options);
    EXPECT_NE(r.err.find("secret-scan: "), std::string::npos) << "the scanner did not run";
    EXPECT_NE(r.err.find(" freed blocks scanned, 0 held secrets"), std::string::npos) << r.err;
    return r;
  }

  TempDir dir_;
  std::string key_, secretsFile_, passwordFile_, shortPasswordFile_;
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

// The JSON text of the page's message {method, args}, as the web view hands
// it to the shell, in a file of its own.
std::string Message(const TempDir& dir, const std::string& method, json::Value args) {
  static int count = 0;
  json::Value message = json::Value::Object();
  message.Set("method", method).Set("args", std::move(args));
  return dir.Write("call-" + std::to_string(++count) + ".json",
                   AsBytes(json::Serialize(message, json::Style::kCompact)));
}

json::Value Strings(std::initializer_list<std::string> items) {
  json::Value a = json::Value::Array();
  for (const std::string& s : items)
    a.Push(s);
  return a;
}

TEST_F(SecretScan, PageCallsFreeNoSecret) {
  for (const auto& [name, password] :
       {std::pair{"locked.pfx", passwordFile_}, std::pair{"short.pfx", shortPasswordFile_}}) {
    const CommandResult pfx =
        RunCommand({"openssl", "pkcs12", "-export", "-in", TestData("chain/leaf.pem"), "-inkey",
                    key_, "-passout", "file:" + password, "-out", dir_ / name});
    ASSERT_EQ(pfx.exitCode, 0) << pfx.err;
  }
  const CommandResult pem =
      RunCommand({"openssl", "pkcs8", "-topk8", "-v2", "aes-256-cbc", "-in", key_, "-passout",
                  "file:" + passwordFile_, "-out", dir_ / "locked-key.pem"});
  ASSERT_EQ(pem.exitCode, 0) << pem.err;
  const CommandResult digest =
      RunCommand({"openssl", "dgst", "-sha256", "-r", TestData("chain/leaf.der")});
  ASSERT_EQ(digest.exitCode, 0) << digest.err;
  const std::string leafId = digest.out.substr(0, 64);
  // The probe's App numbers its files 1, 2, ...
  const std::string pfxId = "000000000000000000000001", shortId = "000000000000000000000002",
                    pemId = "000000000000000000000003";
  auto addFile = [&](const std::string& name) {
    json::Value paths = json::Value::Array();
    paths.Push(Strings({dir_ / name}));
    return Message(dir_, "AddFiles", std::move(paths));
  };
  const std::string saves = dir_ / "saved";
  ASSERT_EQ(RunCommand({"mkdir", saves}).exitCode, 0);

  // Every call with a part of its answer.
  const std::string kView = "\"files\":[", kSaved = "\"cancelled\":false",
                    kRefused = "\"error\":\"Incorrect password";
  const std::vector<std::pair<std::string, std::string>> calls = {
      {addFile("locked.pfx"), kView},
      {Message(dir_, "Unlock", Strings({pfxId, kWrongPassword})), kRefused},
      {Message(dir_, "Unlock", Strings({pfxId, kPassword})), kView},
      {addFile("short.pfx"), kView},
      {Message(dir_, "Unlock", Strings({shortId, kShortWrongPassword})), kRefused},
      {Message(dir_, "Unlock", Strings({shortId, kShortPassword})), kView},
      // Encrypted PEM keys are refused when read: the file is in error and
      // an unlock answers the view, its passwords unused.
      {addFile("locked-key.pem"), kView},
      {Message(dir_, "Unlock", Strings({pemId, kWrongPassword})), kView},
      {Message(dir_, "Unlock", Strings({pemId, kPassword})), kView},
      {Message(dir_, "Convert", Strings({leafId, "pfx", kNewPassword})), kSaved},
      {Message(dir_, "Convert", Strings({leafId, "pfx-compat", kShortNewPassword})), kSaved},
      {Message(dir_, "Convert", Strings({leafId, "key-pem", ""})), kSaved},
  };
  std::vector<std::string> args = {saves};
  for (const auto& c : calls)
    args.push_back(c.first);
  const CommandResult run = Scanned(args, OLVANTA_PAGE_CALL_PROBE);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::istringstream answers(run.out);
  std::string line;
  std::vector<std::string> saved;  // the names of the copies, in order
  for (std::size_t i = 0; i < calls.size(); ++i) {
    ASSERT_TRUE(std::getline(answers, line)) << "no answer to call " << i;
    EXPECT_EQ(line.substr(0, 3), "ok ") << "call " << i << ": " << line.substr(0, 300);
    EXPECT_NE(line.find(calls[i].second), std::string::npos)
        << "call " << i << ": " << line.substr(0, 300);
    Result<json::Value> answer =
        json::Value::Parse(line.substr(std::min<std::size_t>(3, line.size())));
    if (const json::Value* name = answer.ok() ? answer->Find("filename") : nullptr)
      saved.push_back(saves + "/" + name->AsString());
  }
  // The PFX was unlocked, and the copies hold what the scanner looked for.
  for (const char* name : {"locked.pfx", "short.pfx"})
    EXPECT_NE(run.out.find("\"name\":\"" + std::string(name) + "\",\"state\":\"ready\""),
              std::string::npos);
  EXPECT_NE(run.out.find("\"name\":\"locked-key.pem\",\"state\":\"error\""), std::string::npos);
  ASSERT_EQ(saved.size(), 3u) << run.out.substr(0, 300);
  const std::string base64 = codec::Base64Encode(pkcs8_).substr(0, 64);
  for (std::size_t i = 0; i < 2; ++i) {
    const CommandResult read = RunCommand(
        {"openssl", "pkcs12", "-in", saved[i], "-passin",
         std::string("pass:") + (i == 0 ? kNewPassword : kShortNewPassword), "-nodes", "-nocerts"});
    EXPECT_EQ(read.exitCode, 0) << saved[i] << ": " << read.err;
    EXPECT_NE(read.out.find(base64), std::string::npos) << saved[i];
  }
  EXPECT_NE(ReadFileText(saved[2]).find(base64), std::string::npos);
}

#else

TEST(SecretScan, NeedsThePreloadLibrary) {
  GTEST_SKIP() << "the scanner is not built with the sanitizers";
}

#endif

}  // namespace
}  // namespace olvanta::testing
