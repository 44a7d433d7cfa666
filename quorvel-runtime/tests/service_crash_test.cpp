// A writer killed at random moments: a child process writes through the service and is killed with SIGKILL
// while it works. After every kill the library must open, pass the integrity check and hold every write the
// service acknowledged; the one request in flight may or may not have landed.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <random>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "quorvel_runtime/service.hpp"
#include "quorvel_store/sqlite.hpp"
#include "support/library_fixture.hpp"

extern char** environ;

namespace quorvel_runtime {
namespace {

constexpr int kills = 100;

struct Known {
  std::int64_t revision = 0;
  bool enabled = true;
  std::string alias;
};
using Model = std::map<std::int64_t, Known>;

struct Intent {
  char op = 0;
  std::int64_t id = 0;
  std::string alias;
};

class Child {
 public:
  Child(const std::filesystem::path& data_dir, int run) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    read_fd_ = fds[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::string dir = data_dir.string(), number = std::to_string(run);
    char* argv[] = {const_cast<char*>(QUORVEL_CRASH_WRITER), dir.data(), number.data(), nullptr};
    int spawned = posix_spawn(&pid_, QUORVEL_CRASH_WRITER, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) throw std::runtime_error("posix_spawn");
  }
  ~Child() {
    if (pid_ > 0) finish();
    ::close(read_fd_);
  }

  // Complete lines read so far, waiting for more until `acks` acknowledgements arrived or the child ended.
  void read_until_acks(int acks) {
    while (count_acks() < acks && read_more()) {
    }
  }

  // Kills the child, reads what it wrote until then and reaps it. Returns its exit status.
  int kill_and_reap() {
    ::kill(pid_, SIGKILL);
    while (read_more()) {
    }
    return finish();
  }

  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::stringstream stream(buffer_);
    std::string line;
    while (std::getline(stream, line))
      if (!stream.eof()) out.push_back(line);
    return out;
  }

 private:
  int count_acks() const {
    int n = 0;
    for (const auto& line : lines()) n += line.starts_with("A ") ? 1 : 0;
    return n;
  }
  bool read_more() {
    char chunk[4096];
    ssize_t got = ::read(read_fd_, chunk, sizeof chunk);
    if (got <= 0) return got < 0 && errno == EINTR;
    buffer_.append(chunk, static_cast<std::size_t>(got));
    return true;
  }
  int finish() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

  pid_t pid_ = -1;
  int read_fd_ = -1;
  std::string buffer_;
};

// Applies the child's acknowledged writes to the model; returns the request still in flight, if any.
std::optional<Intent> replay(const std::vector<std::string>& lines, Model& model) {
  std::optional<Intent> in_flight;
  for (const auto& line : lines) {
    std::istringstream in(line);
    std::string kind, op;
    in >> kind >> op;
    if (kind == "X") ADD_FAILURE() << "the writer gave up: " << line;
    if (kind == "I") {
      Intent intent{op[0], 0, {}};
      if (intent.op == 'N') {
        in >> intent.alias;
      } else {
        in >> intent.id;
      }
      in_flight = intent;
      continue;
    }
    if (kind != "A") continue;
    std::int64_t id = 0;
    in >> id;
    if (op == "N") {
      Known known;
      in >> known.revision;
      known.alias = in_flight->alias;
      model[id] = known;
    } else if (op == "U") {
      in >> model[id].revision;
    } else if (op == "E") {
      int enabled = 0;
      in >> model[id].revision >> enabled;
      model[id].enabled = enabled != 0;
    } else if (op == "D") {
      model.erase(id);
    }
    in_flight.reset();
  }
  return in_flight;
}

void expect_acknowledged_writes(const Model& model, const std::optional<Intent>& in_flight,
                                const std::vector<quorvel_core::Command>& stored, int run) {
  std::map<std::int64_t, const quorvel_core::Command*> by_id;
  for (const auto& c : stored) by_id[c.id] = &c;
  auto targets = [&](std::int64_t id) { return in_flight && in_flight->op != 'N' && in_flight->id == id; };
  for (const auto& [id, known] : model) {
    auto found = by_id.find(id);
    if (found == by_id.end()) {
      EXPECT_TRUE(targets(id) && in_flight->op == 'D') << "run " << run << ": acknowledged command " << id << " lost";
      continue;
    }
    const auto& command = *found->second;
    bool in_flight_change = targets(id) && command.revision == known.revision + 1;
    EXPECT_TRUE(command.revision == known.revision || in_flight_change) << "run " << run << ": command " << id;
    EXPECT_EQ(command.alias, known.alias) << "run " << run;
    if (!in_flight_change) {
      EXPECT_EQ(command.enabled, known.enabled) << "run " << run << ": command " << id;
    }
  }
  for (const auto& c : stored) {
    if (model.count(c.id)) {
      continue;
    }
    EXPECT_TRUE(in_flight && in_flight->op == 'N' && in_flight->alias == c.alias)
        << "run " << run << ": unexpected command " << c.id << " " << c.alias;
  }
}

void expect_integrity(const std::filesystem::path& database) {
  auto db = quorvel_store::Connection::open(database.string(), SQLITE_OPEN_READONLY);
  ASSERT_TRUE(db) << db.error().message;
  auto result = db->check("PRAGMA integrity_check");
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(*result, "ok");
}

TEST(ServiceCrash, EveryAcknowledgedWriteSurvivesAKillAtARandomMoment) {
  // Memory-backed when there is one: a killed process loses no page cache, so the disk's speed adds nothing.
  std::filesystem::path base = std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                         : std::filesystem::temp_directory_path();
  testing::TempDir dir(base);
  // A new seed each run explores new moments; a failure names it so that the run can be repeated.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  Model model;
  int acknowledged = 0;
  for (int run = 0; run < kills; ++run) {
    {
      Child child(dir.path(), run);
      child.read_until_acks(static_cast<int>(random() % 6));
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
      int status = child.kill_and_reap();
      auto lines = child.lines();
      ASSERT_TRUE(WIFSIGNALED(status)) << "run " << run << " ended by itself: "
                                       << (lines.empty() ? std::string("no output") : lines.back());
      std::optional<Intent> in_flight = replay(lines, model);
      for (const auto& line : lines) acknowledged += line.starts_with("A ") ? 1 : 0;

      auto opened = Service::open(dir.path());
      ASSERT_TRUE(opened) << "run " << run << ": " << opened.error();
      std::optional<Service> service = std::move(*opened);
      auto stored = service->commands();
      testing::close_service(service);
      expect_acknowledged_writes(model, in_flight, stored, run);
      if (::testing::Test::HasFailure()) return;

      // What the library now holds is what the next child starts from.
      model.clear();
      for (const auto& c : stored) model[c.id] = Known{c.revision, c.enabled, c.alias};
    }
    expect_integrity(dir.path() / "quorvel.db");
  }
  EXPECT_GT(acknowledged, kills);  // the kills fell among real work, not only before it
}

}  // namespace
}  // namespace quorvel_runtime
