#include "shell/gtk/gtk_shell.h"

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/host.h"
#include "app/page_call.h"
#include "app/page_session.h"
#include "app/runtime.h"
#include "certs/base/bytes.h"
#include "certs/json/json.h"
#include "shell/embedded.h"

namespace olvanta::shell {

namespace {

constexpr const char* kScheme = "app";
constexpr const char* kOrigin = "app://localhost/";
constexpr const char* kStartPage = "app://localhost/index.html";
constexpr const char* kStartupCaption = "Olvanta could not start";
constexpr const char* kNoDisplay = "The window cannot be opened: no display is available";

template <class T>
struct GObjectUnref {
  void operator()(T* p) const {
    if (p) g_object_unref(p);
  }
};
template <class T>
using GPtr = std::unique_ptr<T, GObjectUnref<T>>;

struct GFreeString {
  void operator()(char* p) const { g_free(p); }
};
using GString_ = std::unique_ptr<char, GFreeString>;

// Runs `fn` on the GTK main thread and waits for its answer. On the main
// thread itself it runs at once.
template <class R>
R OnMainThread(std::function<R()> fn) {
  if (g_main_context_is_owner(g_main_context_default())) return fn();
  struct Job {
    std::function<R()> fn;
    std::promise<R> done;
  };
  auto* job = new Job{std::move(fn), {}};
  std::future<R> answer = job->done.get_future();
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* j = static_cast<Job*>(data);
        j->done.set_value(j->fn());
        return G_SOURCE_REMOVE;
      },
      job, [](gpointer data) { delete static_cast<Job*>(data); });
  return answer.get();
}

// GTK patterns match letter case exactly; certificate files come in any case.
std::string CaseInsensitivePattern(const std::string& pattern) {
  if (pattern == "*.*") return "*";
  std::string out;
  for (char c : pattern) {
    if (g_ascii_isalpha(c)) {
      out += '[';
      out += g_ascii_tolower(c);
      out += g_ascii_toupper(c);
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

void AddFilters(GtkFileChooser* chooser, const std::vector<app::FileFilter>& filters) {
  for (const app::FileFilter& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.displayName.c_str());
    std::string patterns = f.pattern;
    std::size_t start = 0;
    while (start <= patterns.size()) {
      std::size_t end = patterns.find(';', start);
      if (end == std::string::npos) end = patterns.size();
      std::string one = patterns.substr(start, end - start);
      if (!one.empty()) gtk_file_filter_add_pattern(filter, CaseInsensitivePattern(one).c_str());
      start = end + 1;
    }
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
}

// The dialogs of the window: App's host.
class GtkHost : public app::Host {
 public:
  explicit GtkHost(GtkWindow* window) : window_(window) {}

  Result<std::vector<std::string>> OpenMultipleFiles(
      const app::OpenDialogOptions& options) override {
    return OnMainThread<Result<std::vector<std::string>>>([&] {
      GPtr<GtkFileChooserNative> dialog(gtk_file_chooser_native_new(
          options.title.c_str(), window_, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel"));
      auto* chooser = GTK_FILE_CHOOSER(dialog.get());
      gtk_file_chooser_set_select_multiple(chooser, TRUE);
      gtk_file_chooser_set_local_only(chooser, TRUE);
      if (!options.defaultDirectory.empty())
        gtk_file_chooser_set_current_folder(chooser, options.defaultDirectory.c_str());
      AddFilters(chooser, options.filters);
      std::vector<std::string> paths;
      if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog.get())) == GTK_RESPONSE_ACCEPT) {
        GSList* files = gtk_file_chooser_get_filenames(chooser);
        for (GSList* l = files; l; l = l->next) {
          paths.emplace_back(static_cast<char*>(l->data));
          g_free(l->data);
        }
        g_slist_free(files);
      }
      return Result<std::vector<std::string>>(std::move(paths));
    });
  }

  Result<std::string> SaveFile(const app::SaveDialogOptions& options) override {
    return OnMainThread<Result<std::string>>([&] {
      GPtr<GtkFileChooserNative> dialog(gtk_file_chooser_native_new(
          options.title.c_str(), window_, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel"));
      auto* chooser = GTK_FILE_CHOOSER(dialog.get());
      gtk_file_chooser_set_local_only(chooser, TRUE);
      // Existing files are refused by the writer with its own message.
      gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);
      if (!options.defaultDirectory.empty())
        gtk_file_chooser_set_current_folder(chooser, options.defaultDirectory.c_str());
      if (!options.defaultFilename.empty())
        gtk_file_chooser_set_current_name(chooser, options.defaultFilename.c_str());
      AddFilters(chooser, options.filters);
      std::string path;
      if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog.get())) == GTK_RESPONSE_ACCEPT) {
        GString_ name(gtk_file_chooser_get_filename(chooser));
        if (name) path = name.get();
      }
      return Result<std::string>(std::move(path));
    });
  }

 private:
  GtkWindow* window_;
};

