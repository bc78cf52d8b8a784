// The files named on olvanta-cli's command line, with folders opened.
#pragma once

#include <string>
#include <vector>

namespace olvanta::cli {

struct Inputs {
  // The paths to hand to App, in order.
  std::vector<std::string> paths;
  // "Skipped: " messages for what a folder walk could not take in (the
  // entry's path, ": ", the reason), in walk order.
  std::vector<std::string> skipped;
};

// Expands `args` in order. A file (or anything that is not a folder) is
// passed on unchanged, for App to take in or reject. A folder (a symbolic
// link to one included, when named) gives the entries directly inside it
// whose names have a supported extension, sorted by their bytes; with
// `recursive` its subfolders too, each at its place in that order, never
// through a symbolic link. Other entries are passed over without a message.
// A supported entry that is not a regular file (a named pipe, a socket, a
// device, a dangling link, a link loop) and a subfolder that cannot be read
// become `skipped` messages; nothing is opened that could block. A named
// folder that yields no file at all is a `skipped` message too.
Inputs ExpandInputs(const std::vector<std::string>& args, bool recursive);

// Whether App takes a file by this name (".cer", ".crt", ".pem", ".der",
// ".pfx", ".p12", ".p7b", ".p7c", ".key" in any letter case).
bool SupportedName(std::string_view name);

}  // namespace olvanta::cli
