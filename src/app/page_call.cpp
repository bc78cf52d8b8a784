#include "app/page_call.h"

#include <string_view>
#include <utility>

#include "certs/base/bytes.h"

namespace olvanta::app {

PageCall ReadPageCall(std::span<char> text) {
  PageCall call;
  Result<json::Value> parsed = json::Value::Parse(std::string_view(text.data(), text.size()));
  SecureWipe(text.data(), text.size());
  if (!parsed.ok()) return call;
  if (parsed->IsObject()) {
    const json::Value* m = parsed->Find("method");
    if (m && m->IsString()) call.method = m->AsString();
    // Moved, not copied: the strings keep their buffers (member names are
    // unique in a parsed object).
    for (json::Value::Member& member : parsed->AsObject())
      if (member.first == "args") call.args = std::move(member.second);
  }
  parsed->Wipe();
  return call;
}

}  // namespace olvanta::app
