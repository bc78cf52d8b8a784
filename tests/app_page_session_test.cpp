// The page session: its view answers are the bytes of the View's JSON with
// the three long lists cut and the page member appended, and the rest of the
// lists comes from Rows and Certificate exactly as the View holds it, over a
// real workspace of several hundred certificates (the committed fixtures).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/bridge.h"
#include "app/page_session.h"
#include "certs/json/json.h"
#include "fake_host.h"
#include "test_support.h"

namespace olvanta::app {
namespace {

using olvanta::testing::FakeHost;
using olvanta::testing::TestData;

Instant Now() {
  return Instant::FromCivil({2026, 6, 1});
}

// Identifiers that repeat from one App to the next, so two Apps given the
// same commands answer the same bytes.
App::RandomSource Counting() {
  return [n = std::make_shared<uint32_t>(0)](std::size_t size) -> Result<Bytes> {
    Bytes out(size, 0);
    const uint32_t k = ++*n;
    for (std::size_t i = 0; i < 4 && i < size; ++i)
      out[i] = static_cast<uint8_t>(k >> (8 * i));
    return out;
  };
}

// Every certificate and key file of the committed fixtures (the hostile ones
// aside): several hundred certificates, chains of every status, keys with
// and without their certificate, PKCS#12 files waiting for a password.
const std::vector<std::string>& Workspace() {
  static const std::vector<std::string> paths = [] {
    std::vector<std::string> out;
    const std::set<std::string> kinds = {".pem", ".crt", ".cer", ".der", ".p7b",
                                         ".p7c", ".key", ".pfx", ".p12"};
    for (const auto& e : std::filesystem::recursive_directory_iterator(TestData(""))) {
      const std::string p = e.path().string();
      if (e.is_regular_file() && kinds.count(e.path().extension().string()) &&
          p.find("/hostile/") == std::string::npos)
        out.push_back(p);
    }
    std::sort(out.begin(), out.end());
    return out;
  }();
  return paths;
}

json::Value PathsArgs(const std::vector<std::string>& paths) {
  json::Value list = json::Value::Array();
  for (const std::string& p : paths)
    list.Push(p);
  return json::Value::Array().Push(std::move(list));
}

json::Value Args(std::initializer_list<json::Value> values) {
  json::Value a = json::Value::Array();
  for (const json::Value& v : values)
    a.Push(v);
  return a;
}

json::Value Parse(const std::string& text) {
  auto v = json::Value::Parse(text);
  EXPECT_TRUE(v.ok()) << text.substr(0, 200);
  return v.ok() ? std::move(v).value() : json::Value();
}

std::string Compact(const json::Value& v) {
  return json::Serialize(v, json::Style::kCompact);
}

// A page form split into the view's bytes (with the closing brace) and what
// was appended after them.
struct Split {
  std::string view;
  std::string appended;
};

Split SplitPage(const std::string& page) {
  const std::size_t at = page.rfind(",\"page\":{\"generation\":");
  EXPECT_NE(at, std::string::npos) << page.substr(0, 200);
  if (at == std::string::npos) return {};
  return {page.substr(0, at) + "}", page.substr(at + 1, page.size() - at - 2)};
}

constexpr const char* kLists[] = {"certificates", "chains", "findings"};

json::Value& AnalysisMember(json::Value& view, std::string_view list) {
  for (auto& [key, value] : view.AsObject())
    if (key == "analysis")
      for (auto& [k, v] : value.AsObject())
        if (k == list) return v;
  ADD_FAILURE() << "no analysis." << list;
  static json::Value none;
  return none;
}

// The text between "rows": and the closing brace of a Rows answer, without
// the brackets; "" for no rows.
std::string RowsText(const std::string& answer) {
  const std::size_t at = answer.find(",\"rows\":[");
  EXPECT_NE(at, std::string::npos) << answer.substr(0, 200);
  if (at == std::string::npos) return {};
  const std::size_t from = at + 9;
  EXPECT_EQ(answer.substr(answer.size() - 2), "]}");
  return answer.substr(from, answer.size() - 2 - from);
}

class PageSessionWorkspace : public ::testing::Test {
 protected:
  PageSessionWorkspace()
      : forPage(Now, Counting(), kUnlimitedFiles),
        forDispatch(Now, Counting(), kUnlimitedFiles),
        page(forPage) {}

