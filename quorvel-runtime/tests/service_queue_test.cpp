// The writer queue: its bound of 32 waiting requests, the refusal sentences, the reply limit, draining on the
// last drop, and the names of the service's threads.

#include <pthread.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "import_texts.hpp"
#include "preview_thread.hpp"
#include "quorvel_core/thread_name.hpp"
#include "quorvel_runtime/service.hpp"
#include "quorvel_runtime/texts.hpp"
#include "support/library_fixture.hpp"

namespace quorvel_runtime {
namespace {

using testing::new_command;

// Asks the kernel for the calling thread's name, so it has to run on the thread being tested. The
// result can be shorter than the name quorvel_core reports, as the preview threads show.
std::string kernel_thread_name() {
  char name[64] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

// Opens a service whose writer stops in the gate's hook before each request. Tests fill the queue
// or let waits expire while nothing is carried out, then open the gate to see what the writer does
// with the requests it was holding.
class HeldWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Closed before the service exists, so not even the first request can slip past.
    gate.close();
    ServiceOptions options;
    options.before_request = gate.hook();
    // service->wait gives up after this long, so with the gate closed it times out almost at once.
    // Tests that need the real answer wait on the submission itself.
    options.reply_wait = std::chrono::milliseconds(1);
    auto opened = Service::open(dir.path(), options);
    ASSERT_TRUE(opened) << opened.error();
    service = std::move(*opened);
  }
  void TearDown() override {
    // The gate opens first, also after a failed assertion: close_service waits for the writer to
    // end, and a writer still held in the hook never would. A test that has already dropped its
    // service is fine, since close_service returns on an empty one.
    gate.open();
    testing::close_service(service);
  }

  testing::TempDir dir;
  testing::WriterGate gate;
  std::optional<Service> service;
};

TEST_F(HeldWriterTest, QueueOf32RefusesTheNextRequestAtOnceAndStillRunsTheWaitingOnes) {
  std::vector<Submission<SaveOutcome>> accepted;
  accepted.push_back(service->save_async(new_command("first")));
  // Without this wait the first request might still sit in the queue, and the last of the next 32
  // would be refused as the 33rd waiting.
  gate.wait_for_arrivals(1);  // the writer now carries out the first; 32 more may wait behind it
  for (int i = 0; i < 32; ++i) accepted.push_back(service->save_async(new_command("w" + std::to_string(i))));
  for (auto& submission : accepted) ASSERT_TRUE(submission) << submission.error().message;

  struct Refused {
    std::function<ServiceError()> submit;
    std::string_view message;
  };
  auto refusal = [](auto submission) {
    // A request accepted by mistake comes back as kind failed, so the checks below fail instead of
    // reading an error that is not there.
    return submission ? ServiceError{ServiceError::Kind::failed, "queued unexpectedly"} : submission.error();
  };
  // Id 1 at revision 1 passes the checks made before queueing, so the refusal comes from the full
  // queue and not from the input.
  quorvel_store::Selection one{{1, 1}};
  std::vector<Refused> refusals = {
      {[&] { return refusal(service->save_async(new_command("late"))); }, texts::save_queue_busy},
      {[&] { return refusal(service->delete_async(1, 1)); }, texts::write_queue_busy},
      {[&] { return refusal(service->set_enabled_async(one, false)); }, texts::write_queue_busy},
      {[&] { return refusal(service->set_category_async(one, "x")); }, texts::write_queue_busy},
      {[&] { return refusal(service->delete_many_async(one)); }, texts::write_queue_busy},
      {[&] { return refusal(service->record_launch_async(1)); }, texts::launch_queue_busy},
      {[&] { return refusal(service->export_async()); }, texts::export_queue_busy},
      {[&] { return refusal(service->apply_review_async({})); }, texts::review_queue_busy},
      {[&] { return refusal(service->apply_cloud_restore_async({}, {}, std::nullopt)); }, texts::review_queue_busy},
      {[&] { return refusal(service->sync_ack_async("space", {})); }, texts::sync_queue_busy},
      {[&] { return refusal(service->sync_kv_set_async({})); }, texts::sync_queue_busy},
      {[&] { return refusal(service->sync_kv_get_async("k")); }, texts::sync_queue_busy},
      {[&] { return refusal(service->sync_outbox_async(10, true)); }, texts::sync_queue_busy},
      {[&] { return refusal(service->sync_base_revs_async("space")); }, texts::sync_queue_busy},
      {[&] { return refusal(service->sync_base_body_async("space", "r")); }, texts::sync_queue_busy},
      {[&] { return refusal(service->command_uids_async()); }, texts::sync_queue_busy},
  };
  // The gate is still closed, so no slot frees up between these calls and each meets a full queue.
  for (const auto& refused : refusals) {
    ServiceError error = refused.submit();
    EXPECT_EQ(error.kind, ServiceError::Kind::queue_busy);
    EXPECT_EQ(error.message, refused.message);
  }

  gate.open();
  for (auto& submission : accepted) {
    auto answer = submission->wait();
    ASSERT_TRUE(answer && *answer);
  }
  // One in progress plus 32 waiting; the refused save of "late" left nothing behind.
  EXPECT_EQ(service->commands().size(), 33u);
}

TEST_F(HeldWriterTest, AReplyNotInTimeIsATimeOutYetTheWriteStillHappens) {
  auto outcome = service->wait(service->save_async(new_command("slow")));
  // Only the wait has ended: the request stays in the queue and nothing withdraws it.
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().kind, ServiceError::Kind::timed_out);
  EXPECT_EQ(outcome.error().message, texts::reply_timed_out);

