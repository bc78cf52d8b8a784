// Runs calls of the page the way the window's shell runs them (OnCall in
// src/shell/gtk/gtk_shell.cpp), without a window, so that a test can look
// into the memory they free:
//
//   page_call_probe SAVE_DIR CALL_FILE...
//
// Each CALL_FILE holds the JSON text of one message of the page. The text is
// read into a heap block of its own, as the web view hands it to the shell
// (jsc_value_to_json: a NUL-terminated text that the shell frees with g_free,
// the C library's free), then read (ReadPageCall), freed, and run by the
// window's page session on a thread of its own with the call moved into it. The calls run in order
// on one App whose identifiers are 000000000000000000000001, ...02 and so on in the order it makes
// them; a save dialog answers SAVE_DIR/<n>-<proposed name>. Each answer is one line on standard
// output, "ok <JSON>" or "error <message>", written from the answer the shell would hand to the
// page.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/host.h"
#include "app/page_call.h"
#include "app/page_session.h"
#include "certs/base/bytes.h"
#include "certs/base/result.h"

namespace {

using namespace olvanta;

class SaveOnlyHost : public app::Host {
 public:
  explicit SaveOnlyHost(std::string dir) : dir_(std::move(dir)) {}
  Result<std::vector<std::string>> OpenMultipleFiles(const app::OpenDialogOptions&) override {
    return std::vector<std::string>{};
  }
  Result<std::string> SaveFile(const app::SaveDialogOptions& o) override {
    return dir_ + "/" + std::to_string(++saves_) + "-" + o.defaultFilename;
  }

 private:
  std::string dir_;
  std::atomic<int> saves_{0};
};

// The message text in a heap block of its own, NUL-terminated; nullptr when
// the file cannot be read.
char* ReadMessage(const char* path, std::size_t* size) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  char* text = nullptr;
  if (fstat(fd, &st) == 0 && st.st_size >= 0) {
    *size = static_cast<std::size_t>(st.st_size);
    text = static_cast<char*>(std::malloc(*size + 1));
    std::size_t got = 0;
    for (ssize_t n; text && got < *size && (n = read(fd, text + got, *size - got)) > 0;)
      got += static_cast<std::size_t>(n);
    if (text && got == *size) {
      text[*size] = '\0';
    } else {
      if (text) SecureWipe(text, got);
      std::free(text);
      text = nullptr;
    }
  }
  close(fd);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: page_call_probe SAVE_DIR CALL_FILE...\n");
    return 2;
  }
  auto counter = std::make_shared<std::atomic<unsigned>>(0);
  app::App app(
      Instant::Now,
      [counter](std::size_t n) {
        Bytes b(n, 0);
        unsigned v = ++*counter;
        for (std::size_t i = n; i-- > 0 && v; v >>= 8)
          b[i] = static_cast<std::uint8_t>(v);
        return Result<Bytes>(std::move(b));
      },
      app::kMaxFiles);
  SaveOnlyHost host(argv[1]);
  app.startup(&host, {});
  app::PageSession page(app);
  for (int i = 2; i < argc; ++i) {
    std::size_t size = 0;
    char* text = ReadMessage(argv[i], &size);
    if (!text) {
      std::fprintf(stderr, "page_call_probe: cannot read %s\n", argv[i]);
      return 2;
    }
    // From here on what OnCall does.
    app::PageCall call = app::ReadPageCall(std::span<char>(text, size));
    std::free(text);
    std::thread([&page, call = std::move(call)]() mutable {
      auto answer =
          std::make_shared<Result<std::string>>(page.Call(call.method, std::move(call.args)));
      if (answer->ok())
        std::printf("ok %s\n", answer->value().c_str());
      else
        std::printf("error %s\n", answer->error().Message().c_str());
    }).join();
  }
  std::fflush(stdout);
  return 0;
}
