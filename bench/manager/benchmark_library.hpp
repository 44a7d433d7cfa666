#pragma once
// The library both manager benchmarks measure: `count` path commands, every seventh in the category "工作", written
// straight into the store as an applied review, so that filling it is not what is measured.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "quorvel_core/command.hpp"
#include "quorvel_store/store.hpp"

inline void fillBenchmarkLibrary(const std::filesystem::path& dataDir, int count) {
  auto store = quorvel_store::Store::open(dataDir / "quorvel.db");
  if (!store) std::abort();
  std::vector<quorvel_core::Command> commands;
  commands.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    auto command = quorvel_core::Command::create("cmd" + std::to_string(i), "Command " + std::to_string(i),
                                                 "/tmp/target" + std::to_string(i));
    if (i % 7 == 0) command.category = "工作";
    commands.push_back(std::move(command));
  }
  if (!store->apply_review({}, commands, {}, false)) std::abort();
}
