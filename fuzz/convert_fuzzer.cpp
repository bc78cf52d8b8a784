// Conversion of fuzzed certificates and keys: up to four files read with
// Parse, pooled, and every pooled certificate converted to every target. What
// conversion writes must read back as what was converted: the DER as the
// certificate itself, the PEM chain, the PKCS#7 and the PKCS#12 file as the
// chain (and key), the key files as the key.
#include "certs/analysis/pool.h"
#include "certs/convert/convert.h"
#include "certs/read/read.h"
#include "certs/read/readers.h"
#include "fuzz_certs.h"

using namespace olvanta;
using namespace olvanta::certs;

namespace {

constexpr std::string_view kPfxPassword = "fuzz-password";

bool SameCerts(const std::vector<CertPtr>& a, const std::vector<CertPtr>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!Equal(a[i]->Der(), b[i]->Der())) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<Input> inputs;
  fuzz::ForEachPart(fuzz::View(data, size), 4, [&](ByteView part) {
    auto r = Parse(part, "");
    if (r.ok())
      inputs.push_back(Input{"f" + std::to_string(inputs.size()) + ".pem",
                             std::make_shared<const Parsed>(std::move(*r))});
  });
  Set set = NewSet(inputs);
  bool pfxDone = false;
  for (const CertPtr& cert : set.certs) {
    const std::string id = CertificateID(*cert);
    const std::vector<CertPtr> chain = ChainFrom(set, cert);
    const KeyPtr key = KeyFor(set, *cert);
    for (std::string_view target : {"der", "pem-chain", "p7b", "key-pem", "pem-chain-key", "pfx"}) {
      auto info = TargetInfo(target);
      FUZZ_CHECK(info.ok());
      if (target == "pfx") {
        // One PKCS#12 file per input: its key derivations are slow.
        if (pfxDone || !key) continue;
        pfxDone = true;
      }
      auto out = Convert(set, id, target, kPfxPassword);
      if (info->needsKey && !key) {
        FUZZ_CHECK(!out.ok());
        continue;
      }
      FUZZ_CHECK(out.ok());
      if (target == "der") {
        FUZZ_CHECK(Equal(*out, cert->Der()));
        continue;
      }
      if (target == "p7b") {
        auto back = parsePKCS7(*out);
        FUZZ_CHECK(back.ok() && SameCerts(*back, chain));
        continue;
      }
      auto back = Parse(*out, kPfxPassword);
      FUZZ_CHECK(back.ok());
      if (target == "key-pem") {
        FUZZ_CHECK(back->certificates.empty());
      } else if (target == "pfx") {
        FUZZ_CHECK(back->format == Format::kPkcs12);
        FUZZ_CHECK(SameCerts(back->certificates, chain));
      } else {
        FUZZ_CHECK(back->format == Format::kPem && back->notes.empty());
        FUZZ_CHECK(SameCerts(back->certificates, chain));
      }
      if (info->needsKey) {
        FUZZ_CHECK(back->keys.size() == 1);
        FUZZ_CHECK(SamePublicKey(back->keys[0]->Public(), key->Public()));
      } else {
        FUZZ_CHECK(back->keys.empty());
      }
      SecureWipe(*out);
    }
  }
  return 0;
}