struct Desktop {
  app::App app;
  // Every call of the page goes through it.
  app::PageSession page{app};
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  std::unique_ptr<GtkHost> host;
  std::vector<std::string> files;
};

void ShowStartupError(const std::string& message) {
  // A message holding NUL cannot be shown as text.
  std::string text = message.find('\0') == std::string::npos ? message : "";
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                          GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), kStartupCaption);
  gtk_window_set_icon_name(GTK_WINDOW(box), "dialog-error");
  gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
  // GTK 3 no longer draws the message type's icon; put it beside the text.
  GtkWidget* row =
      gtk_widget_get_parent(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box)));
  GtkWidget* icon = gtk_image_new_from_icon_name("dialog-error", GTK_ICON_SIZE_DIALOG);
  gtk_widget_set_valign(icon, GTK_ALIGN_START);
  gtk_box_pack_start(GTK_BOX(row), icon, FALSE, FALSE, 0);
  gtk_box_reorder_child(GTK_BOX(row), icon, 0);
  gtk_widget_show(icon);
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
}

void ServeEmbedded(WebKitURISchemeRequest* request, gpointer) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path.empty() || path == "/") path = "/index.html";
  const EmbeddedFile* file = FindEmbeddedFile(path);
  if (!file) {
    GError* err = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found: %s", path.c_str());
    webkit_uri_scheme_request_finish_error(request, err);
    g_error_free(err);
    return;
  }
  GPtr<GInputStream> stream(
      g_memory_input_stream_new_from_data(file->data, static_cast<gssize>(file->size), nullptr));
  GPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(file->size)));
  const char* type = MimeTypeFor(path);
  webkit_uri_scheme_response_set_content_type(response.get(), type);
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  // The same type as a header, so that the page's fetch sees it too.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type);
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes it
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

gboolean DecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                      gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri && g_str_has_prefix(uri, kOrigin)) return FALSE;  // the default: allow
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;
  }
}

void RunScript(WebKitWebView* view, const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

// A call from the page: {"method": name, "args": [...]}. The envelope is
// read once (ReadPageCall, which wipes the text) and its arguments go to the
// page session as they are; the session wipes them. Runs on a thread of its
// own; the answer goes back on the main thread.
gboolean OnCall(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                gpointer data) {
  auto* desktop = static_cast<Desktop*>(data);
  char* text = jsc_value_to_json(value, 0);
  app::PageCall call =
      app::ReadPageCall(text ? std::span<char>(text, std::strlen(text)) : std::span<char>());
  g_free(text);
  webkit_script_message_reply_ref(reply);
  g_object_ref(value);  // keeps the JavaScript context of the reply alive
  std::thread([desktop, reply, value, call = std::move(call)]() mutable {
    auto answer = std::make_shared<Result<std::string>>(
        desktop->page.Call(call.method, std::move(call.args)));
    struct Reply {
      WebKitScriptMessageReply* reply;
      JSCValue* value;
      std::shared_ptr<Result<std::string>> answer;
    };
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
          auto* r = static_cast<Reply*>(p);
          if (r->answer->ok()) {
            GPtr<JSCValue> text(
                jsc_value_new_string(jsc_value_get_context(r->value), r->answer->value().c_str()));
            webkit_script_message_reply_return_value(r->reply, text.get());
          } else {
            webkit_script_message_reply_return_error_message(r->reply,
                                                             r->answer->error().Message().c_str());
          }
          return G_SOURCE_REMOVE;
        },
        new Reply{reply, value, std::move(answer)},
        [](gpointer p) {
          auto* r = static_cast<Reply*>(p);
          webkit_script_message_reply_unref(r->reply);
          g_object_unref(r->value);
          delete r;
        });
  }).detach();
  return TRUE;
}

