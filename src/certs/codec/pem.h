// PEM textual encoding (RFC 7468, with the RFC 1421 header lines that legacy
// encrypted keys carry): locating and decoding blocks, and writing them.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "certs/base/bytes.h"

namespace olvanta::codec {

struct PemBlock {
  // The type label between "-----BEGIN " and "-----", compared exactly.
  std::string label;
  // RFC 1421 header lines ("Proc-Type: 4,ENCRYPTED") in file order, name and
  // value each without surrounding spaces and tabs.
  std::vector<std::pair<std::string, std::string>> headers;
  // The decoded Base64 body.
  Bytes data;

  // True when a header line of exactly this name (case-sensitive) is present.
  bool HasHeader(std::string_view name) const;
  // The value of the first header of this name, or nullptr.
  const std::string* Header(std::string_view name) const;
};

// Every well-formed PEM block of `data`, in file order. A line is the text up
// to LF; a CR before the LF belongs to the line end, so LF and CR LF files
// read alike. A block is:
//   - a BEGIN line "-----BEGIN " label "-----" that starts at the start of the
//     data or right after an LF (so not after a byte-order mark or other text
//     on the same line), optionally followed by white space;
//   - optional header lines: every line that contains ":" right after the
//     BEGIN line, up to the first line without one;
//   - the Base64 body (standard alphabet, "=" padding; spaces, tabs, CR and
//     LF skipped), which runs up to the first line starting with "-----END ";
//   - that END line, which must read "-----END " label "-----" with the label
//     of the BEGIN line, followed by nothing but white space (spaces, tabs,
//     CRs).
// Text before, between and after blocks is ignored. A candidate that does not
// meet these rules (no END line, another label on it, text after it, bad
// Base64) is skipped without a message and the search resumes on the line
// after its BEGIN line. Runs in time linear in the size of `data`.
std::vector<PemBlock> FindPemBlocks(ByteView data);

// One block in the strict RFC 7468 form: "-----BEGIN " label "-----", the
// Base64 of `der` in lines of exactly 64 characters (the last one shorter
// when needed, none for empty data), "-----END " label "-----"; no headers;
// every line, the last included, ends in a single LF.
std::string EncodePemBlock(std::string_view label, ByteView der);
// The same block in wiping storage (its Base64 too), for key material.
SecretString EncodeSecretPemBlock(std::string_view label, ByteView der);

}  // namespace olvanta::codec
