// olvanta-probe: what our library reads from the public test corpora, as
// JSON lines for scripts/conformance/conformance.py.
//
//   probe files LIST DER_DIR   LIST holds lines "path<TAB>password" (the
//                              password may be empty or absent). Every file
//                              is read and parsed as the application does,
//                              once without and, when a password is given,
//                              once with it; then all files with a supported
//                              extension are added to an App in groups of 32.
//                              One JSON line per file; the DER of every
//                              certificate read is written to DER_DIR/<id>.der.
//   probe wycheproof FILE...   every signature vector of the Wycheproof files:
//                              one JSON line per file with the counts and the
//                              cases that went against the expected result.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "certs/analysis/describe.h"
#include "certs/crypto/verify.h"
#include "certs/json/json.h"
#include "certs/keys/keys.h"
#include "certs/mldsa/mldsa.h"
#include "certs/read/read.h"
#include "certs/x509/identity.h"
#include "certs/x509/signature.h"

namespace {

using namespace olvanta;
using namespace olvanta::certs;
using json::Value;
using json::Writer;

// ---- files ------------------------------------------------------------------

void WriteStrings(Writer& w, std::string_view key, const std::vector<std::string>& list) {
  // An empty list still writes its key with an empty array, so a reader of the JSON finds the
  // field in every case.
  w.Key(key);
  w.BeginArray();
  for (const auto& s : list)
    w.String(s);
  w.EndArray();
}

// Writes exactly one object as the value of a key the caller has already written. A failed parse
// gives state, error and kind, then returns early after closing its object. A successful one gives
// the contents and, as a side effect, writes each certificate to derDir, which Files has created
// beforehand.
void WriteParse(Writer& w, const Result<Parsed>& r, const std::string& derDir) {
  w.BeginObject();
  if (!r.ok()) {
    const Error& e = r.error();
    w.Key("state");
    // Both password errors share the state "password", and the kind below tells them apart. An
    // error that matches none of the four named ones gets state "error" and an empty kind, with
    // only the message to explain it.
    w.String(e.Is(ErrPasswordRequired) || e.Is(ErrPasswordIncorrect) ? "password" : "error");
    w.Key("error");
    w.String(e.Message());
    w.Key("kind");
    w.String(e.Is(ErrPasswordRequired)    ? "password-required"
             : e.Is(ErrPasswordIncorrect) ? "password-incorrect"
             : e.Is(ErrFileEmpty)         ? "empty"
             : e.Is(ErrFileTooLarge)      ? "too-large"
                                          : "");
    w.EndObject();
    return;
  }
  w.Key("state");
  w.String("ready");
  w.Key("format");
  w.String(r->format.Text());
  WriteStrings(w, "notes", NoteTexts(r->notes));
  w.Key("keys");
  w.BeginArray();
  for (const auto& k : r->keys)
    w.String(k->TypeName());
  w.EndArray();
  w.Key("certificates");
  w.BeginArray();
  // Taken once before the loop, so that all certificates of this file are described against the
  // same moment.
  const Instant now = Instant::Now();
  for (const auto& c : r->certificates) {
    CertificateInfo info = Describe(*c, now, 30);
    w.BeginObject();
    w.Key("id");
    w.String(info.id);
    w.Key("subject");
    w.String(info.subject);
    w.Key("serialNumber");
    w.String(info.serialNumber);
    w.Key("negativeSerial");
    // The serial is a signed big-endian integer, so the top bit of its first byte is the sign.
    // Bytes 80 read as negative, while 00 80 is the positive number 128. The test for empty comes
    // first because index 0 needs a byte to exist.
    w.Bool(!c->Serial().empty() && (c->Serial()[0] & 0x80));
    w.Key("notBefore");
    w.String(info.notBefore.Rfc3339());
    w.Key("notAfter");
    w.String(info.notAfter.Rfc3339());
    WriteStrings(w, "dnsNames", info.dnsNames);
    WriteStrings(w, "ipAddresses", info.ipAddresses);
    WriteStrings(w, "emailAddresses", info.emailAddresses);
    WriteStrings(w, "uris", info.uris);
    w.Key("sha1");
    w.String(info.sha1);
    w.Key("sha256");
    w.String(info.sha256);
    w.Key("signatureAlgorithm");
    w.String(info.signatureAlgorithm);
    w.Key("selfSigned");
    w.Bool(info.selfSigned);
    w.EndObject();
    // The name comes from the certificate's id alone. Meeting the same id again, for instance in
    // the second parse with a password, opens the same path and replaces the earlier contents.
    std::ofstream(derDir + "/" + info.id + ".der", std::ios::binary)
        .write(reinterpret_cast<const char*>(c->Der().data()),
               static_cast<std::streamsize>(c->Der().size()));
  }
  w.EndArray();
  w.EndObject();
}

// Compares the lower-cased last extension, so "A.PEM" passes. std::filesystem sees no extension in
// a name that is only ".pem", so such a file is left out of the App groups.
bool Supported(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char can hold for bytes above 127.
  for (char& ch : ext)
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  for (const char* e : {".cer", ".crt", ".pem", ".der", ".pfx", ".p12", ".p7b", ".p7c", ".key"})
    if (ext == e) return true;
  return false;
}

// Works in two passes over the list. The first sends the supported files through App and remembers
// the outcomes by path; the second reads and parses each file directly and prints its line, adding
// the remembered outcome. The lines therefore follow the order of LIST, whatever the grouping was.
int Files(const std::string& list, const std::string& derDir) {
  std::ifstream in(list);
  std::vector<std::pair<std::string, std::string>> files;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    std::size_t tab = line.find('\t');
    // Only the first tab separates, so a password may itself contain tabs: "a.p12<TAB>x<TAB>y"
    // gives the password "x<TAB>y". Without a tab, substr(0, npos) takes the whole line as the
    // path.
    files.emplace_back(line.substr(0, tab),
                       tab == std::string::npos ? std::string() : line.substr(tab + 1));
  }
  std::filesystem::create_directories(derDir);

