// The page's calls into App through the JSON bridge: a fuzzed sequence of up
// to eight calls, each "Method\n[arguments JSON]", separated by the file
// separator, runs against a fresh App in the fixtures folder. In the
// arguments "@f0".."@f9" stand for the identifier of the n-th loaded file and
// "@c0".."@c9" for that of the n-th certificate, so that Unlock, RemoveFile
// and Convert reach real files. The fake host answers open dialogs with a
// few fixtures and save dialogs by cancelling or with a fresh path in a
// private temporary folder (removed again after each call).
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/bridge.h"
#include "certs/json/json.h"
#include "fake_host.h"
#include "fuzz_support.h"

using namespace olvanta;

namespace {

std::string& TempDir() {
  static std::string dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "olvanta-fuzz-XXXXXX").string();
    FUZZ_CHECK(mkdtemp(tmpl.data()) != nullptr);
    return tmpl;
  }();
  return dir;
}

// Replaces "@fN" and "@cN" by the identifiers of the current state.
std::string Substitute(std::string args, const json::Value& state) {
  for (std::size_t at = args.find('@'); at != std::string::npos && at + 2 < args.size() + 0;
       at = args.find('@', at + 1)) {
    char kind = args[at + 1], digit = at + 2 < args.size() ? args[at + 2] : 'x';
    if ((kind != 'f' && kind != 'c') || digit < '0' || digit > '9') continue;
    const json::Value* list = kind == 'f' ? state.Find("files") : nullptr;
    if (kind == 'c') {
      const json::Value* a = state.Find("analysis");
      list = a ? a->Find("certificates") : nullptr;
    }
    std::string id = "000000000000000000000000";
    std::size_t n = static_cast<std::size_t>(digit - '0');
    if (list && list->IsArray() && n < list->AsArray().size()) {
      const json::Value* v = list->AsArray()[n].Find("id");
      if (v && v->IsString()) id = v->AsString();
    }
    args.replace(at, 3, id);
  }
  return args;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FUZZ_CHECK(chdir(OLVANTA_TESTDATA_DIR) == 0);
  (void)TempDir();
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(TempDir(), ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::atomic<std::uint8_t> counter{0};
  app::App a([] { return Instant::FromUnix(1780272000); },
             [&counter](std::size_t n) -> Result<Bytes> { return Bytes(n, ++counter); });
  // Open dialogs choose a few fixtures; every other save dialog is cancelled,
  // the others answer a fresh name in the private folder.
  testing::FakeHost host;
  host.openAnswer = {"chain/leaf.pem", "chain/leaf.key", "pkcs12/default.p12"};
  host.onSave = [saves = 0](const app::SaveDialogOptions& o, int) mutable -> Result<std::string> {
    if (++saves % 2) return std::string();
    return TempDir() + "/" + std::to_string(saves) + "-" + app::App::safeBase(o.defaultFilename);
  };
  a.startup(&host, {});

  std::size_t calls = 0;
  fuzz::ForEachPart(fuzz::View(data, size), 8, [&](ByteView part) {
    std::string_view text = AsChars(part);
    std::size_t nl = text.find('\n');
    std::string method(text.substr(0, nl));
    std::string args = nl == std::string_view::npos ? "" : std::string(text.substr(nl + 1));
    auto state = json::Value::Parse(*app::DispatchText(a, "State", "[]"));
    FUZZ_CHECK(state.ok() && state->IsObject());
    args = Substitute(std::move(args), *state);
    auto answer = app::DispatchText(a, method, std::move(args));
    if (answer.ok()) {
      auto v = json::Value::Parse(*answer);
      FUZZ_CHECK(v.ok() && v->IsObject());
    } else {
      FUZZ_CHECK(!answer.error().Message().empty());
    }
    ++calls;
  });
  // Whatever was saved goes again; nothing else is in the folder.
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(TempDir(), ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::error_code ignored;
    std::filesystem::remove(it->path(), ignored);
  }
  std::filesystem::create_directories(TempDir(), ec);
  return 0;
}
