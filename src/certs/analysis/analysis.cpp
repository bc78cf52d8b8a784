/*
 * Gives the analysis values their texts and puts findings in order. Sorting works on severity
 * ranks, which index its counters, while counting keys its map by severity text.
 */
#include "certs/analysis/analysis.h"

#include <algorithm>
#include <array>
#include <ostream>

namespace olvanta::certs {

std::optional<Severity> Severity::FromText(std::string_view text) {
  // The empty severity is not tried, so an empty text gives nullopt.
  for (Value v : {kError, kWarning, kInfo, kOk})
    if (Severity(v).Text() == text) return Severity(v);
  return std::nullopt;
}

std::string_view Severity::Text() const {
  switch (v_) {
    case kError:
      return "error";
    case kWarning:
      return "warning";
    case kInfo:
      return "info";
    case kOk:
      return "ok";
    default:
      return "";
  }
}

std::ostream& operator<<(std::ostream& os, Severity s) {
  return os << s.Text();
}

std::ostream& operator<<(std::ostream& os, Validity v) {
  return os << v.Text();
}

std::ostream& operator<<(std::ostream& os, ChainStatus s) {
  return os << s.Text();
}

const std::string& LeafId(const std::vector<CertificateInfo>& certificates, const Chain& chain) {
  // Static because a reference is returned; otherwise the reference points into `certificates`.
  static const std::string kNone;
  return chain.links.empty() ? kNone : certificates[chain.links.front().certificate].id;
}

void SortFindings(std::vector<Finding>& findings) {
  // A counting sort by rank, stable, that moves the findings in place along
  // the cycles of the permutation: a position per finding instead of a
  // second list of findings.
  const std::size_t n = findings.size();
  // Counts sit one slot above their rank, so the running sums turn start[r] into the first
  // position of rank r. Ranks 1, 0, 1 give starts 0, 1, 3 and destinations 1, 0, 2.
  std::array<std::size_t, Severity::kNone + 2> start{};
  for (const Finding& f : findings)
    ++start[f.severity.Rank() + 1];
  for (std::size_t r = 1; r < start.size(); ++r)
    start[r] += start[r - 1];
  std::vector<std::size_t> dest(n);
  for (std::size_t i = 0; i < n; ++i)
    dest[i] = start[findings[i].severity.Rank()]++;
  for (std::size_t i = 0; i < n; ++i) {
    // Each swap settles one finding at its destination j, so the loop ends. Both arrays must swap
    // together.
    while (dest[i] != i) {
      const std::size_t j = dest[i];
      std::swap(findings[i], findings[j]);
      std::swap(dest[i], dest[j]);
    }
  }
}

SeverityCounts CountFindings(const std::vector<Finding>& findings) {
  SeverityCounts counts;
  for (const Finding& f : findings)
    ++counts[f.severity];
  return counts;
}

}  // namespace olvanta::certs
