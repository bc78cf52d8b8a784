// Byte buffers and non-owning views, hexadecimal text and secure wiping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace olvanta {

using Bytes = std::vector<std::uint8_t>;
// A non-owning view of bytes. Whoever hands one out says what it points into.
using ByteView = std::span<const std::uint8_t>;

inline ByteView AsBytes(std::string_view s) {
  return ByteView(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}
inline std::string_view AsChars(ByteView b) {
  return std::string_view(reinterpret_cast<const char*>(b.data()), b.size());
}
inline Bytes ToBytes(ByteView b) {
  return Bytes(b.begin(), b.end());
}
inline bool Equal(ByteView a, ByteView b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// Appends `b` to `out`.
inline void Append(Bytes& out, ByteView b) {
  out.insert(out.end(), b.begin(), b.end());
}

// Lower-case hexadecimal digits, no separators.
std::string HexLower(ByteView b);
// Upper-case byte pairs joined by ":" (empty input gives the empty text).
std::string HexColon(ByteView b);
// Decodes hexadecimal digits of either case; false on odd length or a bad digit.
bool DecodeHex(std::string_view hex, Bytes& out);

// Overwrites memory so that the compiler cannot elide it (passwords, keys).
void SecureWipe(void* p, std::size_t n);
inline void SecureWipe(std::string& s) {
  SecureWipe(s.data(), s.size());
  s.clear();
}
inline void SecureWipe(Bytes& b) {
  SecureWipe(b.data(), b.size());
  b.clear();
}

// A byte buffer that wipes itself when destroyed. For key material and
// passwords.
class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(ByteView b) : b_(b.begin(), b.end()) {}
  explicit SecretBytes(Bytes&& b) : b_(std::move(b)) {}
  SecretBytes(const SecretBytes& o) : b_(o.b_) {}
  SecretBytes(SecretBytes&& o) noexcept : b_(std::move(o.b_)) {}
  SecretBytes& operator=(const SecretBytes& o) {
    if (this != &o) {
      SecureWipe(b_);
      b_ = o.b_;
    }
    return *this;
  }
  SecretBytes& operator=(SecretBytes&& o) noexcept {
    if (this != &o) {
      SecureWipe(b_);
      b_ = std::move(o.b_);
    }
    return *this;
  }
  ~SecretBytes() { SecureWipe(b_); }

  ByteView view() const { return b_; }
  const std::uint8_t* data() const { return b_.data(); }
  std::uint8_t* data() { return b_.data(); }
  std::size_t size() const { return b_.size(); }
  bool empty() const { return b_.empty(); }
  Bytes& raw() { return b_; }

 private:
  Bytes b_;
};

}  // namespace olvanta
