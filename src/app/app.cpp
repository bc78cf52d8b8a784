#include "app/app.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <unordered_map>

#include "certs/analysis/analyze.h"
#include "certs/analysis/describe.h"
#include "certs/analysis/workers.h"
#include "certs/base/text.h"
#include "certs/convert/convert.h"
#include "certs/crypto/random.h"
#include "certs/read/read.h"
#include "certs/report/report_html.h"
#include "certs/report/report_json.h"
#include "certs/x509/identity.h"

namespace olvanta::app {

namespace {

constexpr const char* kSupportedExtensions[] = {".cer", ".crt", ".pem", ".der", ".pfx",
                                                ".p12", ".p7b", ".p7c", ".key"};

bool SupportedExtension(std::string_view path) {
  std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string_view ext = path.substr(dot);
  if (ext.find('/') != std::string_view::npos || ext.find('\\') != std::string_view::npos)
    return false;
  std::string lower(ext);
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::find(std::begin(kSupportedExtensions), std::end(kSupportedExtensions), lower) !=
         std::end(kSupportedExtensions);
}

// Following links, is there a regular file at `path`? Folders are not, and
// neither are pipes, sockets and devices, which are never opened. A path
// holding a NUL names no file (the system would read it only up to the NUL,
// another file). This only sorts paths out early: the read itself checks the
// descriptor it opened (ReadRegularFile), since the path may change between.
bool ReadableFile(const std::string& path, struct stat& st) {
  if (path.find('\0') != std::string::npos) return false;
  if (::stat(path.c_str(), &st) != 0) return false;
  return S_ISREG(st.st_mode);
}

// The key under which a path can be the same file as another by the text
// test of SamePath: its last element, case-folded. Two paths whose absolute
// texts match (exactly or folded) have equal keys, so only paths with the
// same key or the same file identity need SamePath.
std::string duplicateKey(std::string_view path) {
  const std::string base = App::baseName(path);
  std::string key;
  key.reserve(base.size());
  for (std::size_t i = 0; i < base.size();) {
    const std::size_t start = i;
    const int32_t cp = DecodeUtf8(base, i);
    if (cp < 0) {
      key.append(base, start, i - start);
    } else {
      AppendUtf8(key, certs::SimpleFold(cp));
    }
  }
  return key;
}

// Wipes `b` and gives its memory back (clear() alone keeps the capacity).
void Release(Bytes& b) {
  SecureWipe(b);
  Bytes().swap(b);
}

}  // namespace

struct App::loadedFile {
  std::string id;
  std::string path;
  std::string name;
  dev_t device = 0;  // the file's identity when it was taken in
  ino_t inode = 0;
  Bytes data;  // held only in state "password"
  std::shared_ptr<const certs::Parsed> parsed;
  certs::FileState state;
  std::string err;

  ~loadedFile() { SecureWipe(data); }

