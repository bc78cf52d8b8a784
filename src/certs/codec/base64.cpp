/*
 * Converts between bytes and Base64 text. Decoding classifies each character through a table built
 * at compile time and runs one group-by-group loop for the strict, space-skipping and bare-text
 * entry points. Encoding is one template, so plain and secret strings get identical text. The
 * functions share only constants, so calls need no order.
 */
#include "certs/codec/base64.h"

#include <array>

namespace olvanta::codec {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Symbol values stop at 63, so these markers can't collide with one.
constexpr uint8_t kInvalid = 0xFF;
constexpr uint8_t kPad = 0xFE;
constexpr uint8_t kSpace = 0xFD;

constexpr std::array<uint8_t, 256> makeTable() {
  std::array<uint8_t, 256> t{};
  // Without this fill, unlisted bytes would keep the value 0 and decode as "A".
  for (auto& v : t)
    v = kInvalid;
  for (int i = 0; i < 64; ++i)
    t[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);
  t['='] = kPad;
  t['\t'] = kSpace;
  t['\n'] = kSpace;
  t['\r'] = kSpace;
  t[' '] = kSpace;
  return t;
}
constexpr std::array<uint8_t, 256> kTable = makeTable();

// Must match the kSpace entries of the table, or BareBase64 would count characters that decode
// skips.
bool isBase64Space(unsigned char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// Decodes, skipping white space when `skipSpace`. A group is four symbols;
// "=" may only stand in the third and fourth place of the final group
// ("xx==" or "xxx="), and nothing but skipped space may follow it.
std::optional<Bytes> decode(std::string_view text, bool skipSpace) {
  Bytes out;
  out.reserve(text.size() / 4 * 3);
  uint32_t acc = 0;
  int n = 0;     // symbols in the current group
  int pads = 0;  // "=" seen in the current group
  bool done = false;
  for (char ch : text) {
    // The cast keeps bytes above 0x7F from becoming negative indexes where char is signed.
    uint8_t v = kTable[static_cast<unsigned char>(ch)];
    if (v == kSpace && skipSpace) continue;
    if (v == kInvalid || v == kSpace || done) return std::nullopt;
    if (v == kPad) {
      // One symbol carries only 6 bits, too few for a byte.
      if (n < 2) return std::nullopt;
      ++pads;
      // Padding fills a place in the group but adds no bits to `acc`, hence the smaller shifts
      // below.
      ++n;
    } else {
      if (pads > 0) return std::nullopt;  // a symbol after "=" in the group
      acc = acc << 6 | v;
      ++n;
    }
    if (n == 4) {
      if (pads == 0) {
        out.push_back(static_cast<uint8_t>(acc >> 16));
        out.push_back(static_cast<uint8_t>(acc >> 8));
        out.push_back(static_cast<uint8_t>(acc));
      } else if (pads == 1) {  // 18 bits: two bytes
        // "TWE=" gives 19, 22, 4, so acc is 79236: >> 10 yields 77 ("M"), >> 2 yields 97 ("a") in
        // its low byte.
        out.push_back(static_cast<uint8_t>(acc >> 10));
        out.push_back(static_cast<uint8_t>(acc >> 2));
        done = true;
      } else {  // 12 bits: one byte
        out.push_back(static_cast<uint8_t>(acc >> 4));
        done = true;
      }
      acc = 0;
      n = 0;
      pads = 0;
    }
  }
  if (n != 0) return std::nullopt;  // missing padding or a truncated group
  return out;
}

}  // namespace

namespace {

template <class Str>
Str encodeInto(ByteView data) {
  Str out;
  // The exact final size, so appending never reallocates: 4 bytes reserve (4 + 2) / 3 * 4 = 8.
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as a sum because size() - 3 would wrap for shorter data.
  for (; i + 3 <= data.size(); i += 3) {
    uint32_t v = uint32_t{data[i]} << 16 | uint32_t{data[i + 1]} << 8 | data[i + 2];
    out.push_back(kAlphabet[v >> 18]);
    out.push_back(kAlphabet[v >> 12 & 63]);
    out.push_back(kAlphabet[v >> 6 & 63]);
    out.push_back(kAlphabet[v & 63]);
  }
  std::size_t left = data.size() - i;
  if (left == 1) {
    uint32_t v = uint32_t{data[i]} << 16;
    out.push_back(kAlphabet[v >> 18]);
    out.push_back(kAlphabet[v >> 12 & 63]);
    out += "==";
  } else if (left == 2) {
    uint32_t v = uint32_t{data[i]} << 16 | uint32_t{data[i + 1]} << 8;
    out.push_back(kAlphabet[v >> 18]);
    out.push_back(kAlphabet[v >> 12 & 63]);
    out.push_back(kAlphabet[v >> 6 & 63]);
    out.push_back('=');
  }
  return out;
}

}  // namespace

std::string Base64Encode(ByteView data) {
  return encodeInto<std::string>(data);
}

SecretString Base64EncodeSecret(ByteView data) {
  return encodeInto<SecretString>(data);
}

std::optional<Bytes> Base64Decode(std::string_view text) {
  return decode(text, false);
}

std::optional<Bytes> Base64DecodeSkippingSpace(std::string_view text) {
  return decode(text, true);
}

std::optional<Bytes> BareBase64(ByteView data) {
  std::size_t symbols = 0;
  for (uint8_t c : data) {
    if (!isBase64Space(c)) ++symbols;
  }
  // The count includes "=" and invalid characters, which decode judges. Empty input ends here as
  // nullopt, unlike in Base64Decode.
  if (symbols < 64) return std::nullopt;
  return decode(AsChars(data), true);
}

}  // namespace olvanta::codec
