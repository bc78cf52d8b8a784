/*
 * Runs the application's command layer against real files in a temporary folder, with a fake host
 * standing in for the dialogs and a fixed clock. Files are added, sorted into the states "ready",
 * "password" or "error", perhaps unlocked, then converted or written to a report, and the returned
 * view or its JSON is compared with exact texts. Commands that fail are also checked for the state
 * they leave behind, because an error can arrive together with a view. Separate tests cover the
 * runtime version check, the text bridge that calls commands by name, and the locking between
 * commands issued from several threads.
 */
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/app.h"
#include "app/bridge.h"
#include "app/runtime.h"
#include "certs/der/der.h"
#include "certs/json/json.h"
#include "certs/pkcs/oids.h"
#include "certs/pkcs/pbe.h"
#include "certs/read/read.h"
#include "certs/report/protection.h"
#include "fake_host.h"
#include "test_support.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Read by the heap measurement further down, which skips itself in a build with the address or
// thread sanitizer because that build replaces the allocator it measures.
#define OLVANTA_SANITIZED 1
#endif

namespace olvanta::app {
namespace {

namespace fs = std::filesystem;
using olvanta::testing::TestData;

// The clock handed to the app returns this instant on every call, so validity findings and the
// date in a report's file name do not depend on the day the tests run.
const Instant kNow = Instant::FromCivil({2026, 6, 1});

// Gives each test its own folder, fake host and app. Member order matters: dir is built from tmp,
// and the app is destroyed before the host whose pointer it was given in startup.
class AppTest : public ::testing::Test {
 protected:
  // Runs before each test body, so commands that open a dialog already have a host to ask. Tests
  // steer that host through its answer and error fields and read back what it was last asked.
  void SetUp() override { app.startup(&shell, {}); }

  // Copies a fixture into the test's folder under a chosen name and returns the full path.
  // Overwriting is allowed because a test may copy the same name twice, as the verdict test does
  // with leaf.pem after Clear; without the option the second copy would throw.
  std::string Copy(const std::string& fixture, const std::string& as) {
    fs::path to = dir / as;
    fs::copy_file(TestData("app/" + fixture), to, fs::copy_options::overwrite_existing);
    return to.string();
  }
  // The stream is a temporary, so it is flushed and closed at the end of its statement and the
  // file is complete before the path is returned. Binary mode and the string's own length keep
  // zero bytes and line ends as given.
  std::string Write(const std::string& as, const std::string& content) {
    fs::path to = dir / as;
    std::ofstream(to, std::ios::binary) << content;
    return to.string();
  }
  // Adds paths and unwraps the view. A fatal ASSERT needs a function returning void, so a failure
  // is recorded with EXPECT and an empty view is returned; callers assert the number of files
  // before they index into it.
  View Add(const std::vector<std::string>& paths) {
    auto v = app.AddFiles(paths);
    EXPECT_TRUE(v.ok());
    return v.ok() ? *v : View{};
  }