  App forPage;
  App forDispatch;
  PageSession page;
};

// The page form of a large view: the View's JSON byte for byte with each
// long list cut to its first rows, then the page member with the whole
// lengths and the keys' owners; Rows in pieces of any size give the whole
// lists byte for byte, and Certificate finds every certificate.
TEST_F(PageSessionWorkspace, PageFormRowsAndCertificateRebuildTheView) {
  Result<std::string> full = Dispatch(forDispatch, "AddFiles", PathsArgs(Workspace()));
  Result<std::string> cut = page.Call("AddFiles", PathsArgs(Workspace()));
  ASSERT_TRUE(full.ok()) << full.error().Message();
  ASSERT_TRUE(cut.ok()) << cut.error().Message();
  EXPECT_LT(cut->size(), full->size() / 4);

  // The View's text is the compact writing of its own tree, so the cut tree
  // written again is the expected bytes.
  json::Value view = Parse(*full);
  ASSERT_EQ(Compact(view), *full);
  std::map<std::string, json::Value> whole;
  for (const char* list : kLists) {
    json::Value& entries = AnalysisMember(view, list);
    whole[list] = entries;
    if (entries.AsArray().size() > kPageRows) entries.AsArray().resize(kPageRows);
  }
  ASSERT_GT(whole["certificates"].AsArray().size(), 300u);
  ASSERT_GT(whole["chains"].AsArray().size(), kPageRows);
  ASSERT_GT(whole["findings"].AsArray().size(), kPageRows);
  const Split split = SplitPage(*cut);
  EXPECT_EQ(split.view, Compact(view));

  // The page member: generation 1, the whole lengths, each key's owner once.
  json::Value pageMember = Parse("{" + split.appended + "}");
  const json::Value* info = pageMember.Find("page");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->Find("generation")->AsInt(), 1);
  for (const char* list : kLists)
    EXPECT_EQ(info->Find(list)->AsInt(), static_cast<int64_t>(whole[list].AsArray().size()))
        << list;
  json::Value owners = json::Value::Array();
  std::set<std::string> seen;
  const json::Value* keys = view.Find("analysis")->Find("keys");
  for (const json::Value& k : keys->AsArray()) {
    const json::Value* id = k.Find("certificateId");
    if (!id || !seen.insert(id->AsString()).second) continue;
    for (const json::Value& c : whole["certificates"].AsArray())
      if (c.Find("id")->AsString() == id->AsString())
        owners.Push(json::Value::Object()
                        .Set("certificateId", *id)
                        .Set("subjectName", *c.Find("subjectName")));
  }
  ASSERT_GT(owners.AsArray().size(), 3u);
  EXPECT_EQ(*info->Find("keyOwners"), owners);
  EXPECT_EQ(pageMember.Find("error"), nullptr);

  // Rows in pieces of several sizes, past the end too.
  for (const char* list : kLists) {
    const std::string expected = Compact(whole[list]);
    const int64_t n = static_cast<int64_t>(whole[list].AsArray().size());
    for (int64_t piece : {1, 7, 60, 500}) {
      SCOPED_TRACE(std::string(list) + " in pieces of " + std::to_string(piece));
      std::string joined;
      for (int64_t start = 0; start < n + piece; start += piece) {
        Result<std::string> r = page.Call("Rows", Args({1, list, start, piece}));
        ASSERT_TRUE(r.ok()) << r.error().Message();
        ASSERT_EQ(r->rfind("{\"generation\":1,\"list\":\"" + std::string(list) +
                               "\",\"start\":" + std::to_string(start) + ",\"rows\":[",
                           0),
                  0u)
            << *r;
        const std::string rows = RowsText(*r);
        if (start >= n) {
          EXPECT_EQ(rows, "");
        }
        if (rows.empty()) continue;
        if (!joined.empty()) joined += ",";
        joined += rows;
      }
      EXPECT_EQ("[" + joined + "]", expected);
    }
  }

