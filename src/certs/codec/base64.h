// Base64 in the standard alphabet with "=" padding (RFC 4648, section 4).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "certs/base/bytes.h"

namespace olvanta::codec {

// The Base64 text of `data`: standard alphabet ("+", "/"), padded with "="
// to a multiple of four characters, no line breaks.
std::string Base64Encode(ByteView data);
// The same text in wiping storage, for key material.
SecretString Base64EncodeSecret(ByteView data);

// Decodes Base64 text strictly: only the standard alphabet ("-" and "_" of
// the URL-safe alphabet are refused), the length a multiple of four, "="
// only as the last one or two characters and exactly as many as the length
// of the final group needs. No white space is allowed. Bits below the last
// full byte of a padded group need not be zero (RFC 4648 section 3.5 lets a
// decoder accept such non-canonical text; OpenSSL and the usual PEM writers'
// readers do). The empty text decodes to no bytes. Returns nullopt when the
// text is not valid.
std::optional<Bytes> Base64Decode(std::string_view text);

// As Base64Decode, but every TAB, LF, CR and SPACE anywhere in the text is
// skipped first (the white space of a wrapped PEM body, RFC 7468 section 3).
// Stops at the first invalid character, so the cost is bounded by the
// length of its valid prefix.
std::optional<Bytes> Base64DecodeSkippingSpace(std::string_view text);

// Recognises a file that is nothing but Base64 text (no PEM lines): removes
// every TAB, LF, CR and SPACE; fewer than 64 characters left means it is not
// bare Base64; otherwise the rest must decode with Base64Decode. Returns the
// decoded bytes, or nullopt when the input is not bare Base64.
std::optional<Bytes> BareBase64(ByteView data);

}  // namespace olvanta::codec
