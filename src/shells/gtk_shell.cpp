/*
 * Runs the page in a GTK window and answers its bridge calls. A script message arrives on the main
 * loop, becomes a PendingCall, runs on a pool thread through the command table, and returns to the
 * main loop, where the page's promise is settled. A command that needs a dialog or the desktop's
 * opener posts that work to the main loop and waits on a future, so the loop must keep turning
 * while workers are alive. Window state has no lock and belongs to the main thread. On closing,
 * running commands finish before the widgets are destroyed.
 */
#include "shells/gtk_shell.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/json_parse.h"
#include "base/shell.h"
#include "bridge/shell_commands.h"
#include "shells/call_pool.h"
#include "shells/gtk_smoke.h"
#include "shells/page_files.h"

namespace stickwise {
namespace {

constexpr char kScheme[] = "stickwise";
constexpr char kPageOrigin[] = "stickwise://app/";
constexpr char kBridgeName[] = "stickwise";
constexpr int kMaxWorkers = 8;
constexpr char kMalformedMessage[] =
    "a bridge message must be the JSON text of an object with a \"name\" "
    "string and an \"args\" object";

bool IsOwnPageUri(const char* uri) {
  return uri != nullptr &&
         g_str_has_prefix(uri, kPageOrigin);  // scheme and host "app"
}

std::string NoWindowMessage(const std::string& reason) {
  return "stickwise: cannot open a window (" + reason +
         "). Run `stickwise serve` to use Stickwise in your browser.";
}

// Runs `fn` on the main loop: at once when called on the main thread,
// otherwise on the loop's next turn.
void RunOnMain(std::function<void()> fn) {
  // The function is moved to the heap because a worker's call may return before the loop gets to
  // it. The destroy notify deletes it after its single run, on the direct path as well as the
  // queued one.
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(fn)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Tests ownership of the default context, which g_main_loop_run holds for as long as it runs. A
// worker therefore gets false while the window is up.
bool OnMainThread() {
  return g_main_context_is_owner(g_main_context_default());
}

// "*.[lL][uU][aA]": GTK's patterns are case-sensitive, file names on a
// Windows-made installation often are not.
std::string CaseInsensitivePattern(const std::string& extension) {
  if (extension == "*") return "*";
  std::string pattern = "*.";
  // Each letter becomes a two-character class and everything else is copied: "mp3" gives
  // "*.[mM][pP]3". The ASCII functions leave the bytes of a UTF-8 character unchanged, so such
  // characters pass through whole.
  for (char c : extension) {
    char lower = g_ascii_tolower(c);
    char upper = g_ascii_toupper(c);
    if (lower == upper) {
      pattern += c;
    } else {
      pattern += '[';
      pattern += lower;
      pattern += upper;
      pattern += ']';
    }
  }
  return pattern;
}

using DialogAnswer = Result<std::optional<std::string>>;

// Carries one dialog from the waiting worker to the main loop and its answer back. Both sides
// share ownership, and `answer` must be set exactly once: a second set_value throws, and a missing
// one leaves the worker waiting.
struct ChooserRequest {
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_SAVE;
  std::string title;
  std::string default_path;
  std::vector<FileFilter> filters;
  std::promise<DialogAnswer> answer;
};

class DesktopWindow;

// One bridge call from its arrival to its answer. It owns a reference on the
// reply (so the page's promise stays open) and on the JavaScript context the
// answer is made in; both are released on the main thread only.
struct PendingCall {
  DesktopWindow* window = nullptr;
  WebKitScriptMessageReply* reply = nullptr;
  JSCContext* context = nullptr;
  std::string name;
  Json args;
  bool ok = false;
  std::string answer;  // the JSON text, or the failure message

  PendingCall(DesktopWindow* w, WebKitScriptMessageReply* r, JSCContext* c)
      : window(w),
        reply(webkit_script_message_reply_ref(r)),
        context(JSC_CONTEXT(g_object_ref(c))) {}
  // A copy would release the same two references a second time, so a call travels only by pointer.
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;
  // An unanswered reply answers `undefined` when released.
  ~PendingCall() {
    g_object_unref(context);
    webkit_script_message_reply_unref(reply);
  }
};

// The Shell of the desktop window. Its methods run on command worker
// threads; everything GTK is done on the main loop while the worker waits.
class WindowShell : public Shell {
 public:
  WindowShell(DesktopWindow& window, std::unique_ptr<ScriptedDialogs> scripted)
      : window_(window), scripted_(std::move(scripted)) {}

  std::string Kind() const override { return "window"; }
  bool HasNativeDialogs() const override { return true; }

  Result<std::optional<std::string>> SaveDialog(
      const SaveDialogOptions& options) override {
    // Scripted answers need no GTK, so they skip the main loop and the dialog mutex altogether.
    if (scripted_) return NextScripted();
    auto request = std::make_shared<ChooserRequest>();
    request->action = GTK_FILE_CHOOSER_ACTION_SAVE;
    request->title = options.title.empty() ? "Save" : options.title;
    request->default_path = options.default_path;
    request->filters = options.filters;
    return RunChooser(std::move(request));
  }

  Result<std::optional<std::string>> OpenDialog(
      const OpenDialogOptions& options) override {
    if (scripted_) return NextScripted();
    auto request = std::make_shared<ChooserRequest>();
    request->action = options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                        : GTK_FILE_CHOOSER_ACTION_OPEN;
    request->title = !options.title.empty() ? options.title
                     : options.directory    ? "Choose a folder"
                                            : "Open";
    return RunChooser(std::move(request));
  }

  Status OpenUrl(const std::string& url) override;

  Result<std::string> Download(const std::string& file_name,
                               const std::string& contents) override {
    return SaveDownload(DownloadsFolder(), file_name, contents);
  }

  // Whether dialogs are answered from a file; then NextScripted gives the
  // next answer (thread-safe).
  bool scripted() const { return scripted_ != nullptr; }
  DialogAnswer NextScripted() { return scripted_->Next(); }

 private:
  DialogAnswer RunChooser(std::shared_ptr<ChooserRequest> request);

  DesktopWindow& window_;
  std::unique_ptr<ScriptedDialogs> scripted_;
  // One dialog at a time: a second request waits for the first answer.
  std::mutex dialog_mutex_;
};

class DesktopWindow {
 public:
  DesktopWindow(CommandTable& table, const WindowOptions& options,
                std::unique_ptr<ScriptedDialogs> scripted)
      : table_(table),
        options_(options),
        shell_(*this, std::move(scripted)),
        pool_(
            kMaxWorkers,
            [this](std::unique_ptr<PendingCall> call) {
              RunCall(std::move(call));
            },
            // Shutdown waits on the main loop for the threads to end.
            [] { g_main_context_wakeup(nullptr); }) {}
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // REQUIRES: GTK initialised.
  int Run();

  // Main thread only. Opens a file chooser for `request` and answers it when
  // the user is done, or at once with a failure when the window is closing.
  void OpenChooser(std::shared_ptr<ChooserRequest> request);
  // Main thread only.
  Status ShowUri(const std::string& url);

  // For printing: the view whose print operation prints the page.
  WebKitWebView* web_view() const { return view_; }

 private:
  void Build();
  void Shutdown();
  void Quit(int exit_code);

  void OnScriptMessage(JSCValue* value, WebKitScriptMessageReply* reply);
  void RunCall(std::unique_ptr<PendingCall> call);
  void Answer(PendingCall& call);
  bool OnDecidePolicy(WebKitPolicyDecision* decision,
                      WebKitPolicyDecisionType type);
  void OnLoadChanged(WebKitLoadEvent event);
  void OnWebProcessTerminated(WebKitWebProcessTerminationReason reason);
  void OnChooserResponse(GtkNativeDialog* dialog, gint response);
  void OnPrint(WebKitPrintOperation* operation);
  void OnPrintEnded(WebKitPrintOperation* operation);
  void AnswerChooser(GtkNativeDialog* dialog, DialogAnswer answer);

  static void ServeSchemeRequest(WebKitURISchemeRequest* request, gpointer);

  CommandTable& table_;
  // A reference, so the caller's options must outlive the window; they are still read in Shutdown.
  const WindowOptions& options_;
  WindowShell shell_;
  // The threads that run bridge calls, up to kMaxWorkers.
  CallPool<PendingCall> pool_;
  std::unique_ptr<SmokeTest> smoke_;  // with --smoke-test only

  GMainLoop* loop_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_manager_ = nullptr;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  // Holds the dialogs still waiting for an answer. An entry stands for the window's reference on
  // that dialog, and AnswerChooser removes the entry and gives up the reference together.
  std::map<GtkNativeDialog*, std::shared_ptr<ChooserRequest>> choosers_;

  int exit_code_ = 0;
  // Once set it stays set. From then on new messages, answers, choosers and print requests are
  // turned away, which lets Shutdown wait for a shrinking amount of work.
  bool closing_ = false;
  // Tells a web view that has worked before, and is worth reloading after a crash, from one that
  // never got as far as showing the page.
  bool page_loaded_ = false;
};

DialogAnswer WindowShell::RunChooser(std::shared_ptr<ChooserRequest> request) {
  // The answer comes from the main loop; waiting for it there would hang.
  if (OnMainThread()) {
    return Error("a file dialog cannot be opened from the window's own loop");
  }
  std::lock_guard serial(dialog_mutex_);
  std::future<DialogAnswer> answer = request->answer.get_future();
  // The lambda holds its own share of the request, and choosers_ takes over a share while the
  // dialog is open, so the promise outlives each step on the way to its answer.
  RunOnMain([this, request] { window_.OpenChooser(request); });
  return answer.get();
}

Status WindowShell::OpenUrl(const std::string& url) {
  // Checked on the worker, so a refused address never costs a trip to the main loop.
  if (!IsOpenableUrl(url)) {
    return Error(url + " is not a web, mailto or tel address");
  }
  auto done = std::make_shared<std::promise<Status>>();
  std::future<Status> result = done->get_future();
  // On the main thread RunOnMain runs this at once, so the future is already set when get is
  // called. That is why this method needs no main-thread check as RunChooser does.
  RunOnMain([this, url, done] { done->set_value(window_.ShowUri(url)); });
  return result.get();
}

int DesktopWindow::Run() {
  // Done before Build starts loading the page, so the commands are in the table before the page
  // can send its first call.
  RegisterShellCommands(table_, shell_);
  loop_ = g_main_loop_new(nullptr, FALSE);
  Build();
  if (options_.smoke_test) {
    // Needs the window and view that Build makes, yet must exist before the loop runs, because the
    // load signals that drive it are delivered from there.
    smoke_ = std::make_unique<SmokeTest>(
        window_, view_, [this](int exit_code) { Quit(exit_code); });
  }
  g_main_loop_run(loop_);
  Shutdown();
  g_main_loop_unref(loop_);
  return exit_code_;
}

void DesktopWindow::Build() {
  // An ephemeral context: the page keeps its state through the bridge, so
  // the web view writes no cache or storage of its own to disk.
  context_ = webkit_web_context_new_ephemeral();
  // The handler is static and uses no window state, hence the null user data. It has to be
  // registered before the load at the end of Build, which already uses the scheme.
  webkit_web_context_register_uri_scheme(
      context_, kScheme, &DesktopWindow::ServeSchemeRequest, nullptr, nullptr);
  // Secure and CORS-enabled: the page's module scripts (loaded with
  // crossorigin) and its fetches of its own files need both.
  WebKitSecurityManager* security =
      webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security,
                                                              kScheme);

  content_manager_ = webkit_user_content_manager_new();
  // Connected before registering, so no message can arrive unhandled.
  g_signal_connect(
      content_manager_, "script-message-with-reply-received::stickwise",
      G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value,
                     WebKitScriptMessageReply* reply,
                     gpointer data) -> gboolean {
        static_cast<DesktopWindow*>(data)->OnScriptMessage(value, reply);
        return TRUE;
      }),
      this);
  // The null world name puts the handler in the page's own script world, where its scripts can
  // reach it.
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content_manager_, kBridgeName, nullptr);

  // Both properties can be set only at construction, so the context and the content manager must
  // exist before the view.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                       context_, "user-content-manager",
                                       content_manager_, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_javascript_can_open_windows_automatically(settings,
                                                                FALSE);
  if (options_.smoke_test) {
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  }

  g_signal_connect(
      view_, "decide-policy",
      G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                     WebKitPolicyDecisionType type, gpointer data) -> gboolean {
        // TRUE tells WebKit that the decision has been made here; FALSE leaves it to WebKit's
        // default handling.
        return static_cast<DesktopWindow*>(data)->OnDecidePolicy(decision, type)
                   ? TRUE
                   : FALSE;
      }),
      this);
  g_signal_connect(
      view_, "load-changed",
      G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        static_cast<DesktopWindow*>(data)->OnLoadChanged(event);
      }),
      this);
  g_signal_connect(view_, "load-failed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar* uri,
                                  GError* error, gpointer data) -> gboolean {
                     auto* self = static_cast<DesktopWindow*>(data);
                     std::fprintf(stderr,
                                  "stickwise: the page %s did not load: %s\n",
                                  uri, error->message);
                     if (self->options_.smoke_test) self->Quit(1);
                     // Lets WebKit go on to its own error page. Outside a smoke test the window
                     // stays open and shows it.
                     return FALSE;
                   }),
                   this);
  g_signal_connect(view_, "print",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPrintOperation* op,
                                  gpointer data) -> gboolean {
                     static_cast<DesktopWindow*>(data)->OnPrint(op);
                     // Claims the print request, so WebKit does not open its own dialog on top of
                     // what OnPrint does.
                     return TRUE;
                   }),
                   this);
  g_signal_connect(
      view_, "web-process-terminated",
      G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason,
                     gpointer data) {
        static_cast<DesktopWindow*>(data)->OnWebProcessTerminated(reason);
      }),
      this);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window_, "main");
  gtk_window_set_role(GTK_WINDOW(window_), "main");
  gtk_window_set_title(GTK_WINDOW(window_), "Stickwise");
  gtk_window_set_default_size(GTK_WINDOW(window_), 1440, 960);
  GdkGeometry hints{};
  hints.min_width = 1100;
  hints.min_height = 700;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints,
                                GDK_HINT_MIN_SIZE);
  // The window takes over the view's floating reference, so view_ is a borrowed pointer that ends
  // with window_. Shutdown clears both together for that reason.
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  // Closing hides the window and ends the loop; the widgets are destroyed
  // only after the running commands have finished (Shutdown).
  g_signal_connect(window_, "delete-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) {
                     static_cast<DesktopWindow*>(data)->Quit(0);
                     // Stops GTK's default handling, which would destroy the window and its view
                     // while commands may still be running.
                     return TRUE;
                   }),
                   this);

  std::string address = kPageOrigin;
  if (!options_.query.empty()) address += "?" + options_.query;
  webkit_web_view_load_uri(view_, address.c_str());
  gtk_widget_show_all(window_);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void DesktopWindow::Quit(int exit_code) {
  // The first caller decides the exit code. A smoke test that quits with 1 keeps that result even
  // if a delete event follows with 0.
  if (closing_) return;
  // Set before the choosers are answered: a worker that was waiting its turn for a dialog may post
  // a new request, and OpenChooser must then refuse it.
  closing_ = true;
  exit_code_ = exit_code;
  if (smoke_) smoke_->Cancel();
  if (window_ != nullptr) gtk_widget_hide(window_);
  // Open choosers answer as cancelled so their workers can finish.
  while (!choosers_.empty()) {
    GtkNativeDialog* dialog = choosers_.begin()->first;
    gtk_native_dialog_hide(dialog);
    AnswerChooser(dialog, std::optional<std::string>());
  }
  g_main_loop_quit(loop_);
}

