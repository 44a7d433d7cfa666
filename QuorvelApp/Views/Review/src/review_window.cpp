#include "quorvel_app/review_views/review_window.hpp"

#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/kit/window_frame.hpp"
#include "quorvel_app/review/recovery_model.hpp"
#include "quorvel_app/review/review_model.hpp"
#include "quorvel_app/review/review_texts.hpp"
#include "quorvel_app/review_views/recovery_view.hpp"
#include "quorvel_app/review_views/review_view.hpp"
#include "quorvel_app/shell_views/placeholder_window.hpp"

namespace quorvel_app::review_views {
namespace {

std::unique_ptr<QWidget> framed(std::unique_ptr<QWidget> widget, AppWindow route) {
  const WindowSpec spec = windowSpec(route);
  widget->setWindowTitle(kit::qs(spec.title));
  kit::identify(widget.get(), spec.identifier);
  kit::applyWindowFrame(*widget, spec);
  return widget;
}

// The review's router window: every way of closing ends the engine's session (unless applied).
class ReviewRouterWindow final : public shell_views::RoutedWidgetWindow {
 public:
  ReviewRouterWindow(std::unique_ptr<QWidget> widget, WindowRouter& router, std::shared_ptr<review::ReviewModel> model)
      : RoutedWidgetWindow(std::move(widget), router), model_(std::move(model)) {}
  void willClose() override { model_->close(); }
  void replaced() override { model_->close(); }
  // A newer import would discard the user's changes to this session: ask first.
  bool holdReplace(const std::function<void()>& proceed, const std::function<void()>& keep) override {
    if (!model_->hasEdits() || model_->applied()) return false;
    const bool discard =
        kit::confirm(&widget(), kit::qs(review::texts::discardTitle), kit::qs(review::texts::discardMessage),
                     kit::qs(review::texts::discardPrimary), kit::qs(review::texts::cancel), "review.discard.primary");
    if (discard)
      proceed();
    else
      keep();
    return true;
  }
  const std::shared_ptr<review::ReviewModel>& model() const { return model_; }
  std::weak_ptr<void> aliveToken() const { return alive_; }

 private:
  std::shared_ptr<review::ReviewModel> model_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // expires with the window
};

// Which window a review's callbacks belong to, known once the window exists.
struct WindowIdentity {
  RouterWindow* window = nullptr;
  std::weak_ptr<void> alive;
  bool isCurrent(const WindowRouter& router) const {
    return window && !alive.expired() && router.window(AppWindow::review) == window;
  }
};

}  // namespace

std::unique_ptr<RouterWindow> buildReviewWindow(const WindowRequest& request, WindowRouter& router,
                                                std::shared_ptr<const Engine> engine, Background background,
                                                std::function<void(const nlohmann::json&)> onCloud) {
  const auto* reply = std::get_if<ReviewReply>(&request);
  if (!reply) return nullptr;
  auto model = review::ReviewModel::create(std::move(engine), reply->bytes, std::move(background));
  model->onCloud = std::move(onCloud);
  std::weak_ptr<WindowRouter> weakRouter = router.weak_from_this();
  auto self = std::make_shared<WindowIdentity>();
  // A stale apply (its window was replaced meanwhile) must not close the newer review: close only
  // while this is still the router's review window; the confirmation shows either way.
  auto onApplied = [weakRouter, self](std::int64_t count) {
    auto r = weakRouter.lock();
    if (!r) return;
    if (self->isCurrent(*r)) r->closeWindow(AppWindow::review);
    if (r->onReviewApplied) r->onReviewApplied(count);
  };
  auto onCancel = [weakRouter, self] {
    auto r = weakRouter.lock();
    if (r && self->isCurrent(*r)) r->closeWindow(AppWindow::review);
  };
  auto view = std::make_unique<ReviewView>(model, onApplied, onCancel);
  auto window = std::make_unique<ReviewRouterWindow>(framed(std::move(view), AppWindow::review), router, model);
  *self = WindowIdentity{window.get(), window->aliveToken()};
  return window;
}

std::unique_ptr<RouterWindow> buildRecoveryWindow(WindowRouter& router, std::shared_ptr<const Engine> engine,
                                                  Background background) {
  auto model = review::RecoveryModel::create(std::move(engine), std::move(background));
  model->load();  // the window shows only after the engine has checked the backups
  std::weak_ptr<WindowRouter> weakRouter = router.weak_from_this();
  auto view = std::make_unique<RecoveryView>(
      model,
      [weakRouter](std::int64_t restored) {
        if (auto r = weakRouter.lock()) r->recovered(restored);
      },
      [weakRouter] {
        if (auto r = weakRouter.lock()) r->closeWindow(AppWindow::recovery);
      });
  return std::make_unique<shell_views::RoutedWidgetWindow>(framed(std::move(view), AppWindow::recovery), router);
}

}  // namespace quorvel_app::review_views