  testing::TempDir tmp;
  fs::path dir{tmp.path()};
  testing::FakeHost shell;
  // Declared last so that it is destroyed first, while the host and the folder still exist.
  App app{[] { return kNow; }};
};

TEST_F(AppTest, EmptyWorkspace) {
  View added = Add({});
  EXPECT_TRUE(added.files.empty());
  EXPECT_TRUE(added.rejected.empty());
  EXPECT_TRUE(added.analysis.files.empty());
  // Searching backwards from position 0 can match only at position 0, so a result of 0 means
  // "starts with". The same idiom is used for other prefixes in these tests.
  EXPECT_EQ(ToJson(app.Clear()).rfind("{\"files\":[],", 0), 0u);
  View v = app.State();
  EXPECT_TRUE(v.files.empty());
  EXPECT_TRUE(v.rejected.empty());
  EXPECT_EQ(v.expiringSoonDays, 30);
  EXPECT_EQ(v.analysis.verdict.Text(), "info");
  std::string json = ToJson(v);
  EXPECT_EQ(json.rfind("{\"files\":[],\"analysis\":{", 0), 0u) << json;
  // The closing bracket and brace in the pattern pin these two members to the very end of the
  // view, so a setting of the same name inside the analysis cannot satisfy the check.
  EXPECT_NE(json.find("\"expiringSoonDays\":30,\"rejected\":[]}"), std::string::npos) << json;
}

// Feeds one batch that hits the intake rules together, so their precedence shows. missing.txt has
// both faults and is reported as unreadable, which puts the readability check before the one on
// the extension.
TEST_F(AppTest, IntakeChecksInOrder) {
  std::string leaf = Copy("leaf.pem", "CERT.PEM");
  std::string key = Copy("leaf.key", "cert.Key");
  std::string text = Write("notes.txt", "x");
  std::string noExt = Write("README", "x");
  std::string dotEnd = Write("trail.", "x");
  // A directory with an accepted extension: the name alone must not be enough to get it loaded.
  fs::create_directory(dir / "x.pem");
  // Up to its NUL this path names a readable file, but it is not that file.
  std::string nul = Copy("leaf.pem", "hidden.txt") + std::string("\0.pem", 5);
  // The leaf path appears twice, yet the result has two files and six rejections for nine paths:
  // the repeated one is dropped without a message.
  View v = Add({leaf, key, text, noExt, dotEnd, (dir / "x.pem").string(),
                (dir / "missing.txt").string(), leaf, nul});
  ASSERT_EQ(v.files.size(), 2u);
  // The extension is matched without regard to case, while the name keeps the spelling it has on
  // disk.
  EXPECT_EQ(v.files[0].name, "CERT.PEM");
  EXPECT_EQ(v.files[0].state.Text(), "ready");
  EXPECT_EQ(v.files[0].format.Text(), "PEM");
  EXPECT_EQ(v.files[0].certificates, 1);
  EXPECT_EQ(v.files[1].keys, 1);
  // Rejections follow the order of the paths. The last text needs its explicit length of 36, made
  // of 10 for hidden.txt, 1 for the NUL, 4 for .pem and 21 for the message, since a plain literal
  // would end at the NUL.
  EXPECT_EQ(v.rejected, (std::vector<std::string>{
                            "notes.txt: unsupported file type", "README: unsupported file type",
                            "trail.: unsupported file type", "x.pem: not a readable file",
                            "missing.txt: not a readable file",
                            std::string("hidden.txt\0.pem: not a readable file", 36)}));
  // A relative spelling of a loaded file is the same file: skipped silently.
  std::string cwd = fs::current_path().string();
  // The working directory belongs to the whole process, so it is put back right after the call and
  // before the checks.
  fs::current_path(dir);
  View again = Add({"CERT.PEM", "./cert.Key"});
  fs::current_path(cwd);
  EXPECT_EQ(again.files.size(), 2u);
  EXPECT_TRUE(again.rejected.empty());
  // Identifiers: 24 lower-case hex digits, distinct.
  for (const auto& f : v.files)
    EXPECT_EQ(f.id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(v.files[0].id.size(), 24u);
  EXPECT_NE(v.files[0].id, v.files[1].id);
}

// Fills the workspace to one below the limit and then offers three new files and one already
// loaded. 31 plus a.pem makes 32, so b.pem and c.pem are refused by name.
TEST_F(AppTest, LimitOfThirtyTwoFiles) {
  std::vector<std::string> paths;
  for (int i = 0; i < 31; ++i)
    paths.push_back(Copy("leaf.pem", "c" + std::to_string(i) + ".pem"));
  EXPECT_EQ(Add(paths).files.size(), 31u);
  // paths[0] comes after the limit is reached but gets no rejection, which shows that a file
  // already loaded is recognised before the limit is applied.
  View v = Add(
      {Copy("leaf.pem", "a.pem"), Copy("leaf.pem", "b.pem"), Copy("leaf.pem", "c.pem"), paths[0]});
  EXPECT_EQ(v.files.size(), 32u);
  EXPECT_EQ(v.rejected,
            (std::vector<std::string>{"b.pem: at most 32 files can be inspected together",
                                      "c.pem: at most 32 files can be inspected together"}));
  // Clearing must free the places as well as empty the list; otherwise the next file would still
  // be refused.
  app.Clear();
  EXPECT_EQ(Add({Copy("leaf.pem", "d.pem")}).files.size(), 1u);
}

// Mixes two files that cannot be inspected with two that can, and checks how the former change the
// analysis: extra summaries, extra findings, a higher error count and a verdict text that replaces
// the usual one.
TEST_F(AppTest, ErrorFilesAndVerdictOverride) {
  View v = Add({Copy("empty.pem", "empty.pem"), Copy("leaf.pem", "leaf.pem"),
                Copy("root.pem", "root.pem"), Copy("junk.crt", "junk.crt")});
  ASSERT_EQ(v.files.size(), 4u);
  EXPECT_EQ(v.files[0].name, "empty.pem");  // the view keeps the load order
  EXPECT_EQ(v.files[0].state.Text(), "error");
  EXPECT_EQ(v.files[0].error, "File is empty");
  EXPECT_EQ(v.files[0].format.Text(), "");
  EXPECT_EQ(v.files[3].state.Text(), "error");
  EXPECT_EQ(v.analysis.verdict.Text(), "error");
  EXPECT_EQ(v.analysis.verdictText,
            "Problems need attention. Review findings and files that were not inspected.");
  // Summaries of not-inspected files follow those of the ready files,
  // whatever the load order.
  ASSERT_EQ(v.analysis.files.size(), 4u);
  // Loaded as empty, leaf, root, junk, but summarised as leaf, root, empty, junk. Each of the two
  // groups keeps its load order, so an index into the view's files must not be used for the
  // analysis's files.
  EXPECT_EQ(v.analysis.files[0].name, "leaf.pem");
  EXPECT_EQ(v.analysis.files[1].name, "root.pem");
  EXPECT_EQ(v.analysis.files[2].name, "empty.pem");
  EXPECT_EQ(v.analysis.files[2].format.Text(), "");
  EXPECT_EQ(v.analysis.files[2].notes, (std::vector<std::string>{"Not inspected: File is empty"}));
  EXPECT_EQ(v.analysis.files[3].name, "junk.crt");
  ASSERT_FALSE(v.analysis.findings.empty());
  EXPECT_EQ(v.analysis.findings[0].code, "file-not-inspected");
  EXPECT_EQ(v.analysis.findings[0].title, "File not inspected: empty.pem");
  EXPECT_EQ(v.analysis.findings[0].detail, "File is empty");
  EXPECT_EQ(v.analysis.findings[0].certificateId, "");
  // One error for empty.pem and one for junk.crt; the two readable files add none of this
  // severity.
  EXPECT_EQ(v.analysis.counts.at(certs::Severity::kError), 2);
  // Ranks may repeat but must not fall along the list, so a lower rank is shown earlier. The
  // finding of a file that was not inspected has to be merged into this order, not appended.
  for (std::size_t i = 1; i < v.analysis.findings.size(); ++i)
    EXPECT_LE(v.analysis.findings[i - 1].severity.Rank(), v.analysis.findings[i].severity.Rank());

  // Warnings of the analysis alone (the leaf's issuer is missing) also get
  // the overriding text.
  app.Clear();
  View warn = Add({Copy("leaf.pem", "leaf.pem")});
  EXPECT_EQ(warn.analysis.verdict.Text(), "warning");
  EXPECT_EQ(warn.analysis.verdictText,
            "Warnings need review. Some checks or files may be incomplete.");
}

// Two files of one name in different folders are two files; only their
// identifiers tell them apart.
TEST_F(AppTest, SameNameInTwoFolders) {
  // The folders must exist first, because copying a file does not create its parent directories.
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  View v = Add({Copy("leaf.pem", "a/cert.pem"), Copy("root.pem", "b/cert.pem")});
  ASSERT_EQ(v.files.size(), 2u);
  EXPECT_EQ(v.files[0].name, "cert.pem");
  EXPECT_EQ(v.files[1].name, "cert.pem");
  EXPECT_NE(v.files[0].id, v.files[1].id);
  ASSERT_EQ(v.analysis.files.size(), 2u);
  EXPECT_EQ(v.analysis.files[0].name, "cert.pem");
  EXPECT_EQ(v.analysis.files[1].name, "cert.pem");
  EXPECT_EQ(v.analysis.certificates.size(), 2u);
}

// Walks one protected file through waiting, an empty password, a wrong one, the right one, a
// repeated unlock and removal. The identifier taken at the start stays valid throughout until the
// file is removed.
TEST_F(AppTest, UnlockLifecycle) {
  View v = Add({Copy("chain.pfx", "chain.pfx")});
  ASSERT_EQ(v.files.size(), 1u);
  const std::string id = v.files[0].id;
  EXPECT_EQ(v.files[0].state.Text(), "password");
  EXPECT_EQ(v.files[0].error, "");
  EXPECT_EQ(v.analysis.verdict.Text(), "warning");
  EXPECT_EQ(v.analysis.verdictText,
            "Warnings need review. Some checks or files may be incomplete.");
  ASSERT_EQ(v.analysis.findings.size(), 1u);
  EXPECT_EQ(v.analysis.findings[0].code, "password-required");
  EXPECT_EQ(v.analysis.findings[0].detail, "Enter the PFX password to inspect this file.");

  // A failed unlock answers its error together with the state after it,
  // which is the state the next command finds.
  auto empty = app.Unlock(id, "");
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().Message(), "Enter the password for chain.pfx");
  EXPECT_EQ(empty->files[0].error, "");
  EXPECT_EQ(ToJson(*empty), ToJson(app.State()));

  auto wrong = app.Unlock(id, "wrong-pass");
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().Message(), "Incorrect password. Check the password and try again");
  EXPECT_EQ(wrong->files[0].state.Text(), "password");
  EXPECT_EQ(wrong->files[0].error, "Incorrect password. Check the password and try again");
  EXPECT_EQ(wrong->analysis.findings.at(0).detail,
            "Incorrect password. Check the password and try again");
  // Comparing the whole JSON catches any difference between the view returned with the error and
  // the stored state, not just in the fields tested above.
  EXPECT_EQ(ToJson(*wrong), ToJson(app.State()));