  // Every certificate by its id, with its index and its bytes.
  const auto& certificates = whole["certificates"].AsArray();
  for (std::size_t i = 0; i < certificates.size(); ++i) {
    const std::string& id = certificates[i].Find("id")->AsString();
    Result<std::string> r = page.Call("Certificate", Args({1, id}));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, "{\"generation\":1,\"index\":" + std::to_string(i) +
                      ",\"certificate\":" + Compact(certificates[i]) + "}");
  }
  EXPECT_EQ(*page.Call("Certificate", Args({1, "no-such-id"})),
            "{\"generation\":1,\"index\":-1,\"certificate\":null}");

  // A new view makes the old generation stale for both methods; the
  // answers name the current one.
  ASSERT_TRUE(page.Call("SetExpiringSoonDays", Args({7})).ok());
  EXPECT_EQ(page.generation(), 2);
  EXPECT_EQ(*page.Call("Rows", Args({1, "chains", 0, 5})),
            "{\"generation\":2,\"list\":\"chains\",\"start\":0,\"rows\":null}");
  EXPECT_EQ(*page.Call("Certificate", Args({1, certificates[0].Find("id")->AsString()})),
            "{\"generation\":2,\"index\":-1,\"certificate\":null,\"stale\":true}");
  EXPECT_EQ(*page.Call("Rows", Args({3, "chains", 0, 5})),
            "{\"generation\":2,\"list\":\"chains\",\"start\":0,\"rows\":null}");
  Result<std::string> fresh = page.Call("Rows", Args({2, "findings", 0, 1}));
  ASSERT_TRUE(fresh.ok());
  EXPECT_NE(fresh->find("\"rows\":[{"), std::string::npos);
}

// Each view command answers the page form of exactly Dispatch's view (the
// lists here are short, so nothing is cut) with one generation more; the
// other commands and every error answer exactly as Dispatch does.
TEST(PageSession, AnswersAsDispatchWithThePageMember) {
  App a(Now, Counting()), b(Now, Counting());
  FakeHost hostA, hostB;
  a.startup(&hostA, {});
  b.startup(&hostB, {});
  PageSession page(a);
  const std::string chain = TestData("app/chain.pfx");
  struct Call {
    const char* method;
    json::Value args;
  };
  const std::vector<Call> calls = {
      {"State", Args({})},
      {"AddFiles", PathsArgs({TestData("app/leaf.pem"), TestData("app/leaf.key"), chain,
                              "/nonexistent/a.pem"})},
      {"SetExpiringSoonDays", Args({90})},
      {"SetExpiringSoonDays", Args({7.5})},
      {"SetExpiringSoonDays", Args({"30"})},
      {"AddFiles", Args({Args({1})})},
      {"RemoveFile", Args({"nope"})},
      {"Unlock", Args({"abc", "a password"})},
      {"Unlock", Args({"abc"})},
      {"OpenFiles", Args({})},
      {"Convert", Args({"abc", "nope", ""})},
      {"ExportReport", Args({"html"})},
      {"ExportReport", Args({7})},
      {"State", json::Value::Object()},
      {"Rows", json::Value::Object()},
      {"Nope", Args({})},
      {"", Args({})},
      {"Clear", Args({})},
  };
  int64_t generation = 0;
  for (const Call& c : calls) {
    SCOPED_TRACE(std::string(c.method) + " " + Compact(c.args));
    Result<std::string> want = Dispatch(b, c.method, c.args);
    Result<std::string> got = page.Call(c.method, c.args);
    const bool answersView =
        got.ok() && got->find(",\"page\":{\"generation\":") != std::string::npos;
    if (answersView) {
      ++generation;
      const Split split = SplitPage(*got);
      json::Value appended = Parse("{" + split.appended + "}");
      EXPECT_EQ(appended.Find("page")->Find("generation")->AsInt(), generation);
      if (const json::Value* error = appended.Find("error")) {
        // A failed command that still answers a view: Dispatch answers the
        // error alone, and the view is the state after it.
        ASSERT_FALSE(want.ok());
        EXPECT_EQ(error->AsString(), want.error().Message());
        EXPECT_EQ(split.view, *Dispatch(b, "State", Args({})));
      } else {
        ASSERT_TRUE(want.ok()) << want.error().Message();
        EXPECT_EQ(split.view, *want);
      }
    } else if (want.ok()) {
      ASSERT_TRUE(got.ok()) << got.error().Message();
      EXPECT_EQ(*got, *want);
    } else {
      ASSERT_FALSE(got.ok()) << *got;
      EXPECT_EQ(got.error().Message(), want.error().Message());
    }
  }
  EXPECT_EQ(page.generation(), generation);
  EXPECT_EQ(generation, 7);
  EXPECT_EQ(Dispatch(b, "Rows", Args({1, "chains", 0, 1})).error().Message(),
            "Unknown method Rows");
}