  // Through App, in groups of at most 32 files with supported extensions.
  std::map<std::string, std::pair<std::string, std::string>> appState;  // path -> state, error
  std::vector<std::string> group;
  auto flush = [&] {
    if (group.empty()) return;
    // A new App for each group starts with no loaded files, so earlier groups do not count towards
    // its limit or its duplicate test.
    app::App a;
    auto v = a.AddFiles(group);
    if (v.ok()) {
      for (std::size_t i = 0; i < v->files.size() && i < group.size(); ++i)
        appState[group[i]] = {std::string(v->files[i].state.Text()), v->files[i].error};
      for (const auto& r : v->rejected)
        appState["rejected: " + r] = {"rejected", r};
    }
    // Runs whether or not AddFiles succeeded. Otherwise a failed group would stay full and the
    // next path would push it past the limit that the caller tests with ==.
    group.clear();
  };
  for (const auto& [path, pw] : files) {
    if (!Supported(path)) continue;
    group.push_back(path);
    if (group.size() == app::kMaxFiles) flush();
  }
  // Takes in the last, partly filled group. With a limit of 32, 70 supported files go in as 32, 32
  // and 6; with 64 files the group is already empty here and the call does nothing.
  flush();

  for (const auto& [path, password] : files) {
    Writer w(json::Style::kCompact);
    w.BeginObject();
    w.Key("path");
    w.String(path);
    // A file that cannot be read gets a readError in place of the parse objects, and the run goes
    // on with the next one.
    auto data = ReadFile(path);
    if (!data.ok()) {
      w.Key("readError");
      w.String(data.error().Message());
    } else {
      w.Key("noPassword");
      WriteParse(w, Parse(*data, ""), derDir);
      // The second parse works on the same bytes, so both results describe one reading of the
      // file. No withPassword object means that the list gave no password.
      if (!password.empty()) {
        w.Key("withPassword");
        WriteParse(w, Parse(*data, password), derDir);
      }
    }
    // Looked up with find and not with [], which would add an entry. Files with an unsupported
    // extension were not sent to App and so have no app object.
    if (auto it = appState.find(path); it != appState.end()) {
      w.Key("app");
      w.BeginObject();
      w.Key("state");
      w.String(it->second.first);
      w.Key("error");
      w.String(it->second.second);
      w.EndObject();
    }
    w.EndObject();
    std::cout << w.str() << "\n";
  }
  return 0;
}

// ---- Wycheproof -------------------------------------------------------------------

std::string Str(const Value& obj, std::string_view key) {
  // A missing key and a value of another type both come back as an empty string, so callers need
  // no separate test for presence.
  const Value* v = obj.Find(key);
  return v != nullptr && v->IsString() ? v->AsString() : std::string();
}

