/*
 * Turns the calling thread's OpenSSL error queue into text, for errors handed back to callers and
 * for the message printed before an abort, and holds the single library context. The first call to
 * LibCtx or LegacyProviderLoaded builds that context and loads its providers, and later calls read
 * the same object. A failure on the required steps goes to Fatal, which does not return.
 */
#include "certs/crypto/ossl.h"

#include <openssl/err.h>

#include <cstdio>
#include <cstdlib>

#include "certs/crypto/internal.h"

namespace olvanta::crypto {

std::string TakeOpenSslErrors() {
  std::string out;
  const char* data = nullptr;
  int flags = 0;
  unsigned long code;
  // Each call removes the oldest entry, so the reasons come out oldest first and the loop ends
  // with an empty queue.
  while ((code = ERR_get_error_all(nullptr, nullptr, nullptr, &data, &flags)) != 0) {
    if (!out.empty()) out += "; ";
    const char* reason = ERR_reason_error_string(code);
    if (reason != nullptr) {
      out += reason;
    } else {
      char buf[256];
      ERR_error_string_n(code, buf, sizeof buf);
      out += buf;
    }
    // The flag says whether data is printable text; without it the pointer must not be read as a
    // string.
    if ((flags & ERR_TXT_STRING) != 0 && data != nullptr && *data != '\0') {
      out += " (";
      out += data;
      out += ")";
    }
  }
  return out;
}

Error OpenSslError(std::string_view sentence) {
  std::string message(sentence);
  std::string reasons = TakeOpenSslErrors();
  if (!reasons.empty()) message += " (" + reasons + ")";
  return Error(std::move(message));
}

namespace internal {

void Fatal(const char* what) {
  std::string reasons = TakeOpenSslErrors();
  std::fprintf(stderr, "olvanta: OpenSSL failure: %s%s%s\n", what, reasons.empty() ? "" : ": ",
               reasons.c_str());
  std::abort();
}

}  // namespace internal

namespace {

// Members are destroyed in reverse order: the providers are unloaded before
// the context they live in is freed.
struct Context {
  LibCtxPtr ctx;
  ProviderPtr defaultProvider;
  ProviderPtr legacyProvider;

  Context() : ctx(OSSL_LIB_CTX_new()) {
    if (ctx == nullptr) internal::Fatal("cannot create a library context");
    // Loading any provider explicitly turns off OpenSSL's automatic fallback to the default one,
    // so it has to be loaded by name here.
    defaultProvider.reset(OSSL_PROVIDER_load(ctx.get(), "default"));
    if (defaultProvider == nullptr) internal::Fatal("cannot load the default provider");
    legacyProvider.reset(OSSL_PROVIDER_load(ctx.get(), "legacy"));
    // A missing legacy module only takes RC2 away.
    ERR_clear_error();
  }
};

Context& context() {
  static Context c;
  return c;
}

}  // namespace

OSSL_LIB_CTX* LibCtx() {
  return context().ctx.get();
}

bool LegacyProviderLoaded() {
  return context().legacyProvider != nullptr;
}

}  // namespace olvanta::crypto
