#pragma once
// The shared building blocks of the account pages: token-styled labels and fields, the loading hint, link and choice
// buttons, and the page base whose refreshers re-read the model after each change.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "quorvel_app/account/account_model.hpp"
#include "quorvel_app/kit/theme.hpp"

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace quorvel_app::account_views {

using account::AccountModel;
using quorvel_design::ColorName;
using quorvel_design::FontWeight;

QString qs(std::string_view text);
void setIdentifier(QWidget* widget, std::string_view identifier);
int space(std::string_view key);

// Plain text only: device names, addresses and engine messages are never read as markup.
QLabel* makeLabel(const QString& text, std::string_view role, FontWeight weight = FontWeight::regular,
                  std::optional<ColorName> color = std::nullopt);
void setLabelColor(QLabel* label, ColorName color);
// A label in front of a field: 72 points wide.
QLabel* fieldLabel(const QString& text);
QWidget* fieldLead();
QLineEdit* makeTextField(const QString& prompt, std::string_view identifier, int width);
QLineEdit* makeSecretField(const QString& prompt, std::string_view identifier, bool plain);
QPushButton* makeLink(const QString& title, std::string_view identifier, ColorName color = ColorName::accent);
// A radio-style choice: "◉" when selected, "○" otherwise; accessibility value "1" or "0".
QPushButton* makeChoice(std::string_view identifier);
void setChoice(QPushButton* choice, const QString& title, bool selected);
QWidget* makeLoadingHint(const QString& text, std::string_view identifier);
void setLoadingText(QWidget* hint, const QString& text);
QHBoxLayout* row(int spacing);
QVBoxLayout* column(int spacing);
QWidget* divider();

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
