// Pieces of the X.509 reader shared by its files and its tests; not part of
// the module's interface.
#pragma once

#include <optional>
#include <string>

#include "certs/der/der.h"
#include "certs/x509/certificate.h"

namespace olvanta::certs::internal {

// The text of an attribute value of ASN.1 type `tag` with contents `v`, as
// UTF-8. nullopt with `malformed` false for a tag that is no string type;
// nullopt with `malformed` true for a string that does not decode (a
// non-ASCII byte in PrintableString, IA5String, VisibleString or
// NumericString; invalid UTF-8; a BMPString of odd length or with an
// unpaired surrogate; a UniversalString that is not a sequence of scalar
// values).
std::optional<std::string> DecodeString(std::uint8_t tag, ByteView v, bool& malformed);

// Reads a Name element (tag checked by the caller). Views point into
// `name`'s input. Errors: "x509: malformed distinguished name",
// "x509: invalid string in distinguished name".
Status ParseName(const der::Element& name, Name& out);

}  // namespace olvanta::certs::internal
