// The desktop window's smoke test (--smoke-test): proves that the page
// loads and the bridge answers, then quits, leaving a screenshot when
// STICKWISE_SCREENSHOT names a file. See WindowOptions::smoke_test.
//
// When STICKWISE_SMOKE_SCRIPT names a file, the body of an async function
// of one argument `printPage` (the text "yes"), it runs in the page after
// the first answer. Such a script prints the page (window.print()); the
// test goes on to its screenshot once the print operation has ended
// (tests/gui/print-sheet.js).
//
// Main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace stickwise {

class SmokeTest {
 public:
  // `quit(exit_code)` ends the window's loop. The window and the view must
  // outlive this object. Arms the time limit for the first answer.
  SmokeTest(GtkWidget* window, WebKitWebView* view,
            std::function<void(int)> quit);
  // Removes every timer still pending.
  ~SmokeTest();
  SmokeTest(const SmokeTest&) = delete;
  SmokeTest& operator=(const SmokeTest&) = delete;

  // A bridge call has arrived from the page.
  void OnCallReceived() { ++calls_received_; }
  // The page has loaded for the first time: when the page makes no call of
  // its own soon after, one is made from inside it.
  void OnPageLoaded();
  // A call was answered; the first answer is printed and ends the test a
  // moment later, after the screenshot when one is asked for.
  void OnAnswer(const std::string& name, bool ok, const std::string& answer);
  // The window is closing: nothing more happens.
  void Cancel();
  // A print operation ended, printed or failed: the test goes on to its
  // screenshot, or fails.
  void OnPrinted(bool ok);

 private:
  void ProbeBridge();
  void RunPageScript(const std::string& file);
  void Finish();
  bool TryScreenshot();
  GdkPixbuf* CaptureWindow();

  GtkWidget* window_;
  WebKitWebView* view_;
  std::function<void(int)> quit_;
  bool cancelled_ = false;
  bool first_answer_seen_ = false;
  bool printed_ = false;
  GCancellable* script_cancel_ = nullptr;  // while a page script runs
  int calls_received_ = 0;
  std::string screenshot_path_;
  gint64 screenshot_deadline_ = 0;  // monotonic microseconds
};

}  // namespace stickwise
