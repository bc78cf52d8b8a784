#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>

#include "certs/base/text.h"
#include "certs/read/read.h"

namespace olvanta::certs {

namespace {

namespace fs = std::filesystem;

struct FoldPair {
  std::int32_t from;
  std::int32_t to;
};

constexpr FoldPair kFoldTable[] = {
#include "certs/read/casefold_table.inc"
};

#ifdef _WIN32
constexpr bool kPathsFoldCase = true;
#else
constexpr bool kPathsFoldCase = false;
#endif

// The absolute, lexically normalised text of `path` (no "." or ".."
// components, no repeated or trailing separators), or false.
bool absoluteText(std::string_view path, std::string& out) {
  if (path.empty()) return false;
  std::error_code ec;
#ifdef _WIN32
  // Paths are UTF-8 text here; the native form is UTF-16.
  fs::path native(std::u8string(path.begin(), path.end()));
#else
  fs::path native(path);
#endif
  fs::path abs = fs::absolute(native, ec);
  if (ec || abs.empty()) return false;
  fs::path norm = abs.lexically_normal();
  // "/a/b/" normalises to "/a/b/" (an empty last component): drop it.
  if (!norm.has_filename() && norm.has_relative_path()) norm = norm.parent_path();
#ifdef _WIN32
  std::u8string text = norm.u8string();
  out.assign(text.begin(), text.end());
#else
  out = norm.string();
#endif
  return true;
}

}  // namespace

int32_t SimpleFold(int32_t cp) {
  const FoldPair* end = std::end(kFoldTable);
  const FoldPair* it = std::lower_bound(std::begin(kFoldTable), end, cp,
                                        [](const FoldPair& p, int32_t v) { return p.from < v; });
  return it != end && it->from == cp ? it->to : cp;
}

bool SamePathText(std::string_view a, std::string_view b, bool foldCase) {
  if (!foldCase) return a == b;
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const std::size_t i0 = i, j0 = j;
    int32_t ca = DecodeUtf8(a, i);
    int32_t cb = DecodeUtf8(b, j);
    if (ca < 0 || cb < 0) {
      // An invalid byte matches only the same invalid byte.
      if (ca != cb || a[i0] != b[j0]) return false;
      continue;
    }
    if (ca != cb && SimpleFold(ca) != SimpleFold(cb)) return false;
  }
  return i == a.size() && j == b.size();
}

bool SamePath(std::string_view a, std::string_view b) {
  std::string absA, absB;
  if (!absoluteText(a, absA) || !absoluteText(b, absB)) return false;
  if (SamePathText(absA, absB, kPathsFoldCase)) return true;
  std::error_code ec;
#ifdef _WIN32
  bool same = fs::equivalent(fs::path(std::u8string(absA.begin(), absA.end())),
                             fs::path(std::u8string(absB.begin(), absB.end())), ec);
#else
  bool same = fs::equivalent(fs::path(absA), fs::path(absB), ec);
#endif
  return !ec && same;
}

}  // namespace olvanta::certs
