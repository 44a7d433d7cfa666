#pragma once
// A hot-key backend that records registrations and lets tests press and release the key.

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "quorvel_app/shell/hotkey_center.hpp"

namespace quorvel_app::testing {

class FakeHotkeyBackend : public HotkeyBackend {
 public:
  int installHandler(std::function<void(HotkeyEventKind)> onEvent) override;
  void removeHandler() override;
  int registerKey(std::uint32_t keyCode, std::uint32_t modifiers) override;
  void unregisterKey() override;

  void press();
  void release();

  int installStatus = 0;   // what installHandler answers
  int registerStatus = 0;  // what registerKey answers
  bool handlerInstalled() const { return static_cast<bool>(onEvent_); }
  std::optional<std::pair<std::uint32_t, std::uint32_t>> registered;
  int registerCalls = 0;

 private:
  std::function<void(HotkeyEventKind)> onEvent_;
};

}  // namespace quorvel_app::testing
