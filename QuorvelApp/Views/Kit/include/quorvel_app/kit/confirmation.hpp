#pragma once
// A confirmation drawn by the kit: the title (section semibold), the message (body, text2, wrapped), and a row of
// kit buttons at the trailing edge, padded s5 and at least kMinimumWidth wide. It opens window-modal; the button
// clicked is reported once and closes it. `confirm` asks and waits for the answer; tests answer it with
// `setConfirmAnswer` instead of showing it.

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <QDialog>

class QAbstractButton;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace quorvel_app::kit {

class Confirmation : public QDialog {
  Q_OBJECT
 public:
  // The look of a button: `cancel` a secondary button (and Escape), `primary` a primary button, `destructive` a
  // danger button.
  enum class Role { cancel, primary, destructive };
  static constexpr int kMinimumWidth = 380;

  Confirmation(const QString& title, const QString& message, QWidget* parent = nullptr);

  QPushButton* addButton(const QString& title, Role role, std::string_view identifier = {});
  void setDefaultButton(QPushButton* button);
  QAbstractButton* clickedButton() const { return clicked_; }

 Q_SIGNALS:
  void buttonClicked(QAbstractButton* button);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // Puts `content` under the message, above the buttons, at the full width.
  void addContent(QWidget* content);

 private:
  QVBoxLayout* column_;
  QHBoxLayout* buttons_;
  QPushButton* cancel_ = nullptr;
  QAbstractButton* clicked_ = nullptr;
};

// Asks with a destructive primary button; true when it was chosen.
bool confirm(QWidget* parent, const QString& title, const QString& message, const QString& primaryTitle,
             const QString& cancelTitle, std::string_view primaryIdentifier, std::string_view cancelIdentifier = {});
// Answers every later `confirm` without a dialog (nothing: show dialogs again); each title asked is handed to
// `asked` when given.
void setConfirmAnswer(std::optional<bool> answer, std::function<void(const QString& title)> asked = {});

}  // namespace quorvel_app::kit