  auto right = app.Unlock(id, "test-pass");
  ASSERT_TRUE(right.ok()) << right.error().Message();
  EXPECT_EQ(right->files[0].state.Text(), "ready");
  EXPECT_EQ(right->files[0].error, "");
  EXPECT_EQ(right->files[0].format.Text(), "PKCS#12");
  EXPECT_EQ(right->files[0].keys, 1);
  // Unlocking a ready file changes nothing and is no error.
  EXPECT_TRUE(app.Unlock(id, "anything").ok());

  // After removal even the correct password gets the "no longer loaded" error, still accompanied
  // by a view, which is now empty.
  app.RemoveFile(id);
  auto gone = app.Unlock(id, "test-pass");
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().Message(), "This file is no longer loaded");
  EXPECT_TRUE(gone->files.empty());
}

// A password outside UCS-2 (an emoji) keeps the file waiting, with the
// reason shown where a wrong password's message is; the right password then
// opens it.
TEST_F(AppTest, UnlockAfterPasswordOutsideUcs2) {
  View v = Add({Copy("chain.pfx", "chain.pfx")});
  ASSERT_EQ(v.files.size(), 1u);
  const std::string id = v.files[0].id;
  const std::string reason =
      "The password contains characters that cannot be encoded in UCS-2 (such as emoji). Check "
      "the password and try again";

  // The correct password with one character appended that needs four bytes in UTF-8. It lies above
  // U+FFFF, so no single 16-bit unit can hold it, and the message must name that cause instead of
  // calling the password incorrect.
  auto emoji = app.Unlock(id, "test-pass\xF0\x9F\x94\x91");  // U+1F511
  ASSERT_FALSE(emoji.ok());
  EXPECT_EQ(emoji.error().Message(), reason);
  View waiting = app.State();
  EXPECT_EQ(waiting.files[0].state.Text(), "password");
  EXPECT_EQ(waiting.files[0].error, reason);
  ASSERT_EQ(waiting.analysis.findings.size(), 1u);
  EXPECT_EQ(waiting.analysis.findings[0].code, "password-required");

  // The failed attempt must leave the held file bytes intact, and success must clear the stored
  // reason.
  auto right = app.Unlock(id, "test-pass");
  ASSERT_TRUE(right.ok()) << right.error().Message();
  EXPECT_EQ(right->files[0].state.Text(), "ready");
  EXPECT_EQ(right->files[0].error, "");
  EXPECT_EQ(right->files[0].keys, 1);
}