  gate.open();
  // Requests run in arrival order, so once a later one is answered the save has been carried out.
  auto later = service->sync_kv_get_async("any");
  ASSERT_TRUE(later);
  ASSERT_TRUE(later->wait());
  auto commands = service->commands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].alias, "slow");
}

TEST_F(HeldWriterTest, ChecksBeforeQueueingRefuseWithoutReachingTheWriter) {
  struct Case {
    quorvel_store::Selection selection;
    std::string category;
    std::string message;
  };
  // In order: nothing selected; id 1 twice, where differing revisions do not make it two commands;
  // id 0; 65 characters against a limit of 64; a tab, which is a control character.
  const std::vector<Case> cases = {
      {{}, "ok", "请选择 1 至 50000 条命令"},
      {{{1, 1}, {1, 2}}, "ok", "所选命令标识或修订无效，或含重复命令"},
      {{{0, 1}}, "ok", "所选命令标识或修订无效，或含重复命令"},
      {{{1, 1}}, std::string(65, 'c'), "分类最长 64 个字符，不能含控制字符"},
      {{{1, 1}}, "\tleading-tab", "分类最长 64 个字符，不能含控制字符"},
  };
  for (const auto& c : cases) {
    auto refused = service->set_category_async(c.selection, c.category);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ServiceError::Kind::invalid_input);
    EXPECT_EQ(refused.error().message, c.message);
  }
  auto refused_enable = service->set_enabled_async({}, true);
  ASSERT_FALSE(refused_enable);
  EXPECT_EQ(refused_enable.error().kind, ServiceError::Kind::invalid_input);
  auto refused_delete = service->delete_many_async({{5, 0}});
  ASSERT_FALSE(refused_delete);
  EXPECT_EQ(refused_delete.error().kind, ServiceError::Kind::invalid_input);

  gate.open();
  // The writer takes requests in order, so anything queued by the calls above would have passed
  // the gate before this one and raised the count beyond 1.
  auto marker = service->sync_kv_get_async("any");
  ASSERT_TRUE(marker && marker->wait());
  EXPECT_EQ(gate.arrivals(), 1u);  // only the marker ever reached the writer
}

TEST_F(HeldWriterTest, DroppingEveryCopyAnswersAllQueuedRequestsBeforeTheWriterEnds) {
  std::vector<Submission<SaveOutcome>> queued;
  std::optional<Service> copy = *service;
  for (int i = 0; i < 5; ++i) queued.push_back(copy->save_async(new_command("q" + std::to_string(i))));
  auto finished = service->writer_finished();
  service.reset();
  // The last handle goes while the gate is still closed, so dropping it must not wait for the
  // writer: the test would hang before it reached gate.open.
  copy.reset();
  gate.open();
  for (auto& submission : queued) {
    auto answer = submission->wait();
    ASSERT_TRUE(answer);
    ASSERT_TRUE(*answer) << answer->error();
  }
  finished.wait();

  auto reopened = Service::open(dir.path());
  ASSERT_TRUE(reopened) << reopened.error();
  EXPECT_EQ(reopened->commands().size(), 5u);
  std::optional<Service> again = std::move(*reopened);
  testing::close_service(again);
}

