/*
 * Tests the HID commands through the command table, with a scripted fake in place of the real
 * library. The fixture plugs in devices, queues reports or sets failures on the fake, then calls a
 * command by name and compares its JSON or error text. The lock tests show that library calls and
 * open devices are guarded separately: a fault under one lock leaves the other usable, and a slow
 * opening does not hold up a read. The last test uses Hid directly with a back end that blocks on
 * purpose.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "bridge/dispatch.h"
#include "bridge/native_commands.h"
#include "controllers/fake_hid_backend.h"
#include "controllers/hid.h"

namespace stickwise {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds a device that differs from the others only in what a test passes in. The fixed ids appear
// in decimal in the JSON: 0x0738 is 1848 and 0x2221 is 8737.
HidDeviceInfo Device(std::string path, uint16_t usage_page, uint16_t usage,
                     std::string product = "Stick") {
  HidDeviceInfo info;
  info.vendor_id = 0x0738;
  info.product_id = 0x2221;
  info.product = std::move(product);
  info.manufacturer = "Mad Catz";
  info.path = std::move(path);
  info.usage_page = usage_page;
  info.usage = usage;
  return info;
}

// Gives each test a fresh fake, Hid and table. The library is not started here, which the tests of
// lazy initialisation rely on.
class HidCommandsTest : public ::testing::Test {
 protected:
  HidCommandsTest() {
    auto backend = std::make_unique<FakeHidBackend>();
    // Taken before the pointer is moved into Hid, so the tests can go on scripting the back end
    // that Hid now owns.
    fake_ = backend.get();
    hid_ = std::make_unique<Hid>(std::move(backend));
    RegisterHidCommands(table_, *hid_);
  }

  // The command's JSON answer, or "error: <message>".
  std::string Invoke(const char* name, const Json& args) {
    Result<Json> result = table_.Invoke(name, args);
    return result ? result->dump() : "error: " + result.error();
  }
  std::string Call(const char* name) { return Invoke(name, Json::object()); }
  std::string Call(const char* name, const std::string& path) {
    return Invoke(name, Json{{"path", path}});
  }

  FakeHidBackend* fake_;  // owned by hid_
  std::unique_ptr<Hid> hid_;
  // Declared after hid_ and so destroyed before it, since the registered commands work on that
  // object.
  CommandTable table_;
};

// ---- hid_list
// -----------------------------------------------------------------

TEST_F(HidCommandsTest, ListsOnlyJoysticksAndGamePadsWithFieldsInOrder) {
  EXPECT_EQ(Call("hid_list"), "[]");
  fake_->Plug(Device("/dev/hidraw0", 0x01, 0x06, "Keyboard"));
  fake_->Plug(Device("/dev/hidraw1", 0x01, 0x02, "Mouse"));
  EXPECT_EQ(Call("hid_list"), "[]");
  fake_->Plug(Device("/dev/hidraw2", 0x01, 0x04, ""));
  fake_->Plug(Device("/dev/hidraw3", 0xFF00, 0x01, "Config"));  // vendor
  fake_->Plug(Device("/dev/hidraw4", 0x01, 0x05, "Pad"));
  fake_->Plug(Device("/dev/hidraw5", 0x0D, 0x04, "Touch screen"));
  EXPECT_EQ(Call("hid_list"),
            R"([{"vendor_id":1848,"product_id":8737,"product":"",)"
            R"("manufacturer":"Mad Catz","path":"/dev/hidraw2",)"
            R"("usage_page":1,"usage":4},)"
            R"({"vendor_id":1848,"product_id":8737,"product":"Pad",)"
            R"("manufacturer":"Mad Catz","path":"/dev/hidraw4",)"
            R"("usage_page":1,"usage":5}])");
}

TEST_F(HidCommandsTest, InitialisesLazilyAndEnumeratesAfreshEachTime) {
  EXPECT_EQ(fake_->init_calls(), 0);
  fake_->FailInit("cannot start");
  EXPECT_EQ(Call("hid_list"), "error: cannot start");
  // The failed start ended the command before it looked for devices.
  EXPECT_EQ(fake_->enumerate_calls(), 0);
  fake_->FailInit("");
  EXPECT_EQ(Call("hid_list"), "[]");
  EXPECT_EQ(fake_->init_calls(), 2);  // tried again after the failure
  fake_->Plug(Device("/dev/hidraw0", 1, 4));
  EXPECT_THAT(Call("hid_list"), ::testing::HasSubstr("/dev/hidraw0"));
  fake_->Unplug("/dev/hidraw0");
  EXPECT_EQ(Call("hid_list"), "[]");
  // Starting succeeded once and is not repeated: one failed and one successful call make two,
  // however often the list is asked for.
  EXPECT_EQ(fake_->init_calls(), 2);
  // The three lists answered since the start succeeded, each with a new look at the devices. That
  // is how the plugged and then unplugged device was noticed.
  EXPECT_EQ(fake_->enumerate_calls(), 3);
  fake_->FailEnumerate("cannot look");
  EXPECT_EQ(Call("hid_list"), "error: cannot look");
}

// ---- hid_open and hid_close
// -----------------------------------------------------

TEST_F(HidCommandsTest, OpenInitialisesAndReopeningReplacesTheHandle) {
  fake_->Plug(Device("/dev/hidraw0", 1, 4));
  EXPECT_EQ(Call("hid_open", "/dev/hidraw0"), "null");
  // Opening starts the library by itself, with no hid_list before it.
  EXPECT_EQ(fake_->init_calls(), 1);
  EXPECT_EQ(Call("hid_open", "/dev/hidraw0"), "null");
  // Two openings leave one handle, so the first was closed when the second took its place.
  EXPECT_EQ(fake_->open_handles("/dev/hidraw0"), 1);
  EXPECT_EQ(Call("hid_close", "/dev/hidraw0"), "null");
  EXPECT_EQ(fake_->open_handles("/dev/hidraw0"), 0);
  EXPECT_EQ(Call("hid_read", "/dev/hidraw0"), "error: that device is not open");
  // Closing again, or a path never opened, is no error.
  EXPECT_EQ(Call("hid_close", "/dev/hidraw0"), "null");
  EXPECT_EQ(Call("hid_close", "/dev/nothing"), "null");
}

TEST_F(HidCommandsTest, OpenFailures) {
  fake_->Plug(Device("/dev/hidraw0", 1, 4));
  // The library starts first; its failure comes before any other.
  fake_->FailInit("no library");
  // The length is passed because a plain literal would end at the NUL. This path is bad as well,
  // yet the start-up error is the one reported.
  EXPECT_EQ(Call("hid_open", std::string("a\0b", 3)), "error: no library");
  fake_->FailInit("");
  // "/dev/hid" fills positions 0 to 7, so the NUL stands at position 8, counted from zero. Of the
  // 13 characters, the last four follow it.
  EXPECT_EQ(Call("hid_open", std::string("/dev/hid\0raw0", 13)),
            "error: the device path contains a NUL character at position 8");
  EXPECT_EQ(Call("hid_open", "/dev/hidraw9"),
            "error: Failed to open a device with path '/dev/hidraw9': No such "
            "file or directory");
  fake_->Edit("/dev/hidraw0",
              [](auto& script) { script.fail_open = "Permission denied"; });
  EXPECT_EQ(Call("hid_open", "/dev/hidraw0"), "error: Permission denied");

  // A device that cannot read without waiting is closed again, and an
  // earlier handle of the same path stays open.
  fake_->Edit("/dev/hidraw0", [](auto& script) { script.fail_open = ""; });
  ASSERT_EQ(Call("hid_open", "/dev/hidraw0"), "null");
  fake_->Edit("/dev/hidraw0", [](auto& script) {
    script.fail_nonblocking = "no non-blocking mode";
  });
  // The new handle opens but cannot be made non-blocking. The old one may be replaced only after
  // that step succeeds, or this failure would cost the caller a working device.
  EXPECT_EQ(Call("hid_open", "/dev/hidraw0"), "error: no non-blocking mode");
  EXPECT_EQ(fake_->open_handles("/dev/hidraw0"), 1);
  fake_->SendReport("/dev/hidraw0", {7});
  // The report arrives through the earlier handle, which shows that it still works and is not
  // merely counted as open.
  EXPECT_EQ(Call("hid_read", "/dev/hidraw0"), "[7]");
}

// ---- hid_descriptor
// -------------------------------------------------------------

TEST_F(HidCommandsTest, Descriptor) {
  EXPECT_EQ(Call("hid_descriptor", "/dev/hidraw0"),
            "error: that device is not open");
  fake_->Plug(Device("/dev/hidraw0", 1, 4), {0x05, 0x01, 0x09, 0x04});
  Bytes long_descriptor(5000, 0xC0);
  fake_->Plug(Device("/dev/hidraw1", 1, 4), long_descriptor);
  ASSERT_EQ(Call("hid_open", "/dev/hidraw0"), "null");
  ASSERT_EQ(Call("hid_open", "/dev/hidraw1"), "null");
  EXPECT_EQ(Call("hid_descriptor", "/dev/hidraw0"), "[5,1,9,4]");
  // Asks Hid directly, because the size is easier to check on the bytes than on JSON text.
  Result<Bytes> cut = hid_->Descriptor("/dev/hidraw1");
  ASSERT_TRUE(cut.ok());
  // 5000 bytes were scripted, and 4096 is the most that is answered.
  EXPECT_EQ(cut->size(), 4096u);
  fake_->Edit("/dev/hidraw0",
              [](auto& script) { script.fail_descriptor = "no descriptor"; });
  EXPECT_EQ(Call("hid_descriptor", "/dev/hidraw0"), "error: no descriptor");
}

// ---- hid_read
// -------------------------------------------------------------------

TEST_F(HidCommandsTest, ReadDrainsTheQueueAndAnswersTheNewest) {
  fake_->Plug(Device("/dev/hidraw0", 1, 4));
  ASSERT_EQ(Call("hid_open", "/dev/hidraw0"), "null");
  // An empty queue is no error: the answer is null and the call does not wait.
  EXPECT_EQ(Call("hid_read", "/dev/hidraw0"), "null");
  fake_->SendReport("/dev/hidraw0", {1, 10, 11});
  fake_->SendReport("/dev/hidraw0", {1, 20, 21});
  fake_->SendReport("/dev/hidraw0", {1, 30});
  // The newest report is shorter than the two before it. The answer has its own length, so no byte
  // of an earlier report, such as the 21, is left at the end.
  EXPECT_EQ(Call("hid_read", "/dev/hidraw0"), "[1,30]");
  // The first read took the older reports off the queue too, so they do not turn up later.
  EXPECT_EQ(Call("hid_read", "/dev/hidraw0"), "null");
  // A report longer than the buffer is cut to 256 bytes.
  fake_->SendReport("/dev/hidraw0", Bytes(300, 9));
  // The outer Result tells whether the read failed, the inner optional whether there was a report
  // at all.
  Result<std::optional<Bytes>> read = hid_->Read("/dev/hidraw0");
  ASSERT_TRUE(read.ok() && read->has_value());
  EXPECT_EQ((*read)->size(), 256u);
}

TEST_F(HidCommandsTest, FailingReadsDropPendingReportsAndKeepTheDeviceOpen) {
  fake_->Plug(Device("/dev/hidraw0", 1, 4));
  ASSERT_EQ(Call("hid_open", "/dev/hidraw0"), "null");
  fake_->SendReport("/dev/hidraw0", {1});
  fake_->Edit("/dev/hidraw0",
              [](auto& script) { script.fail_read = "read failed"; });
  EXPECT_EQ(Call("hid_read", "/dev/hidraw0"), "error: read failed");
  fake_->Edit("/dev/hidraw0", [](auto& script) { script.fail_read = ""; });
  // No new opening was needed after the error, and the report that was waiting in the fake is
  // answered now.
  EXPECT_EQ(Call("hid_read", "/dev/hidraw0"), "[1]");

  // Unplugged: still open, reads fail until it is closed or opened again.
  fake_->Unplug("/dev/hidraw0");
  EXPECT_EQ(Call("hid_read", "/dev/hidraw0"),
            "error: hid_read(): No such device");
  // The second read gives the device's error again and not "that device is not open", so the first
  // failure did not close the handle.
  EXPECT_EQ(Call("hid_read", "/dev/hidraw0"),
            "error: hid_read(): No such device");
  fake_->Plug(Device("/dev/hidraw0", 1, 4));
  // Opening the same path replaces the dead handle with one for the device that was plugged in
  // again.
  ASSERT_EQ(Call("hid_open", "/dev/hidraw0"), "null");
  EXPECT_EQ(Call("hid_read", "/dev/hidraw0"), "null");
}

// ---- Locks
// ----------------------------------------------------------------------

TEST_F(HidCommandsTest, ALibraryFaultPoisonsOnlyTheLibraryLock) {
  fake_->Plug(Device("/dev/hidraw0", 1, 4));
  ASSERT_EQ(Call("hid_open", "/dev/hidraw0"), "null");
  fake_->ThrowOnEnumerate(true);
  // The message lacks the "hid_list failed:" that Invoke puts before an exception, so the
  // exception was already turned into an error below the table.
  EXPECT_EQ(Call("hid_list"), "error: enumeration crashed");
  fake_->ThrowOnEnumerate(false);
  EXPECT_EQ(Call("hid_list"), "error: hid lock poisoned");
  // Opening calls into the library as listing does, so it meets the same poisoned lock.
  EXPECT_EQ(Call("hid_open", "/dev/hidraw0"), "error: hid lock poisoned");
  // The open devices are guarded by the other lock.
  fake_->SendReport("/dev/hidraw0", {5});
  EXPECT_EQ(Call("hid_read", "/dev/hidraw0"), "[5]");
  EXPECT_EQ(Call("hid_close", "/dev/hidraw0"), "null");
}

// The reverse case: an exception while reading poisons the lock of the open devices, and listing
// goes on working.
TEST_F(HidCommandsTest, ADeviceFaultPoisonsOnlyTheOpenDeviceLock) {
  fake_->Plug(Device("/dev/hidraw0", 1, 4));
  ASSERT_EQ(Call("hid_open", "/dev/hidraw0"), "null");
  fake_->Edit("/dev/hidraw0",
              [](auto& script) { script.throw_on_read = true; });
  EXPECT_EQ(Call("hid_read", "/dev/hidraw0"), "error: read crashed");
  fake_->Edit("/dev/hidraw0",
              [](auto& script) { script.throw_on_read = false; });
  // These three look up the open device and so need the poisoned lock, although the device itself
  // no longer throws.
  for (const char* command : {"hid_read", "hid_descriptor", "hid_close"}) {
    EXPECT_EQ(Call(command, "/dev/hidraw0"), "error: hid lock poisoned")
        << command;
  }
  // Opening still reaches the library but cannot enter the open list.
  EXPECT_EQ(Call("hid_open", "/dev/hidraw0"), "error: hid lock poisoned");
  // Only the handle from the start of the test is left, so the one just opened was closed and not
  // leaked.
  EXPECT_EQ(fake_->open_handles("/dev/hidraw0"), 1);
  EXPECT_THAT(Call("hid_list"), ::testing::HasSubstr("/dev/hidraw0"));
}

// A back end whose Open waits until the test lets it go on.
class SlowOpenBackend final : public HidBackend {
 public:
  // The inner back end is borrowed and must outlive this object.
  explicit SlowOpenBackend(FakeHidBackend* inner) : inner_(inner) {}
  Status Init() override { return inner_->Init(); }
  Result<std::vector<HidDeviceInfo>> Enumerate() override {
    return inner_->Enumerate();
  }
  Result<std::unique_ptr<HidDevice>> Open(const std::string& path) override {
    if (path == "/dev/slow") {
      // Tells the test that the opening has begun, then blocks. A promise can be fulfilled once,
      // so "/dev/slow" may be opened only once per back end.
      entered_.set_value();
      release_.wait();
    }
    return inner_->Open(path);
  }
  // May be called once, since a promise hands out a single future.
  std::future<void> Entered() { return entered_.get_future(); }
  void Release() { release_promise_.set_value(); }

 private:
  FakeHidBackend* inner_;
  std::promise<void> entered_;
  std::promise<void> release_promise_;
  // Made from release_promise_, so it has to be declared after it: members are initialised in the
  // order of their declaration.
  std::shared_future<void> release_ = release_promise_.get_future().share();
};

TEST(HidLocksTest, OpeningDoesNotHoldUpReadsOfOpenDevices) {
  // Declared before `hid`, and so destroyed after the back end that points to it.
  FakeHidBackend fake;
  fake.Plug(Device("/dev/fast", 1, 4));
  fake.Plug(Device("/dev/slow", 1, 4));
  auto backend = std::make_unique<SlowOpenBackend>(&fake);
  SlowOpenBackend* slow = backend.get();
  Hid hid(std::move(backend));
  ASSERT_TRUE(hid.Open("/dev/fast").ok());
  std::future<void> entered = slow->Entered();
  std::thread opener([&] { EXPECT_TRUE(hid.Open("/dev/slow").ok()); });
  // Waits until the opener is inside Open, so the read below really overlaps with it. The ten
  // seconds are a limit for a failing run, not a delay.
  ASSERT_EQ(entered.wait_for(std::chrono::seconds(10)),
            std::future_status::ready);
  // The library lock is held by the opener; the device lock is free.
  auto read = std::async(std::launch::async, [&] {
    fake.SendReport("/dev/fast", {42});
    return hid.Read("/dev/fast");
  });
  // The outcome is only noted here. The opener must first be released and joined, because leaving
  // the test with a running thread would end the whole program.
  const bool finished =
      read.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  slow->Release();
  opener.join();
  ASSERT_TRUE(finished) << "a read waited for an opening";
  // The report was sent while the other opening was still blocked, and it must arrive unchanged.
  Result<std::optional<Bytes>> report = read.get();
  ASSERT_TRUE(report.ok());
  EXPECT_EQ(report->value_or(Bytes{}), Bytes{42});
}

}  // namespace
}  // namespace stickwise