// The protection of a PKCS#12 file appears, as the last member of its file
// entry and of its file summary, only once the file was read; a file that
// waits for its password, and every other file, has none.
TEST_F(AppTest, ProtectionOnlyForPkcs12FilesThatWereRead) {
  View v = Add({Copy("chain.pfx", "chain.pfx"), Copy("leaf.pem", "leaf.pem")});
  ASSERT_EQ(v.files.size(), 2u);
  const std::string id = v.files[0].id;
  for (const FileView& f : v.files)
    EXPECT_FALSE(f.protection.has_value()) << f.name;
  for (const certs::FileSummary& f : v.analysis.files)
    EXPECT_FALSE(f.protection.has_value()) << f.name;
  // Looks for the quoted member name in the whole text, so an empty or null member would fail too:
  // a missing protection must be left out altogether.
  EXPECT_EQ(ToJson(v).find("\"protection\""), std::string::npos);
  ASSERT_FALSE(app.Unlock(id, "wrong-pass").ok());
  EXPECT_EQ(ToJson(app.State()).find("\"protection\""), std::string::npos);

  auto right = app.Unlock(id, "test-pass");
  ASSERT_TRUE(right.ok()) << right.error().Message();
  ASSERT_TRUE(right->files[0].protection.has_value());
  EXPECT_FALSE(right->files[1].protection.has_value());
  const std::string json = ToJson(*right);
  // The file entry ends with it: ..."keys":1,"protection":{...}}.
  json::Writer w(json::Style::kCompact);
  // Writes the same object separately in compact style, so the test can look for the exact text
  // without repeating the field layout here.
  certs::WriteProtection(w, *right->files[0].protection);
  const std::string object = w.Take();
  // The pattern runs on into the opening of the next file entry. That proves both that the object
  // is the last member and that it belongs to the first file, not to the summaries.
  EXPECT_NE(json.find("\"keys\":1,\"protection\":" + object + "},{\"id\""), std::string::npos)
      << json;
  // Once in the file list, once in the analysis's file summaries.
  std::size_t n = 0;
  // Continues one character past each hit, so the loop advances and counts each occurrence once.
  for (std::size_t at = json.find("\"protection\""); at != std::string::npos;
       at = json.find("\"protection\"", at + 1))
    ++n;
  EXPECT_EQ(n, 2u) << json;
  const std::string summary = certs::ProtectionSummary(*right->files[0].protection);
  EXPECT_NE(json.find("\"summary\":\"" + summary + "\""), std::string::npos) << json;
  // The password used for unlocking must not leak into the summary or into the JSON sent to the
  // page.
  EXPECT_EQ(summary.find("test-pass"), std::string::npos);
  EXPECT_EQ(json.find("test-pass"), std::string::npos);
}