void DesktopWindow::Shutdown() {
  closing_ = true;
  if (options_.on_closed) options_.on_closed();
  // Running commands finish; their answers, posted to this loop, are
  // dropped (closing_) and their replies released here.
  pool_.Stop();
  while (!pool_.AllEnded()) g_main_context_iteration(nullptr, TRUE);
  // AllEnded turns true a little before a thread has really finished, as the end callback still
  // follows. Join waits out that remainder.
  pool_.Join();
  // The last workers may have left answers in the queue. Running them now releases their replies
  // and script contexts while the view still exists. The cap of 1000 turns keeps a source that is
  // always ready from holding up the exit.
  for (int i = 0; i < 1000 && g_main_context_pending(nullptr); ++i) {
    g_main_context_iteration(nullptr, FALSE);
  }
  smoke_.reset();  // its timers refer to the window
  gtk_widget_destroy(window_);
  window_ = nullptr;
  view_ = nullptr;
  // Destroying the widgets can queue further work, which gets its turn before the context and the
  // content manager are given up.
  for (int i = 0; i < 1000 && g_main_context_pending(nullptr); ++i) {
    g_main_context_iteration(nullptr, FALSE);
  }
  // These are the references that Build received when it created the two objects; the view held
  // its own.
  g_object_unref(content_manager_);
  g_object_unref(context_);
}

