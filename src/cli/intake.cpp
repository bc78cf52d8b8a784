/*
 * Turns command-line arguments into file paths to load and messages about what was passed over.
 * ExpandInputs keeps a non-folder argument as it stands; a folder is opened and its descriptor
 * given to a Walker, which appends to the same two lists. With recursion on, the walk loops from
 * folder to entry to descend and back to folder, looking names up relative to the open descriptor
 * rather than by full path.
 */
#include "cli/intake.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

namespace olvanta::cli {
namespace {

constexpr std::string_view kSupportedExtensions[] = {".cer", ".crt", ".pem", ".der", ".pfx",
                                                     ".p12", ".p7b", ".p7c", ".key"};

std::string joinPath(const std::string& folder, const std::string& name) {
  // Avoids a doubled slash: "certs/" and "certs" both give "certs/a.pem", and "/" gives "/a.pem".
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Why an entry that is not a regular file cannot be taken in.
std::string kindReason(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe, not a file";
  if (S_ISSOCK(mode)) return "a socket, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a file";
  return "not a readable file";
}

class Walker {
 public:
  Walker(bool recursive, Inputs& out) : recursive_(recursive), out_(out) {}

  // Walks the folder open at `fd` (taken over), shown as `path`.
  void folder(int fd, const std::string& path) {
    struct stat st;
    // Device and inode identify a folder whatever its path, so one met again in the same walk is
    // passed over silently and a cycle ends.
    if (::fstat(fd, &st) != 0 || !visited_.insert({st.st_dev, st.st_ino}).second) {
      ::close(fd);
      return;
    }
    // The stream owns the descriptor only if this succeeds, hence the explicit close on failure
    // and closedir alone otherwise.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
      ::close(fd);
      out_.skipped.push_back(path + ": the folder cannot be read");
      return;
    }
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error; only errno tells them apart, so it is
    // cleared before each call.
    errno = 0;
    while (dirent* e = ::readdir(dir)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(std::move(name));
      errno = 0;
    }
    const bool complete = errno == 0;
    std::sort(names.begin(), names.end());
    const int dfd = ::dirfd(dir);
    for (const std::string& name : names)
      entry(dfd, path, name);
    ::closedir(dir);
    if (!complete) out_.skipped.push_back(path + ": the folder cannot be read to its end");
  }

 private:
  void entry(int dfd, const std::string& folderPath, const std::string& name) {
    const std::string path = joinPath(folderPath, name);
    struct stat st;
    // Examines the entry itself, not a link's target, so a link to a folder never reaches descend.
    if (::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (SupportedName(name)) out_.skipped.push_back(path + ": not a readable file");
      return;
    }
    if (S_ISDIR(st.st_mode)) {
      if (recursive_) descend(dfd, path, name);
      return;
    }
    // Tested after the folder case, so subfolders need no supported extension.
    if (!SupportedName(name)) return;
    if (S_ISLNK(st.st_mode)) {
      // Overwrites st with the link's target, which the checks below then judge; the path kept is
      // still the link's.
      if (::fstatat(dfd, name.c_str(), &st, 0) != 0) {
        out_.skipped.push_back(
            path + (errno == ELOOP ? ": a symbolic link loop" : ": a symbolic link to nothing"));
        return;
      }
      if (S_ISDIR(st.st_mode)) return;  // links to folders are not followed
    }
    if (!S_ISREG(st.st_mode)) {
      out_.skipped.push_back(path + ": " + kindReason(st.st_mode));
      return;
    }
    out_.paths.push_back(path);
  }

  void descend(int dfd, const std::string& path, const std::string& name) {
    int fd;
    do {
      fd = ::openat(dfd, name.c_str(),
                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      // Swapped for a link or a file since it was listed: passed over.
      if (errno == ELOOP || errno == ENOTDIR) return;
      out_.skipped.push_back(path + ": the folder cannot be read");
      return;
    }
    folder(fd, path);
  }

  bool recursive_;
  Inputs& out_;
  std::set<std::pair<dev_t, ino_t>> visited_;
};

}  // namespace

bool SupportedName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string ext(name.substr(dot));
  // The last dot may belong to a folder: "certs.d/readme" leaves ".d/readme", which is no
  // extension.
  if (ext.find('/') != std::string::npos) return false;
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return std::find(std::begin(kSupportedExtensions), std::end(kSupportedExtensions), ext) !=
         std::end(kSupportedExtensions);
}

Inputs ExpandInputs(const std::vector<std::string>& args, bool recursive) {
  Inputs out;
  for (const std::string& arg : args) {
    struct stat st;
    // c_str() ends at the first NUL, so an argument containing one would be looked up under a
    // shortened name.
    if (arg.find('\0') != std::string::npos || ::stat(arg.c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode)) {
      out.paths.push_back(arg);
      continue;
    }
    int fd;
    do {
      fd = ::open(arg.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      out.skipped.push_back(arg + ": the folder cannot be read");
      continue;
    }
    // Both lists are shared by all arguments, so only their growth shows whether this folder gave
    // anything.
    const std::size_t before = out.paths.size(), skippedBefore = out.skipped.size();
    Walker walker(recursive, out);
    walker.folder(fd, arg);
    if (out.paths.size() == before && out.skipped.size() == skippedBefore)
      out.skipped.push_back(arg + ": no certificate or key files in the folder");
  }
  return out;
}

}  // namespace olvanta::cli
