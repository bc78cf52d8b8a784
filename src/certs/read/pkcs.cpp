#include <string>
#include <string_view>

#include "certs/keys/keys.h"
#include "certs/pkcs/pbe.h"
#include "certs/pkcs/pkcs12.h"
#include "certs/pkcs/pkcs7.h"
#include "certs/read/readers.h"
#include "certs/x509/certificate.h"

namespace olvanta::certs {

Result<std::vector<CertPtr>> parsePKCS7(ByteView data) {
  OLV_ASSIGN_OR_RETURN(contentInfo ci, ParseContentInfo(data));
  if (!Equal(ci.contentType, oids::kPkcs7SignedData)) return Error("not PKCS#7 SignedData");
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

// ErrPasswordIncorrect with its own message: the file waits for a password
// as after a wrong one, and the message says why this one cannot be used.
Error PasswordNotEncodableError() {
  return Error(
      "The password contains characters that cannot be encoded in UCS-2 (such as emoji). Check "
      "the password and try again",
      &ErrPasswordIncorrect);
}

}  // namespace

Result<Parsed> parsePKCS12(ByteView data, std::string_view password) {
  Pkcs12Reading reading = DecodePkcs12(data, password);
  const Result<Pkcs12Chain>& chain = reading.chain;
  if (chain.ok()) {
    OLV_ASSIGN_OR_RETURN(KeyPtr key, asSigner(chain->key));
    Parsed p;
    p.format = Format::kPkcs12;
    p.certificates.push_back(chain->certificate);
    for (const CertPtr& c : chain->caCertificates)
      p.certificates.push_back(c);
    p.keys.push_back(std::move(key));
    p.protection = std::move(reading.protection);
    return p;
  }
  if (chain.error().Is(ErrDecryptionPasswordIncorrect)) return passwordError(password);
  // A password that the file's encoding cannot carry is answered like a
  // wrong one: the file keeps waiting, and the next password is tried.
  if (chain.error().Is(ErrPasswordNotEncodable)) return PasswordNotEncodableError();

  const Result<std::vector<CertPtr>>& trust = reading.trustStore;
  if (trust.ok() && !trust->empty()) {
    Parsed p;
    p.format = Format::kPkcs12;
    p.certificates = *trust;
    p.notes.push_back({NoteKind::kCertificatesOnly,
                       "This PKCS#12 file contains certificates only, without a private key."});
    p.protection = std::move(reading.protection);
    return p;
  }
  if (!trust.ok() && trust.error().Is(ErrDecryptionPasswordIncorrect))
    return passwordError(password);

  return Error("The PKCS#12 file cannot be read: " + std::string(Pkcs12Reason(chain.error())) +
               ". Files with several private keys or unsupported encryption are not supported in "
               "v1.0");
}

}  // namespace olvanta::certs
