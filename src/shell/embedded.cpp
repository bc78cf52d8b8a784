/*
 * Finds embedded files by exact, case-sensitive path, scanning the table in order, and picks a
 * MIME type from the path's ending.
 */
#include "shell/embedded.h"

namespace olvanta::shell {

const EmbeddedFile* FindEmbeddedFile(std::string_view path) {
  for (const EmbeddedFile& f : EmbeddedFiles())
    if (path == f.path) return &f;
  return nullptr;
}

const char* MimeTypeFor(std::string_view path) {
  auto ends = [&](std::string_view ext) {
    // The length check comes first: for "a" and ".css" the subtraction would wrap and substr would
    // throw.
    return path.size() >= ext.size() && path.substr(path.size() - ext.size()) == ext;
  };
  if (ends(".html")) return "text/html; charset=utf-8";
  if (ends(".js") || ends(".mjs")) return "text/javascript; charset=utf-8";
  if (ends(".css")) return "text/css; charset=utf-8";
  if (ends(".svg")) return "image/svg+xml";
  if (ends(".png")) return "image/png";
  if (ends(".json")) return "application/json";
  return "application/octet-stream";
}

}  // namespace olvanta::shell
