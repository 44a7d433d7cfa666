// The engine wrapper over the scripted fake table: open, the three call kinds, search, close, events.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

#include <gtest/gtest.h>

#include "quorvel_app/shell/engine.hpp"
#include "quorvel_app/shell/testing/fake_engine.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"

namespace quorvel_app {
namespace {

using testing::FakeEngine;
using testing::ManualMainQueue;

// The smallest type that call can decode. A missing name makes fromJson fail, which the envelope
// cases use to get a format error; other keys are ignored.
struct Record {
  std::string name;
  static Record fromJson(const nlohmann::json& value) {
    return {json_rules::requireString(json_rules::object(value, "record"), "name")};
  }
};

class EngineTest : public ::testing::Test {
 protected:
  // Declaration order matters: engine is opened from fake and queue, so both must be built before
  // it, and they are destroyed after it.
  std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>();
  FakeEngine fake;
  std::shared_ptr<Engine> engine = fake.open(queue);
};

TEST_F(EngineTest, ConfigCarriesRequiredKeysAndOnlyTheOptionalOnesSet) {
  // Whole-object equality proves that unset options are left out of the JSON, not written as null
  // or empty strings.
  auto config = nlohmann::json::parse(*fake.openConfig());
  EXPECT_EQ(config,
            (nlohmann::json{{"mode", "dev"}, {"no_open", false}, {"resources_dir", "/tmp/quorvel-test-resources"}}));

  // A second fake keeps this open apart from the one the fixture has already made.
  FakeEngine second;
  EngineOpenConfig full = FakeEngine::defaultConfig();
  full.dataDir = "/d";
  full.alfredDir = "/a";
  full.syncHelper = "/h";
  full.syncServer = "https://s";
  full.computerName = "Mac";
  full.noOpen = true;
  ASSERT_NE(second.open(queue, full), nullptr);
  auto written = nlohmann::json::parse(*second.openConfig());
  EXPECT_EQ(written["data_dir"], "/d");
  EXPECT_EQ(written["alfred_dir"], "/a");
  EXPECT_EQ(written["sync_helper"], "/h");
  EXPECT_EQ(written["sync_server"], "https://s");
  EXPECT_EQ(written["computer_name"], "Mac");
  EXPECT_EQ(written["no_open"], true);
}

// An error text that is absent, lacks the fields or isn't JSON falls back to code internal with a
// general message. A well-formed one passes its code, message and optional cloud code through.
TEST(EngineOpen, FailureTexts) {
  struct Case {
    std::optional<std::string> errorText;
    std::string code;
    std::string message;
    std::optional<std::string> cloudCode;
  };
  const Case cases[] = {
      {std::nullopt, "internal", "引擎无法启动", std::nullopt},
      {"{}", "internal", "引擎无法启动", std::nullopt},
      {"not json", "internal", "引擎无法启动", std::nullopt},
      {R"({"code":"invalid_argument","message":"引擎配置格式不正确"})", "invalid_argument", "引擎配置格式不正确",
       std::nullopt},
      {R"({"code":"io","message":"读写文件失败","cloud_code":"x"})", "io", "读写文件失败", "x"},
  };
  for (const auto& c : cases) {
    FakeEngine fake;
    fake.failOpen(c.errorText);
    auto opened = Engine::open(FakeEngine::defaultConfig(), fake.functions(), std::make_shared<ManualMainQueue>());
    ASSERT_FALSE(opened) << c.errorText.value_or("(none)");
    EXPECT_EQ(opened.error().code, c.code);
    EXPECT_EQ(opened.error().message, c.message);
    EXPECT_EQ(opened.error().cloudCode, c.cloudCode);
    // Every string the fake handed out must have been given back, also on the failure path.
    EXPECT_EQ(fake.outstandingStrings(), 0);
  }
}

TEST_F(EngineTest, CallDecodesDataAndSendsParameters) {
  // The reply carries a key that Record doesn't know, so this also shows that extra data does no
  // harm.
  fake.replyData("x.get", {{"name", "n"}, {"extra", 1}});
  auto result = engine->call<Record>("x.get", {{"id", 3}});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->name, "n");
  EXPECT_EQ(fake.calls().back().paramsJson(), (nlohmann::json{{"id", 3}}));
  EXPECT_EQ(fake.outstandingStrings(), 0);
}

// The engine still gets valid JSON when the caller gives no parameters, rather than an empty
// string.
TEST_F(EngineTest, ParameterlessCallsSendTheEmptyObject) {
  fake.replyOk("x.ping");
  ASSERT_TRUE(engine->callOK("x.ping"));
  EXPECT_EQ(fake.calls().back().params, "{}");
}

// One reply with the outcome expected from each kind of call. The two differ where data is absent,
// null or of the wrong shape, because callOK doesn't look at it.
struct EnvelopeCase {
  const char* reply;
  bool callOk;       // Engine::call succeeds
  bool callOKOk;     // Engine::callOK succeeds
  const char* code;  // expected error code when failing
  const char* message;
};

// The boolean ok decides: with true, an error object beside it is ignored, and with false, an
// error object is required. An ok that is missing or not a boolean, as in "yes", makes the reply
// malformed for both calls.
TEST_F(EngineTest, EnvelopeRules) {
  const EnvelopeCase cases[] = {
      {R"({"ok":true,"data":{"name":"a"}})", true, true, "", ""},
      {R"({"ok":true})", false, true, "internal", "返回数据格式不正确"},
      {R"({"ok":true,"data":null})", false, true, "internal", "返回数据格式不正确"},
      {R"({"ok":true,"data":{"name":"a"},"error":{"code":"x","message":"m"}})", true, true, "", ""},
      {R"({"ok":false})", false, false, "internal", "返回数据格式不正确"},
      {R"({"ok":false,"error":{"code":"busy","message":"保存超时，请稍后重试"}})", false, false, "busy",
       "保存超时，请稍后重试"},
      {R"({"ok":true,"data":{"other":1}})", false, true, "internal", "返回数据格式不正确"},
      {R"({"data":{"name":"a"}})", false, false, "internal", "返回数据格式不正确"},
      {R"({"ok":"yes","data":{"name":"a"}})", false, false, "internal", "返回数据格式不正确"},
      {R"([1,2])", false, false, "internal", "返回数据格式不正确"},
      {R"(not json)", false, false, "internal", "返回数据格式不正确"},
  };
  for (const auto& c : cases) {
    fake.reply("op", c.reply);
    auto called = engine->call<Record>("op");
    EXPECT_EQ(called.has_value(), c.callOk) << c.reply;
    // The error is read only when the call failed and was meant to. A wrong outcome is already
    // reported above, and a successful result holds no error to read.
    if (!called && !c.callOk) {
      EXPECT_EQ(called.error().code, c.code) << c.reply;
      EXPECT_EQ(called.error().message, c.message) << c.reply;
    }
    auto checked = engine->callOK("op");
    EXPECT_EQ(checked.has_value(), c.callOKOk) << c.reply;
    if (!checked && !c.callOKOk) {
      EXPECT_EQ(checked.error().code, c.code) << c.reply;
    }
  }
  EXPECT_EQ(fake.outstandingStrings(), 0);
}

// The cloud code is kept in its own field; text() joins just the code and the message.
TEST_F(EngineTest, CloudCodeTravelsWithTheError) {
  fake.replyError("account.state", "cloud", "云端出错", "rate_limited");
  auto result = engine->callOK("account.state");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().cloudCode, "rate_limited");
  EXPECT_EQ(result.error().text(), "cloud: 云端出错");
}

