#pragma once
// A segmented choice: one flat segment per option (accentSolid/textOnAccent, semibold when selected; surface2/text
// otherwise), together a radius-sm rounded row. Segment object names are "<identifier>.<key>"; the bar's object
// name is the identifier and its accessible description the selected key. The segments are an exclusive Qt button
// group: for the keyboard the bar is one Tab stop, its selected segment (the first one while none is); the arrow
// keys choose the previous or the next segment and take the keyboard along, and stop at the ends.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QWidget>

class QAbstractButton;
class QButtonGroup;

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
  // Whether the first segment is the Tab stop while no segment is selected (by default it is).
  void setTabStopWithoutSelection(bool tabStop);

 Q_SIGNALS:
  // Only when a segment that was not selected is clicked or chosen with an arrow key.
  void selectionChanged(const QString& key);
  // An arrow key past the first (-1) or the last (+1) segment.
  void steppedPast(int direction);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void refresh();
  void choose(const QString& key);

  QString identifier_;
  std::vector<Choice> options_;
  QString selection_;
  QButtonGroup* group_;
  std::vector<QAbstractButton*> segments_;
  bool tabStopWithoutSelection_ = true;
};

// A segmented choice whose options change while it is shown, on one line or `perRow` options per line (each line
// a ChoiceBar). Segments are identified as identifier + "." + key; pressing the selected one does nothing. All the
// lines are one Tab stop, and the arrow keys run on from the end of one line to the next.
class ChoiceRows : public QWidget {
  Q_OBJECT
 public:
  explicit ChoiceRows(const QString& identifier, int perRow = 0, QWidget* parent = nullptr);
  // Options as (key, title) pairs, in order; the same options again change nothing.
  void setOptions(const std::vector<std::pair<QString, QString>>& options);
  void setSelection(const QString& key);
  QString selection() const { return selection_; }
  std::function<void(const QString& key)> onChoose;

 private:
  void choose(const QString& key);
  void stepPast(std::size_t line, int direction);

  QString identifier_;
  int perRow_;
  QString selection_;
  std::vector<std::pair<QString, QString>> options_;
  std::vector<ChoiceBar*> rows_;
};

// A bar whose keys are the windows' own strings; `choose` runs with the key of a newly chosen segment.
ChoiceBar* choiceBar(std::string_view identifier, const std::vector<std::pair<std::string, QString>>& options,
                     const std::string& selected, std::function<void(const std::string&)> choose,
                     QWidget* parent = nullptr);

}  // namespace quorvel_app::kit