Bytes Hex(const Value& obj, std::string_view key) {
  Bytes out;
  (void)DecodeHex(Str(obj, key), out);
  return out;
}

// Names outside this list give nullopt. Primitive turns that into kUnsupported, and CertAlgorithm
// into kUnknown.
std::optional<crypto::Hash> HashOf(const std::string& name) {
  if (name == "SHA-1") return crypto::Hash::kSha1;
  if (name == "SHA-224") return crypto::Hash::kSha224;
  if (name == "SHA-256") return crypto::Hash::kSha256;
  if (name == "SHA-384") return crypto::Hash::kSha384;
  if (name == "SHA-512") return crypto::Hash::kSha512;
  return std::nullopt;
}

// The certificate signature algorithm that a group's parameters amount to,
// when there is one (kUnknown otherwise).
SignatureAlgorithm CertAlgorithm(const Value& g, const std::string& type) {
  const std::string sha = Str(g, "sha");
  if (type == "EddsaVerify") return SignatureAlgorithm::kEd25519;
  if (type == "MlDsaVerify") {
    return SignatureAlgorithm::kUnknown;  // chosen by key size below
  }
  if (type == "EcdsaVerify") {
    if (sha == "SHA-256") return SignatureAlgorithm::kEcdsaSha256;
    if (sha == "SHA-384") return SignatureAlgorithm::kEcdsaSha384;
    if (sha == "SHA-512") return SignatureAlgorithm::kEcdsaSha512;
    // Other hashes, SHA-224 among them, have no certificate algorithm here. kUnknown makes
    // Wycheproof pass the vector to Primitive, which takes the hash as a parameter.
    return SignatureAlgorithm::kUnknown;
  }
  if (type == "RsassaPkcs1Verify") {
    if (sha == "SHA-1") return SignatureAlgorithm::kSha1Rsa;
    if (sha == "SHA-256") return SignatureAlgorithm::kSha256Rsa;
    if (sha == "SHA-384") return SignatureAlgorithm::kSha384Rsa;
    if (sha == "SHA-512") return SignatureAlgorithm::kSha512Rsa;
    return SignatureAlgorithm::kUnknown;
  }
  if (type == "RsassaPssVerify" || type == "RsassaPssWithParametersVerify") {
    const Value* sLen = g.Find("sLen");
    // A PSS group maps to a certificate algorithm only if the mask hash equals the message hash
    // and the salt is as long as the digest. SHA-256 with mgfSha SHA-256 and sLen 32 becomes
    // kSha256RsaPss; with sLen 20 it stays kUnknown and goes to Primitive, which is given the salt
    // length.
    if (Str(g, "mgfSha") != sha || sLen == nullptr || !sLen->IsInt())
      return SignatureAlgorithm::kUnknown;
    auto h = HashOf(sha);
    if (!h || static_cast<std::size_t>(sLen->AsInt()) != crypto::HashSize(*h))
      return SignatureAlgorithm::kUnknown;
    if (sha == "SHA-256") return SignatureAlgorithm::kSha256RsaPss;
    if (sha == "SHA-384") return SignatureAlgorithm::kSha384RsaPss;
    if (sha == "SHA-512") return SignatureAlgorithm::kSha512RsaPss;
  }
  return SignatureAlgorithm::kUnknown;
}

// kRejected means that the signature or its key was refused, kUnsupported that no verifier was run
// for these parameters. The difference matters in Wycheproof, where kRejected agrees with an
// "invalid" vector and kUnsupported agrees with none.
enum class Outcome { kVerified, kRejected, kUnsupported };

const char* OutcomeText(Outcome o) {
  return o == Outcome::kVerified   ? "verified"
         : o == Outcome::kRejected ? "rejected"
                                   : "unsupported";
}

