// Calls from the page, by method name with JSON arguments, answered as JSON
// text. Every shell binds App through Dispatch.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "app/app.h"
#include "certs/base/result.h"
#include "certs/json/json.h"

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

// The error of a call whose arguments are of the wrong number or type:
// "Invalid arguments for <method>".
Error BadArguments(std::string_view method);

// What a command answers before it becomes text: the view (with the error
// of a command that changed the state and failed too, ViewAnswer) or the
// SaveResult of a save command.
using CommandAnswer = std::variant<ViewAnswer, SaveResult>;

// Runs `method` of `app` with the JSON array `args` under the rules of
// Dispatch and answers the command's answer, or Dispatch's error: the
// argument error naming the method, the unknown method, or the error of a
// command that answers no view (AddFiles failing outright, Convert,
// ExportReport). Every string of `args` is wiped before the call returns.
Result<CommandAnswer> RunCommand(App& app, std::string_view method, json::Value args);

// Runs `method` of `app` with the JSON array `args` as its arguments and
// answers the compact JSON of the View or SaveResult, or the command's error
// (whose message is all the page receives). Arguments of the wrong number or
// type give an error naming the method. Every string of `args`, passwords
// among them, is wiped before the call returns (json::Value::Wipe).
Result<std::string> Dispatch(App& app, std::string_view method, json::Value args);
// Text is no JSON array: a caller with JSON text uses DispatchText.
Result<std::string> Dispatch(App&, std::string_view, const char*) = delete;
Result<std::string> Dispatch(App&, std::string_view, std::string) = delete;

// Dispatch with the arguments as JSON text ("" for none); text that is no
// valid JSON gives the method's argument error. The text is wiped too.
Result<std::string> DispatchText(App& app, std::string_view method, std::string argsJson);

}  // namespace olvanta::app
