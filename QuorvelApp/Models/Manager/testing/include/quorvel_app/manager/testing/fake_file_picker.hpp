#pragma once
// A file picker that remembers each request; the test chooses a path or cancels.

#include <functional>
#include <string>
#include <vector>

#include "quorvel_app/manager/file_picker.hpp"

namespace quorvel_app::manager::testing {

class FakeFilePicker : public FilePicker {
 public:
  struct Request {
    FilePickerOptions options;
    std::function<void(const std::string&)> completion;
  };

  void pick(const FilePickerOptions& options, std::function<void(const std::string&)> completion) override {
    requests.push_back({options, std::move(completion)});
  }
  // Answers the latest request with a chosen path.
  void choose(const std::string& path) {
    auto request = std::move(requests.back());
    requests.pop_back();
    request.completion(path);
  }
  // The user cancels the latest request: its completion never runs.
  void cancel() { requests.pop_back(); }

  std::vector<Request> requests;
};

}  // namespace quorvel_app::manager::testing
