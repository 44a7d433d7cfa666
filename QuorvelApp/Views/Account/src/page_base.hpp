#pragma once
// The account pages' own parts over the kit: the field sizes of the window, the loading hint, the choice rows,
// and the page base whose refreshers re-read the model after each change.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "quorvel_app/account/account_model.hpp"
#include "quorvel_app/kit/controls.hpp"

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace quorvel_app::account_views {

using account::AccountModel;
using quorvel_design::ColorName;
using quorvel_design::FontWeight;

using kit::qs;
using kit::space;

// A label in front of a field: 72 points wide.
QLabel* fieldLabel(const QString& text);
QWidget* fieldLead();
// The account's text field: a kit field controlH + s2 tall, at most `width` wide; its prompt is its description.
kit::TextField* makeTextField(const QString& prompt, std::string_view identifier, int width);
// A secret field 320 wide, so the password fields of a page line up.
kit::SecureField* makeSecretField(const QString& prompt, std::string_view identifier, bool plain);
kit::LinkButton* makeLink(const QString& title, std::string_view identifier, ColorName color = ColorName::accent);
// A radio-style choice: "◉" when selected, "○" otherwise; accessibility value "1" or "0".
kit::LinkButton* makeChoice(std::string_view identifier);
void setChoice(QPushButton* choice, const QString& title, bool selected);
QWidget* makeLoadingHint(const QString& text, std::string_view identifier);
void setLoadingText(QWidget* hint, const QString& text);
QHBoxLayout* row(int spacing);
QVBoxLayout* column(int spacing);

// A page: builds its widgets once; each refresher re-reads the model.
class AccountPageWidget : public QWidget {
 public:
  explicit AccountPageWidget(AccountModel& model, QWidget* parent = nullptr) : QWidget(parent), model_(model) {}
  void refresh() {
    for (const auto& refresher : refreshers_) refresher();
  }
  // Typed secrets shown in fields are dropped with the window.
  void clearFields();

 protected:
  void onRefresh(std::function<void()> refresher) {
    refresher();
    refreshers_.push_back(std::move(refresher));
  }
  // A field bound both ways to a model text.
  void bindText(QLineEdit* field, std::function<std::string()> read, std::function<void(std::string)> write);
  AccountModel& model() { return model_; }

 private:
  AccountModel& model_;
  std::vector<std::function<void()>> refreshers_;
};

}  // namespace quorvel_app::account_views

namespace quorvel_app::account_views {

// A part of a page rebuilt from scratch whenever its data changes (rows of a list).
class RowsBox : public QWidget {
 public:
  explicit RowsBox(int spacing);
  // Drops the old rows (later, so a row whose button is being clicked survives its own click).
  void clearRows();
  void addRow(QWidget* rowWidget);
  void addRowLayout(QLayout* rowLayout);

 private:
  QVBoxLayout* layout_;
};

}  // namespace quorvel_app::account_views
