// The desktop program on GTK 3 and WebKitGTK 4.1: one window with one web
// view showing the embedded page, bound to an App.
#pragma once

#include <string>
#include <vector>

namespace olvanta::shell {

struct DesktopOptions {
  // Lets WebKitWebDriver drive the web view (the test build only).
  bool allowAutomation = false;
};

// Runs the program: runtime check, App, window, start-up hook with `files`,
// main loop. Answers the process exit status.
int RunDesktop(int argc, char** argv, const DesktopOptions& options);

}  // namespace olvanta::shell
