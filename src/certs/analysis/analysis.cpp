#include "certs/analysis/analysis.h"

#include <algorithm>
#include <ostream>

namespace olvanta::certs {

std::optional<Severity> Severity::FromText(std::string_view text) {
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

void SortFindings(std::vector<Finding>& findings) {
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    return a.severity.Rank() < b.severity.Rank();
  });
}

SeverityCounts CountFindings(const std::vector<Finding>& findings) {
  SeverityCounts counts;
  for (const Finding& f : findings)
    ++counts[f.severity];
  return counts;
}

}  // namespace olvanta::certs
