/*
 * Drives the restore of a command library from a backup. load() fetches the candidates and keeps
 * the selection valid, and apply() restores the selected path in a scheduled task and delivers the
 * result back to the model. State changes go through setters that stay silent when the value is
 * the same, so views hear only real changes. working_ is held from the start of a restore until
 * its result is delivered and blocks a second one.
 */
#include "quorvel_app/review/recovery_model.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "quorvel_app/review/review_texts.hpp"
#include "quorvel_app/shell/typed_calls.hpp"

namespace quorvel_app::review {
namespace {

// Order matters here: the same backups in another order count as a change. The four-iterator form
// of std::equal also returns false for lists of different length.
bool sameCandidates(const std::vector<RecoveryCandidate>& a, const std::vector<RecoveryCandidate>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const RecoveryCandidate& x, const RecoveryCandidate& y) {
    return x.path == y.path && x.commands == y.commands && x.size == y.size && x.sha256 == y.sha256 &&
           x.modified == y.modified;
  });
}

}  // namespace

std::shared_ptr<RecoveryModel> RecoveryModel::create(std::shared_ptr<const Engine> engine, Background background) {
  return std::shared_ptr<RecoveryModel>(new RecoveryModel(std::move(engine), std::move(background)));
}

RecoveryModel::RecoveryModel(std::shared_ptr<const Engine> engine, Background background)
    : engine_(std::move(engine)), background_(std::move(background)) {}

void RecoveryModel::setSelected(std::optional<std::string> path) {
  if (path == selected_) return;
  // The field is stored before the notification, so a handler that reads the model sees the new
  // value.
  selected_ = std::move(path);
  changed.notify(RecoveryField::selected);
}

void RecoveryModel::setError(std::optional<std::string> error) {
  if (error == error_) return;
  error_ = std::move(error);
  changed.notify(RecoveryField::error);
}

void RecoveryModel::setWorking(bool on) {
  if (on == working_) return;
  working_ = on;
  changed.notify(RecoveryField::working);
}

void RecoveryModel::setConfirming(bool on) {
  if (on == confirming_) return;
  confirming_ = on;
  changed.notify(RecoveryField::confirming);
}

void RecoveryModel::select(const std::string& path) { setSelected(path); }

// On failure only the error changes; the earlier candidates and the selection stay as they were.
void RecoveryModel::load() {
  auto preview = calls::recoveryPreview(*engine_);
  if (!preview) {
    setError(preview.error().message);  // a reply that does not decode reads "返回数据格式不正确"
    return;
  }
  if (!sameCandidates(candidates_, preview->candidates)) {
    candidates_ = std::move(preview->candidates);
    changed.notify(RecoveryField::candidates);
  }
  // A selection survives a reload if its path is still listed. Otherwise the first candidate takes
  // over, or nothing when the list is empty.
  const bool stillListed = selected_ && std::any_of(candidates_.begin(), candidates_.end(),
                                                    [&](const RecoveryCandidate& c) { return c.path == *selected_; });
  if (!stillListed)
    setSelected(candidates_.empty() ? std::nullopt : std::optional<std::string>(candidates_.front().path));
}

void RecoveryModel::apply(std::function<void(std::int64_t)> completion) {
  if (!selected_ || working_) return;
  setWorking(true);
  setError(std::nullopt);
  // The task holds only a weak pointer to the model, with its own engine pointer and a copy of the
  // path, so the restore can finish after the model is gone.
  std::weak_ptr<RecoveryModel> weak = weak_from_this();
  background_.schedule(
      [engine = engine_, deliver = background_.deliver, path = *selected_, weak, completion = std::move(completion)] {
        auto outcome = calls::recoveryApply(*engine, path);
        deliver([weak, outcome = std::move(outcome), completion] {
          auto self = weak.lock();
          // Without the model there is nobody to report to, and the completion is not called
          // either.
          if (!self) return;
          self->setWorking(false);
          // A failed restore is reported through the error field alone; the completion runs only
          // on success.
          if (!outcome) {
            self->setError(outcome.error().message);
            return;
          }
          if (completion) completion(outcome->restored);
        });
      });
}

// Uses decimal units, so 1,500,000 bytes give "1.5 MB" and 2,345 give "2 KB". Negative sizes read
// as 0.
std::string fileSizeText(std::int64_t bytes) {
  if (bytes < 1000) return std::to_string(std::max<std::int64_t>(bytes, 0)) + " 字节";
  struct Unit {
    const char* name;
    double scale;
    int decimals;
  };
  constexpr Unit units[] = {{"KB", 1e3, 0}, {"MB", 1e6, 1}, {"GB", 1e9, 2}, {"TB", 1e12, 2}};
  const Unit* unit = &units[0];
  // The units ascend, so the last match is the largest that fits. The choice is made before
  // rounding, which is why 999,999 bytes give "1000 KB".
  for (const Unit& u : units)
    if (static_cast<double>(bytes) >= u.scale) unit = &u;
  // to_chars, not printf: the separator must not follow the process locale.
  std::array<char, 48> buffer{};
  const auto written =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<double>(bytes) / unit->scale,
                    std::chars_format::fixed, unit->decimals);
  return std::string(buffer.data(), written.ptr) + " " + unit->name;
}

}  // namespace quorvel_app::review