void DesktopWindow::OnScriptMessage(JSCValue* value,
                                    WebKitScriptMessageReply* reply) {
  // Built before any check, so every early return below releases the reply and the context through
  // the destructor.
  auto call =
      std::make_unique<PendingCall>(this, reply, jsc_value_get_context(value));
  if (closing_) return;  // released: the page's promise gets `undefined`
  if (smoke_) smoke_->OnCallReceived();
  if (!IsOwnPageUri(webkit_web_view_get_uri(view_))) {
    webkit_script_message_reply_return_error_message(
        reply, "the bridge answers only the Stickwise page");
    return;
  }
  bool well_formed = false;
  // Only a JSON string is accepted, so the page has to stringify its message; a plain script
  // object is answered as malformed.
  if (jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    Result<Json> parsed = ParseJson(text);
    g_free(text);
    // A text that does not parse becomes a null Json, which fails the object test below, so bad
    // syntax and a wrong shape end in the same message.
    Json message = parsed ? std::move(parsed).value() : Json();
    if (message.is_object() && message.contains("name") &&
        message["name"].is_string()) {
      call->name = message["name"].get<std::string>();
      // Arguments are optional: {"name":"x"} runs x with an empty object.
      call->args = message.contains("args") ? std::move(message["args"])
                                            : Json::object();
      well_formed = true;
    }
  }
  if (!well_formed) {
    webkit_script_message_reply_return_error_message(reply, kMalformedMessage);
    return;
  }
  // From here the pool owns the call, and `reply` must not be used again: a worker may already
  // have it.
  pool_.Submit(std::move(call));
}