// A failed unlock answers the view (the file still waiting, with the
// message as its reason) and the error together; so does an empty
// password, and the right one answers the unlocked view alone.
TEST(PageSession, FailedUnlockAnswersTheViewAndTheError) {
  App app(Now);
  PageSession page(app);
  Result<std::string> added = page.Call("AddFiles", PathsArgs({TestData("app/chain.pfx")}));
  ASSERT_TRUE(added.ok());
  const std::string id =
      Parse(SplitPage(*added).view).Find("files")->AsArray()[0].Find("id")->AsString();
  struct Try {
    const char* password;
    const char* error;  // nullptr: none
    const char* state;
  };
  for (const Try& t :
       {Try{"", "Enter the password for chain.pfx", "password"},
        Try{"wrong-pass", "Incorrect password. Check the password and try again", "password"},
        Try{"test-pass", nullptr, "ready"}}) {
    SCOPED_TRACE(t.password);
    Result<std::string> r = page.Call("Unlock", Args({id, t.password}));
    ASSERT_TRUE(r.ok()) << r.error().Message();
    const Split split = SplitPage(*r);
    json::Value view = Parse(split.view);
    json::Value appended = Parse("{" + split.appended + "}");
    EXPECT_EQ(view.Find("files")->AsArray()[0].Find("state")->AsString(), t.state);
    if (t.error) {
      ASSERT_NE(appended.Find("error"), nullptr);
      EXPECT_EQ(appended.Find("error")->AsString(), t.error);
    } else {
      EXPECT_EQ(appended.Find("error"), nullptr);
    }
  }
}

struct BadArgs {
  const char* name;
  const char* method;
  const char* args;
};

const BadArgs kBadArgs[] = {
    {"RowsNone", "Rows", "[]"},
    {"RowsThree", "Rows", "[1,\"chains\",0]"},
    {"RowsFive", "Rows", "[1,\"chains\",0,1,1]"},
    {"RowsGenerationText", "Rows", "[\"1\",\"chains\",0,1]"},
    {"RowsGenerationFraction", "Rows", "[1.5,\"chains\",0,1]"},
    {"RowsUnknownList", "Rows", "[1,\"keys\",0,1]"},
    {"RowsListNotText", "Rows", "[1,2,0,1]"},
    {"RowsStartNegative", "Rows", "[1,\"chains\",-1,1]"},
    {"RowsStartFraction", "Rows", "[1,\"chains\",0.5,1]"},
    {"RowsCountZero", "Rows", "[1,\"chains\",0,0]"},
    {"RowsCountTooLarge", "Rows", "[1,\"chains\",0,501]"},
    {"RowsCountExponent", "Rows", "[1,\"chains\",0,1e2]"},
    {"RowsNotArray", "Rows", "{\"generation\":1}"},
    {"CertificateNone", "Certificate", "[]"},
    {"CertificateIdNotText", "Certificate", "[1,2]"},
    {"CertificateGenerationText", "Certificate", "[\"1\",\"id\"]"},
    {"CertificateThree", "Certificate", "[1,\"id\",1]"},
};

class PageSessionBadArgs : public ::testing::TestWithParam<BadArgs> {};

