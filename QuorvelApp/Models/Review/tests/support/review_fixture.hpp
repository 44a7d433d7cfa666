#pragma once
// A scripted engine with hand-run queues for the review and recovery models.

#include <memory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "quorvel_app/review/background.hpp"
#include "quorvel_app/shell/testing/fake_engine.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"
#include "quorvel_app/shell/testing/manual_work_queue.hpp"

namespace quorvel_app::review::testing_support {

class EngineFixture : public ::testing::Test {
 protected:
  EngineFixture()
      : main(std::make_shared<quorvel_app::testing::ManualMainQueue>()),
        work(std::make_shared<quorvel_app::testing::ManualWorkQueue>()),
        engine(fake.open(main)) {}

  Background background() { return Background::over(work, main); }
  // Runs the background work, then what it handed back to the main thread.
  void drain() {
    work->runAll();
    main->runAll();
  }

  quorvel_app::testing::FakeEngine fake;
  std::shared_ptr<quorvel_app::testing::ManualMainQueue> main;
  std::shared_ptr<quorvel_app::testing::ManualWorkQueue> work;
  std::shared_ptr<const Engine> engine;
};

}  // namespace quorvel_app::review::testing_support
