#pragma once
// A small capsule: micro semibold text in the tone's foreground on its background; KeyCap: caption medium text2
// in a radius-sm borderStrong outline.

#include <QWidget>

#include "quorvel_app/kit/theme.hpp"
#include "quorvel_app/kit/tone.hpp"

namespace quorvel_app::kit {

class Badge : public QWidget {
  Q_OBJECT
 public:
  Badge(const QString& text, Tone tone, QWidget* parent = nullptr);
  QString text() const { return text_; }
  Tone tone() const { return tone_; }
  void set(const QString& text, Tone tone);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  Tone tone_;
};

class KeyCap : public QWidget {
  Q_OBJECT
 public:
  explicit KeyCap(const QString& text, QWidget* parent = nullptr);
  QString text() const { return text_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

}  // namespace quorvel_app::kit