// On a worker thread.
void DesktopWindow::RunCall(std::unique_ptr<PendingCall> call) {
  Result<Json> result = table_.Invoke(call->name, call->args);
  call->ok = result.ok();
  if (result.ok()) {
    // Texts read from files may hold invalid UTF-8; they are replaced rather
    // than failing the whole answer.
    call->answer =
        result.value().dump(-1, ' ', false, Json::error_handler_t::replace);
  } else {
    call->answer = result.error();
  }
  // Frees the arguments on the worker, as the answer no longer needs them and they could be large.
  call->args = Json();
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* pending = static_cast<PendingCall*>(data);
        pending->window->Answer(*pending);
        return G_SOURCE_REMOVE;
      },
      call.release(),
      [](gpointer data) { delete static_cast<PendingCall*>(data); });
}

// On the main thread; `call` is released by the caller afterwards.
void DesktopWindow::Answer(PendingCall& call) {
  // The call goes unanswered while closing; its destructor then settles the promise with
  // `undefined`.
  if (closing_) return;
  if (call.ok) {
    // The page receives the JSON text as a string and has to parse it. The reply does not take
    // over this reference, so it is dropped below. A failed command rejects the promise with its
    // message instead.
    JSCValue* value = jsc_value_new_string(call.context, call.answer.c_str());
    webkit_script_message_reply_return_value(call.reply, value);
    g_object_unref(value);
  } else {
    webkit_script_message_reply_return_error_message(call.reply,
                                                     call.answer.c_str());
  }
  if (smoke_) smoke_->OnAnswer(call.name, call.ok, call.answer);
}

