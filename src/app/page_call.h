// One call of the page as the window receives it: the JSON text of the
// message {"method": name, "args": [...]}, read into the method name and its
// arguments for Dispatch. The shell reads every message with it; the tests
// that look into freed memory run it the same way.
#pragma once

#include <span>
#include <string>

#include "certs/json/json.h"

namespace olvanta::app {

struct PageCall {
  std::string method;                       // "" when the text names none
  json::Value args = json::Value::Array();  // as the message holds it
};

// The call in `text`, parsed once: "method" when it is a string, "args" moved
// out of the parsed message as it is (Dispatch checks its type), everything
// else of the message wiped (json::Value::Wipe). Text that is no JSON object
// gives a call with no method and no arguments, which Dispatch answers with
// its unknown-method error. `text` is overwritten with zeros before the call
// returns; the caller frees it.
PageCall ReadPageCall(std::span<char> text);

}  // namespace olvanta::app
