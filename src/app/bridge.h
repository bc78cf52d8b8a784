// Calls from the page, by method name with JSON arguments, answered as JSON
// text. Every shell binds App through this one function.
#pragma once

#include <string>
#include <string_view>

#include "app/app.h"
#include "certs/base/result.h"

namespace olvanta::app {

// The names the page may call, in a fixed order.
inline constexpr const char* kMethods[] = {"AddFiles",
                                           "Clear",
                                           "Convert",
                                           "ExportReport",
                                           "OpenFiles",
                                           "RemoveFile",
                                           "SetExpiringSoonDays",
                                           "State",
                                           "Unlock"};

// Runs `method` of `app` with the JSON array `argsJson` as its arguments and
// answers the compact JSON of the View or SaveResult, or the command's error
// (whose message is all the page receives). Arguments of the wrong number or
// type give an error naming the method. Password arguments are wiped after
// the call.
Result<std::string> Dispatch(App& app, std::string_view method, std::string argsJson);

}  // namespace olvanta::app
