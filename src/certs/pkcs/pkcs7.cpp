/*
 * Splits ContentInfo and SignedData into views of the caller's bytes and builds the same two
 * records again. The contents of the [0] wrapper that ParseContentInfo returns are what
 * ParseSignedData expects as its whole input. Nothing is copied while reading, so the input bytes
 * must outlive the records.
 */
#include "certs/pkcs/pkcs7.h"

namespace olvanta::certs {

Result<contentInfo> ReadContentInfo(der::Reader& r) {
  OLV_ASSIGN_OR_RETURN(der::Reader seq, r.ReadNested(der::kSequence));
  contentInfo ci;
  OLV_ASSIGN_OR_RETURN(ci.contentType, seq.ReadOid());
  if (!seq.AtEnd()) {
    OLV_ASSIGN_OR_RETURN(der::Element content, seq.ReadElement(der::ContextConstructed(0)));
    ci.content = content;
  }
  OLV_RETURN_IF_ERROR(seq.ExpectEnd());
  return ci;
}

Result<contentInfo> ParseContentInfo(ByteView data, ByteView* rest) {
  der::Reader top(data);
  OLV_ASSIGN_OR_RETURN(contentInfo ci, ReadContentInfo(top));
  // Set only on success; after an error the caller's view keeps its old value.
  if (rest != nullptr) *rest = top.Rest();
  return ci;
}

Result<signedData> ParseSignedData(ByteView data) {
  der::Reader top(data);
  OLV_ASSIGN_OR_RETURN(der::Reader seq, top.ReadNested(der::kSequence));
  // Unlike ParseContentInfo, which tolerates bytes after the record, this refuses them.
  OLV_RETURN_IF_ERROR(top.ExpectEnd());
  signedData sd;
  OLV_ASSIGN_OR_RETURN(sd.version, seq.ReadInteger());
  OLV_ASSIGN_OR_RETURN(sd.digestAlgorithms, seq.ReadAny());
  OLV_ASSIGN_OR_RETURN(sd.contentInfo, seq.ReadAny());
  // The optional fields are tried in tag order. If [1] came before [0], the [0] element would be
  // taken as signerInfos and ExpectEnd would then fail on the real one.
  if (seq.Peek(der::ContextConstructed(0))) {
    OLV_ASSIGN_OR_RETURN(der::Element certs, seq.ReadAny());
    sd.certificates = certs;
  }
  if (seq.Peek(der::ContextConstructed(1))) {
    OLV_ASSIGN_OR_RETURN(der::Element crls, seq.ReadAny());
    sd.crls = crls;
  }
  OLV_ASSIGN_OR_RETURN(sd.signerInfos, seq.ReadAny());
  OLV_RETURN_IF_ERROR(seq.ExpectEnd());
  return sd;
}

Bytes EncodeContentInfo(ByteView contentType, std::optional<ByteView> content) {
  Bytes oid = der::Tlv(der::kOid, contentType);
  if (!content) return der::Sequence({oid});
  return der::Sequence({oid, der::Explicit(0, *content)});
}

Bytes EncodeSignedData(const signedData& sd) {
  std::vector<Bytes> fields;
  fields.push_back(der::Tlv(der::kInteger, sd.version));
  fields.push_back(ToBytes(sd.digestAlgorithms.full));
  fields.push_back(ToBytes(sd.contentInfo.full));
  // The tag is written anew here, so only the contents go in; using `full` would nest one [0]
  // inside another.
  if (sd.certificates)
    fields.push_back(der::Tlv(der::ContextConstructed(0), sd.certificates->contents));
  if (sd.crls) fields.push_back(der::Tlv(der::ContextConstructed(1), sd.crls->contents));
  fields.push_back(ToBytes(sd.signerInfos.full));
  return der::Sequence(fields);
}

}  // namespace olvanta::certs
