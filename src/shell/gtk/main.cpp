// olvanta: the desktop program.
#include <csignal>

#include "shell/gtk/gtk_shell.h"

int main(int argc, char** argv) {
  // Past a file-size limit a save must fail with its message, not end the program.
  std::signal(SIGXFSZ, SIG_IGN);
  olvanta::shell::DesktopOptions options;
#ifdef OLVANTA_ALLOW_AUTOMATION
  options.allowAutomation = true;
#endif
  return olvanta::shell::RunDesktop(argc, argv, options);
}
