#pragma once
// The real quorvel-sync program as a child process, driven over its standard input and output the way the
// engine drives it: one request line in, one response line out.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvel_mac_sync::testing {

class HelperProcess {
 public:
  // Starts the program with `args` and an environment holding only HOME (and PATH): no session bus, so the
  // protection key goes to the key file under `home`.
  HelperProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                const std::filesystem::path& home);
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;
  ~HelperProcess();

  // Sends one request and returns the parsed response: null when no readable answer with the request's id
  // arrives.
  nlohmann::json call(const std::string& op, const nlohmann::json& args = nlohmann::json::object());

  // False when the program no longer reads.
  bool write_raw(std::string_view bytes);
  // One line without its line feed; none at the end of output or after the time limit.
  std::optional<std::string> read_line(std::chrono::seconds limit = std::chrono::seconds(120));
  void close_input();
  void close_output();
  // Waits for the exit (close the input first); the exit status, or -1 when the program did not exit normally.
  int wait();
  // Everything the program wrote to its error output; waits for its exit.
  std::string error_output();

 private:
  pid_t pid_ = -1;
  int input_ = -1;   // the child's standard input
  int output_ = -1;  // the child's standard output
  int errors_ = -1;  // the child's standard error
  std::string read_errors();

  std::string buffer_;
  std::string errors_text_;
  std::uint64_t next_id_ = 1;
  std::optional<int> status_;
};

struct Finished {
  int status = -1;
  std::string output;
  std::string errors;
};

// Runs the program to its end with `input` on its standard input.
Finished run_helper(const std::filesystem::path& program, const std::vector<std::string>& args,
                    const std::filesystem::path& home, std::string_view input = {});

}  // namespace quorvel_mac_sync::testing
