/*
 * Converts bytes to and from hexadecimal text and wipes memory through OpenSSL.
 */
#include "certs/base/bytes.h"

#include <openssl/crypto.h>

namespace olvanta {

std::string HexLower(ByteView b) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(b.size() * 2);
  for (std::uint8_t c : b) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

std::string HexColon(ByteView b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  if (b.empty()) return out;
  // Two digits a byte and a colon between neighbours: 3 bytes take 3 * 3 - 1 = 8 characters. Empty
  // input must return first, since 0 * 3 - 1 wraps to a huge size.
  out.reserve(b.size() * 3 - 1);
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i) out.push_back(':');
    out.push_back(kDigits[b[i] >> 4]);
    out.push_back(kDigits[b[i] & 15]);
  }
  return out;
}

static int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An odd length returns before `out` is touched, but a bad digit leaves the bytes decoded so far
// in it.
bool DecodeHex(std::string_view hex, Bytes& out) {
  if (hex.size() % 2) return false;
  out.clear();
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  return true;
}

void SecureWipe(void* p, std::size_t n) {
  if (p && n) OPENSSL_cleanse(p, n);
}

}  // namespace olvanta
