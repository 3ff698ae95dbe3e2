/*
 * Runs a one-shot check of the window as a chain of main-loop timers and web view callbacks, each
 * step arming the next. The first answered bridge call leads, after a short delay, either to a
 * page script, whose printing continues the chain through OnPrinted, or straight to Finish. Finish
 * ends the run at once or polls for a painted window to save. Every path that ends the test does
 * so through quit_, with 0 for success and 1 for failure. All timers carry the object itself as
 * user data, which is how Cancel finds and removes them.
 */
#include "shells/gtk_smoke.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "shells/start_time.h"

namespace stickwise {
namespace {

constexpr guint kSmokeQuitDelayMs = 300;
constexpr guint kProbeDelayMs = 1500;
// Spans the whole run, so it has to stay well above the probe delay and the screenshot limit
// together with the time a script needs to print.
constexpr guint kSmokeTimeLimitSeconds = 45;
constexpr int kScreenshotTimeLimitMs = 10000;
constexpr guint kScreenshotPollMs = 200;

// True when every pixel has the colour of the first one.
bool IsOneColour(GdkPixbuf* pixbuf) {
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  int width = gdk_pixbuf_get_width(pixbuf);
  int height = gdk_pixbuf_get_height(pixbuf);
  int stride = gdk_pixbuf_get_rowstride(pixbuf);
  int channels = gdk_pixbuf_get_n_channels(pixbuf);
  // The first row against its first pixel, then every row against the first
  // row: one comparison per row keeps the check quick enough, even in a
  // sanitizer build, not to hold up the painting it waits for.
  size_t row_bytes = static_cast<size_t>(width) * channels;
  // Each byte is compared with the same channel of the first pixel: with 3 channels, byte 7 is
  // checked against byte 1. Starting at `channels` skips the first pixel itself.
  for (size_t i = channels; i < row_bytes; ++i) {
    if (pixels[i] != pixels[i % channels]) return false;
  }
  for (int y = 1; y < height; ++y) {
    // Rows start `stride` bytes apart, which can be more than row_bytes because of padding. The
    // padding is left out of the comparison, as its content is undefined.
    const guchar* row = pixels + static_cast<ptrdiff_t>(y) * stride;
    if (std::memcmp(row, pixels, row_bytes) != 0) return false;
  }
  return true;
}

}  // namespace

SmokeTest::SmokeTest(GtkWidget* window, WebKitWebView* view,
                     std::function<void(int)> quit)
    : window_(window), view_(view), quit_(std::move(quit)) {
  // This timer is not removed when the first answer arrives. It also ends a run that stalls later,
  // for example when a page script never prints, and first_answer_seen_ picks the message that
  // fits.
  g_timeout_add_seconds(
      kSmokeTimeLimitSeconds,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<SmokeTest*>(data);
        std::fprintf(stderr, "stickwise: smoke test: %s within %u s\n",
                     self->first_answer_seen_ ? "the test did not end"
                                              : "no bridge call was answered",
                     kSmokeTimeLimitSeconds);
        self->quit_(1);
        return G_SOURCE_REMOVE;
      },
      this);
}

SmokeTest::~SmokeTest() { Cancel(); }

// Can be called more than once, as the destructor does after an earlier call: the cancellable is
// cleared and the loop below then finds no timers.
void SmokeTest::Cancel() {
  cancelled_ = true;
  if (script_cancel_ != nullptr) {
    // The script's callback still runs after this, with a cancelled error, and must return without
    // touching this object. Once the script has ended, cancelling has no effect.
    g_cancellable_cancel(script_cancel_);
    g_clear_object(&script_cancel_);
  }
  // GLib removes one source per call and answers false when none is left, hence the loop with an
  // empty body. A timer left behind would fire with a dangling pointer.
  while (g_source_remove_by_user_data(this)) {
  }
}

void SmokeTest::OnPageLoaded() {
  g_timeout_add(
      kProbeDelayMs,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<SmokeTest*>(data);
        // The count is read when the timer fires, not when it is armed, so a call made by the page
        // during the delay makes the probe unnecessary.
        if (self->calls_received_ == 0) self->ProbeBridge();
        return G_SOURCE_REMOVE;
      },
      this);
}

