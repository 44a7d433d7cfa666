#pragma once
// The onboarding window's root: the hot-key page and the options page over one OnboardingModel.

#include <QWidget>

#include <memory>

#include "quorvel_app/settings/onboarding_model.hpp"

class QVBoxLayout;

namespace quorvel_app::settings_views {

class OnboardingView : public QWidget {
public:
    explicit OnboardingView(std::shared_ptr<settings::OnboardingModel> model, QWidget* parent = nullptr);
    ~OnboardingView() override;
    const std::shared_ptr<settings::OnboardingModel>& model() const { return model_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    void buildHotkeyPage(QVBoxLayout* page);
    void buildOptionsPage(QVBoxLayout* page);
    QWidget* defaultButton() const;

    std::shared_ptr<settings::OnboardingModel> model_;
    std::uint64_t watch_ = 0;
    QVBoxLayout* root_ = nullptr;
    QWidget* page_ = nullptr;
};

}  // namespace quorvel_app::settings_views
