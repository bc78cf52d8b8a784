// Byte buffers and non-owning views, hexadecimal text and secure wiping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

// An allocator that overwrites every block before it returns it to the heap,
// so that key material and passwords never stay behind in freed memory, also
// not in the blocks a growing container leaves behind when it reallocates.
template <class T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T* p, std::size_t n) noexcept {
    SecureWipe(p, n * sizeof(T));
    std::allocator<T>().deallocate(p, n);
  }
  template <class U>
  bool operator==(const WipingAllocator<U>&) const noexcept {
    return true;
  }
};

// Storage for secrets: bytes and text whose every block is wiped when freed.
using SecretBuffer = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;
using SecretString = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

inline void Append(SecretBuffer& out, ByteView b) {
  out.insert(out.end(), b.begin(), b.end());
}
// Wipes the contents now (the blocks are wiped again when freed).
inline void SecureWipe(SecretString& s) {
  SecureWipe(s.data(), s.size());
  s.clear();
}

// A byte buffer for key material and passwords: its storage wipes every
// block it frees, and it wipes itself when destroyed.
class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(ByteView b) : b_(b.begin(), b.end()) {}
  // Takes the bytes of `b` and wipes `b` (its storage cannot be adopted).
  explicit SecretBytes(Bytes&& b) : b_(b.begin(), b.end()) { SecureWipe(b); }
  explicit SecretBytes(SecretBuffer&& b) : b_(std::move(b)) {}
  SecretBytes(const SecretBytes& o) = default;
  SecretBytes(SecretBytes&& o) noexcept = default;
  SecretBytes& operator=(const SecretBytes& o) = default;
  SecretBytes& operator=(SecretBytes&& o) noexcept = default;
  ~SecretBytes() = default;

  ByteView view() const { return ByteView(b_.data(), b_.size()); }
  const std::uint8_t* data() const { return b_.data(); }
  std::uint8_t* data() { return b_.data(); }
  std::size_t size() const { return b_.size(); }
  bool empty() const { return b_.empty(); }
  SecretBuffer& raw() { return b_; }

 private:
  SecretBuffer b_;
};

}  // namespace olvanta
