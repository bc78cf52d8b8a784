// WriteNew under faults the ordinary tests cannot make: a full small file
// system, a read-only file system, a folder without write permission (also
// for root), and source paths reached through a linked folder or in another
// letter case. In each case nothing existing changes, nothing partial is
// left, and the failure carries the system's message.
//
// The file systems are tmpfs mounts in a private mount namespace of a child
// process; where the system allows no namespaces the tests skip.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include "certs/convert/convert.h"
#include "robustness_support.h"

namespace olvanta::robustness {
namespace {

using certs::WriteNew;

const std::string kSourceMessage =
    "Choose a different file name. Olvanta never overwrites a source file";

std::string Message(const Status& st) {
  return st.ok() ? "ok" : st.error().Message();
}

// A child in a private namespace with a tmpfs of `options` at `dir`; runs
// `body` there. Skips the test when the namespace or mount is refused.
ChildResult OnTmpfs(const std::string& dir, const std::string& options,
                    const std::function<std::string()>& body, unsigned long flags = 0) {
  return InChild([&] {
    if (!EnterPrivateMounts() || !MountTmpfs(dir, options, flags)) ::_exit(kCannotSetUp);
    return body();
  });
}

#define SKIP_IF_NO_SETUP(r)         \
  if ((r).exitCode == kCannotSetUp) \
  GTEST_SKIP() << "this machine allows no private mounts or privilege changes"

TEST(RobustnessWrite, FullFileSystem) {
  TempDir dir;
  const std::string mount = dir / "small";
  std::filesystem::create_directory(mount);
  ChildResult r = OnTmpfs(mount, "size=64k,mode=0777", [&] {
    std::string out;
    // Something existing on the file system, which must stay as it is.
    WriteText(mount + "/existing.pem", "existing");
    // Fits: written whole.
    out += Message(WriteNew(mount + "/fits.pem", Bytes(1000, 'a'), {})) + "\n";
    // Does not fit: the write fails part-way, the partial file goes.
    out += Message(WriteNew(mount + "/big.pfx", Bytes(1 << 20, 'b'), {})) + "\n";
    out += Listing(mount) + "\n";
    out += ReadAll(mount + "/existing.pem") + " " +
           std::to_string(ReadAll(mount + "/fits.pem").size()) + "\n";
    // Filled to the last page by another program: creating the file still
    // succeeds (an inode is free), its first bytes do not fit.
    {
      std::ofstream filler(mount + "/filler", std::ios::binary);
      const std::string page(4096, 'c');
      while (filler.write(page.data(), page.size())) {
      }
    }
    out += Message(WriteNew(mount + "/after.json", Bytes(10, 'd'), {})) + "\n";
    out += Listing(mount);
    return out;
  });
  SKIP_IF_NO_SETUP(r);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output,
            "ok\n"
            "write " +
                mount +
                "/big.pfx: No space left on device\n"
                "existing.pem fits.pem\n"
                "existing 1000\n"
                "write " +
                mount +
                "/after.json: No space left on device\n"
                "existing.pem filler fits.pem");
}

TEST(RobustnessWrite, ReadOnlyFileSystem) {
  TempDir dir;
  const std::string mount = dir / "ro";
  std::filesystem::create_directory(mount);
  ChildResult r = OnTmpfs(
      mount, "size=64k",
      [&] {
        return Message(WriteNew(mount + "/out.pem", Bytes(10, 'a'), {})) + "\n" + Listing(mount);
      },
      MS_RDONLY);
  SKIP_IF_NO_SETUP(r);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output, "open " + mount + "/out.pem: Read-only file system\n");
}

// A folder without write permission. Root passes permission checks, so the
// child gives root up first.
TEST(RobustnessWrite, FolderWithoutWritePermission) {
  TempDir dir;
  const std::string locked = dir / "locked";
  std::filesystem::create_directory(locked);
  ASSERT_TRUE(WriteText(locked + "/source.pem", "source"));
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
  ChildResult r = InChild([&] {
    if (!DropRoot()) ::_exit(kCannotSetUp);
    return Message(WriteNew(locked + "/out.pem", Bytes(10, 'a'), {locked + "/source.pem"})) + "\n" +
           Message(WriteNew(locked + "/source.pem", Bytes(10, 'a'), {})) + "\n";
  });
  SKIP_IF_NO_SETUP(r);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output, "open " + locked +
                          "/out.pem: Permission denied\n"
                          "A file with this name already exists. Choose a new file name; existing "
                          "files are never replaced\n");
  EXPECT_EQ(Listing(locked), "source.pem");
  EXPECT_EQ(ReadAll(locked + "/source.pem"), "source");
}

// Paths that reach a loaded source through a linked folder, a link to a
// link, or a link on the way to a hard link: all are that source.
TEST(RobustnessWrite, SourceReachedThroughLinkedFolders) {
  TempDir dir;
  std::filesystem::create_directories(dir / "real/deep");
  ASSERT_TRUE(WriteText(dir / "real/deep/leaf.pem", "leaf"));
  std::filesystem::create_directory_symlink(dir / "real", dir / "alias");
  std::filesystem::create_symlink(dir / "real/deep/leaf.pem", dir / "link1.pem");
  std::filesystem::create_symlink(dir / "link1.pem", dir / "link2.pem");
  std::filesystem::create_hard_link(dir / "real/deep/leaf.pem", dir / "real/hard.pem");

  const std::string source = dir / "real/deep/leaf.pem";
  for (const std::string& target :
       {dir / "alias/deep/leaf.pem", dir / "alias/deep/../deep/leaf.pem", dir / "link2.pem",
        dir / "alias/hard.pem"}) {
    EXPECT_EQ(Message(WriteNew(target, Bytes(3, 'x'), {source})), kSourceMessage) << target;
  }
  // The source loaded through the linked folder, the write aimed at its
  // real path.
  EXPECT_EQ(Message(WriteNew(source, Bytes(3, 'x'), {dir / "alias/deep/leaf.pem"})),
            kSourceMessage);
  EXPECT_EQ(ReadAll(source), "leaf");
  EXPECT_EQ(std::filesystem::hard_link_count(source), 2u);
}

// On a file system that tells letter case apart (as Linux's do), LEAF.PEM
// is another file than the loaded leaf.pem: it is created, and leaf.pem
// keeps its bytes. Where the file system folds case, the same-file test
// finds one file and refuses (covered by SamePath's own tests).
TEST(RobustnessWrite, OtherLetterCaseOnACaseSensitiveFileSystem) {
  TempDir dir;
  ASSERT_TRUE(WriteText(dir / "leaf.pem", "leaf"));
  const Status st = WriteNew(dir / "LEAF.PEM", Bytes(3, 'x'), {dir / "leaf.pem"});
  struct stat a, b;
  ASSERT_EQ(::stat((dir / "leaf.pem").c_str(), &a), 0);
  ASSERT_EQ(::stat((dir / "LEAF.PEM").c_str(), &b), 0) << Message(st);
  if (a.st_ino == b.st_ino) {
    // A case-folding file system: the second name is the first file.
    EXPECT_EQ(Message(st), kSourceMessage);
  } else {
    EXPECT_TRUE(st.ok()) << Message(st);
    EXPECT_EQ(ReadAll(dir / "LEAF.PEM"), "xxx");
  }
  EXPECT_EQ(ReadAll(dir / "leaf.pem"), "leaf");
}

}  // namespace
}  // namespace olvanta::robustness