// A PKCS#12 file with a correct MAC under "test-pass" and no key: the leaf
// in a certificate bag and `filler` zero bytes in a secret bag (RFC 7292
// section 4.2.5).
Bytes FilledPfx(std::size_t filler) {
  const der::Oid data("1.2.840.113549.1.7.1");
  auto leaf = certs::Parse(olvanta::testing::ReadFileBytes(TestData("app/leaf.pem")), "");
  EXPECT_TRUE(leaf.ok());
  // A bag is its type followed by the value under explicit tag 0. The certificate is nested once
  // more in the same way: its own type, then the DER bytes in an octet string under another tag 0.
  const Bytes certBag = der::Sequence(
      {der::ObjectIdentifier(der::Oid("1.2.840.113549.1.12.10.1.3")),
       der::Explicit(
           0,
           der::Sequence({der::ObjectIdentifier(der::Oid("1.2.840.113549.1.9.22.1")),
                          der::Explicit(0, der::OctetString(leaf->certificates.at(0)->Der()))}))});
  // This is where the size comes from: nearly all of a large file is this one octet string of zero
  // bytes.
  const Bytes secretBag = der::Sequence(
      {der::ObjectIdentifier(der::Oid("1.2.840.113549.1.12.10.1.5")),
       der::Explicit(0, der::Sequence({der::ObjectIdentifier(der::Oid("1.2.3.4")),
                                       der::Explicit(0, der::OctetString(Bytes(filler, 0)))}))});
  // The list of contents has a single plain data entry, whose octet string holds both bags.
  // Nothing is encrypted, so the password matters only for the MAC.
  const Bytes authSafe = der::Sequence(
      {der::Sequence({der::ObjectIdentifier(data),
                      der::Explicit(0, der::OctetString(der::Sequence({certBag, secretBag})))})});
  auto pw = certs::EncodePkcs12Password("test-pass");
  const Bytes salt(16, 7);
  // The MAC covers the encoded content list itself, without the octet string header that wraps it
  // in the outer structure. Salt, hash and the 2048 iterations must equal the ones written below,
  // or the right password would be taken for a wrong one.
  auto mac = certs::Pkcs12Hmac(crypto::Hash::kSha256, pw->bmp.view(), salt, 2048, authSafe);
  EXPECT_TRUE(mac.ok());
  // Outer layout: version 3, the content list, then the MAC data with its digest, salt and
  // iteration count in that order.
  return der::Sequence(
      {der::Integer(3),
       der::Sequence({der::ObjectIdentifier(data), der::Explicit(0, der::OctetString(authSafe))}),
       der::Sequence(
           {der::Sequence({der::Sequence({der::Tlv(der::kOid, certs::oids::kSha256), der::Null()}),
                           der::OctetString(*mac)}),
            der::OctetString(salt), der::Integer(2048)})});
}

// The right password for content that cannot be used moves the file to
// state "error", which keeps only its reason: the bytes it held while it
// waited are given back, not merely wiped (the same release as on success).
TEST_F(AppTest, UnlockGivesTheHeldBytesBack) {
#ifdef OLVANTA_SANITIZED
  GTEST_SKIP() << "the sanitizer's allocator keeps its own books";
#endif
  // 4 MiB, far larger than the other allocations of this test, so that keeping or releasing the
  // file's bytes stands out in the heap figures.
  constexpr std::size_t kFiller = 4 << 20;
  // The generated bytes and their string copy are temporaries that end with this statement, so
  // they are gone before the first measurement and cannot pass for memory released by the unlock.
  std::string path = Write("filled.p12", std::string(AsChars(FilledPfx(kFiller))));
  View v = Add({path});
  ASSERT_EQ(v.files.at(0).state.Text(), "password");
  // glibc serves large blocks either from its arenas or by separate mappings and counts the two
  // apart. Adding both gives the bytes in use whichever way the file's buffer was obtained.
  auto inUse = [] {
    const struct mallinfo2 m = ::mallinfo2();
    return m.uordblks + m.hblkhd;
  };
  const std::size_t waiting = inUse();
  // The MAC accepts the password, so the failure comes from the content, which has no private key.
  // That moves the file to "error" instead of leaving it waiting for another try.
  auto unlocked = app.Unlock(v.files[0].id, "test-pass");
  ASSERT_FALSE(unlocked.ok());
  EXPECT_EQ(
      unlocked.error().Message().rfind("The PKCS#12 file cannot be read: private key missing", 0),
      0u);
  EXPECT_EQ(unlocked->files.at(0).state.Text(), "error");
  EXPECT_EQ(unlocked->files.at(0).error, unlocked.error().Message());
  EXPECT_EQ(app.State().files.at(0).state.Text(), "error");
  // Usage must have dropped by more than 2 MiB, half the filler. The other half is slack for the
  // views and strings created since the first reading; a buffer that was only overwritten would
  // still count in full.
  EXPECT_LT(inUse() + kFiller / 2, waiting);
}

// Values from 1 to 365 are accepted. Anything outside is ignored without an error, so 0, -5 and
// 366 all leave the initial 30 in place.
TEST_F(AppTest, Threshold) {
  for (int64_t bad : {0, -5, 366})
    EXPECT_EQ(app.SetExpiringSoonDays(bad).expiringSoonDays, 30);
  EXPECT_EQ(app.SetExpiringSoonDays(1).expiringSoonDays, 1);
  EXPECT_EQ(app.SetExpiringSoonDays(365).expiringSoonDays, 365);
  // The new setting has to reach the analysis as well as the view's own field.
  EXPECT_EQ(app.State().analysis.expiringSoonDays, 365);
}

