#pragma once
// A notice bar: title (body semibold) and, when not empty, a message (caption) in the tone's foreground, an
// optional SecondaryButton (only when both a title and an action are given), on a radius-md tone background.

#include <functional>

#include <QWidget>

#include "quorvel_app/kit/tone.hpp"

class QLabel;

namespace quorvel_app::kit {

class SecondaryButton;

class InfoBar : public QWidget {
  Q_OBJECT
 public:
  // The button only when both `actionTitle` is not empty and `action` is given.
  InfoBar(Tone tone, const QString& title, const QString& message = {}, const QString& actionTitle = {},
          std::function<void()> action = {}, QWidget* parent = nullptr);

  // Shows another message (hidden when empty).
  void setMessage(const QString& message);

  Tone tone() const { return tone_; }
  QLabel* titleLabel() const { return title_; }
  QLabel* messageLabel() const { return message_; }    // hidden while the message is empty
  SecondaryButton* button() const { return button_; }  // null without both title and action

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Tone tone_;
  QLabel* title_ = nullptr;
  QLabel* message_ = nullptr;
  SecondaryButton* button_ = nullptr;
};

}  // namespace quorvel_app::kit
