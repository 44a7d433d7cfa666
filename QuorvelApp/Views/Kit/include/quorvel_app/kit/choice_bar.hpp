#pragma once
// A segmented choice: one flat segment per option (accentSolid/textOnAccent, semibold when selected; surface2/text
// otherwise), clipped to a radius-sm rounded row. Segment object names are "<identifier>.<key>"; the bar's object
// name is the identifier and its accessible description the selected key.

#include <vector>

#include <QWidget>

class QAbstractButton;

namespace quorvel_app::kit {

struct Choice {
  QString key;    // the value's key
  QString title;  // what the segment shows
};

class ChoiceBar : public QWidget {
  Q_OBJECT
 public:
  ChoiceBar(const QString& identifier, std::vector<Choice> options, const QString& selectedKey,
            QWidget* parent = nullptr);

  QString selection() const { return selection_; }
  // Sets the selection from outside (no selectionChanged).
  void setSelection(const QString& key);
  QAbstractButton* segment(int index) const;
  int count() const;

 Q_SIGNALS:
  // Only when a segment that was not selected is clicked.
  void selectionChanged(const QString& key);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();

  QString identifier_;
  std::vector<Choice> options_;
  QString selection_;
  std::vector<QAbstractButton*> segments_;
};

}  // namespace quorvel_app::kit