// The primitive verifiers, for parameters that no certificate algorithm
// names (salt lengths, SHA-224, ML-DSA contexts).
Outcome Primitive(const Value& g, const std::string& type, const PublicKey& key, ByteView msg,
                  ByteView sig, ByteView ctx) {
  // Folds every answer but kVerified into kRejected. kUnsupported from this function thus comes
  // only from the tests made before a verifier is called.
  auto res = [](crypto::VerifyResult r) {
    return r == crypto::VerifyResult::kVerified ? Outcome::kVerified : Outcome::kRejected;
  };
  // Handled before the hash lookup, since a group without a "sha" field would otherwise end as
  // unsupported there.
  if (type == "MlDsaVerify") {
    crypto::MlDsaLevel level = key.kind == PublicKeyKind::kMlDsa44   ? crypto::MlDsaLevel::k44
                               : key.kind == PublicKeyKind::kMlDsa65 ? crypto::MlDsaLevel::k65
                                                                     : crypto::MlDsaLevel::k87;
    // The choice above falls through to k87 for any other key kind, so this test has to stand
    // before level is used.
    if (key.kind != PublicKeyKind::kMlDsa44 && key.kind != PublicKeyKind::kMlDsa65 &&
        key.kind != PublicKeyKind::kMlDsa87)
      return Outcome::kUnsupported;
    return crypto::MlDsaVerify(level, key.raw, msg, sig, ctx) ? Outcome::kVerified
                                                              : Outcome::kRejected;
  }
  auto h = HashOf(Str(g, "sha"));
  if (!h) return Outcome::kUnsupported;
  if (type == "EcdsaVerify" && key.kind == PublicKeyKind::kEcdsa) {
    // Translates the key's curve enum into the verifier's own. The last arm takes whatever is not
    // named, so a curve added to the key type needs its own arm here.
    crypto::Curve curve = key.curve == Curve::kP224   ? crypto::Curve::kP224
                          : key.curve == Curve::kP256 ? crypto::Curve::kP256
                          : key.curve == Curve::kP384 ? crypto::Curve::kP384
                                                      : crypto::Curve::kP521;
    return res(crypto::VerifyEcdsa(curve, key.ecPoint, *h, msg, sig));
  }
  if (key.kind != PublicKeyKind::kRsa) return Outcome::kUnsupported;
  if (type == "RsassaPkcs1Verify")
    return res(crypto::VerifyRsaPkcs1(key.rsaModulus, key.rsaExponent, *h, msg, sig));
  // Any remaining type with an RSA key gets this far, not only the PSS ones. The mgfSha and sLen
  // fields are what qualifies a group for the PSS verifier.
  auto mgf = HashOf(Str(g, "mgfSha"));
  const Value* sLen = g.Find("sLen");
  if (!mgf || sLen == nullptr || !sLen->IsInt()) return Outcome::kUnsupported;
  return res(crypto::VerifyRsaPss(key.rsaModulus, key.rsaExponent, *h, *mgf,
                                  static_cast<std::size_t>(sLen->AsInt()), msg, sig));
}

