// The page's calls into App through the JSON bridge: a fuzzed sequence of up
// to eight calls, each "Method\n[arguments JSON]", separated by the file
// separator, runs against a fresh App in the fixtures folder, once through
// Dispatch and once through the window's page session on an App of its own
// (same clock, identifiers and dialogs). In the arguments "@f0".."@f9" stand
// for the identifier of the n-th loaded file, "@c0".."@c9" for that of the
// n-th certificate and "@g" for the page session's generation, so that
// Unlock, RemoveFile, Convert, Rows and Certificate reach real files and
// views. The page session must answer what Dispatch answers: the same error,
// or the view in the page form (its lists cut, its generation one more, the
// error beside it when Dispatch failed), and Rows and Certificate answer the
// kept view's entries. The fake host answers open dialogs with a few
// fixtures and save dialogs by cancelling or with a fresh path in a private
// temporary folder (removed again after each call).
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "app/bridge.h"
#include "app/page_session.h"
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

// Replaces "@fN" and "@cN" by the identifiers of the current state and
// "@g" by `generation`.
std::string Substitute(std::string args, const json::Value& state, int64_t generation) {
  for (std::size_t at = args.find('@'); at != std::string::npos && at + 1 < args.size();
       at = args.find('@', at + 1)) {
    char kind = args[at + 1], digit = at + 2 < args.size() ? args[at + 2] : 'x';
    if (kind == 'g') {
      args.replace(at, 2, std::to_string(generation));
      continue;
    }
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

// The view's JSON with the three long lists cut as the page form cuts them.
std::string Cut(const std::string& viewJson) {
  auto v = json::Value::Parse(viewJson);
  FUZZ_CHECK(v.ok() && v->IsObject());
  for (auto& [key, analysis] : v->AsObject())
    if (key == "analysis" && analysis.IsObject())
      for (auto& [list, entries] : analysis.AsObject())
        if ((list == "certificates" || list == "chains" || list == "findings") &&
            entries.AsArray().size() > app::kPageRows)
          entries.AsArray().resize(app::kPageRows);
  return json::Serialize(*v, json::Style::kCompact);
}

bool IsViewMethod(std::string_view m) {
  return m == "State" || m == "OpenFiles" || m == "AddFiles" || m == "Unlock" ||
         m == "RemoveFile" || m == "Clear" || m == "SetExpiringSoonDays";
}

// Checks the page session's answer to `method` against Dispatch's.
void CheckPageAnswer(std::string_view method, const Result<std::string>& want,
                     const Result<std::string>& got, int64_t before, app::PageSession& page) {
  const std::size_t at = got.ok() ? got->rfind(",\"page\":{\"generation\":") : std::string::npos;
  if (at != std::string::npos) {
    FUZZ_CHECK(IsViewMethod(method));
    FUZZ_CHECK(page.generation() == before + 1);
    auto appended = json::Value::Parse("{" + got->substr(at + 1));
    FUZZ_CHECK(appended.ok());
    const json::Value* info = appended->Find("page");
    FUZZ_CHECK(info && info->Find("generation")->AsInt() == before + 1);
    const json::Value* error = appended->Find("error");
    const std::string view = got->substr(0, at) + "}";
    if (want.ok()) {
      FUZZ_CHECK(!error && view == Cut(*want));
    } else {
      FUZZ_CHECK(error && error->AsString() == want.error().Message());
    }
    return;
  }
  FUZZ_CHECK(page.generation() == before);
  if (method == "Rows" || method == "Certificate") {
    if (got.ok()) {
      auto v = json::Value::Parse(*got);
      FUZZ_CHECK(v.ok() && v->IsObject() && v->Find("generation")->AsInt() == before);
    } else {
      FUZZ_CHECK(got.error().Message() == "Invalid arguments for " + std::string(method));
    }
    return;
  }
  FUZZ_CHECK(got.ok() == want.ok());
  if (got.ok()) {
    FUZZ_CHECK(*got == *want);
  } else {
    FUZZ_CHECK(got.error().Message() == want.error().Message());
  }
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
  std::atomic<std::uint8_t> counter{0}, pageCounter{0};
  const auto clock = [] { return Instant::FromUnix(1780272000); };
  app::App a(clock, [&counter](std::size_t n) -> Result<Bytes> { return Bytes(n, ++counter); });
  app::App b(clock,
             [&pageCounter](std::size_t n) -> Result<Bytes> { return Bytes(n, ++pageCounter); });
  app::PageSession page(b);
  // Open dialogs choose a few fixtures; every other save dialog is cancelled,
  // the others answer a fresh name in the private folder.
  testing::FakeHost host, pageHost;
  // Each App saves into a folder of its own, under the same names.
  const std::pair<testing::FakeHost*, std::string> hosts[] = {{&host, "/d/"}, {&pageHost, "/p/"}};
  for (const auto& entry : hosts) {
    const std::string folder = entry.second;
    std::error_code ec;
    std::filesystem::create_directories(TempDir() + folder, ec);
    entry.first->openAnswer = {"chain/leaf.pem", "chain/leaf.key", "pkcs12/default.p12"};
    entry.first->onSave = [saves = 0, folder](const app::SaveDialogOptions& o,
                                              int) mutable -> Result<std::string> {
      if (++saves % 2) return std::string();
      return TempDir() + folder + std::to_string(saves) + "-" +
             app::App::safeBase(o.defaultFilename);
    };
  }
  a.startup(&host, {});
  b.startup(&pageHost, {});

  std::size_t calls = 0;
  fuzz::ForEachPart(fuzz::View(data, size), 8, [&](ByteView part) {
    std::string_view text = AsChars(part);
    std::size_t nl = text.find('\n');
    std::string method(text.substr(0, nl));
    std::string args = nl == std::string_view::npos ? "" : std::string(text.substr(nl + 1));
    auto state = json::Value::Parse(*app::DispatchText(a, "State", "[]"));
    FUZZ_CHECK(state.ok() && state->IsObject());
    const int64_t before = page.generation();
    args = Substitute(std::move(args), *state, before);
    auto parsedArgs =
        args.empty() ? Result<json::Value>(json::Value::Array()) : json::Value::Parse(args);
    auto answer = app::DispatchText(a, method, std::move(args));
    if (answer.ok()) {
      auto v = json::Value::Parse(*answer);
      FUZZ_CHECK(v.ok() && v->IsObject());
    } else {
      FUZZ_CHECK(!answer.error().Message().empty());
    }
    // Arguments that are no JSON never reach the page session: the shell
    // hands it parsed values only.
    if (parsedArgs.ok()) {
      auto got = page.Call(method, std::move(parsedArgs).value());
      CheckPageAnswer(method, answer, got, before, page);
    }
    ++calls;
  });
  // Whatever was saved goes again; nothing else is in the folder.
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(TempDir(), ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::error_code ignored;
    std::filesystem::remove_all(it->path(), ignored);
  }
  std::filesystem::create_directories(TempDir(), ec);
  return 0;
}
