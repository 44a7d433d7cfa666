/*
 * Puts secrets on the system clipboard through Qt, marked for clipboard managers, and can compare
 * or clear its content.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "quorvel_app/account/secret_string.hpp"
#include "quorvel_app/account_views/account_window.hpp"

namespace quorvel_app::account_views {

namespace {

class SystemClipboard : public account::SecretClipboard {
 public:
  void putSecret(const std::string& text) override {
    auto* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(text));
    // Clipboard managers keep no history of an item with this hint.
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    // The clipboard takes ownership of data, so it must not be deleted here.
    clipboard->setMimeData(data);
  }
  // Compares the whole text, so a caller can tell whether something else has been copied since.
  bool holdsExactly(const std::string& text) const override {
    return QGuiApplication::clipboard()->text() == QString::fromStdString(text);
  }
  void clear() override { QGuiApplication::clipboard()->clear(); }
};

}  // namespace

std::shared_ptr<account::SecretClipboard> makeSystemClipboard() { return std::make_shared<SystemClipboard>(); }

}  // namespace quorvel_app::account_views
