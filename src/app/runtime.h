// The check that the web runtime hosting the page is recent enough.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "certs/base/result.h"

namespace olvanta::app {

// Compares two dotted versions of up to four numbers, left to right
// numerically (missing numbers count as 0): negative, zero or positive as `a`
// is lower, equal or higher. An unreadable version is an error.
Result<int> CompareVersions(std::string_view a, std::string_view b);

// The texts and the minimum version of one runtime.
struct RuntimeRequirement {
  std::string minimum;
  std::string missingMessage;       // no runtime installed
  std::string outdatedMessage;      // installed but older than the minimum
  std::string queryFailedTemplate;  // "...%w...": the version could not be asked for
};

// The installed runtime's version ("" when none is installed) or an error.
using VersionProvider = std::function<Result<std::string>()>;

// `checkRuntime`: no error when the provider answers a version at or above
// the minimum; else the matching message.
Status checkRuntime(const VersionProvider& installed, const RuntimeRequirement& requirement);

// The WebKitGTK 4.1 runtime this program runs on, at least 2.40.0.
RuntimeRequirement WebKitGtkRequirement();

}  // namespace olvanta::app
