/*
 * Runs the whole helper on real file descriptors with a fake platform, then checks its exit status
 * and what it wrote. run_with puts the input into a file in a temporary directory made for each
 * test and sends both outputs to files there, which file and responses read back. The status is 0
 * after the end of input or a shutdown, 1 when reading or writing fails and 2 for a bad command
 * line. The fixture shares its key files with the platform, so a test can prepare a kept session
 * before the run and inspect it afterwards.
 */
#include "quorvel_sync_gateway/run.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "quorvel_sync/ipc/frame.hpp"
#include "support/fakes.hpp"

namespace gw = quorvel_sync_gateway;
namespace ipc = quorvel_sync::ipc;
using gateway_test::master_key_of;
using nlohmann::json;

namespace {

class Run : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place, so the string has to be writable and is copied to dir
    // only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-gateway-run-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Runs the helper with `input` as its standard input; its outputs land in files read back afterwards.
  int run_with(const std::vector<std::string>& args, const std::string& input) {
    { std::ofstream(dir / "in", std::ios::binary) << input; }
    // The stream above ends with its block, which flushes the input before it is opened for
    // reading.
    const int in = ::open((dir / "in").c_str(), O_RDONLY | O_CLOEXEC);
    // O_TRUNC lets a test call run_with several times and see only the output of the last run.
    const int out = ::open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int status = gw::run(args, gateway_test::fake_platform(cloud, files), gw::RunIo{in, out, err});
    ::close(in);
    ::close(out);
    ::close(err);
    return status;
  }

  std::string file(const char* name) const {
    std::ifstream stream(dir / name, std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
  }

  std::vector<ipc::Response> responses() const {
    std::vector<ipc::Response> out;
    std::istringstream lines(file("out"));
    for (std::string line; std::getline(lines, line);) {
      // std::getline has already removed the line feed. A line that does not decode is reported as
      // a failure and left out of the result.
      auto response = ipc::decode_response_line(line);
      EXPECT_TRUE(response.has_value()) << line.substr(0, 200);
      if (response) out.push_back(std::move(*response));
    }
    return out;
  }

  // These arguments only permit loading what was kept; whether the run is signed in depends on the
  // contents of files.
  std::vector<std::string> signed_in_args() const { return {"--data-dir", dir.string(), "--install-id", "install-1"}; }

  std::filesystem::path dir;
  std::shared_ptr<gateway_test::FakeCloud> cloud = std::make_shared<gateway_test::FakeCloud>();
  std::shared_ptr<gateway_test::KeyFiles> files = std::make_shared<gateway_test::KeyFiles>();
};

std::string status_line(std::uint64_t id) {
  return R"({"id":)" + std::to_string(id) +
         R"(,"op":"status","args":{}})"
         "\n";
}

// A status request padded inside its args to exactly `size` bytes before the line end.
std::string padded_status(std::uint64_t id, std::size_t size) {
  // Ends inside the open string that is the args value; the x characters and the closing quote and
  // brace follow.
  const std::string head = R"({"id":)" + std::to_string(id) + R"(,"op":"status","args":")";
  // The 2 stands for that quote and brace. For id 1 the head has 30 bytes, so a size of 100 gets
  // 68 x. The size must be at least the head plus 2, or the unsigned subtraction wraps.
  return head + std::string(size - head.size() - 2, 'x') + "\"}";
}

TEST_F(Run, CommandLineErrorsGoToStandardErrorWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  for (const Case& c :
       {Case{{}, "缺少参数：--data-dir\n"}, Case{{"--verbose"}, "未知参数：--verbose\n"},
        Case{{"--data-dir", "/d", "--server", "http://example.com"},
             "同步服务地址必须使用 https://（仅本机测试服务可用 http://127.0.0.1:端口）：http://example.com\n"}}) {
    // A valid request is waiting on standard input, but the empty output shows that nothing is
    // answered once the command line is refused.
    EXPECT_EQ(run_with(c.args, status_line(1)), 2);
    EXPECT_EQ(file("err"), c.message);
    EXPECT_EQ(file("out"), "");
  }
}

// Six lines give six answers: a bad line is answered with an error and reading goes on.
TEST_F(Run, AnswersEveryLineInOrderUntilTheEndOfInput) {
  const std::string input = status_line(1) + "\n" +
                            R"({"id":7,"op":"status"})"
                            "\n" +
                            R"({"id":-3})"
                            "\n" +
                            R"({"id":4,"op":"nope","args":{}})"
                            "\r\n" +
                            R"({"id":5,"op":"status","args":{}})";
  EXPECT_EQ(run_with({"--data-dir", dir.string()}, input), 0);
  const auto answers = responses();
  ASSERT_EQ(answers.size(), 6u);
  // The empty line and the id of -3 are answered under 0. The request without args keeps its 7,
  // and the unknown operation its 4.
  const std::vector<std::uint64_t> ids{1, 0, 7, 0, 4};
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(answers[i].id, ids[i]);
  EXPECT_TRUE(answers[0].ok);
  for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_EQ(answers[i].error, ipc::ErrorBody::protocol());
  EXPECT_EQ(answers[5].id, 5u);  // the last line had no line feed
  EXPECT_TRUE(answers[5].ok);
  EXPECT_EQ(file("err"), "");
}

