// A stand-in for quorvel-sync in the client's tests. It speaks the line protocol and misbehaves on request:
//   --greeting ok|v2|error-once|garbage   how it answers "hello"
//   --log FILE                            appends "start" to FILE each time it starts
//   --ops FILE                            appends the name of every operation it reads to FILE
// Started by an engine, which picks the arguments, it takes its settings from its environment instead:
//   QUORVEL_FAKE_HELPER_PID_FILE          appends its pid to that file
//   QUORVEL_FAKE_HELPER_OPS               as --ops
//   QUORVEL_FAKE_HELPER_STOP_READING=1    never reads again once it has answered "hello"
//   QUORVEL_FAKE_HELPER_ANSWER_AT_EOF=1   answers nothing but "hello" until its input ends, then answers every
//                                         request with a "network" error and stays until it is killed
//   QUORVEL_FAKE_HELPER_WEDGED=1          as a wedged helper: ignores SIGTERM, answers nothing but "hello", reads
//                                         on and stays after its input ends, until it is killed
// Operations: "echo" answers its args, "fail" answers the error {code, message} of its args, "die" exits
// without answering, "hang" never answers, "late" answers only after the next request, "huge" writes a line of
// 40 MiB before its answer, "fds" answers the descriptors it holds, "ignore_eof" makes it stay after its input
// ends, "stop_reading" answers and then never reads again, "fork_child" starts a sleeping child that keeps the
// helper's output open and answers the child's pid.

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using nlohmann::json;

namespace {

void answer(const json& response) { std::cout << response.dump() << '\n' << std::flush; }

json open_fds() {
  json out = json::array();
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return out;
  const int own = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || std::stoi(name) == own) continue;
    out.push_back(std::stoi(name));
  }
  closedir(dir);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string greeting = "ok";
  std::string ops_log;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--greeting") greeting = argv[i + 1];
    if (flag == "--ops") ops_log = argv[i + 1];
    if (flag == "--log") std::ofstream(argv[i + 1], std::ios::app) << "start\n";
    if (flag == "--list-fds") {
      std::cout << open_fds().dump() << '\n';
      return 0;
    }
  }
  if (const char* pid_file = getenv("QUORVEL_FAKE_HELPER_PID_FILE")) {
    std::ofstream(pid_file, std::ios::app) << getpid() << '\n';
  }
  const bool wedged = getenv("QUORVEL_FAKE_HELPER_WEDGED") != nullptr;
  if (wedged) ::signal(SIGTERM, SIG_IGN);
  const bool stop_reading_after_hello = getenv("QUORVEL_FAKE_HELPER_STOP_READING") != nullptr;
  const bool answer_at_eof = getenv("QUORVEL_FAKE_HELPER_ANSWER_AT_EOF") != nullptr;
  if (const char* ops = getenv("QUORVEL_FAKE_HELPER_OPS")) ops_log = ops;
  std::vector<std::uint64_t> unanswered;
  bool greeted_once = false;
  bool ignore_eof = false;
  std::optional<json> late;
  std::string line;
  while (std::getline(std::cin, line)) {
    json request = json::parse(line, nullptr, false);
    if (!request.is_object()) continue;
    const auto id = request.value("id", std::uint64_t{0});
    const std::string op = request.value("op", "");
    const json args = request.value("args", json::object());
    if (!ops_log.empty()) std::ofstream(ops_log, std::ios::app) << op << '\n';
    if (late) {
      answer(*late);
      late.reset();
    }
    if ((answer_at_eof || wedged) && op != "hello") {
      unanswered.push_back(id);
    } else if (op == "hello") {
      if (greeting == "v2") {
        answer({{"id", id}, {"ok", true}, {"result", {{"protocol", 2}, {"version", "x"}}}});
      } else if (greeting == "error-once" && !greeted_once) {
        greeted_once = true;
        answer({{"id", id}, {"ok", false}, {"error", {{"code", "locked"}, {"message", "x"}}}});
      } else if (greeting == "garbage") {
        answer({{"id", id}, {"ok", true}, {"result", {{"protocol", 1}}}});
      } else {
        answer({{"id", id}, {"ok", true}, {"result", {{"protocol", 1}, {"version", "fake"}}}});
      }
      while (stop_reading_after_hello) std::this_thread::sleep_for(std::chrono::seconds(1));
    } else if (op == "echo") {
      answer({{"id", id}, {"ok", true}, {"result", args}});
    } else if (op == "fail") {
      answer({{"id", id}, {"ok", false}, {"error", {{"code", args["code"]}, {"message", args["message"]}}}});
    } else if (op == "die") {
      return 3;
    } else if (op == "hang") {
      // no answer
    } else if (op == "late") {
      late = json{{"id", id}, {"ok", true}, {"result", {{"late", true}}}};
    } else if (op == "huge") {
      std::string filler(40u << 20, 'x');
      std::cout << "{\"id\":" << id << ",\"ok\":true,\"result\":\"" << filler << "\"}\n";
      answer({{"id", id}, {"ok", true}, {"result", {{"after", "huge"}}}});
    } else if (op == "fds") {
      answer({{"id", id}, {"ok", true}, {"result", open_fds()}});
    } else if (op == "ignore_eof") {
      ignore_eof = true;
      answer({{"id", id}, {"ok", true}, {"result", json::object()}});
    } else if (op == "id") {
      answer({{"id", id}, {"ok", true}, {"result", id}});
    } else if (op == "stop_reading") {
      answer({{"id", id}, {"ok", true}, {"result", json::object()}});
      for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    } else if (op == "fork_child") {
      const pid_t child = fork();
      if (child == 0) {
        std::this_thread::sleep_for(std::chrono::seconds(60));
        _exit(0);
      }
      answer({{"id", id}, {"ok", true}, {"result", static_cast<std::int64_t>(child)}});
    } else if (op == "pid") {
      answer({{"id", id}, {"ok", true}, {"result", static_cast<std::int64_t>(getpid())}});
    }
  }
  for (const auto id : unanswered) {
    if (!wedged) answer({{"id", id}, {"ok", false}, {"error", {{"code", "network"}, {"message", "x"}}}});
  }
  while (ignore_eof || answer_at_eof || wedged) std::this_thread::sleep_for(std::chrono::seconds(1));
  return 0;
}
