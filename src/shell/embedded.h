// The page's built files (frontend/dist), embedded in the program at build
// time and served from memory.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace olvanta::shell {

struct EmbeddedFile {
  const char* path;  // "/index.html", "/assets/app.js", ...
  const unsigned char* data;
  std::size_t size;
};

const std::vector<EmbeddedFile>& EmbeddedFiles();

// The file at `path` (leading "/"), or nullptr.
const EmbeddedFile* FindEmbeddedFile(std::string_view path);
// The MIME type for a file name, by its extension.
const char* MimeTypeFor(std::string_view path);

}  // namespace olvanta::shell