gboolean OnClipboard(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                     gpointer) {
  if (!jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply, "Cannot copy to the clipboard");
    return TRUE;
  }
  GString_ text(jsc_value_to_string(value));
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.get(), -1);
  GPtr<JSCValue> ok(jsc_value_new_boolean(jsc_value_get_context(value), TRUE));
  webkit_script_message_reply_return_value(reply, ok.get());
  return TRUE;
}

// GTK_DEST_DEFAULT_ALL asks for the data and finishes the drag itself.
void OnDrop(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint,
            gpointer user) {
  auto* desktop = static_cast<Desktop*>(user);
  gchar** uris = gtk_selection_data_get_uris(data);
  json::Value paths = json::Value::Array();
  for (gchar** u = uris; u && *u; ++u) {
    GString_ path(g_filename_from_uri(*u, nullptr, nullptr));
    if (path) paths.Push(std::string(path.get()));
  }
  g_strfreev(uris);
  if (paths.AsArray().empty()) return;
  RunScript(desktop->view, "window.olvantaDrop && window.olvantaDrop(" +
                               json::Serialize(paths, json::Style::kCompact) + ")");
}

// WebDriver sessions drive the one existing view; they never open another.
GtkWidget* CreateAutomationView(WebKitAutomationSession*, gpointer data) {
  return GTK_WIDGET(static_cast<Desktop*>(data)->view);
}

void OnAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Olvanta");
  webkit_application_info_set_version(info, 1, 0, 1);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(CreateAutomationView), data);
}

Status CheckWebKitRuntime() {
  return app::checkRuntime(
      [] {
        return Result<std::string>(std::to_string(webkit_get_major_version()) + "." +
                                   std::to_string(webkit_get_minor_version()) + "." +
                                   std::to_string(webkit_get_micro_version()));
      },
      app::WebKitGtkRequirement());
}

// Settings of this process only, set before any dialog or view exists. The
// file dialogs keep what they open and save out of the desktop's list of
// recent files (and do not start on it): nothing of a session outlives it.
// The web view's own popups (the threshold list) take the dark variant of
// the theme, as the page is dark.
void ApplyDesktopSettings() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return;
  g_object_set(settings, "gtk-recent-files-enabled", FALSE, "gtk-application-prefer-dark-theme",
               TRUE, nullptr);
}

// The window: title, size, minimum size and the page's background colour,
// so nothing white shows before the page is drawn.
GtkWidget* NewWindow() {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Olvanta");
  gtk_window_set_default_size(GTK_WINDOW(window), 1380, 900);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  GdkGeometry geometry{};
  geometry.min_width = 1000;
  geometry.min_height = 660;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  GPtr<GtkCssProvider> css(gtk_css_provider_new());
  gtk_css_provider_load_from_data(css.get(), "window { background-color: #0D131D; }", -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window),
                                 GTK_STYLE_PROVIDER(css.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  return window;
}

// The web view on the app:// scheme, with the page's two message handlers.
// Nothing of it outlives the process: the context keeps its website data
// (storage, HSTS, salts) in memory only and has no disk cache.
WebKitWebView* NewWebView(Desktop* desktop, bool allowAutomation) {
  GPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new_ephemeral());
  // Lives as long as the process.
  WebKitWebContext* web = webkit_web_context_new_with_website_data_manager(data.get());
  webkit_web_context_set_cache_model(web, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(web, kScheme, ServeEmbedded, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  // Secure, so the page is a secure context; CORS-enabled, since module
  // scripts are fetched in CORS mode, also from the page's own origin.
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  if (allowAutomation) {
    webkit_web_context_set_automation_allowed(web, TRUE);
    g_signal_connect(web, "automation-started", G_CALLBACK(OnAutomationStarted), desktop);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-with-reply-received::olvanta", G_CALLBACK(OnCall),
                   desktop);
  g_signal_connect(content, "script-message-with-reply-received::clipboard",
                   G_CALLBACK(OnClipboard), desktop);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "olvanta",
                                                                         nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "clipboard",
                                                                         nullptr);

  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web, "user-content-manager", content,
                   "is-controlled-by-automation", allowAutomation, nullptr));
  g_object_unref(content);
  const GdkRGBA background{13 / 255.0, 19 / 255.0, 29 / 255.0, 1.0};
  webkit_web_view_set_background_color(view, &background);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
  g_signal_connect(view, "decide-policy", G_CALLBACK(DecidePolicy), nullptr);
  g_signal_connect(view, "context-menu",
                   G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                  WebKitHitTestResult*, gpointer) -> gboolean { return TRUE; }),
                   nullptr);
  return view;
}

}  // namespace