// Files picked in the dialog go through the same intake as added paths, so the text file is
// rejected with the same message.
TEST_F(AppTest, OpenDialog) {
  shell.openAnswer = {Copy("leaf.pem", "leaf.pem"), Write("notes.txt", "x")};
  auto v = app.OpenFiles();
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->files.size(), 1u);
  EXPECT_EQ(v->rejected, (std::vector<std::string>{"notes.txt: unsupported file type"}));
  EXPECT_EQ(shell.lastOpen.title, "Open certificate files");
  ASSERT_EQ(shell.lastOpen.filters.size(), 2u);
  EXPECT_EQ(shell.lastOpen.filters[0].pattern,
            "*.cer;*.crt;*.pem;*.der;*.pfx;*.p12;*.p7b;*.p7c;*.key");
  // The label names eight extensions and the pattern nine: *.p7c is accepted but not shown. The
  // two strings are therefore checked separately.
  EXPECT_EQ(shell.lastOpen.filters[0].displayName,
            "Certificates and keys (*.cer; *.crt; *.pem; *.der; *.pfx; *.p12; *.p7b; *.key)");
  EXPECT_EQ(shell.lastOpen.filters[1].displayName, "All files (*.*)");
  EXPECT_EQ(shell.lastOpen.filters[1].pattern, "*.*");
  EXPECT_EQ(shell.lastOpen.defaultDirectory, "");
  EXPECT_EQ(shell.lastOpen.defaultFilename, "");
  // An empty list is how the host reports a cancelled dialog. It is no error, and the rejections
  // of the previous call are not repeated.
  shell.openAnswer.clear();
  auto cancelled = app.OpenFiles();
  ASSERT_TRUE(cancelled.ok());
  EXPECT_TRUE(cancelled->rejected.empty());
  shell.openError = "dialog broke";
  auto failed = app.OpenFiles();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().Message(), "dialog broke");
  // With the error, the unchanged state.
  EXPECT_EQ(failed->files.size(), 1u);
  EXPECT_TRUE(failed->rejected.empty());
}

// Checks how a certificate name becomes the stem of a file name: characters unfit for file names
// turn into underscores, the length is capped at 60 bytes, and a name with nothing usable left
// becomes "certificate".
TEST_F(AppTest, SafeBase) {
  EXPECT_EQ(App::safeBase("Test Root CA"), "Test Root CA");
  EXPECT_EQ(App::safeBase("a/b:c?"), "a_b_c_");
  EXPECT_EQ(App::safeBase(" . .. "), "certificate");
  EXPECT_EQ(App::safeBase("(empty name)"), "certificate");
  EXPECT_EQ(App::safeBase(std::string(70, 'x')), std::string(60, 'x'));
  // The cut counts bytes of the UTF-8 form.
  std::string umlauts;
  for (int i = 0; i < 35; ++i)
    umlauts += "\xc3\xa4";
  // 35 characters of two bytes are 70 bytes. The cap at 60 falls on a character boundary, so
  // exactly 30 remain.
  EXPECT_EQ(App::safeBase(umlauts).size(), 60u);
  // 61 bytes: the cut falls inside the 21st character, which goes whole.
  std::string euros = "a";
  for (int i = 0; i < 20; ++i)
    euros += "\xe2\x82\xac";
  // 1 + 20 * 3 = 61 bytes. Cutting at 60 would leave two bytes of the last character, so those go
  // too, and 1 + 19 * 3 = 58 remain.
  EXPECT_EQ(App::safeBase(euros), euros.substr(0, 58));
  // The tab is replaced, whereas the delete character 0x7f is kept.
  EXPECT_EQ(App::safeBase("tab\there\x7f"), "tab_here\x7f");
}