// No reply at all has its own message, distinct from the one for a reply that can't be parsed.
TEST_F(EngineTest, NullReplyIsReported) {
  fake.replyNull("op");
  auto result = engine->callOK("op");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "引擎没有返回结果");
  auto raw = engine->callRaw("op", "{}");
  ASSERT_FALSE(raw);
  EXPECT_EQ(raw.error().message, "引擎没有返回结果");
}

// callRaw returns data as JSON text written anew, so {"b":1,"a":"中"} comes back with its keys
// sorted. Unlike call, it accepts a null as data and returns "null", but a missing data key is
// still an error. An error object needs both code and message as strings; otherwise the reply
// counts as malformed.
TEST_F(EngineTest, CallRawRules) {
  struct Case {
    const char* reply;
    std::optional<std::string> data;
    const char* code;
    const char* message;
  };
  const Case cases[] = {
      {R"({"ok":true,"data":{"b":1,"a":"中"}})", R"({"a":"中","b":1})", "", ""},
      {R"({"ok":true,"data":null})", "null", "", ""},
      {R"({"ok":true,"data":"text"})", R"("text")", "", ""},
      {R"({"ok":true})", std::nullopt, "internal", "返回数据格式不正确"},
      {R"({"ok":false,"error":{"code":"busy","message":"忙"}})", std::nullopt, "busy", "忙"},
      {R"({"ok":false,"error":{"code":"busy"}})", std::nullopt, "internal", "返回数据格式不正确"},
      {R"({"ok":false,"error":{"code":7,"message":"m"}})", std::nullopt, "internal", "返回数据格式不正确"},
      {R"("just text")", std::nullopt, "internal", "返回数据格式不正确"},
      {R"({"ok":1,"data":{}})", std::nullopt, "internal", "返回数据格式不正确"},
  };
  for (const auto& c : cases) {
    fake.reply("review.open", c.reply);
    auto raw = engine->callRaw("review.open", R"({"source":"drop"})");
    if (c.data) {
      ASSERT_TRUE(raw) << c.reply;
      EXPECT_EQ(*raw, *c.data);
    } else {
      ASSERT_FALSE(raw) << c.reply;
      EXPECT_EQ(raw.error().code, c.code) << c.reply;
      EXPECT_EQ(raw.error().message, c.message) << c.reply;
    }
  }
  // The caller's parameter text reaches the engine unchanged.
  EXPECT_EQ(fake.calls().back().params, R"({"source":"drop"})");
}