// One call of app.state from inside the page proves the bridge even when
// the page makes no call of its own.
void SmokeTest::ProbeBridge() {
  static constexpr char kProbe[] =
      "window.webkit.messageHandlers.stickwise.postMessage("
      "JSON.stringify({name: 'app.state', args: {}})).then(() => true);";
  // No callback is passed. Success shows up as an answer reported to OnAnswer, and a probe that
  // fails leaves the run to the time limit.
  webkit_web_view_evaluate_javascript(view_, kProbe, -1, nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void SmokeTest::OnAnswer(const std::string& name, bool ok,
                         const std::string& answer) {
  // Later answers are ignored, so the chain of steps below starts at most once.
  if (cancelled_ || first_answer_seen_) return;
  first_answer_seen_ = true;
  std::printf("bridge ok: %s in %lld ms\n", name.c_str(),
              MillisecondsSinceStart());
  // Stdout is fully buffered when it goes to a pipe; flushing lets a waiting reader see the line
  // right away.
  std::fflush(stdout);
  // A failure is still an answer that crossed the bridge, so it is reported but does not change
  // the exit code.
  if (!ok) {
    std::fprintf(stderr, "stickwise: %s answered with a failure: %s\n",
                 name.c_str(), answer.c_str());
  }
  // A moment for the page to render the answer before the screenshot.
  g_timeout_add(
      kSmokeQuitDelayMs,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<SmokeTest*>(data);
        const char* script = std::getenv("STICKWISE_SMOKE_SCRIPT");
        if (script != nullptr && *script != '\0') {
          self->RunPageScript(script);
        } else {
          self->Finish();
        }
        return G_SOURCE_REMOVE;
      },
      this);
}

void SmokeTest::RunPageScript(const std::string& file) {
  gchar* body = nullptr;
  GError* error = nullptr;
  if (!g_file_get_contents(file.c_str(), &body, nullptr, &error)) {
    std::fprintf(stderr, "stickwise: smoke test: %s\n", error->message);
    g_clear_error(&error);
    quit_(1);
    return;
  }
  GVariantBuilder args;
  // The dictionary's keys become the named arguments of the script's function, so the script can
  // use `printPage` as a variable.
  g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&args, "{sv}", "printPage",
                        g_variant_new_string("yes"));
  script_cancel_ = g_cancellable_new();
  webkit_web_view_call_async_javascript_function(
      view_, body, -1, g_variant_builder_end(&args), nullptr, nullptr,
      script_cancel_,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        GError* failure = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(view), result, &failure);
        // This test comes first because `data` may dangle after a cancel. Without an error
        // `failure` is null and the test is false.
        if (g_error_matches(failure, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
          g_error_free(failure);  // the test, and `data`, are gone
          return;
        }
        auto* self = static_cast<SmokeTest*>(data);
        if (value == nullptr) {
          std::fprintf(stderr,
                       "stickwise: smoke test: the page script failed: %s\n",
                       failure->message);
          g_error_free(failure);
          self->quit_(1);
          return;
        }
        // Success does not end the test here: the next step waits for OnPrinted. The JSON text is
        // null for a value JSON cannot express, such as undefined.
        gchar* json = jsc_value_to_json(value, 0);
        std::printf("page script: %s\n", json != nullptr ? json : "undefined");
        std::fflush(stdout);
        g_free(json);
        g_object_unref(value);
      },
      this);
  g_free(body);
}

void SmokeTest::OnPrinted(bool ok) {
  // Only the first print operation counts; a second one would start another round of screenshot
  // timers.
  if (cancelled_ || printed_) return;
  printed_ = true;
  if (!ok) {
    quit_(1);
    return;
  }
  std::printf("printed in %lld ms\n", MillisecondsSinceStart());
  std::fflush(stdout);
  Finish();
}

void SmokeTest::Finish() {
  const char* path = std::getenv("STICKWISE_SCREENSHOT");
  if (path == nullptr || *path == '\0') {
    quit_(0);
    return;
  }
  screenshot_path_ = path;
  // The monotonic clock counts microseconds, so 10000 ms becomes 10,000,000. The 64-bit constant
  // keeps the product from being computed as an int.
  screenshot_deadline_ =
      g_get_monotonic_time() + G_GINT64_CONSTANT(1000) * kScreenshotTimeLimitMs;
  g_timeout_add(
      kScreenshotPollMs,
      [](gpointer data) -> gboolean {
        return static_cast<SmokeTest*>(data)->TryScreenshot()
                   ? G_SOURCE_CONTINUE
                   : G_SOURCE_REMOVE;
      },
      this);
}

// The web view paints on its own schedule, some frames after the page's
// first answer; a capture of one flat colour means nothing is painted yet.
// Answers whether to try again.
bool SmokeTest::TryScreenshot() {
  if (cancelled_) return false;
  GdkPixbuf* pixbuf = CaptureWindow();
  bool painted = pixbuf != nullptr && !IsOneColour(pixbuf);
  bool out_of_time = g_get_monotonic_time() >= screenshot_deadline_;
  // A missing capture and a flat one are treated alike: release what there is and let the timer
  // fire again.
  if (!painted && !out_of_time) {
    if (pixbuf != nullptr) g_object_unref(pixbuf);
    return true;
  }
  int exit_code = 0;
  if (!painted) {
    std::fprintf(stderr,
                 "stickwise: smoke test: the window showed no page within "
                 "%d ms\n",
                 kScreenshotTimeLimitMs);
    exit_code = 1;
  }
  GError* error = nullptr;
  // At the deadline a flat capture is saved too, leaving a picture of what the window showed
  // although the exit code is already 1.
  if (pixbuf != nullptr && !gdk_pixbuf_save(pixbuf, screenshot_path_.c_str(),
                                            "png", &error, nullptr)) {
    std::fprintf(stderr, "stickwise: could not write %s: %s\n",
                 screenshot_path_.c_str(), error->message);
    g_clear_error(&error);
    exit_code = 1;
  }
  if (pixbuf != nullptr) g_object_unref(pixbuf);
  if (exit_code == 0) {
    std::printf("screenshot: %s (page shown %lld ms after start)\n",
                screenshot_path_.c_str(), MillisecondsSinceStart());
    std::fflush(stdout);
  }
  quit_(exit_code);
  return false;
}

// The caller owns the returned pixbuf and must unref it. Null means that the window has no GDK
// window yet or that the capture failed.
GdkPixbuf* SmokeTest::CaptureWindow() {
  GdkWindow* gdk_window = gtk_widget_get_window(window_);
  if (gdk_window == nullptr) return nullptr;
  return gdk_pixbuf_get_from_window(gdk_window, 0, 0,
                                    gdk_window_get_width(gdk_window),
                                    gdk_window_get_height(gdk_window));
}

}  // namespace stickwise