TEST_F(AppTest, SaveCommands) {
  std::string leafPath = Copy("leaf.pem", "leaf.pem");
  View v = Add({leafPath, Copy("root.pem", "root.pem"), Copy("leaf.key", "leaf.key")});
  std::string leafId, rootId;
  // The conditional picks which variable is assigned. Identifiers are generated, so the
  // certificates are told apart by subject name.
  for (const auto& c : v.analysis.certificates)
    (c.subjectName == "Test Root CA" ? rootId : leafId) = c.id;
  ASSERT_FALSE(rootId.empty());

  // Default names, titles and filters of the six targets; the key targets
  // for the leaf, whose key is loaded.
  struct Case {
    // Points at rootId or leafId, which must be filled in before the table is used.
    const std::string* id;
    std::string target, password, name, filter, pattern;
  } cases[] = {
      {&rootId, "pem-chain", "", "Test Root CA-chain.pem", "PEM file", "*.pem;*.crt"},
      {&rootId, "der", "", "Test Root CA.cer", "CER file", "*.cer;*.der"},
      {&rootId, "p7b", "", "Test Root CA-chain.p7b", "P7B file", "*.p7b"},
      {&leafId, "pem-chain-key", "", "app.example.test-chain-with-key.pem", "PEM file", "*.pem"},
      {&leafId, "key-pem", "", "app.example.test.key", "KEY file", "*.key;*.pem"},
      {&leafId, "pfx", "long enough", "app.example.test.pfx", "PFX file", "*.pfx;*.p12"},
  };
  for (const auto& c : cases) {
    // An empty answer stands for a cancelled save dialog. The conversion succeeds with nothing
    // written, while the host still records the options it was shown, and those are what each row
    // checks.
    shell.saveAnswer = "";
    auto r = app.Convert(*c.id, c.target, c.password);
    ASSERT_TRUE(r.ok()) << c.target << ": " << r.error().Message();
    EXPECT_TRUE(r->cancelled);
    EXPECT_EQ(ToJson(*r), "{\"cancelled\":true,\"filename\":\"\"}");
    EXPECT_EQ(shell.lastSave.defaultFilename, c.name);
    EXPECT_EQ(shell.lastSave.defaultDirectory, "");
    EXPECT_EQ(shell.lastSave.title, "Save converted copy");
    ASSERT_EQ(shell.lastSave.filters.size(), 1u);
    EXPECT_EQ(shell.lastSave.filters[0].displayName, c.filter);
    EXPECT_EQ(shell.lastSave.filters[0].pattern, c.pattern);
  }
  // Errors of the conversion come before any dialog.
  int before = shell.saves;
  EXPECT_EQ(app.Convert(rootId, "pdf", "").error().Message(), "Unknown conversion \"pdf\"");
  EXPECT_EQ(app.Convert(rootId, "pfx", "long enough").error().Message(),
            "No loaded private key matches this certificate. Add the private key file first");
  EXPECT_EQ(app.Convert(leafId, "pfx", "short").error().Message(),
            "Use a PFX password of at least 8 characters");
  // Format names are matched exactly: "HTML" is unknown although "html" is accepted further down.
  EXPECT_EQ(app.ExportReport("HTML").error().Message(), "Unknown report format \"HTML\"");
  EXPECT_EQ(app.ExportReport("pdf").error().Message(), "Unknown report format \"pdf\"");
  EXPECT_EQ(shell.saves, before);

  shell.saveAnswer = (dir / "out.pem").string();
  auto saved = app.Convert(leafId, "pem-chain-key", "");
  ASSERT_TRUE(saved.ok()) << saved.error().Message();
  EXPECT_FALSE(saved->cancelled);
  EXPECT_EQ(saved->filename, "out.pem");
  EXPECT_EQ(shell.lastSave.defaultFilename, "app.example.test-chain-with-key.pem");
  EXPECT_EQ(ToJson(*saved), "{\"cancelled\":false,\"filename\":\"out.pem\"}");
  // The same answer a second time now names an existing file, so the save is refused instead of
  // replacing it.
  auto again = app.Convert(leafId, "pem-chain-key", "");
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(
      again.error().Message(),
      "A file with this name already exists. Choose a new file name; existing files are never "
      "replaced");
  // Loaded sources in every state are refused, the file in state "error"
  // included, and stay as they were.
  std::string junkPath = Copy("junk.crt", "junk.crt");
  ASSERT_EQ(Add({junkPath}).files.back().state.Text(), "error");
  // Both answers name files that exist, yet the message is the one about source files, so that
  // check comes before the general one for existing names.
  for (const std::string& source : {leafPath, junkPath}) {
    shell.saveAnswer = source;
    EXPECT_EQ(app.Convert(leafId, "der", "").error().Message(),
              "Choose a different file name. Olvanta never overwrites a source file")
        << source;
  }
  EXPECT_EQ(olvanta::testing::ReadFileBytes(junkPath),
            olvanta::testing::ReadFileBytes(TestData("app/junk.crt")));

  shell.saveAnswer = (dir / "report.json").string();
  auto report = app.ExportReport("json");
  ASSERT_TRUE(report.ok()) << report.error().Message();
  EXPECT_EQ(shell.lastSave.title, "Save report");
  EXPECT_EQ(shell.lastSave.filters.at(0).displayName, "JSON report");
  EXPECT_EQ(shell.lastSave.filters.at(0).pattern, "*.json");
  // The prefix stops after the first digit of the month, so it holds for 31 May as well as for 1
  // June, whichever date the instant gives in the zone used.
  EXPECT_EQ(shell.lastSave.defaultFilename.rfind("certificate-report-2026-0", 0), 0u);
  struct stat st;
  ASSERT_EQ(::stat(shell.saveAnswer.c_str(), &st), 0);
  // The mask drops the file type bits. What remains must be read and write for the owner and
  // nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  shell.saveError = "no dialog";
  // A valid format gets as far as the dialog, whose own error is then passed on unchanged.
  EXPECT_EQ(app.ExportReport("html").error().Message(), "no dialog");
}

// The report holds the analysis as the page shows it: with the finding of a
// file waiting for its password and the overriding verdict text.
TEST_F(AppTest, ReportOfAFileWaitingForItsPassword) {
  Add({Copy("chain.pfx", "chain.pfx")});
  shell.saveAnswer = (dir / "waiting.json").string();
  auto saved = app.ExportReport("json");
  ASSERT_TRUE(saved.ok()) << saved.error().Message();
  EXPECT_EQ(saved->filename, "waiting.json");
  // Parses the saved file back instead of comparing text, so the check does not depend on spacing
  // or member order. The parsed value must outlive the findings reference taken from it below.
  auto report = json::Value::Parse(olvanta::testing::ReadFileText(shell.saveAnswer));
  ASSERT_TRUE(report.ok());
  EXPECT_EQ(report->Find("verdict")->AsString(), "warning");
  EXPECT_EQ(report->Find("verdictText")->AsString(),
            "Warnings need review. Some checks or files may be incomplete.");
  const auto& findings = report->Find("findings")->AsArray();
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].Find("code")->AsString(), "password-required");
  EXPECT_EQ(findings[0].Find("detail")->AsString(), "Enter the PFX password to inspect this file.");
  // A finding that belongs to no certificate leaves this member out of the report instead of
  // writing an empty string.
  EXPECT_EQ(findings[0].Find("certificateId"), nullptr);
}

