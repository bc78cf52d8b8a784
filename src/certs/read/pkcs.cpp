#include <string>
#include <string_view>

#include "certs/keys/keys.h"
#include "certs/pkcs/pkcs12.h"
#include "certs/pkcs/pkcs7.h"
#include "certs/read/readers.h"
#include "certs/x509/certificate.h"

namespace olvanta::certs {

Result<std::vector<CertPtr>> parsePKCS7(ByteView data) {
  OLV_ASSIGN_OR_RETURN(contentInfo ci, ParseContentInfo(data));
  if (!(kOidPkcs7SignedData == ci.contentType)) return Error("not PKCS#7 SignedData");
  OLV_ASSIGN_OR_RETURN(signedData sd,
                       ParseSignedData(ci.content ? ci.content->contents : ByteView()));
  if (!sd.certificates || sd.certificates->contents.empty())
    return Error("The PKCS#7 file contains no certificates");
  return ParseCertificates(sd.certificates->contents);
}

namespace {

// The two password outcomes: none given yet, or a wrong one.
Error passwordError(std::string_view password) {
  return password.empty() ? PasswordRequiredError() : PasswordIncorrectError();
}

}  // namespace

Result<Parsed> parsePKCS12(ByteView data, std::string_view password) {
  Result<Pkcs12Chain> chain = DecodePkcs12Chain(data, password);
  if (chain.ok()) {
    OLV_ASSIGN_OR_RETURN(KeyPtr key, asSigner(chain->key));
    Parsed p;
    p.format = Format::kPkcs12;
    p.certificates.push_back(std::move(chain->certificate));
    for (CertPtr& c : chain->caCertificates)
      p.certificates.push_back(std::move(c));
    p.keys.push_back(std::move(key));
    return p;
  }
  if (chain.error().Is(ErrDecryptionPasswordIncorrect)) return passwordError(password);

  Result<std::vector<CertPtr>> trust = DecodePkcs12TrustStore(data, password);
  if (trust.ok() && !trust->empty()) {
    Parsed p;
    p.format = Format::kPkcs12;
    p.certificates = std::move(trust).value();
    p.notes.push_back({NoteKind::kCertificatesOnly,
                       "This PKCS#12 file contains certificates only, without a private key."});
    return p;
  }
  if (!trust.ok() && trust.error().Is(ErrDecryptionPasswordIncorrect))
    return passwordError(password);

  std::string_view message = chain.error().Message();
  constexpr std::string_view kPrefix = "pkcs12: ";
  if (message.substr(0, kPrefix.size()) == kPrefix) message.remove_prefix(kPrefix.size());
  return Error("The PKCS#12 file cannot be read: " + std::string(message) +
               ". Files with several private keys or unsupported encryption are not supported in "
               "v1.0");
}

}  // namespace olvanta::certs
