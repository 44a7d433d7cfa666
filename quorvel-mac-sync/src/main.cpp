// quorvel-sync: the sync helper the engine starts as a child process (see quorvel_sync_gateway/run.hpp).

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "quorvel_mac_sync/platform.hpp"
#include "quorvel_mac_sync/secret_store.hpp"
#include "quorvel_sync_gateway/run.hpp"

namespace {

std::filesystem::path home_folder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return "/";
}

}  // namespace

int main(int argc, char** argv) {
  // A closed output pipe must be a write failure (status 1), not a silent death.
  ::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  auto key_file = quorvel_mac_sync::default_key_file(home_folder(), std::getenv("XDG_DATA_HOME"));
  return quorvel_sync_gateway::run(args, quorvel_mac_sync::make_platform(key_file));
}