// The request with id 3 after the shutdown gets no answer.
TEST_F(Run, ShutdownEndsWithoutReadingFurther) {
  EXPECT_EQ(run_with({"--data-dir", dir.string()}, R"({"id":2,"op":"shutdown","args":null})"
                                                   "\n" +
                                                       status_line(3)),
            0);
  const auto answers = responses();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(ipc::encode_line(answers[0]), R"({"id":2,"ok":true,"result":{}})"
                                          "\n");
}

TEST_F(Run, LoadsTheKeptSessionAndKeyOnlyWithAnInstallId) {
  files->session = gateway_test::session_for("acct-1");
  files->master_key = master_key_of(9);
  files->master_key_account = "acct-1";
  EXPECT_EQ(run_with(signed_in_args(), status_line(1)), 0);
  auto status = responses().at(0).result.value();
  EXPECT_EQ(status["loggedIn"], true);
  EXPECT_EQ(status["unlocked"], true);

  // The files still hold the session and the key, so the missing install id alone makes this run
  // start signed out.
  EXPECT_EQ(run_with({"--data-dir", dir.string()}, status_line(1)), 0);
  EXPECT_EQ(responses().at(0).result->at("loggedIn"), false);
}

TEST_F(Run, UnreadableSessionStartsSignedOutAndIsLeftAlone) {
  files->session_unusable = true;
  EXPECT_EQ(run_with(signed_in_args(), status_line(1)), 0);
  EXPECT_EQ(responses().at(0).result->at("loggedIn"), false);
  // The flag is still set, so the run did not replace the session it could not read.
  EXPECT_TRUE(files->session_unusable);
  // Without a session there is no account to match a key against, so the key is not even asked
  // for.
  EXPECT_EQ(files->master_key_loads, 0);
}

// The session belongs to acct-1 and the key to acct-2; using it would seal records with another
// account's key.
TEST_F(Run, KeyOfAnotherAccountIsNotLoadedAtStart) {
  files->session = gateway_test::session_for("acct-1");
  files->master_key = master_key_of(9);
  files->master_key_account = "acct-2";
  EXPECT_EQ(run_with(signed_in_args(), status_line(1)), 0);
  EXPECT_EQ(responses().at(0).result->at("unlocked"), false);
}

// Two limits apply in turn. With its line feed the second line has max_line_bytes + 2 bytes, which
// the reader still takes, and the third has max_line_bytes + 4, which it does not. Each gets one
// answer, and the short line after them is read normally.
TEST_F(Run, LineLengthLimits) {
  const std::string input = padded_status(1, ipc::max_line_bytes) + "\n" + padded_status(2, ipc::max_line_bytes + 1) +
                            "\n" + padded_status(3, ipc::max_line_bytes + 3) + "\n" + status_line(4);
  EXPECT_EQ(run_with({"--data-dir", dir.string()}, input), 0);
  const auto answers = responses();
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_TRUE(answers[0].ok);
  EXPECT_EQ(answers[1].id, 2u);  // read whole, refused by the decoder, answered under its id
  EXPECT_EQ(answers[1].error, ipc::ErrorBody::protocol());
  EXPECT_EQ(answers[2].id, 0u);  // beyond the read limit: drained, never parsed
  EXPECT_EQ(answers[2].error, ipc::ErrorBody::protocol());
  EXPECT_EQ(answers[3].id, 4u);
  EXPECT_TRUE(answers[3].ok);
}

// With the reading end closed before the run, the first answer cannot be written. Such a write
// also raises SIGPIPE, which by default ends the process, so the status can be checked only if the
// signal does not do that.
TEST_F(Run, ClosedOutputPipeEndsWithStatusOne) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
  ::close(pipe_fds[0]);
  { std::ofstream(dir / "in", std::ios::binary) << status_line(1); }
  const int in = ::open((dir / "in").c_str(), O_RDONLY | O_CLOEXEC);
  const int status = gw::run(std::vector<std::string>{"--data-dir", dir.string()},
                             gateway_test::fake_platform(cloud, files), gw::RunIo{in, pipe_fds[1], 2});
  ::close(in);
  ::close(pipe_fds[1]);
  EXPECT_EQ(status, 1);
}

TEST_F(Run, ReadFailureEndsWithStatusOne) {
  // A directory can be opened for reading, but read on it fails, which gives a read error without
  // a fake source.
  const int directory = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int out = ::open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int status = gw::run(std::vector<std::string>{"--data-dir", dir.string()},
                             gateway_test::fake_platform(cloud, files), gw::RunIo{directory, out, 2});
  ::close(directory);
  ::close(out);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(file("out"), "");
}

}  // namespace
