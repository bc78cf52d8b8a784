#include "certs/convert/convert.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "certs/analysis/describe.h"
#include "certs/base/text.h"
#include "certs/codec/pem.h"
#include "certs/crypto/random.h"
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
  OLV_ASSIGN_OR_RETURN(SecretString keyText, encodeKeyPEM(*key));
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

Result<SecretString> encodeKeyPEM(const PrivateKey& key) {
  OLV_ASSIGN_OR_RETURN(SecretBytes der, EncodePkcs8PrivateKey(key));
  return codec::EncodeSecretPemBlock("PRIVATE KEY", der.view());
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

namespace {

Error existsError() {
  return Error(
      "A file with this name already exists. Choose a new file name; existing files are never "
      "replaced");
}

// The folder that holds `path`'s last component.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int retryOpen(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Writes all of `data` to `fd` (short writes and EINTR continue); false with
// `err` set when a write fails.
bool writeAll(int fd, ByteView data, int& err) {
  for (std::size_t done = 0; done < data.size();) {
    const std::size_t chunk = std::min<std::size_t>(data.size() - done, SSIZE_MAX);
    const ssize_t n = ::write(fd, data.data() + done, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Flushes `fd` to stable storage; false with `err` set when that fails.
bool syncFile(int fd, int& err) {
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) err = errno;
  return rc == 0;
}

// The temporary file of one save: unnamed (O_TMPFILE) or of a unique hidden
// name in the target's folder. Closing it removes an unnamed file; the
// destructor removes the temporary name.
class PendingFile {
 public:
  PendingFile() = default;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!name_.empty()) (void)::unlink(name_.c_str());
  }

  // An unnamed file in `folder`. False with `err` set when the call fails;
  // `unsupported` tells a file system without unnamed files from other
  // failures.
  bool OpenUnnamed(const std::string& folder, int& err, bool& unsupported) {
    fd_ = retryOpen(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ >= 0) return true;
    err = errno;
    unsupported = err == EOPNOTSUPP || err == EISDIR || err == EINVAL;
    return false;
  }

  // A new file of a hidden, random name in `folder`, mode 0600.
  bool OpenNamed(const std::string& folder, int& err) {
    for (int attempt = 0; attempt < 16; ++attempt) {
      auto random = crypto::RandomBytes(8);
      if (!random.ok()) {
        err = EIO;
        return false;
      }
      std::string name = folder + "/.olvanta-" + HexLower(*random) + ".tmp";
      fd_ = retryOpen(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (fd_ >= 0) {
        name_ = std::move(name);
        return true;
      }
      if (errno != EEXIST) {
        err = errno;
        return false;
      }
    }
    err = EEXIST;
    return false;
  }

  int fd() const { return fd_; }

  // Gives the file the name `path`; fails with EEXIST when the name exists,
  // and replaces nothing. An unnamed file is linked through /proc (what
  // linkat with AT_EMPTY_PATH needs a privilege for). A named one is linked,
  // or, on file systems without hard links (FAT), renamed without
  // replacing (RENAME_NOREPLACE).
  bool Link(const std::string& path, int& err) {
    int rc;
    if (name_.empty()) {
      const std::string self = "/proc/self/fd/" + std::to_string(fd_);
      rc = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
      if (rc != 0 && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
        rc = ::linkat(fd_, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
    } else {
      rc = ::link(name_.c_str(), path.c_str());
      if (rc != 0 && (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS)) {
        rc = ::renameat2(AT_FDCWD, name_.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
        if (rc == 0) name_.clear();
      }
    }
    if (rc != 0) err = errno;
    return rc == 0;
  }

  // Closes the file; false with `err` set for a failure that counts (Linux
  // releases the descriptor even when close reports EINTR, and the data have
  // been flushed by then).
  bool Close(int& err) {
    const int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0 && errno != EINTR) {
      err = errno;
      return false;
    }
    return true;
  }

 private:
  int fd_ = -1;
  std::string name_;  // empty for an unnamed file
};

// Flushes the folder's entries to stable storage. A folder that cannot be
// opened for reading (write and search permission only) or whose file
// system cannot sync folders is not an error.
bool syncFolder(const std::string& folder, int& err) {
  const int fd = retryOpen(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return true;
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  err = errno;
  ::close(fd);
  return rc == 0 || err == EINVAL || err == EROFS;
}

}  // namespace

Status WriteNew(const std::string& path, ByteView data, const std::vector<std::string>& sources) {
  return internal::WriteNew(path, data, sources, internal::TempFile::kUnnamedWherePossible);
}

namespace internal {

Status WriteNew(const std::string& path, ByteView data, const std::vector<std::string>& sources,
                TempFile kind) {
  OLV_ASSIGN_OR_RETURN(NewFile file, NewFile::Create(path, sources, kind));
  file.Write(data);
  return file.Commit();
}

}  // namespace internal

namespace {
// What NewFile collects before it writes: small pieces go out together.
constexpr std::size_t kWritePiece = 64 * 1024;
}  // namespace

struct NewFile::State {
  std::string path;
  std::string folder;
  PendingFile temp;
  // Wiped when freed: a converted copy can hold key material.
  SecretBuffer buffer;
  int err = 0;
  const char* failedOp = nullptr;  // the first failure of a write, else null

  // Writes out the buffer; false once any write failed.
  bool drain() {
    if (failedOp) return false;
    if (!buffer.empty() && !writeAll(temp.fd(), buffer, err)) failedOp = "write";
    buffer.clear();
    return failedOp == nullptr;
  }

  // Steps 3 to 5 of WriteNew for what was written.
  Status commit() {
    drain();
    if (failedOp) return systemError(failedOp, path, err);
    if (!syncFile(temp.fd(), err)) return systemError("sync", path, err);

    struct stat created;
    const bool haveIdentity = ::fstat(temp.fd(), &created) == 0;
    if (!temp.Link(path, err)) {
      if (err == EEXIST) return existsError();
      return systemError("open", path, err);
    }
    // From here on the final name is ours; a failure removes it again.
    const char* op = nullptr;
    if (!temp.Close(err)) {
      op = "close";
    } else if (!syncFolder(folder, err)) {
      op = "sync";
    }
    if (op) {
      removeOwn(path, haveIdentity ? &created : nullptr);
      return systemError(op, path, err);
    }
    return Ok();
  }
};

NewFile::NewFile(std::unique_ptr<State> state) : state_(std::move(state)) {}
NewFile::NewFile(NewFile&& other) noexcept = default;
NewFile& NewFile::operator=(NewFile&& other) noexcept = default;
NewFile::~NewFile() = default;

Result<NewFile> NewFile::Create(const std::string& path, const std::vector<std::string>& sources,
                                internal::TempFile kind) {
  for (const std::string& source : sources)
    if (SamePath(path, source))
      return Error("Choose a different file name. Olvanta never overwrites a source file");

  // The system reads a path up to its first NUL: "a.pem\0x" would create
  // a.pem. No file name holds a NUL, so none is created.
  if (path.find('\0') != std::string::npos) return systemError("open", path, EINVAL);

  // An entry of this name, a symbolic link included (dangling or not), is
  // refused before anything is written. The link in Commit checks again, so
  // an entry that appears meanwhile is refused too.
  struct stat existing;
  if (::lstat(path.c_str(), &existing) == 0) return existsError();

  auto state = std::make_unique<State>();
  state->path = path;
  state->folder = folderOf(path);
  int err = 0;
  bool unsupported = kind == internal::TempFile::kNamed;
  if (unsupported || !state->temp.OpenUnnamed(state->folder, err, unsupported)) {
    if (!unsupported || !state->temp.OpenNamed(state->folder, err))
      return systemError("open", path, err);
  }
  return NewFile(std::move(state));
}

bool NewFile::Write(ByteView data) {
  if (!state_ || state_->failedOp) return false;
  State& s = *state_;
  if (s.buffer.size() + data.size() < kWritePiece) {
    s.buffer.insert(s.buffer.end(), data.begin(), data.end());
    return true;
  }
  if (!s.drain()) return false;
  if (data.size() >= kWritePiece) {
    if (!writeAll(s.temp.fd(), data, s.err)) s.failedOp = "write";
    return s.failedOp == nullptr;
  }
  s.buffer.assign(data.begin(), data.end());
  return true;
}

Status NewFile::Commit() {
  if (!state_) return Error("The new file was already completed");
  Status st = state_->commit();
  state_.reset();  // closes and removes what is left of the temporary file
  return st;
}

}  // namespace olvanta::certs