TEST(Runtime, VersionComparison) {
  RuntimeRequirement req{"94.0.992.31", "missing", "outdated", "failed: %w. x"};
  auto run = [&](Result<std::string> v) { return checkRuntime([&] { return v; }, req); };
  EXPECT_TRUE(run(std::string("94.0.992.31")).ok());
  EXPECT_TRUE(run(std::string("120.0.2210.91")).ok());
  EXPECT_EQ(run(std::string("94.0.992.30")).error().Message(), "outdated");
  EXPECT_EQ(run(std::string("93.9.999.99")).error().Message(), "outdated");
  // An empty version means the runtime is not installed, which has its own message apart from
  // "outdated".
  EXPECT_EQ(run(std::string("")).error().Message(), "missing");
  // The %w in the template is replaced by the message of the failed lookup.
  EXPECT_EQ(run(Error("no loader")).error().Message(), "failed: no loader. x");
  EXPECT_FALSE(run(std::string("94.x")).ok());
  EXPECT_TRUE(
      checkRuntime([] { return Result<std::string>("2.50.6"); }, WebKitGtkRequirement()).ok());
  EXPECT_FALSE(
      checkRuntime([] { return Result<std::string>("2.38.6"); }, WebKitGtkRequirement()).ok());
}

// Calls commands by name with their arguments as a JSON array. A wrong count, a wrong type or an
// unknown name must give an error, and a command's own error must come through with its text
// unchanged.
TEST_F(AppTest, BridgeDispatch) {
  auto state = DispatchText(app, "State", "[]");
  ASSERT_TRUE(state.ok());
  EXPECT_EQ(state->rfind("{\"files\":[]", 0), 0u);
  auto days = DispatchText(app, "SetExpiringSoonDays", "[7]");
  ASSERT_TRUE(days.ok());
  EXPECT_NE(days->find("\"expiringSoonDays\":7,\"rejected\""), std::string::npos);
  // 3e1 equals 30 but is refused like 7.5, so it is the notation that counts, not only the value.
  // A number in quotes is not converted either.
  for (const char* notWhole : {"[7.5]", "[3e1]", "[1e30]", "[\"30\"]"})
    EXPECT_FALSE(DispatchText(app, "SetExpiringSoonDays", notWhole).ok()) << notWhole;
  EXPECT_FALSE(DispatchText(app, "Unlock", "[\"id\"]").ok());
  EXPECT_FALSE(DispatchText(app, "AddFiles", "[[1]]").ok());
  EXPECT_FALSE(DispatchText(app, "Nope", "[]").ok());
  auto gone = DispatchText(app, "Unlock", "[\"abc\",\"pw\"]");
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().Message(), "This file is no longer loaded");
}

// Commands never interleave: a save dialog that blocks holds every other
// command until it is answered, while OpenFiles shows its dialog without the
// lock.
TEST_F(AppTest, CommandsAreSerialised) {
  // The save dialog blocks until released; the open dialog says it was shown.
  struct {
    std::mutex m;
    std::condition_variable cv;
    bool saving = false, opened = false, release = false;
  } blocking;
  testing::FakeHost host;
  // Reports that the dialog is open and then waits. The wait gives up this test's mutex, so other
  // threads can use the flags, but the command that opened the dialog is still running and keeps
  // the app's lock.
  host.onSave = [&](const app::SaveDialogOptions&, int) -> Result<std::string> {
    std::unique_lock<std::mutex> l(blocking.m);
    blocking.saving = true;
    blocking.cv.notify_all();
    blocking.cv.wait(l, [&] { return blocking.release; });
    return std::string();
  };
  host.onOpen = [&](const app::OpenDialogOptions&, int) -> Result<std::vector<std::string>> {
    std::lock_guard<std::mutex> l(blocking.m);
    blocking.opened = true;
    blocking.cv.notify_all();
    return std::vector<std::string>{};
  };
  // A separate app with its own host, declared after the flags and the host so that it is
  // destroyed before them.
  App local([] { return kNow; });
  local.startup(&host, {});
  std::thread saver([&] { (void)local.ExportReport("json"); });
  std::unique_lock<std::mutex> l(blocking.m);
  // Continues only once the save dialog is open, which guarantees that the export holds the lock
  // before the other two commands start. The predicate also covers a notification sent before this
  // wait began.
  blocking.cv.wait(l, [&] { return blocking.saving; });
  l.unlock();

  std::atomic<int> done{0};
  std::thread reader([&] {
    local.State();
    ++done;
  });
  std::thread opener([&] {
    (void)local.OpenFiles();
    ++done;
  });
  l.lock();
  // The time limit turns an open dialog stuck behind the lock into a failed check instead of a
  // hang. It is EXPECT on purpose of flow: returning early here would destroy running threads and
  // end the process.
  EXPECT_TRUE(blocking.cv.wait_for(l, std::chrono::seconds(10), [&] { return blocking.opened; }));
  l.unlock();
  // Gives a command that did not wait for the lock time to finish and raise the counter. A slow
  // machine cannot make the next check fail, since neither command can complete before the
  // release.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(done, 0);  // both wait for the save to finish
  l.lock();
  // Set under the mutex so that the save callback cannot miss it between testing the flag and
  // going to sleep.
  blocking.release = true;
  l.unlock();
  blocking.cv.notify_all();
  // All three threads use locals of this test by reference, so they must end before it returns;
  // the final count is also settled only after the joins.
  saver.join();
  reader.join();
  opener.join();
  EXPECT_EQ(done, 2);
}

}  // namespace
}  // namespace olvanta::app
