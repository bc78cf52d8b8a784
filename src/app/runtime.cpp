/*
 * Decides whether an installed runtime is recent enough to start with. checkRuntime asks the
 * provider for a version, compares it with the required minimum through CompareVersions, and turns
 * each way of failing into its own message.
 */
#include "app/runtime.h"

#include <charconv>
#include <vector>

namespace olvanta::app {

namespace {

// Gives exactly four numbers, filling up with zeros: "2.40" becomes 2, 40, 0, 0 and so equals
// "2.40.0".
Result<std::vector<uint64_t>> ParseVersion(std::string_view v) {
  std::vector<uint64_t> parts;
  std::size_t i = 0;
  while (true) {
    std::size_t j = v.find('.', i);
    if (j == std::string_view::npos) j = v.size();
    std::string_view part = v.substr(i, j - i);
    uint64_t n = 0;
    auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
    // The whole part must be digits that fit 64 bits, so "2..1", "2.40." and "2.4rc1" are all
    // errors.
    if (part.empty() || ec != std::errc() || p != part.data() + part.size())
      return Error("Invalid version " + std::string(v));
    parts.push_back(n);
    if (j == v.size()) break;
    i = j + 1;
  }
  if (parts.size() > 4) return Error("Invalid version " + std::string(v));
  parts.resize(4, 0);
  return parts;
}

}  // namespace

Result<int> CompareVersions(std::string_view a, std::string_view b) {
  OLV_ASSIGN_OR_RETURN(auto va, ParseVersion(a));
  OLV_ASSIGN_OR_RETURN(auto vb, ParseVersion(b));
  // Parts compare as numbers, first difference deciding: 2.9 is below 2.40 because 9 < 40.
  for (int i = 0; i < 4; ++i) {
    if (va[i] < vb[i]) return -1;
    if (va[i] > vb[i]) return 1;
  }
  return 0;
}

Status checkRuntime(const VersionProvider& installed, const RuntimeRequirement& req) {
  Result<std::string> version = installed();
  if (!version.ok()) {
    std::string msg = req.queryFailedTemplate;
    // Only the first %w is replaced; a template without one is used unchanged.
    std::size_t at = msg.find("%w");
    if (at != std::string::npos) msg.replace(at, 2, version.error().Message());
    return Error(msg);
  }
  if (version->empty()) return Error(req.missingMessage);
  // A version that cannot be parsed returns here with the parse error, not the outdated message.
  OLV_ASSIGN_OR_RETURN(int cmp, CompareVersions(*version, req.minimum));
  if (cmp < 0) return Error(req.outdatedMessage);
  return Ok();
}

RuntimeRequirement WebKitGtkRequirement() {
  return RuntimeRequirement{
      "2.40.0",
      "Olvanta requires the WebKitGTK 4.1 runtime (version 2.40 or later). Install the package "
      "libwebkit2gtk-4.1-0 and restart. Nothing is downloaded or installed automatically",
      "Update the WebKitGTK 4.1 runtime to version 2.40 or later before starting Olvanta. No "
      "automatic installation will occur",
      "Cannot check the WebKitGTK runtime: %w. Nothing will be downloaded automatically",
  };
}

}  // namespace olvanta::app
