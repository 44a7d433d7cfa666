#include "quorvel_app/manager_views/quick_editor_view.hpp"

#include <QHBoxLayout>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "draft_fields.hpp"
#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/manager_views/manager_view_texts.hpp"

namespace quorvel_app::manager_views {

namespace {
constexpr int windowMinWidth = 520;
constexpr int windowMinHeight = 360;
}  // namespace

QuickEditorView::QuickEditorView(std::shared_ptr<manager::QuickEditorModel> model,
                                 std::function<void(const std::string&)> onSaved, std::function<void()> onCancel,
                                 QWidget* parent)
    : QWidget(parent), model_(std::move(model)), onSaved_(std::move(onSaved)), onCancel_(std::move(onCancel)) {
  setMinimumSize(windowMinWidth, windowMinHeight);
  auto* layout = new QVBoxLayout(this);
  const int pad = kit::space("s5");
  layout->setContentsMargins(pad, pad, pad, pad);
  layout->setSpacing(kit::space("s3"));

  error_ = new kit::InfoBar(kit::Tone::danger, QString::fromUtf8(texts::notSavedTitle), {}, {}, {}, this);
  kit::identify(error_, ids::quickError);
  layout->addWidget(error_);
  fields_ = new DraftFields(DraftFields::Mode::quick, *model_, this);
  layout->addWidget(fields_);
  layout->addStretch();

  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  auto* cancel = new kit::SecondaryButton(QString::fromUtf8(texts::cancel), kit::size("controlH"));
  kit::identify(cancel, ids::quickCancel);
  cancel->setShortcut(QKeySequence(Qt::Key_Escape));
  connect(cancel, &QAbstractButton::clicked, this, [this] {
    if (onCancel_) onCancel_();
  });
  save_ = new kit::PrimaryButton(QString::fromUtf8(texts::save));
  kit::identify(save_, ids::quickSave);
  connect(save_, &QAbstractButton::clicked, this, [this] {
    if (save_->isEnabled()) model_->save(onSaved_);
  });
  for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* shortcut = new QShortcut(QKeySequence(key), this);
    connect(shortcut, &QShortcut::activated, save_, &QAbstractButton::click);
  }
  buttons->addWidget(cancel);
  buttons->addWidget(save_);
  layout->addLayout(buttons);

  token_ = model_->observe([this](manager::QuickEditorProperty) { refresh(); });
  refresh();
  // The window opens with the keyboard in the alias, so that what is typed at once is not lost.
  if (model_->draft()) fields_->focusAlias();
}

QuickEditorView::~QuickEditorView() { model_->unobserve(token_); }

// The show event comes before the window maps. The first paint of the form loads the fonts and glyphs of its
// texts, which can take long enough to leave a mapped window black; painting it once here, off screen, pays for
// that while nothing shows yet.
void QuickEditorView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (painted_ || !isWindow()) return;
  painted_ = true;
  QPixmap canvas(size());
  render(&canvas);
}

void QuickEditorView::refresh() {
  const auto& error = model_->error();
  error_->setVisible(error.has_value());
  if (error) {
    error_->setMessage(QString::fromStdString(*error));
    error_->setAccessibleDescription(QString::fromStdString(*error));
  }
  fields_->refresh();
  save_->setEnabled(model_->draft().has_value() && !model_->saving());
}

}  // namespace quorvel_app::manager_views
