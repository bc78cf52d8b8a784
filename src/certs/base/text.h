// Small text helpers shared by the message templates.
#pragma once

#include <string>
#include <string_view>

namespace olvanta {

// The "%q" of message templates: the text in double quotes, with a backslash
// before every double quote and backslash, control and other non-printable
// characters as escapes (\n, \t, \x01, \u00ad, ...), and every byte that is
// not valid UTF-8 as \xNN. Printable non-ASCII characters stay as they are.
std::string Quote(std::string_view text);

// Decodes one UTF-8 sequence at `pos`; answers the code point and advances
// `pos`, or answers -1 and advances by one byte for an invalid sequence
// (overlong forms, surrogates and values above U+10FFFF are invalid).
int32_t DecodeUtf8(std::string_view s, std::size_t& pos);
// Appends the UTF-8 form of a code point (U+FFFD for invalid ones).
void AppendUtf8(std::string& out, int32_t cp);
// Number of code points, counting each invalid byte as one.
std::size_t CountCodePoints(std::string_view s);

}  // namespace olvanta
