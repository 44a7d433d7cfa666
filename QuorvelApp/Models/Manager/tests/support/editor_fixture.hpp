#pragma once
// What every model test stands on: a scripted engine, hand-run queues, a fake clock, fake application
// look-ups and file picker, and a notification centre of the test's own.

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "quorvel_app/manager/editor_services.hpp"
#include "quorvel_app/manager/testing/fake_app_lookup.hpp"
#include "quorvel_app/manager/testing/fake_file_picker.hpp"
#include "quorvel_app/shell/testing/fake_clock.hpp"
#include "quorvel_app/shell/testing/fake_engine.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"
#include "quorvel_app/shell/testing/manual_work_queue.hpp"

namespace quorvel_app::manager::testing {

class EditorFixture : public ::testing::Test {
 protected:
  EditorFixture();

  // Runs background work and then the main queue until both are empty.
  void settle();
  EditorServices services();

  // A complete command object as the engine writes it.
  static nlohmann::json command(std::int64_t id, const std::string& alias, const std::string& type = "path",
                                const std::string& target = "/tmp/x");
  // Scripts "commands.list" with these rows and these category names, and "commands.categories" with the names.
  void library(const std::vector<nlohmann::json>& rows, const std::vector<std::string>& categories = {});
  std::size_t callCount(const std::string& method) const { return fake.callsOf(method).size(); }

  quorvel_app::testing::FakeEngine fake;
  std::shared_ptr<quorvel_app::testing::ManualMainQueue> mainQueue;
  std::shared_ptr<quorvel_app::testing::ManualWorkQueue> workQueue;
  std::shared_ptr<quorvel_app::testing::FakeClock> clock;
  std::shared_ptr<FakeAppLookup> apps;
  std::shared_ptr<FakeFilePicker> picker;
  NotificationCenter center;
  std::shared_ptr<Engine> engine;
};

}  // namespace quorvel_app::manager::testing
