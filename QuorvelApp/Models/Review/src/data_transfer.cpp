/*
 * Asks the engine for an export, then reports the count or the error through a completion. The
 * engine call runs in the scheduled task, while the desktop and the completion are touched only in
 * the delivered one. The shared pointers are captured by value so that both outlive the caller.
 */
#include "quorvel_app/review/data_transfer.hpp"

#include <nlohmann/json.hpp>

#include "quorvel_app/review/review_texts.hpp"

namespace quorvel_app::review {

// Trailing slashes go first, so "/a/b/" gives "/a" and not "/a/b". A bare name or an empty path
// gives ".", and "/a" gives "/".
std::string parentFolder(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const auto slash = trimmed.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return trimmed.substr(0, slash);
}

void exportCommands(std::shared_ptr<const Engine> engine, bool noOpen, std::shared_ptr<Desktop> desktop,
                    const Background& background, std::function<void(const ExportOutcome&)> completion) {
  background.schedule([engine, noOpen, desktop, deliver = background.deliver, completion = std::move(completion)] {
    auto reply = engine->callRaw("data.export", "{}");
    deliver([reply = std::move(reply), noOpen, desktop, completion] {
      if (!reply) {
        completion(std::unexpected(TransferError{reply.error().message}));
        return;
      }
      nlohmann::json answer = nlohmann::json::parse(*reply, nullptr, false);
      // A reply that is no object counts as an empty one: the export still completes, with count 0
      // and no folder shown.
      if (!answer.is_object()) answer = nlohmann::json::object();
      std::int64_t count = 0;
      if (const auto it = answer.find("count"); it != answer.end() && it->is_number())
        count = it->is_number_float() ? static_cast<std::int64_t>(it->get<double>()) : it->get<std::int64_t>();
      // The folder is revealed before the completion runs, and only when the reply names a path.
      if (const auto it = answer.find("json"); !noOpen && it != answer.end() && it->is_string() && desktop)
        desktop->revealFolder(parentFolder(it->get<std::string>()));
      completion(count);
    });
  });
}

std::optional<std::string> chooseImportFile(Desktop& desktop) { return desktop.chooseImportFile(); }

}  // namespace quorvel_app::review