int RunDesktop(int argc, char** argv, const DesktopOptions& options) {
  // Every argument is a file to load. WebKitWebDriver passes the session's
  // "args" unchanged and reaches the program through WEBKIT_INSPECTOR_SERVER
  // in the environment; "--automation", which some driver set-ups add for
  // their browsers, is not a file there.
  std::vector<std::string> files;
  if (!options.allowAutomation) {
    // These would open WebKit's remote inspector on a port, through which
    // anyone who reaches it could run script in the page.
    g_unsetenv("WEBKIT_INSPECTOR_SERVER");
    g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
  }
  for (int i = 1; i < argc; ++i)
    if (!(options.allowAutomation && std::strcmp(argv[i], "--automation") == 0))
      files.emplace_back(argv[i]);

  Status runtime = CheckWebKitRuntime();
  if (!gtk_init_check(&argc, &argv)) {
    // Without a display there is no box to show the error in.
    std::fprintf(stderr, "%s: %s\n", kStartupCaption,
                 runtime.ok() ? kNoDisplay : runtime.error().Message().c_str());
    return 1;
  }
  if (!runtime.ok()) {
    ShowStartupError(runtime.error().Message());
    return 0;
  }
  ApplyDesktopSettings();

  auto desktop = std::make_unique<Desktop>();
  desktop->files = std::move(files);
  desktop->view = NewWebView(desktop.get(), options.allowAutomation);
  // Loading starts the web process, which then comes up while the window is
  // built.
  webkit_web_view_load_uri(desktop->view, kStartPage);
  desktop->window = NewWindow();
  // A page's request to close (or a WebDriver session's) closes the window.
  g_signal_connect_swapped(desktop->view, "close", G_CALLBACK(gtk_widget_destroy), desktop->window);

  // Files dropped anywhere on the window go to the page, never to the web view.
  gtk_drag_dest_unset(GTK_WIDGET(desktop->view));
  static GtkTargetEntry kUriList{const_cast<gchar*>("text/uri-list"), 0, 0};
  gtk_drag_dest_set(desktop->window, GTK_DEST_DEFAULT_ALL, &kUriList, 1, GDK_ACTION_COPY);
  g_signal_connect(desktop->window, "drag-data-received", G_CALLBACK(OnDrop), desktop.get());

  gtk_container_add(GTK_CONTAINER(desktop->window), GTK_WIDGET(desktop->view));
  desktop->host = std::make_unique<GtkHost>(GTK_WINDOW(desktop->window));
  gtk_widget_show_all(desktop->window);

  // The start-up hook runs beside the page's first calls. Files it takes in
  // after the page's first State reach the page through a refresh.
  std::thread([d = desktop.get()] {
    d->app.startup(d->host.get(), d->files);
    g_main_context_invoke(
        nullptr,
        [](gpointer p) -> gboolean {
          RunScript(static_cast<Desktop*>(p)->view,
                    "window.olvantaRefresh && window.olvantaRefresh()");
          return G_SOURCE_REMOVE;
        },
        d);
  }).detach();

  gtk_main();
  // Calls may still run on their threads; end the process without tearing
  // down what they use.
  std::fflush(nullptr);
  _exit(0);
}

}  // namespace olvanta::shell
