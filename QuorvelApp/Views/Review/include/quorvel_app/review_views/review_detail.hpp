#pragma once
// The review window's detail pane for one row: origin, reason, the editor of the four main texts,
// the resolution of a conflict and the existing command. Its own state is the four field texts.

#include <QScrollArea>

#include <memory>

#include "quorvel_app/review/review_model.hpp"

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace quorvel_app::review_views {

class ReviewDetail : public QScrollArea {
public:
    ReviewDetail(std::shared_ptr<review::ReviewModel> model, const review::ReviewRow& row, QWidget* parent = nullptr);

    std::int64_t key() const { return row_.key; }
    // A newer copy of the same row: the parts drawn from the row follow it, the typed texts stay.
    void update(const review::ReviewRow& row);
    bool isDirty() const;
    void save();

private:
    void rebuild();
    void refreshSave();

    std::shared_ptr<review::ReviewModel> model_;
    review::ReviewRow row_;
    QWidget* content_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    QLineEdit* alias_ = nullptr;
    QLineEdit* title_ = nullptr;
    QLineEdit* target_ = nullptr;
    QLineEdit* category_ = nullptr;
    QPushButton* save_ = nullptr;
    QString texts_[4];
};

// (value, label) pairs of the resolution choice: skip, overwrite (only with a conflicting command), keep both.
std::vector<std::pair<std::string, std::string>> resolutionOptions(const review::ReviewRow& row);

}  // namespace quorvel_app::review_views
