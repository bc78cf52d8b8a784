#include "certs/convert/convert.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include "certs/analysis/describe.h"
#include "certs/base/text.h"
#include "certs/codec/pem.h"
#include "certs/der/der.h"
#include "certs/pkcs/pkcs12_encode.h"
#include "certs/pkcs/pkcs7.h"
#include "certs/read/read.h"
#include "certs/x509/identity.h"

namespace olvanta::certs {
namespace {

struct TargetRow {
  std::string_view name;
  std::string_view extension;
  std::string_view pattern;
  bool needsKey;
};

constexpr std::array<TargetRow, 7> kTargets = {{
    {"pem-chain", ".pem", "*.pem;*.crt", false},
    {"der", ".cer", "*.cer;*.der", false},
    {"p7b", ".p7b", "*.p7b", false},
    {"pfx", ".pfx", "*.pfx;*.p12", true},
    {"pem-chain-key", ".pem", "*.pem", true},
    {"key-pem", ".key", "*.key;*.pem", true},
    {"pfx-compat", ".pfx", "*.pfx;*.p12", true},
}};

// The errno text as the C library words it ("Permission denied").
std::string errnoText(int err) {
  char buf[256];
  // GNU strerror_r returns its text (possibly a static one, not `buf`).
  const char* text = strerror_r(err, buf, sizeof buf);
  return text ? text : "error " + std::to_string(err);
}

// "<op> <path>: <strerror>", e.g. "open /x/y.pem: Permission denied".
Error systemError(std::string_view op, const std::string& path, int err) {
  return Error(std::string(op) + " " + path + ": " + errnoText(err));
}

// Removes the file that WriteNew created at `path`, unless the name has
// meanwhile come to name another file (`created` is the identity of ours).
void removeOwn(const std::string& path, const struct stat* created) {
  if (created) {
    struct stat now;
    if (::lstat(path.c_str(), &now) != 0) return;
    if (now.st_dev != created->st_dev || now.st_ino != created->st_ino) return;
  }
  (void)::unlink(path.c_str());
}

// The display name as one comment line: a name may hold line breaks (a
// certificate's common name is attacker-chosen text), which would end the
// comment and let the rest of the name pose as PEM. Every C0 control
// character and DEL becomes a space; everything else stays.
std::string commentText(std::string name) {
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return name;
}

}  // namespace

Result<TargetDescription> TargetInfo(std::string_view target) {
  for (const TargetRow& row : kTargets)
    if (row.name == target)
      return TargetDescription{std::string(row.extension), std::string(row.pattern), row.needsKey};
  return Error("Unknown conversion " + Quote(target));
}

Result<Bytes> Convert(const Set& set, std::string_view id, std::string_view target,
                      std::string_view password) {
  // 1. The selected certificate: the first pooled one with this identifier.
  CertPtr cert;
  for (const CertPtr& c : set.certs) {
    if (CertificateID(*c) == id) {
      cert = c;
      break;
    }
  }
  if (!cert) return Error("The selected certificate is no longer loaded");

  // 2. Its chain; 3. the target; 4. the key when the target needs one.
  const std::vector<CertPtr> chain = ChainFrom(set, cert);
  OLV_ASSIGN_OR_RETURN(TargetDescription info, TargetInfo(target));
  KeyPtr key;
  if (info.needsKey) {
    key = KeyFor(set, *cert);
    if (!key)
      return Error(
          "No loaded private key matches this certificate. Add the private key file first");
  }

  // 5. The output.
  if (target == "der") return ToBytes(cert->Der());
  if (target == "p7b") return EncodePKCS7(chain);
  if (target == "pem-chain") return ToBytes(AsBytes(encodeCertsPEM(chain)));
  if (target == "pfx" || target == "pfx-compat") {
    if (CountCodePoints(password) < kPfxMinPasswordLength)
      return Error("Use a PFX password of at least " + std::to_string(kPfxMinPasswordLength) +
                   " characters");
    const std::vector<CertPtr> others(chain.begin() + 1, chain.end());
    if (target == "pfx-compat") return EncodePkcs12Compat(*key, *cert, others, password);
    return EncodePkcs12(*key, *cert, others, password);
  }
  // "key-pem" and "pem-chain-key": the key first, so that its error wins.
  OLV_ASSIGN_OR_RETURN(std::string keyText, encodeKeyPEM(*key));
  // One allocation, so that no stray copy of the key text is left behind in
  // memory released by a reallocation.
  const std::string chainText = target == "pem-chain-key" ? encodeCertsPEM(chain) : "";
  Bytes out;
  out.reserve(chainText.size() + keyText.size());
  Append(out, AsBytes(chainText));
  Append(out, AsBytes(keyText));
  SecureWipe(keyText);
  return out;
}

std::string encodeCertsPEM(const std::vector<CertPtr>& certificates) {
  std::string out;
  for (const CertPtr& c : certificates) {
    out += "# ";
    out += commentText(DisplayName(*c, true));
    out += '\n';
    out += codec::EncodePemBlock("CERTIFICATE", c->Der());
  }
  return out;
}

Result<std::string> encodeKeyPEM(const PrivateKey& key) {
  OLV_ASSIGN_OR_RETURN(SecretBytes der, EncodePkcs8PrivateKey(key));
  return codec::EncodePemBlock("PRIVATE KEY", der.view());
}

Result<Bytes> EncodePKCS7(const std::vector<CertPtr>& certificates) {
  // SignedData ::= SEQUENCE { version 1, digestAlgorithms SET {},
  //   contentInfo { data }, certificates [0] IMPLICIT ..., signerInfos SET {} }
  // (RFC 2315 section 9.1), the degenerate certificates-only form.
  static const std::uint8_t kVersion[] = {0x01};
  static const std::uint8_t kEmptySet[] = {0x31, 0x00};
  const Bytes dataContentInfo = EncodeContentInfo(oids::kPkcs7Data, std::nullopt);

  Bytes concatenated;
  for (const CertPtr& c : certificates)
    Append(concatenated, c->Der());

  signedData sd;
  sd.version = kVersion;
  sd.digestAlgorithms = der::Element{der::kSet, kEmptySet, ByteView(kEmptySet).subspan(2)};
  sd.contentInfo =
      der::Element{der::kSequence, dataContentInfo, ByteView(dataContentInfo).subspan(2)};
  sd.certificates = der::Element{der::ContextConstructed(0), {}, concatenated};
  sd.signerInfos = sd.digestAlgorithms;
  const Bytes body = EncodeSignedData(sd);
  return EncodeContentInfo(oids::kPkcs7SignedData, ByteView(body));
}

Status WriteNew(const std::string& path, ByteView data, const std::vector<std::string>& sources) {
  for (const std::string& source : sources)
    if (SamePath(path, source))
      return Error("Choose a different file name. Olvanta never overwrites a source file");

  // The system reads a path up to its first NUL: "a.pem\0x" would create
  // a.pem. No file name holds a NUL, so none is created.
  if (path.find('\0') != std::string::npos) return systemError("open", path, EINVAL);

  // O_EXCL: the call fails if any directory entry of this name exists, a
  // symbolic link included (dangling or not), so nothing existing is ever
  // opened, truncated or followed; O_NOFOLLOW would add nothing.
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int err = errno;
    if (err == EEXIST)
      return Error(
          "A file with this name already exists. Choose a new file name; existing files are never "
          "replaced");
    return systemError("open", path, err);
  }
  struct stat created;
  const bool haveIdentity = ::fstat(fd, &created) == 0;

  const char* failedOp = nullptr;
  int failure = 0;
  for (std::size_t done = 0; done < data.size();) {
    const std::size_t chunk = std::min<std::size_t>(data.size() - done, SSIZE_MAX);
    const ssize_t n = ::write(fd, data.data() + done, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failedOp = "write";
      failure = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (!failedOp) {
    int rc;
    do {
      rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      failedOp = "sync";
      failure = errno;
    }
  }
  // Linux releases the descriptor even when close reports EINTR, and the
  // data has been flushed by then; only other close failures count.
  if (::close(fd) != 0 && errno != EINTR && !failedOp) {
    failedOp = "close";
    failure = errno;
  }
  if (failedOp) {
    removeOwn(path, haveIdentity ? &created : nullptr);
    return systemError(failedOp, path, failure);
  }
  return Ok();
}

}  // namespace olvanta::certs
