// Memory bounds of the largest workspace: 32 files of 8 MiB each (the limits
// of intake) added in one AddFiles -- PEM bundles of repeated certificates,
// and PKCS#12 files that wait for a password (whose bytes App keeps). Each
// scenario runs in a child process of its own so that the peak resident size
// (VmHWM of /proc/self/status) belongs to it alone; the figures are printed
// and recorded as test properties. The bounds are checked in builds without
// sanitizers (whose shadow memory and quarantine change the figures);
// LeakSanitizer and valgrind check the same code for leaks.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <sstream>

#include "app/app.h"
#include "certs/der/der.h"
#include "certs/pkcs/oids.h"
#include "certs/pkcs/pbe.h"
#include "certs/read/read.h"
#include "robustness_support.h"
#include "test_support.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OLVANTA_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define OLVANTA_SANITIZED 1
#endif
#endif

namespace olvanta::robustness {
namespace {

using app::App;
using olvanta::testing::StatusKb;
using olvanta::testing::TestData;

constexpr std::size_t kMiB = 1 << 20;
constexpr std::size_t kFileSize = certs::kMaxFileSize;  // exactly the limit

// A PEM bundle of the chain repeated, padded with a comment to exactly the
// limit.
std::string PemBundle() {
  const std::string chain = ReadAll(TestData("chain/leaf.pem")) +
                            ReadAll(TestData("chain/intermediate.pem")) +
                            ReadAll(TestData("chain/root.pem"));
  std::string out;
  while (out.size() + chain.size() + 64 < kFileSize)
    out += chain;
  out += "# " + std::string(kFileSize - out.size() - 3, '.') + "\n";
  return out;
}

// A PKCS#12 file of exactly the limit with a correct MAC under "test-pass":
// a certificate bag and a secret bag that fills the rest.
Bytes BigPfx() {
  const der::Oid data("1.2.840.113549.1.7.1");
  const Bytes leaf = [] {
    auto p = certs::Parse(olvanta::testing::ReadFileBytes(TestData("chain/leaf.der")), "");
    if (!p.ok()) std::abort();
    return ToBytes(p->certificates[0]->Der());
  }();
  auto build = [&](std::size_t filler) {
    Bytes certBag = der::Sequence(
        {der::ObjectIdentifier(der::Oid("1.2.840.113549.1.12.10.1.3")),
         der::Explicit(0, der::Sequence({der::ObjectIdentifier(der::Oid("1.2.840.113549.1.9.22.1")),
                                         der::Explicit(0, der::OctetString(leaf))}))});
    Bytes secretBag = der::Sequence(
        {der::ObjectIdentifier(der::Oid("1.2.840.113549.1.12.10.1.5")),
         der::Explicit(0, der::Sequence({der::ObjectIdentifier(der::Oid("1.2.3.4")),
                                         der::Explicit(0, der::OctetString(Bytes(filler, 0)))}))});
    Bytes safe = der::Sequence({certBag, secretBag});
    Bytes authSafe = der::Sequence(
        {der::Sequence({der::ObjectIdentifier(data), der::Explicit(0, der::OctetString(safe))})});
    auto pw = certs::EncodePkcs12Password("test-pass");
    const Bytes salt(16, 7);
    auto mac = certs::Pkcs12Hmac(crypto::Hash::kSha256, pw->bmp.view(), salt, 2048, authSafe);
    if (!mac.ok()) std::abort();
    Bytes macData = der::Sequence(
        {der::Sequence({der::Sequence({der::Tlv(der::kOid, certs::oids::kSha256), der::Null()}),
                        der::OctetString(*mac)}),
         der::OctetString(salt), der::Integer(2048)});
    return der::Sequence(
        {der::Integer(3),
         der::Sequence({der::ObjectIdentifier(data), der::Explicit(0, der::OctetString(authSafe))}),
         macData});
  };
  // The lengths grow by steps at length-octet boundaries; search the filler
  // size that gives exactly the limit.
  std::size_t filler = kFileSize - 4096;
  for (int i = 0; i < 64; ++i) {
    const std::size_t size = build(filler).size();
    if (size == kFileSize) return build(filler);
    filler = filler + kFileSize - size;
  }
  std::abort();
}

struct Figures {
  long baselineKb = 0, peakKb = 0, loadedKb = 0, clearedKb = 0;
  long certificates = 0;
  std::string states;
};

// In a child: writes the 32 files, adds them in one call, and measures.
Figures Measure(const TempDir& dir, bool pkcs12) {
  ChildResult r = InChild(
      [&] {
        std::vector<std::string> paths;
        {
          const std::string pem = pkcs12 ? std::string() : PemBundle();
          const Bytes pfx = pkcs12 ? BigPfx() : Bytes();
          for (int i = 0; i < 32; ++i) {
            const std::string path = dir / ((pkcs12 ? "big-" : "bundle-") + std::to_string(i) +
                                            (pkcs12 ? ".p12" : ".pem"));
            std::ofstream f(path, std::ios::binary);
            if (pkcs12)
              f.write(reinterpret_cast<const char*>(pfx.data()), static_cast<long>(pfx.size()));
            else
              f << pem;
            paths.push_back(path);
          }
        }
        ::malloc_trim(0);
        std::ostringstream out;
        out << StatusKb("VmRSS") << " ";
        // VmHWM from here on: reset the peak to the current size.
        WriteText("/proc/self/clear_refs", "5");
        App a{[] { return Instant::FromCivil({2026, 6, 1}); }};
        std::string states;
        long certificates = 0;
        {
          auto v = a.AddFiles(paths);
          if (!v.ok()) return std::string("AddFiles failed");
          for (const auto& f : v->files) {
            states += f.state.Text()[0];
            certificates += f.certificates;
          }
        }
        out << StatusKb("VmHWM") << " ";
        ::malloc_trim(0);
        out << StatusKb("VmRSS") << " ";
        a.Clear();
        ::malloc_trim(0);
        out << StatusKb("VmRSS") << " " << certificates << " " << states;
        return out.str();
      },
      600);
  Figures f;
  std::istringstream in(r.output);
  in >> f.baselineKb >> f.peakKb >> f.loadedKb >> f.clearedKb >> f.certificates >> f.states;
  EXPECT_EQ(r.exitCode, 0) << r.output << " signal " << r.signal;
  return f;
}

void Report(const char* what, const Figures& f) {
  std::printf(
      "%s: %ld certificates; baseline %ld MiB, peak %ld MiB, loaded %ld MiB, after Clear %ld MiB\n",
      what, f.certificates, f.baselineKb / 1024, f.peakKb / 1024, f.loadedKb / 1024,
      f.clearedKb / 1024);
  ::testing::Test::RecordProperty(std::string(what) + "_peak_mib", std::to_string(f.peakKb / 1024));
  ::testing::Test::RecordProperty(std::string(what) + "_loaded_mib",
                                  std::to_string(f.loadedKb / 1024));
}

TEST(AppMemory, ThirtyTwoPemBundlesOfEightMiB) {
  TempDir dir;
  Figures f = Measure(dir, false);
  Report("pem", f);
  EXPECT_EQ(f.states, std::string(32, 'r'));
#ifndef OLVANTA_SANITIZED
  // 256 MiB of text, over 100 000 certificates kept parsed, each with its
  // own DER copy and its parsed fields (about 700 MiB measured).
  EXPECT_LT(f.peakKb - f.baselineKb, 1024L * 1024);
  EXPECT_LT(f.loadedKb - f.baselineKb, 1024L * 1024);
  // Clear gives everything back (up to the allocator's bookkeeping).
  EXPECT_LT(f.clearedKb - f.baselineKb, 64L * 1024);
#endif
}

TEST(AppMemory, ThirtyTwoPkcs12FilesWaitingForAPassword) {
  TempDir dir;
  Figures f = Measure(dir, true);
  Report("pkcs12", f);
  EXPECT_EQ(f.states, std::string(32, 'p'));
#ifndef OLVANTA_SANITIZED
  // The 32 files' bytes are held (256 MiB), plus one file's worth at a time
  // while it is read and its MAC checked.
  EXPECT_GE(f.loadedKb - f.baselineKb, 256L * 1024);
  EXPECT_LT(f.loadedKb - f.baselineKb, 320L * 1024);
  EXPECT_LT(f.peakKb - f.baselineKb, 400L * 1024);
  EXPECT_LT(f.clearedKb - f.baselineKb, 64L * 1024);
#endif
}

}  // namespace
}  // namespace olvanta::robustness