TEST_P(PageSessionBadArgs, NameTheMethod) {
  App app(Now);
  PageSession page(app);
  ASSERT_TRUE(page.Call("State", Args({})).ok());
  Result<std::string> r = page.Call(GetParam().method, Parse(GetParam().args));
  ASSERT_FALSE(r.ok()) << *r;
  EXPECT_EQ(r.error().Message(), "Invalid arguments for " + std::string(GetParam().method));
}

INSTANTIATE_TEST_SUITE_P(PageSession, PageSessionBadArgs, ::testing::ValuesIn(kBadArgs),
                         [](const auto& info) { return std::string(info.param.name); });

// Before any view, every generation is stale; the largest count is taken.
TEST(PageSession, BeforeTheFirstViewAndAtTheLargestCount) {
  App app(Now);
  PageSession page(app);
  EXPECT_EQ(page.generation(), 0);
  EXPECT_EQ(*page.Call("Rows", Args({0, "certificates", 0, 1})),
            "{\"generation\":0,\"list\":\"certificates\",\"start\":0,\"rows\":null}");
  EXPECT_EQ(*page.Call("Certificate", Args({0, "x"})),
            "{\"generation\":0,\"index\":-1,\"certificate\":null,\"stale\":true}");
  ASSERT_TRUE(page.Call("State", Args({})).ok());
  EXPECT_EQ(*page.Call("Rows", Args({1, "findings", 9223372036854775807, kMaxRowsPerCall})),
            "{\"generation\":1,\"list\":\"findings\",\"start\":9223372036854775807,\"rows\":[]}");
}

// An analysis that cannot be written (a clock past the year 9999) answers
// null as the View does; the page then has no rows to ask for.
TEST(PageSession, AnAnalysisThatCannotBeWrittenHasNoRows) {
  const auto late = [] { return Instant::FromCivil({10000, 1, 1}); };
  App a(late, Counting()), b(late, Counting());
  PageSession page(a);
  Result<std::string> got = page.Call("AddFiles", PathsArgs({TestData("app/leaf.pem")}));
  Result<std::string> want = Dispatch(b, "AddFiles", PathsArgs({TestData("app/leaf.pem")}));
  ASSERT_TRUE(got.ok() && want.ok());
  ASSERT_NE(want->find("\"analysis\":null"), std::string::npos);
  const Split split = SplitPage(*got);
  EXPECT_EQ(split.view, *want);
  EXPECT_EQ(split.appended,
            "\"page\":{\"generation\":1,\"certificates\":0,\"chains\":0,\"findings\":0,"
            "\"keyOwners\":[]}");
  EXPECT_EQ(*page.Call("Rows", Args({1, "certificates", 0, 10})),
            "{\"generation\":1,\"list\":\"certificates\",\"start\":0,\"rows\":[]}");
  // The certificate's id where the analysis can be written.
  App c(Now, Counting());
  const std::string id = Parse(*Dispatch(c, "AddFiles", PathsArgs({TestData("app/leaf.pem")})))
                             .Find("analysis")
                             ->Find("certificates")
                             ->AsArray()[0]
                             .Find("id")
                             ->AsString();
  EXPECT_EQ(*page.Call("Certificate", Args({1, id})),
            "{\"generation\":1,\"index\":-1,\"certificate\":null}");
}