// The view shows only the program's own page: every navigation elsewhere is
// refused, and a user's click on a web, mailto or tel address goes to the
// desktop's opener instead. No second window is ever opened.
bool DesktopWindow::OnDecidePolicy(WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type) {
  // The cast below is valid for these two types alone, since a response decision is an object of
  // another class.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return false;  // responses: WebKit's default
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri =
      webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  bool own = IsOwnPageUri(uri);
  bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  bool modified_click =
      webkit_navigation_action_get_mouse_button(action) == 1 &&
      (webkit_navigation_action_get_modifiers(action) &
       (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0;
  if (own && !new_window && !modified_click) {
    webkit_policy_decision_use(decision);
    return true;
  }
  webkit_policy_decision_ignore(decision);
  // Only the user's own gesture opens anything: a script cannot make the
  // window launch addresses on its own.
  if (!own && uri != nullptr && IsOpenableUrl(uri) &&
      webkit_navigation_action_is_user_gesture(action)) {
    Status opened = ShowUri(uri);
    if (!opened.ok()) {
      std::fprintf(stderr, "stickwise: %s\n", opened.error().c_str());
    }
  }
  return true;
}

void DesktopWindow::OnLoadChanged(WebKitLoadEvent event) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  if (page_loaded_) return;  // a reload after a web view crash
  page_loaded_ = true;
  if (smoke_) smoke_->OnPageLoaded();
}

void DesktopWindow::OnWebProcessTerminated(
    WebKitWebProcessTerminationReason reason) {
  const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed"
                    : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                        ? "ran out of memory"
                        : "was ended";
  // The web process may also end as part of closing, which needs neither a message nor a reload.
  if (closing_) return;
  // Reloading is kept for a page that has already been shown. A web view that ends before that
  // would probably end again, so the user is pointed to browser mode and the program exits with 1.
  if (!page_loaded_ || options_.smoke_test) {
    std::fprintf(stderr, "%s\n",
                 NoWindowMessage(std::string("the web view ") + why).c_str());
    Quit(1);
    return;
  }
  // The page keeps its state through the bridge; showing it again loses
  // only what was being typed.
  std::fprintf(stderr, "stickwise: the web view %s; reloading the page\n", why);
  webkit_web_view_reload(view_);
}

void DesktopWindow::ServeSchemeRequest(WebKitURISchemeRequest* request,
                                       gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::optional<PageFile> file;
  // A request for another host under the same scheme leaves `file` empty and gets the not-found
  // error, just like an unknown path.
  if (IsOwnPageUri(webkit_uri_scheme_request_get_uri(request)) &&
      path != nullptr) {
    file = ServePageFile(path);
  }
  if (!file) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND,
                                "%s is not one of the page's files",
                                webkit_uri_scheme_request_get_uri(request));
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The bytes point into this heap string instead of copying it. The free function deletes it when
  // the last reference on the bytes goes, which may be after this method returns, while WebKit is
  // still reading the stream.
  auto* body = new std::string(std::move(file->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(),
      [](gpointer data) { delete static_cast<std::string*>(data); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(
      stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response,
                                              file->content_type.c_str());
  SoupMessageHeaders* headers =
      soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type",
                              file->content_type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy",
                              kContentSecurityPolicy);
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes it
  webkit_uri_scheme_request_finish_with_response(request, response);
  // Drops only the references made here; the request keeps the response, and through it the stream
  // and bytes, for as long as it needs them.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void DesktopWindow::OpenChooser(std::shared_ptr<ChooserRequest> request) {
  // The request must be answered even now, because a worker is blocked on its future.
  if (closing_ || window_ == nullptr) {
    request->answer.set_value(Error("the window is closed"));
    return;
  }
  bool save = request->action == GTK_FILE_CHOOSER_ACTION_SAVE;
  GtkFileChooserNative* native = gtk_file_chooser_native_new(
      request->title.c_str(), GTK_WINDOW(window_), request->action,
      save ? "_Save" : "_Select", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  if (save) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    const std::string& path = request->default_path;
    if (!path.empty()) {
      // An existing folder only sets where the dialog starts. Otherwise the path is split:
      // "/home/u/a.lua" starts in /home/u, if that exists, with "a.lua" filled in. A bare "a.lua"
      // has the folder ".", which is not absolute, so only the name is used.
      if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
        gtk_file_chooser_set_current_folder(chooser, path.c_str());
      } else {
        gchar* folder = g_path_get_dirname(path.c_str());
        gchar* name = g_path_get_basename(path.c_str());
        if (g_path_is_absolute(folder) &&
            g_file_test(folder, G_FILE_TEST_IS_DIR)) {
          gtk_file_chooser_set_current_folder(chooser, folder);
        }
        gtk_file_chooser_set_current_name(chooser, name);
        g_free(folder);
        g_free(name);
      }
    }
  }
  for (const FileFilter& filter : request->filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const std::string& extension : filter.extensions) {
      gtk_file_filter_add_pattern(gtk_filter,
                                  CaseInsensitivePattern(extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);  // takes the floating ref
  }
  g_signal_connect(
      native, "response",
      G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
        static_cast<DesktopWindow*>(data)->OnChooserResponse(dialog, response);
      }),
      this);
  // Stored before the dialog is shown, so that a response can always find its request.
  choosers_[GTK_NATIVE_DIALOG(native)] = std::move(request);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

void DesktopWindow::OnChooserResponse(GtkNativeDialog* dialog, gint response) {
  if (response != GTK_RESPONSE_ACCEPT) {
    // An empty optional means the user cancelled, which is a normal result; an error is kept for a
    // choice that cannot be used.
    AnswerChooser(dialog, std::optional<std::string>());
    return;
  }
  gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
  if (path == nullptr) {
    AnswerChooser(dialog, Error("the chosen place is not on this computer"));
    return;
  }
  std::string chosen = path;
  g_free(path);
  AnswerChooser(dialog, std::optional<std::string>(std::move(chosen)));
}

void DesktopWindow::AnswerChooser(GtkNativeDialog* dialog,
                                  DialogAnswer answer) {
  auto found = choosers_.find(dialog);
  // Quit may have answered this dialog already. Ignoring a later response keeps the promise from
  // being set twice and the dialog from being released twice.
  if (found == choosers_.end()) return;
  // Wakes the worker in RunChooser, which then lets the next waiting dialog request go ahead.
  found->second->answer.set_value(std::move(answer));
  choosers_.erase(found);
  // Released once the dialog's own signal emission is over.
  g_idle_add(
      [](gpointer data) -> gboolean {
        g_object_unref(data);
        return G_SOURCE_REMOVE;
      },
      dialog);
}

// The page's window.print(). With scripted dialogs the next answer decides:
// a path prints straight to that PDF file, null prints nothing; otherwise
// GTK's print dialog opens over the window.
void DesktopWindow::OnPrint(WebKitPrintOperation* operation) {
  if (closing_) return;
  gchar* pdf_uri = nullptr;
  if (shell_.scripted()) {
    // Taken directly on the main thread, which is fine because a scripted answer never waits for
    // the loop. It comes from the same sequence as the file dialogs, so the order of prints and
    // dialogs matters to a script.
    DialogAnswer answer = shell_.NextScripted();
    if (!answer.ok()) {
      std::fprintf(stderr, "stickwise: not printed: %s\n",
                   answer.error().c_str());
    }
    if (!answer.ok() || !*answer) return;
    GError* error = nullptr;
    pdf_uri = g_filename_to_uri((*answer)->c_str(), nullptr, &error);
    if (pdf_uri == nullptr) {
      std::fprintf(stderr, "stickwise: not printed to %s: %s\n",
                   (*answer)->c_str(), error->message);
      g_clear_error(&error);
      if (smoke_) smoke_->OnPrinted(false);
      return;
    }
  }
  // Held until the operation ends; "finished" follows "failed" too.
  g_object_ref(operation);
  g_signal_connect(
      operation, "failed",
      G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer data) {
        std::fprintf(stderr, "stickwise: printing failed: %s\n",
                     error->message);
        auto* self = static_cast<DesktopWindow*>(data);
        if (self->smoke_) self->smoke_->OnPrinted(false);
      }),
      this);
  g_signal_connect(operation, "finished",
                   G_CALLBACK(+[](WebKitPrintOperation* op, gpointer data) {
                     static_cast<DesktopWindow*>(data)->OnPrintEnded(op);
                   }),
                   this);
  if (pdf_uri == nullptr) {
    webkit_print_operation_run_dialog(operation, GTK_WINDOW(window_));
    return;
  }
  GtkPrintSettings* settings = gtk_print_settings_new();
  // Selects GTK's print-to-file printer; the two settings below give it the target and the format,
  // so no dialog is needed.
  gtk_print_settings_set_printer(settings, "Print to File");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, pdf_uri);
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT,
                         "pdf");
  // The settings have to be in place before the print call below. The operation keeps its own
  // reference on them.
  webkit_print_operation_set_print_settings(operation, settings);
  g_object_unref(settings);
  g_free(pdf_uri);
  webkit_print_operation_print(operation);
}