// The limit is signed and 64 bits wide here but unsigned and 32 bits wide at the engine, so it is
// clamped instead of wrapped: -5 becomes 0 and 5,000,000,000 becomes 4,294,967,295.
TEST_F(EngineTest, SearchClampsTheLimitAndReturnsTheText) {
  fake.setSearchReply(R"([{"k":1}])");
  EXPECT_EQ(engine->search("yin", 50), R"([{"k":1}])");
  EXPECT_EQ(fake.lastSearch(), std::make_pair(std::string("yin"), 50u));
  engine->search("q", -5);
  EXPECT_EQ(fake.lastSearch()->second, 0u);
  engine->search("q", 5'000'000'000LL);
  EXPECT_EQ(fake.lastSearch()->second, 4'294'967'295u);
  // A null search reply comes back as nullopt, which callers can tell apart from an empty list.
  fake.setSearchReply(std::nullopt);
  EXPECT_EQ(engine->search("q", 1), std::nullopt);
  EXPECT_EQ(fake.outstandingStrings(), 0);
}

// The second close must do nothing, hence a count of 1. After it the three call kinds return an
// error, while search, which has no error to return, gives an empty list.
TEST_F(EngineTest, ClosedEngineRefusesCallsAndSearchesWithANullHandle) {
  engine->close();
  engine->close();
  EXPECT_EQ(fake.closeCount(), 1u);
  EXPECT_FALSE(engine->isOpen());
  auto ok = engine->callOK("x");
  auto called = engine->call<Record>("x");
  auto raw = engine->callRaw("x", "{}");
  ASSERT_FALSE(ok);
  ASSERT_FALSE(called);
  ASSERT_FALSE(raw);
  for (const auto& error : {ok.error(), called.error(), raw.error()}) {
    EXPECT_EQ(error.code, "internal");
    EXPECT_EQ(error.message, "引擎已关闭");
  }
  EXPECT_EQ(engine->search("q", 5), "[]");
  EXPECT_FALSE(fake.calledAfterClose());
}

// Dropping the fixture's reference is enough; no explicit close is needed.
TEST_F(EngineTest, ReleasingTheEngineClosesIt) {
  engine.reset();
  EXPECT_EQ(fake.closeCount(), 1u);
}

// Six emits give three events: the malformed and null ones vanish without disturbing the order of
// the rest. An unknown type is still delivered, so a newer engine's events don't look like errors.
TEST_F(EngineTest, EventsArriveOnTheMainQueueInOrder) {
  std::vector<EngineEvent> seen;
  engine->setOnEvent([&](const EngineEvent& event) { seen.push_back(event); });
  fake.emit(R"({"type":"commands_changed"})");
  fake.emit(R"({"type":"warning","message":"内置系统项读取失败"})");
  fake.emit(R"({"type":"warning"})");              // dropped: no message
  fake.emit(R"({"type":"something_new","x":1})");  // travels as unknown
  fake.emit("not json");                           // dropped
  fake.emitNull();                                 // ignored
  EXPECT_TRUE(seen.empty()) << "never delivered inside the engine's callback";
  // Delivery happens here, on the thread that drains the queue.
  queue->runAll();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], EngineEvent{CommandsChanged{}});
  EXPECT_EQ(seen[1], EngineEvent{EngineWarning{"内置系统项读取失败"}});
  EXPECT_EQ(seen[2], EngineEvent{UnknownEvent{}});
}

