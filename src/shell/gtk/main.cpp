// olvanta: the desktop program.
#include "shell/gtk/gtk_shell.h"

int main(int argc, char** argv) {
  olvanta::shell::DesktopOptions options;
#ifdef OLVANTA_ALLOW_AUTOMATION
  options.allowAutomation = true;
#endif
  return olvanta::shell::RunDesktop(argc, argv, options);
}
