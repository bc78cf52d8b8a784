/*
 * Turns a method name and JSON arguments into a call on App, and the answer into JSON text.
 * DispatchText parses the text and hands it to Dispatch, which leaves the argument checks and the
 * call to RunCommand and then serialises the result. RunCommand stops one step earlier, so its
 * caller can still see a view and its error together.
 */
#include "app/bridge.h"

#include "certs/json/json.h"

namespace olvanta::app {

Error BadArguments(std::string_view method) {
  return Error("Invalid arguments for " + std::string(method));
}

namespace {

template <class T>
Result<CommandAnswer> Answer(Result<T> r) {
  if (!r.ok()) return r.error();
  return CommandAnswer(std::move(r).value());
}

Result<CommandAnswer> Answer(View v) {
  return CommandAnswer(ViewAnswer(std::move(v)));
}

// A bare View is no alternative of CommandAnswer, so a successful result goes on to the View
// overload, which wraps it in a ViewAnswer. Being no template, this overload is preferred to the
// generic one for Result<View>.
Result<CommandAnswer> Answer(Result<View> r) {
  if (!r.ok()) return r.error();
  return Answer(std::move(r).value());
}

Result<CommandAnswer> Answer(ViewAnswer r) {
  return CommandAnswer(std::move(r));
}

}  // namespace

Result<CommandAnswer> RunCommand(App& app, std::string_view method, json::Value args) {
  // The destructor runs on every return path, after the command has finished with the strings that
  // a refers to.
  struct Wipe {
    json::Value& v;
    ~Wipe() { v.Wipe(); }
  } wipe{args};
  if (!args.IsArray()) return BadArguments(method);
  const auto& a = args.AsArray();
  auto isString = [&](std::size_t i) { return i < a.size() && a[i].IsString(); };
  auto arity = [&](std::size_t n) { return a.size() == n; };

  if (method == "State" && arity(0)) return Answer(app.State());
  if (method == "Clear" && arity(0)) return Answer(app.Clear());
  if (method == "OpenFiles" && arity(0)) return Answer(app.OpenFiles());
  // The whole list is checked before App is called, so a single element that is no string stops
  // the command before it starts.
  if (method == "AddFiles" && arity(1) && a[0].IsArray()) {
    std::vector<std::string> paths;
    for (const json::Value& p : a[0].AsArray()) {
      if (!p.IsString()) return BadArguments(method);
      paths.push_back(p.AsString());
    }
    return Answer(app.AddFiles(paths));
  }
  if (method == "Unlock" && arity(2) && isString(0) && isString(1))
    return Answer(app.Unlock(a[0].AsString(), a[1].AsString()));
  if (method == "RemoveFile" && arity(1) && isString(0))
    return Answer(app.RemoveFile(a[0].AsString()));
  // A whole number in the range of int64: 7.5 or 1e3 is no number of days.
  if (method == "SetExpiringSoonDays" && arity(1) && a[0].IsInt())
    return Answer(app.SetExpiringSoonDays(a[0].AsInt()));
  if (method == "Convert" && arity(3) && isString(0) && isString(1) && isString(2))
    return Answer(app.Convert(a[0].AsString(), a[1].AsString(), a[2].AsString()));
  if (method == "ExportReport" && arity(1) && isString(0))
    return Answer(app.ExportReport(a[0].AsString()));
  // A known name gets here only when its arguments did not fit: Clear with one argument gives the
  // argument error, a name outside kMethods the unknown-method error.
  for (const char* m : kMethods)
    if (method == m) return BadArguments(method);
  return Error("Unknown method " + std::string(method));
}

Result<std::string> Dispatch(App& app, std::string_view method, json::Value args) {
  Result<CommandAnswer> r = RunCommand(app, method, std::move(args));
  if (!r.ok()) return r.error();
  if (const auto* v = std::get_if<ViewAnswer>(&*r)) {
    // The page is answered the error alone when there is one.
    if (!v->ok()) return v->error();
    return ToJson(v->view());
  }
  return ToJson(std::get<SaveResult>(*r));
}

Result<std::string> DispatchText(App& app, std::string_view method, std::string argsJson) {
  struct Wipe {
    std::string& s;
    ~Wipe() { SecureWipe(s); }
  } wipe{argsJson};
  if (argsJson.empty()) return Dispatch(app, method, json::Value::Array());
  auto parsed = json::Value::Parse(argsJson);
  if (!parsed.ok()) return BadArguments(method);
  return Dispatch(app, method, std::move(parsed).value());
}

}  // namespace olvanta::app
