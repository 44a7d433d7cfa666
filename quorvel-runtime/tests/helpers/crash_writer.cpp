// A child for the crash test: writes through the library service until it is killed. Before each request it
// announces what it is about to do, after each success it reports what the library acknowledged; every line
// goes out in one write(2), so a kill never leaves half a line.
//
//   I N <alias>            A N <id> <revision>
//   I U <id> <revision>    A U <id> <revision>
//   I E <id> <revision>    A E <id> <revision> <enabled>
//   I D <id> <revision>    A D <id>
//
// Usage: crash_writer <data folder> <run number>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "quorvel_runtime/service.hpp"

namespace {

using quorvel_core::Command;
using quorvel_runtime::Service;

void say(const std::string& line) {
  std::string text = line + "\n";
  if (::write(STDOUT_FILENO, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::_Exit(4);
}

[[noreturn]] void give_up(const std::string& why) {
  say("X " + why);
  std::_Exit(3);
}

const Command* find(const std::vector<Command>& commands, std::int64_t id) {
  for (const auto& c : commands)
    if (c.id == id) return &c;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string run = argv[2];
  auto opened = Service::open(argv[1]);
  if (!opened) give_up(opened.error());
  const Service& service = *opened;
  std::mt19937 random(static_cast<unsigned>(std::stoul(run)));

  for (int step = 0; step < 1000; ++step) {
    std::vector<Command> commands = service.commands();
    int dice = static_cast<int>(random() % 100);
    if (commands.empty() || dice < 45) {
      std::string alias = "r" + run + "-" + std::to_string(step);
      say("I N " + alias);
      auto saved = service.wait(service.save_async(Command::create(alias, "crash", "/bin/true")));
      if (!saved) give_up(saved.error().message);
      say("A N " + std::to_string(saved->command.id) + " " + std::to_string(saved->command.revision));
      continue;
    }
    const Command& chosen = commands[random() % commands.size()];
    std::string pair = std::to_string(chosen.id) + " " + std::to_string(chosen.revision);
    if (dice < 70) {
      say("I U " + pair);
      Command edit = chosen;
      edit.title = "edit " + std::to_string(step);
      auto saved = service.wait(service.save_async(edit));
      if (!saved) give_up(saved.error().message);
      say("A U " + std::to_string(saved->command.id) + " " + std::to_string(saved->command.revision));
    } else if (dice < 85) {
      say("I E " + pair);
      auto changed = service.wait(service.set_enabled_async({{chosen.id, chosen.revision}}, !chosen.enabled));
      if (!changed) give_up(changed.error().message);
      std::vector<Command> after = service.commands();
      const Command* now = find(after, chosen.id);
      if (now == nullptr) give_up("changed command missing from the index");
      say("A E " + std::to_string(now->id) + " " + std::to_string(now->revision) + " " + (now->enabled ? "1" : "0"));
    } else {
      say("I D " + pair);
      auto deleted = service.wait(service.delete_async(chosen.id, chosen.revision));
      if (!deleted) give_up(deleted.error().message);
      say("A D " + std::to_string(chosen.id));
    }
  }
  return 0;
}