void DesktopWindow::OnPrintEnded(WebKitPrintOperation* operation) {
  // Removes both handlers that OnPrint connected, since they share this data pointer, and only
  // then gives up the reference OnPrint took.
  g_signal_handlers_disconnect_by_data(operation, this);
  g_object_unref(operation);
  if (smoke_) smoke_->OnPrinted(true);
}

Status DesktopWindow::ShowUri(const std::string& url) {
  if (closing_ || window_ == nullptr) return Error("the window is closed");
  GError* error = nullptr;
  if (!gtk_show_uri_on_window(GTK_WINDOW(window_), url.c_str(),
                              GDK_CURRENT_TIME, &error)) {
    // The error may be unset even on failure, hence the fallback text; g_clear_error accepts a
    // null error.
    std::string message = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return Error("could not open " + url + ": " + message);
  }
  return Ok();
}

}  // namespace

int RunDesktopWindow(int argc, char** argv, CommandTable& table,
                     const WindowOptions& options) {
  std::unique_ptr<ScriptedDialogs> scripted;
  // Loaded before GTK starts, so an unusable answers file ends the program with 1 before a window
  // or a display is involved.
  if (options.script_dialogs_file) {
    Result<std::unique_ptr<ScriptedDialogs>> loaded =
        ScriptedDialogs::Load(*options.script_dialogs_file);
    if (!loaded.ok()) {
      std::fprintf(stderr, "stickwise: %s\n", loaded.error().c_str());
      return 1;
    }
    scripted = std::move(loaded.value());
  }
  g_set_prgname("stickwise");
  g_set_application_name("Stickwise");
  // Unlike gtk_init, this returns false when no display can be opened, which leaves room for the
  // hint about browser mode.
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "%s\n", NoWindowMessage("no display").c_str());
    return 1;
  }
  DesktopWindow window(table, options, std::move(scripted));
  return window.Run();
}

}  // namespace stickwise