  // Parses `bytes` with `password` and sets the record from the outcome;
  // answers the parse error unchanged.
  Status load(Bytes bytes, std::string_view password) {
    auto parsedOr = certs::Parse(bytes, password);
    if (parsedOr.ok()) {
      parsed = std::make_shared<const certs::Parsed>(std::move(parsedOr).value());
      state = certs::FileState::kReady;
      err.clear();
      Release(bytes);
      Release(data);
      return Ok();
    }
    const Error& e = parsedOr.error();
    if (e.Is(certs::ErrPasswordRequired) || e.Is(certs::ErrPasswordIncorrect)) {
      state = certs::FileState::kPassword;
      err = e.Is(certs::ErrPasswordIncorrect) ? e.Message() : "";
      if (data.empty()) data = std::move(bytes);
    } else {
      state = certs::FileState::kError;
      err = e.Message();
      Release(bytes);
      Release(data);
    }
    return e;
  }
};

App::App(Clock now, RandomSource random, std::size_t maxFiles, Descriptions descriptions)
    : now_(std::move(now)),
      random_(std::move(random)),
      maxFiles_(maxFiles),
      cache_(descriptions == Descriptions::kKept) {
  if (!random_) random_ = [](std::size_t n) { return crypto::RandomBytes(n); };
}

App::~App() = default;

std::string App::baseName(std::string_view path) {
#ifdef _WIN32
  return baseName(path, true);
#else
  return baseName(path, false);
#endif
}

std::string App::baseName(std::string_view path, bool windows) {
  const std::string_view separators = windows ? "/\\" : "/";
  // Trailing separators, then any drive or volume prefix, are not part of it.
  while (!path.empty() && separators.find(path.back()) != std::string_view::npos)
    path.remove_suffix(1);
  if (windows && path.size() >= 2 && path[1] == ':' &&
      std::isalpha(static_cast<unsigned char>(path[0])))
    path.remove_prefix(2);
  std::size_t cut = path.find_last_of(separators);
  if (cut != std::string_view::npos) path.remove_prefix(cut + 1);
  return std::string(path);
}

std::string readError(const Error& err) {
  if (err.Is(certs::ErrFileTooLarge)) return err.Message();
  if (err.Is(certs::ErrFileAccessDenied)) return "Access denied. Check the file permissions";
  return "The file cannot be read";
}

Result<std::string> App::newID() {
  auto bytes = random_(12);
  if (!bytes.ok() || bytes->size() != 12) return Error("Cannot create an identifier");
  return HexLower(*bytes);
}

void App::startup(Host* host, const std::vector<std::string>& args) {
  host_.store(host, std::memory_order_release);
  if (!args.empty()) (void)AddFiles(args);
}

Result<View> App::AddFiles(const std::vector<std::string>& paths) {
  std::lock_guard<std::mutex> lock(mu);
  return addFilesLocked(paths);
}

Result<View> App::addFilesLocked(const std::vector<std::string>& paths) {
  std::vector<std::string> rejected;
  // The files read, parsed after the loop on the worker threads: each parse
  // touches only its own file.
  std::vector<std::pair<loadedFile*, Bytes>> toParse;
  auto parseAll = [&] {
    certs::ParallelFor(toParse.size(), [&](std::size_t i) {
      (void)toParse[i].first->load(std::move(toParse[i].second), "");
    });
  };
  // The loaded files by duplicate key and by identity: the duplicate test
  // asks SamePath only about these candidates, so that taking in n files
  // costs n status calls and not n * n.
  std::unordered_multimap<std::string, const loadedFile*> byKey;
  std::multimap<std::pair<dev_t, ino_t>, const loadedFile*> byIdentity;
  auto index = [&](const loadedFile& f) {
    byKey.emplace(duplicateKey(f.path), &f);
    byIdentity.emplace(std::make_pair(f.device, f.inode), &f);
  };
  for (const auto& f : files_)
    index(*f);
  for (const std::string& path : paths) {
    std::string name = baseName(path);
    struct stat st;
    if (!ReadableFile(path, st)) {
      rejected.push_back(name + ": not a readable file");
      continue;
    }
    if (!SupportedExtension(path)) {
      rejected.push_back(name + ": unsupported file type");
      continue;
    }
    bool loaded = false;
    auto [k0, k1] = byKey.equal_range(duplicateKey(path));
    for (auto it = k0; it != k1 && !loaded; ++it)
      loaded = certs::SamePath(path, it->second->path);
    auto [i0, i1] = byIdentity.equal_range(std::make_pair(st.st_dev, st.st_ino));
    for (auto it = i0; it != i1 && !loaded; ++it)
      loaded = certs::SamePath(path, it->second->path);
    if (loaded) continue;
    if (files_.size() >= maxFiles_) {
      rejected.push_back(name + ": at most " + std::to_string(maxFiles_) +
                         " files can be inspected together");
      continue;
    }
    Result<std::string> newId = newID();
    if (!newId.ok()) {
      parseAll();
      return newId.error();
    }
    std::string id = std::move(newId).value();
    auto file = std::make_unique<loadedFile>();
    file->id = std::move(id);
    file->path = path;
    file->name = std::move(name);
    file->device = st.st_dev;
    file->inode = st.st_ino;
    auto data = certs::ReadRegularFile(path);
    if (!data.ok() && data.error().Is(certs::ErrNotRegularFile)) {
      // Swapped for a pipe, a device or a folder since the check above.
      rejected.push_back(file->name + ": not a readable file");
      continue;
    }
    if (!data.ok()) {
      file->state = certs::FileState::kError;
      file->err = readError(data.error());
    } else {
      toParse.emplace_back(file.get(), std::move(data).value());
    }
    index(*file);
    files_.push_back(std::move(file));
  }
  parseAll();
  return view(std::move(rejected));
}

View App::State() {
  std::lock_guard<std::mutex> lock(mu);
  return view({});
}

View App::view(std::vector<std::string> rejected) {
  View v;
  v.expiringSoonDays = soonDays_;
  v.rejected = std::move(rejected);
  std::vector<certs::Input> inputs;
  std::vector<certs::NotInspected> notInspected;
  for (const auto& f : files_) {
    FileView fv{f->id, f->name, f->state, f->err, {}, 0, 0};
    if (f->parsed) {
      fv.format = f->parsed->format;
      fv.certificates = static_cast<int64_t>(f->parsed->certificates.size());
      fv.keys = static_cast<int64_t>(f->parsed->keys.size());
      fv.protection = f->parsed->protection;
      inputs.push_back(certs::Input{f->name, f->parsed});
    } else {
      notInspected.push_back({f->name, f->state, f->err});
    }
    v.files.push_back(std::move(fv));
  }
  v.analysis = certs::Analyze(inputs, now_(), soonDays_, notInspected, &cache_);
  return v;
}

certs::Set App::set() {
  std::vector<certs::Input> inputs;
  for (const auto& f : files_)
    if (f->parsed) inputs.push_back(certs::Input{f->name, f->parsed});
  return certs::NewSet(inputs);
}

std::vector<std::string> App::sources() {
  std::vector<std::string> out;
  out.reserve(files_.size());
  for (const auto& f : files_)
    out.push_back(f->path);
  return out;
}

ViewAnswer App::OpenFiles() {
  Host* host = host_.load(std::memory_order_acquire);
  OpenDialogOptions options;
  options.title = "Open certificate files";
  options.filters = {
      {"Certificates and keys (*.cer; *.crt; *.pem; *.der; *.pfx; *.p12; *.p7b; *.key)",
       "*.cer;*.crt;*.pem;*.der;*.pfx;*.p12;*.p7b;*.p7c;*.key"},
      {"All files (*.*)", "*.*"},
  };
  Result<std::vector<std::string>> chosen =
      host ? host->OpenMultipleFiles(options)
           : Result<std::vector<std::string>>(Error("The file dialog is not available"));
  std::lock_guard<std::mutex> lock(mu);
  if (!chosen.ok()) return ViewAnswer(view({}), chosen.error());
  Result<View> added = addFilesLocked(*chosen);
  if (!added.ok()) return ViewAnswer(view({}), added.error());
  return std::move(added).value();
}

ViewAnswer App::Unlock(const std::string& id, std::string password) {
  struct Wipe {
    std::string& s;
    ~Wipe() { SecureWipe(s); }
  } wipe{password};
  std::lock_guard<std::mutex> lock(mu);
  auto it = std::find_if(files_.begin(), files_.end(), [&](const auto& f) { return f->id == id; });
  if (it == files_.end()) return ViewAnswer(view({}), Error("This file is no longer loaded"));
  loadedFile& f = **it;
  if (f.state == certs::FileState::kPassword && !f.data.empty()) {
    if (password.empty()) return ViewAnswer(view({}), Error("Enter the password for " + f.name));
    Bytes copy = f.data;
    Status st = f.load(std::move(copy), password);
    if (!st.ok()) return ViewAnswer(view({}), st.error());
  }
  return view({});
}

View App::RemoveFile(const std::string& id) {
  std::lock_guard<std::mutex> lock(mu);
  std::erase_if(files_, [&](const auto& f) { return f->id == id; });
  return view({});
}

View App::Clear() {
  std::lock_guard<std::mutex> lock(mu);
  files_.clear();
  return view({});
}

View App::SetExpiringSoonDays(int64_t days) {
  std::lock_guard<std::mutex> lock(mu);
  if (days >= 1 && days <= 365) soonDays_ = days;
  return view({});
}

std::string App::safeBase(std::string_view displayName) {
  std::string out;
  out.reserve(displayName.size());
  for (char c : displayName) {
    unsigned char u = static_cast<unsigned char>(c);
    bool bad = u < 32 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos;
    out.push_back(bad ? '_' : c);
  }
  std::size_t b = out.find_first_not_of(" .");
  if (b == std::string::npos) return "certificate";
  std::size_t e = out.find_last_not_of(" .");
  out = out.substr(b, e - b + 1);
  if (out == "(empty name)") return "certificate";
  if (out.size() > 60) {
    // At most 60 bytes, but never part of a character: cut before the
    // character that the 61st byte belongs to. A name that is not UTF-8 is no
    // text for the dialog.
    std::size_t n = 60;
    for (int i = 0; i < 3 && n > 0 && (static_cast<unsigned char>(out[n]) & 0xC0) == 0x80; ++i)
      --n;
    out.resize(n);
  }
  return out;
}

Result<SaveResult> App::save(const Bytes& data, SaveDialogOptions options) {
  Host* host = host_.load(std::memory_order_acquire);
  if (!host) return Error("The save dialog is not available");
  OLV_ASSIGN_OR_RETURN(std::string path, host->SaveFile(options));
  if (path.empty()) return SaveResult{true, ""};
  OLV_RETURN_IF_ERROR(certs::WriteNew(path, data, sources()));
  return SaveResult{false, baseName(path)};
}

Result<SaveResult> App::Convert(const std::string& id, const std::string& target,
                                std::string password) {
  struct Wipe {
    std::string& s;
    ~Wipe() { SecureWipe(s); }
  } wipe{password};
  std::lock_guard<std::mutex> lock(mu);
  OLV_ASSIGN_OR_RETURN(certs::TargetDescription info, certs::TargetInfo(target));
  certs::Set pool = set();
  OLV_ASSIGN_OR_RETURN(Bytes data, certs::Convert(pool, id, target, password));
  struct WipeBytes {
    Bytes& b;
    ~WipeBytes() { SecureWipe(b); }
  } wipeData{data};
  std::string display;
  for (const certs::CertPtr& c : pool.certs) {
    if (certs::CertificateID(*c) == id) {
      display = certs::DisplayName(*c, true);
      break;
    }
  }
  static const std::pair<const char*, const char*> kSuffixes[] = {
      {"pem-chain", "-chain"}, {"pem-chain-key", "-chain-with-key"}, {"p7b", "-chain"}};
  std::string suffix;
  for (const auto& [t, s] : kSuffixes)
    if (target == t) suffix = s;
  std::string filterText = info.extension.substr(1);
  for (char& c : filterText)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  SaveDialogOptions options;
  options.title = "Save converted copy";
  options.defaultFilename = safeBase(display) + suffix + info.extension;
  options.filters = {{filterText + " file", info.pattern}};
  return save(data, std::move(options));
}

Result<SaveResult> App::ExportReport(const std::string& format) {
  std::lock_guard<std::mutex> lock(mu);
  const View v = view({});
  return exportReport(format, v.analysis);
}

Result<SaveResult> App::ExportReport(const std::string& format, const View& current) {
  std::lock_guard<std::mutex> lock(mu);
  return exportReport(format, current.analysis);
}

// Requires mu.
Result<SaveResult> App::exportReport(const std::string& format, const certs::Analysis& analysis) {
  using Writer = std::function<void(std::string_view)>;
  std::function<Status(const Writer&)> make;
  if (format == "html") {
    make = [&](const Writer& write) { return certs::StreamReportHTML(analysis, write); };
  } else if (format == "json") {
    make = [&](const Writer& write) { return certs::StreamReportJSON(analysis, write); };
  } else {
    return Error("Unknown report format " + Quote(format));
  }
  CivilTime local = LocalCivil(now_());
  char date[32];
  std::snprintf(date, sizeof date, "%04lld-%02d-%02d", static_cast<long long>(local.year),
                local.month, local.day);
  std::string upper = format;
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  SaveDialogOptions options;
  options.title = "Save report";
  options.defaultFilename = std::string("certificate-report-") + date + "." + format;
  options.filters = {{upper + " report", "*." + format}};

  // A report that cannot be written (a time outside the years RFC 3339 can
  // write) fails with the writer's error before the dialog is shown.
  if (format == "json" && !certs::AnalysisWritable(analysis)) {
    const Status writable = certs::StreamReportJSON(analysis, [](std::string_view) {});
    if (!writable.ok()) return writable.error();
  }
  Host* host = host_.load(std::memory_order_acquire);
  if (!host) return Error("The save dialog is not available");
  OLV_ASSIGN_OR_RETURN(std::string path, host->SaveFile(options));
  if (path.empty()) return SaveResult{true, ""};
  OLV_ASSIGN_OR_RETURN(certs::NewFile file, certs::NewFile::Create(path, sources()));
  // Written into the new file as it is made; a failure leaves no file.
  OLV_RETURN_IF_ERROR(make([&file](std::string_view piece) { file.Write(piece); }));
  OLV_RETURN_IF_ERROR(file.Commit());
  return SaveResult{false, baseName(path)};
}

}  // namespace olvanta::app
