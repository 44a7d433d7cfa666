#pragma once
// The two entry points that move the whole command library in and out: the export (in the
// background, then the folder is revealed) and the choice of an export file to import (which the
// caller hands to the review).

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "quorvel_app/review/background.hpp"
#include "quorvel_app/review/desktop.hpp"
#include "quorvel_app/shell/engine.hpp"

namespace quorvel_app::review {

struct TransferError {
  std::string message;
  friend bool operator==(const TransferError&, const TransferError&) = default;
};

using ExportOutcome = std::expected<std::int64_t, TransferError>;

// Sends "data.export" off the main thread; on the main thread reveals the export folder (unless
// `noOpen`) and hands the exported count to `completion`.
void exportCommands(std::shared_ptr<const Engine> engine, bool noOpen, std::shared_ptr<Desktop> desktop,
                    const Background& background, std::function<void(const ExportOutcome&)> completion);

// The chosen export file, unchanged; nothing when cancelled.
std::optional<std::string> chooseImportFile(Desktop& desktop);

// The folder holding a file: the path without its last component.
std::string parentFolder(const std::string& path);

}  // namespace quorvel_app::review