TEST(EngineEvents, StartupWarningsReachAHandlerSetRightAfterOpen) {
  auto queue = std::make_shared<ManualMainQueue>();
  FakeEngine fake;
  // The engine reports its pending warnings while open is still running.
  auto functions = fake.functions();
  auto open = functions.open;
  // Wraps the fake's open so that the callback fires before the handle is returned, when no
  // handler can have been set yet.
  functions.open = [open](const char* c, EngineEventCallback cb, void* ctx, char** err) {
    void* handle = open(c, cb, ctx, err);
    cb(ctx, R"({"type":"warning","message":"w"})");
    return handle;
  };
  auto engine = Engine::open(FakeEngine::defaultConfig(), functions, queue);
  ASSERT_TRUE(engine);
  std::vector<EngineEvent> seen;
  (*engine)->setOnEvent([&](const EngineEvent& event) { seen.push_back(event); });
  // The warning has waited in the queue since open, so the handler must be looked up at delivery,
  // not when the event was posted.
  queue->runAll();
  EXPECT_EQ(seen, std::vector<EngineEvent>{EngineEvent{EngineWarning{"w"}}});
}

// A delivery already in the queue can outlive the engine. When it runs it must find the engine
// gone and do nothing, as the handler may refer to things that no longer exist.
TEST_F(EngineTest, EventPostedBeforeReleaseIsNotDelivered) {
  int delivered = 0;
  engine->setOnEvent([&](const EngineEvent&) { ++delivered; });
  fake.emit(R"({"type":"settings_changed"})");
  engine.reset();
  // The engine calls back no more once its close has returned, whatever it still had to say.
  fake.emit(R"({"type":"settings_changed"})");
  queue->runAll();
  EXPECT_EQ(delivered, 0);
}

// Three threads take part: background sits inside an engine call, closer tries to close, and the
// test thread decides when the call may end.
TEST_F(EngineTest, CloseWaitsForACallInFlightAndNoCallReachesTheClosedHandle) {
  std::mutex mutex;
  std::condition_variable changed;
  bool inside = false;
  bool letGo = false;
  // Reports that the call has reached the engine, then blocks until letGo. Waiting releases the
  // mutex, so the test thread can go on.
  fake.setHandler("slow", [&](const std::string&) {
    std::unique_lock lock(mutex);
    inside = true;
    changed.notify_all();
    changed.wait(lock, [&] { return letGo; });
    return std::optional<std::string>(R"({"ok":true})");
  });
  std::thread background([&] { EXPECT_TRUE(engine->callOK("slow")); });
  {
    std::unique_lock lock(mutex);
    // Without this wait close could win the race, and the background call would be refused instead
    // of being in flight.
    changed.wait(lock, [&] { return inside; });
  }
  std::atomic<bool> closed{false};
  std::thread closer([&] {
    engine->close();
    closed = true;
  });
  // Gives closer time to finish early if close didn't wait. However slowly that thread starts, an
  // engine that does wait can't fail the check below.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(closed.load()) << "close must wait for the call that holds the handle";
  {
    std::lock_guard lock(mutex);
    // Set under the mutex, so the handler can't miss the change between testing the condition and
    // going to sleep.
    letGo = true;
  }
  changed.notify_all();
  // Both threads use this test's locals by reference, so they must end before it returns.
  background.join();
  closer.join();
  EXPECT_TRUE(closed.load());
  auto late = engine->callOK("slow");
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().message, "引擎已关闭");
  EXPECT_FALSE(fake.calledAfterClose());
}

TEST_F(EngineTest, VersionComesFromTheEngine) { EXPECT_EQ(engine->version(), "0.4.0"); }

}  // namespace
}  // namespace quorvel_app