int Wycheproof(const std::vector<std::string>& paths) {
  for (const auto& path : paths) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    auto doc = Value::Parse(ss.str());
    Writer w(json::Style::kCompact);
    w.BeginObject();
    w.Key("path");
    w.String(path);
    // A file that is not valid JSON still gets its own line, with path and error, and does not
    // stop the files after it.
    if (!doc.ok()) {
      w.Key("error");
      w.String(doc.error().Message());
      w.EndObject();
      std::cout << w.str() << "\n";
      continue;
    }
    std::map<std::string, int64_t> counts;  // "<expected>/<outcome>/<path>"
    w.Key("cases");
    w.BeginArray();
    const Value* groups = doc->Find("testGroups");
    // A missing or mistyped testGroups counts as an empty list, so the line is still written, with
    // no cases and no counts.
    for (const Value& g : groups && groups->IsArray() ? groups->AsArray() : Value::Elements{}) {
      const std::string type = Str(g, "type");
      // The key as a certificate carries it: the SubjectPublicKeyInfo.
      Bytes spki = Hex(g, "publicKeyDer");
      auto key = ParseSubjectPublicKeyInfo(spki);
      SignatureAlgorithm alg = CertAlgorithm(g, type);
      if (type == "MlDsaVerify" && key.ok()) {
        alg = key->kind == PublicKeyKind::kMlDsa44   ? SignatureAlgorithm::kMlDsa44
              : key->kind == PublicKeyKind::kMlDsa65 ? SignatureAlgorithm::kMlDsa65
              : key->kind == PublicKeyKind::kMlDsa87 ? SignatureAlgorithm::kMlDsa87
                                                     : SignatureAlgorithm::kUnknown;
      }
      const Value* tests = g.Find("tests");
      for (const Value& t : tests && tests->IsArray() ? tests->AsArray() : Value::Elements{}) {
        const std::string expected = Str(t, "result");
        Bytes msg = Hex(t, "msg"), sig = Hex(t, "sig"), ctx = Hex(t, "ctx");
        // The routes below are tried in order. A refused key must be tested first, because the
        // other branches dereference it. The certificate route needs a known algorithm, a known
        // key kind and an empty ctx, as CheckSignature takes no context. For example, ECDSA with
        // SHA-256 and a readable P-256 key goes by "certificate", and the same key with SHA-224 by
        // "primitive".
        Outcome outcome;
        std::string via;
        if (!key.ok()) {
          // A key the certificate reader refuses cannot verify anything.
          outcome = Outcome::kRejected;
          via = "spki-refused";
        } else if (alg != SignatureAlgorithm::kUnknown && ctx.empty() &&
                   key->kind != PublicKeyKind::kOther) {
          SignatureCheck c = CheckSignature(alg, msg, sig, *key);
          outcome = c == SignatureCheck::kOk            ? Outcome::kVerified
                    : c == SignatureCheck::kUnsupported ? Outcome::kUnsupported
                                                        : Outcome::kRejected;
          via = "certificate";
        } else if (key->kind == PublicKeyKind::kOther) {
          // The reader takes RSASSA-PSS keys (and other kinds) as unknown,
          // so no certificate with such a key verifies; the primitive still
          // answers for the key's raw RSA values when the group gives them.
          const Value* pk = g.Find("publicKey");
          if (pk != nullptr && pk->IsObject() && !Str(*pk, "modulus").empty()) {
            // Only the kind, modulus and exponent are filled in, which is all that the RSA
            // branches of Primitive read from a key.
            PublicKey rsa;
            rsa.kind = PublicKeyKind::kRsa;
            rsa.rsaModulus = Hex(*pk, "modulus");
            rsa.rsaExponent = Hex(*pk, "publicExponent");
            outcome = Primitive(g, type, rsa, msg, sig, ctx);
            via = "primitive, key " + key->algorithmOid + " refused";
          } else {
            outcome = Outcome::kUnsupported;
            via = "key " + key->algorithmOid;
          }
        } else {
          outcome = Primitive(g, type, *key, msg, sig, ctx);
          via = "primitive";
        }
        // A new key starts at zero through operator[]. A valid signature accepted by the
        // certificate route counts under "valid/verified/certificate".
        ++counts[expected + "/" + OutcomeText(outcome) + "/" + via];
        // Only "valid" with verified and "invalid" with rejected agree. A vector with any other
        // expected result, such as "acceptable", is listed whatever the outcome, and so is each
        // unsupported one.
        bool agree = (expected == "valid" && outcome == Outcome::kVerified) ||
                     (expected == "invalid" && outcome == Outcome::kRejected);
        if (!agree) {
          w.BeginObject();
          w.Key("tcId");
          w.Int(t.Find("tcId") ? t.Find("tcId")->AsInt() : -1);
          w.Key("expected");
          w.String(expected);
          w.Key("outcome");
          w.String(OutcomeText(outcome));
          w.Key("via");
          w.String(via);
          w.Key("comment");
          w.String(Str(t, "comment"));
          w.Key("flags");
          w.BeginArray();
          // A flag that is not a string is written as an empty one, which keeps the array as long
          // as in the source.
          if (const Value* fl = t.Find("flags"); fl && fl->IsArray())
            for (const Value& x : fl->AsArray())
              w.String(x.IsString() ? x.AsString() : "");
          w.EndArray();
          w.EndObject();
        }
      }
    }
    w.EndArray();
    w.Key("counts");
    w.BeginObject();
    // std::map iterates in key order, so the counts come out in the same order on each run and two
    // outputs can be compared as text.
    for (const auto& [k, n] : counts) {
      w.Key(k);
      w.Int(n);
    }
    w.EndObject();
    w.EndObject();
    std::cout << w.str() << "\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // The size is tested before args[0] is read, since args is empty when the program is started
  // without arguments.
  if (args.size() == 3 && args[0] == "files") return Files(args[1], args[2]);
  if (args.size() >= 2 && args[0] == "wycheproof")
    return Wycheproof(std::vector<std::string>(args.begin() + 1, args.end()));
  std::cerr << "usage: probe files LIST DER_DIR | probe wycheproof FILE...\n";
  // Both modes return 0 even if files fail to parse or vectors disagree, so a caller has to read
  // the JSON for those. This status reports only arguments that fit neither mode.
  return 64;
}