// While the open dialog waits, Rows, Certificate and other commands answer;
// the intake that follows is answered with a generation above theirs and
// shows the state as it is then, with its own rejections.
TEST(PageSession, TheOpenDialogHoldsUpNoOtherCall) {
  App app(Now);
  FakeHost host;
  std::mutex mu;
  std::condition_variable cv;
  bool shown = false, release = false;
  host.onOpen = [&](const OpenDialogOptions&, int) -> Result<std::vector<std::string>> {
    std::unique_lock<std::mutex> lock(mu);
    shown = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
    return std::vector<std::string>{TestData("app/root.pem"), "/nonexistent/b.pem"};
  };
  app.startup(&host, {});
  PageSession page(app);
  ASSERT_TRUE(page.Call("AddFiles", PathsArgs({TestData("app/leaf.pem")})).ok());

  Result<std::string> opened = Error("not answered");
  std::thread dialog([&] { opened = page.Call("OpenFiles", Args({})); });
  {
    std::unique_lock<std::mutex> lock(mu);
    cv.wait(lock, [&] { return shown; });
  }
  Result<std::string> rows = page.Call("Rows", Args({1, "certificates", 0, 10}));
  ASSERT_TRUE(rows.ok());
  EXPECT_NE(rows->find("\"rows\":[{"), std::string::npos);
  ASSERT_TRUE(page.Call("Certificate", Args({1, "x"})).ok());
  ASSERT_TRUE(page.Call("SetExpiringSoonDays", Args({14})).ok());
  EXPECT_EQ(page.generation(), 2);
  {
    std::lock_guard<std::mutex> lock(mu);
    release = true;
  }
  cv.notify_all();
  dialog.join();
  ASSERT_TRUE(opened.ok()) << opened.error().Message();
  const Split split = SplitPage(*opened);
  EXPECT_NE(split.appended.find("\"generation\":3,"), std::string::npos);
  EXPECT_EQ(page.generation(), 3);
  json::Value view = Parse(split.view);
  EXPECT_EQ(view.Find("expiringSoonDays")->AsInt(), 14);
  EXPECT_EQ(view.Find("files")->AsArray().size(), 2u);
  EXPECT_EQ(Compact(*view.Find("rejected")), "[\"b.pem: not a readable file\"]");
}

// Calls from many threads at once: every view answered gets its own
// generation, and the kept view is the one with the highest, which shows the
// threshold App took last; Rows beside them answers rows or null (stale).
TEST(PageSession, OverlappingCallsKeepTheLastAnsweredView) {
  App app(Now);
  PageSession page(app);
  ASSERT_TRUE(page.Call("AddFiles", PathsArgs({TestData("chains-complex/cross-all.pem"),
                                               TestData("chains-complex/generations-all.pem")}))
                  .ok());
  constexpr int kThreads = 6, kCalls = 12;
  std::mutex mu;
  std::map<int64_t, std::string> answers;  // generation -> page form
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      const int64_t days[] = {7, 14, 30, 60, 90};
      for (int i = 0; i < kCalls; ++i) {
        if ((i + t) % 3 == 0) {
          const int64_t g = page.generation();
          Result<std::string> r = page.Call("Rows", Args({g, "certificates", 0, 3}));
          if (!r.ok() || r->find("\"rows\":") == std::string::npos) ++failures;
          continue;
        }
        Result<std::string> r =
            (i + t) % 3 == 1 ? page.Call("SetExpiringSoonDays", Args({days[(i * 7 + t) % 5]}))
                             : page.Call("State", Args({}));
        if (!r.ok()) {
          ++failures;
          continue;
        }
        json::Value appended = Parse("{" + SplitPage(*r).appended + "}");
        std::lock_guard<std::mutex> lock(mu);
        if (!answers.emplace(appended.Find("page")->Find("generation")->AsInt(), *r).second)
          ++failures;
      }
    });
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(failures.load(), 0);
  const int64_t last = answers.rbegin()->first;
  EXPECT_EQ(last, static_cast<int64_t>(answers.size()) + 1);  // the AddFiles was 1
  EXPECT_EQ(page.generation(), last);
  json::Value lastView = Parse(SplitPage(answers.rbegin()->second).view);
  EXPECT_EQ(Compact(*lastView.Find("expiringSoonDays")),
            Compact(*Parse(ToJson(app.State())).Find("expiringSoonDays")));
  // The kept rows are the last answer's rows.
  Result<std::string> rows = page.Call("Rows", Args({last, "certificates", 0, 3}));
  ASSERT_TRUE(rows.ok());
  json::Value firstRows = *lastView.Find("analysis")->Find("certificates");
  firstRows.AsArray().resize(3);
  EXPECT_EQ("[" + RowsText(*rows) + "]", Compact(firstRows));
}

}  // namespace
}  // namespace olvanta::app