TEST(ServiceThreads, WriterAndPreviewThreadsCarryTheirNames) {
  testing::TempDir dir;
  struct Names {
    std::mutex mutex;
    std::string full, kernel;
  };
  auto writer_names = std::make_shared<Names>();
  ServiceOptions options;
  options.before_request = [writer_names] {
    std::lock_guard lock(writer_names->mutex);
    writer_names->full = quorvel_core::current_thread_name();
    writer_names->kernel = kernel_thread_name();
  };
  std::optional<Service> service = *Service::open(dir.path(), options);
  // The hook runs before the request, so once the save is answered both names have been recorded.
  ASSERT_TRUE(service->wait(service->save_async(new_command("named"))));
  {
    std::lock_guard lock(writer_names->mutex);
    EXPECT_EQ(writer_names->full, "quorvel-store");
    EXPECT_EQ(writer_names->kernel, "quorvel-store");
  }

  // Two previews run on two threads of their own at the same time, each answering on its own channel: each
  // builder waits until the other has started, which a single thread could never satisfy.
  struct Meeting {
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
  };
  auto meeting = std::make_shared<Meeting>();
  struct Seen {
    std::string full, kernel;
    std::filesystem::path live;
    std::size_t commands = 0;
    bool met = false;
  };
  auto builder = [meeting](std::string tag) {
    return [tag, meeting](ReplySender<std::pair<std::string, Seen>> reply, std::filesystem::path live,
                          std::vector<quorvel_core::Command> commands) {
      std::unique_lock lock(meeting->mutex);
      ++meeting->arrived;
      // The first builder sees a count of 1 and sleeps, which releases the mutex; the second
      // raises it to 2 and wakes it, so both end with met true. Run one after the other, the first
      // would time out with met false.
      meeting->changed.notify_all();
      // The limit only turns a broken service into a failure instead of a hang.
      bool met = meeting->changed.wait_for(lock, std::chrono::seconds(30), [&] { return meeting->arrived == 2; });
      lock.unlock();
      Seen seen{quorvel_core::current_thread_name(), kernel_thread_name(), live, commands.size(), met};
      // The tag travels with the reply, so an answer delivered on the wrong channel would show.
      std::move(reply).send(std::pair{tag, seen});
    };
  };
  auto first =
      start_preview_thread<std::pair<std::string, Seen>>(dir.path() / "quorvel.db", service->commands(), builder("a"));
  auto second =
      start_preview_thread<std::pair<std::string, Seen>>(dir.path() / "quorvel.db", service->commands(), builder("b"));
  ASSERT_TRUE(first && second);
  auto a = first->wait();
  auto b = second->wait();
  ASSERT_TRUE(a && *a && b && *b);
  EXPECT_EQ((*a)->first, "a");
  EXPECT_EQ((*b)->first, "b");
  for (const auto& seen : {(*a)->second, (*b)->second}) {
    EXPECT_TRUE(seen.met);
    EXPECT_EQ(seen.full, "quorvel-import-preview");
    EXPECT_EQ(seen.kernel, "quorvel-import-");  // the kernel keeps 15 bytes
    EXPECT_EQ(seen.live, dir.path() / "quorvel.db");
    EXPECT_EQ(seen.commands, 1u);
  }
  testing::close_service(service);
}

TEST(ServicePreview, PreviewsReadTheFileAgainstACopyOfTheLibraryButNeverTheLiveDatabase) {
  testing::TempDir dir;
  std::optional<Service> service = *Service::open(dir.path());
  ASSERT_TRUE(service->wait(service->save_async(new_command("kept"))));
  auto exported = service->wait(service->export_async());
  ASSERT_TRUE(exported) << exported.error().message;

  auto first = service->preview_import_async(exported->json, true);
  auto second = service->preview_import_async(exported->database, false);
  // The request itself is accepted; the refusal of the live file arrives later, as the inner error
  // of its reply.
  auto live = service->preview_import_async(dir.path() / "quorvel.db", true);
  ASSERT_TRUE(first && second && live);
  // Pointers, because elements of an initializer list are const and could only be copied out.
  for (auto [reply, for_review] : {std::pair{&*first, true}, std::pair{&*second, false}}) {
    auto answer = reply->wait();
    ASSERT_TRUE(answer);
    ASSERT_TRUE(*answer) << answer->error();
    EXPECT_EQ((*answer)->rows.size(), 1u);
    EXPECT_EQ((*answer)->existing, service->commands());
    EXPECT_EQ((*answer)->for_review, for_review);
  }
  auto refused = live->wait();
  ASSERT_TRUE(refused && !*refused);
  EXPECT_EQ(refused->error(), import::texts::live_database);
  testing::close_service(service);
}

}  // namespace
}  // namespace quorvel_runtime
