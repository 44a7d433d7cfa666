#include "quorvel_app/review_views/review_detail.hpp"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "quorvel_app/review/review_texts.hpp"
#include "quorvel_app/kit/controls.hpp"

namespace quorvel_app::review_views {
namespace tx = review::texts;

std::vector<std::pair<std::string, std::string>> resolutionOptions(const review::ReviewRow& row) {
    std::vector<std::pair<std::string, std::string>> options{{"skip", std::string(tx::skip)}};
    if (row.conflictWith) options.emplace_back("overwrite", std::string(tx::overwrite));
    options.emplace_back("keep_both", std::string(tx::keepBoth));
    return options;
}

ReviewDetail::ReviewDetail(std::shared_ptr<review::ReviewModel> model, const review::ReviewRow& row, QWidget* parent)
    : QScrollArea(parent), model_(std::move(model)), row_(row) {
    kit::identify(this, "review.detail");
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // load(): the fields start with the row's texts.
    texts_[0] = kit::qs(row_.alias());
    texts_[1] = kit::qs(row_.title());
    texts_[2] = kit::qs(row_.target());
    texts_[3] = kit::qs(row_.category());
    rebuild();
}

void ReviewDetail::update(const review::ReviewRow& row) {
    row_ = row;
    rebuild();
}

bool ReviewDetail::isDirty() const {
    return texts_[0] != kit::qs(row_.alias()) || texts_[1] != kit::qs(row_.title()) ||
           texts_[2] != kit::qs(row_.target()) || texts_[3] != kit::qs(row_.category());
}

void ReviewDetail::save() {
    model_->edit(texts_[0].toStdString(), texts_[1].toStdString(), texts_[2].toStdString(), texts_[3].toStdString());
}

void ReviewDetail::refreshSave() {
    if (save_) save_->setEnabled(isDirty());
}

void ReviewDetail::rebuild() {
    content_ = new QWidget;
    layout_ = new QVBoxLayout(content_);
    layout_->setSpacing(kit::space("s3"));
    const int pad = kit::space("s4");
    layout_->setContentsMargins(pad, pad, pad, pad);
    alias_ = title_ = target_ = category_ = nullptr;
    save_ = nullptr;

    layout_->addWidget(kit::label(kit::qs(row_.origin), "caption", kit::FontWeight::regular, kit::ColorName::text3));
    if (row_.reason) {
        const auto tone = row_.status == "blocked" ? kit::Tone::danger : kit::Tone::warning;
        layout_->addWidget(new kit::InfoBar(tone, kit::qs(*row_.reason), QString()));
    }
    if (row_.command) {
        struct Field {
            std::string_view label;
            std::string_view id;
            QLineEdit** edit;
        };
        const Field fields[] = {{tx::fieldAlias, "review.detail.alias", &alias_},
                                {tx::fieldTitle, "review.detail.title", &title_},
                                {tx::fieldTarget, "review.detail.target", &target_},
                                {tx::fieldCategory, "review.detail.category", &category_}};
        for (int i = 0; i < 4; ++i) {
            auto* column = new QVBoxLayout;
            column->setSpacing(kit::space("s1"));
            column->addWidget(kit::label(kit::qs(fields[i].label), "caption", kit::FontWeight::medium, kit::ColorName::text2));
            QLineEdit* edit = new kit::TextField(QString());
            edit->setText(texts_[i]);
            edit->setAccessibleDescription(kit::qs(fields[i].label));
            kit::identify(edit, fields[i].id);
            QObject::connect(edit, &QLineEdit::textEdited, this, [this, i](const QString& text) {
                texts_[i] = text;
                refreshSave();
            });
            *fields[i].edit = edit;
            column->addWidget(edit);
            layout_->addLayout(column);
        }
        save_ = new kit::SecondaryButton(kit::qs(tx::saveEdits), kit::size("controlH"));
        kit::identify(save_, "review.detail.save");
        QObject::connect(save_, &QPushButton::clicked, this, [this] { save(); });
        auto* row = new QHBoxLayout;
        row->addWidget(save_);
        row->addStretch();
        layout_->addLayout(row);
        refreshSave();
    }
    if (row_.status == "conflict") {
        std::vector<std::pair<std::string, QString>> options;
        for (const auto& [value, label] : resolutionOptions(row_)) options.emplace_back(value, kit::qs(label));
        const std::int64_t key = row_.key;
        auto* bar = kit::choiceBar("review.detail.resolution", options, row_.resolution,
                                  [model = model_, key](const std::string& value) { model->setResolution({key}, value); });
        auto* row = new QHBoxLayout;
        row->addWidget(bar);
        row->addStretch();
        layout_->addLayout(row);
    }
    if (row_.conflictWith) {
        layout_->addWidget(new kit::Divider(Qt::Horizontal));
        layout_->addWidget(kit::label(kit::qs(tx::existingCommand), "body", kit::FontWeight::semibold));
        const std::string line = review::textOf(*row_.conflictWith, "alias") + " · " + review::textOf(*row_.conflictWith, "title");
        layout_->addWidget(kit::label(kit::qs(line)));
        layout_->addWidget(kit::label(kit::qs(review::textOf(*row_.conflictWith, "target")), "caption", kit::FontWeight::regular, kit::ColorName::text3));
    }
    layout_->addStretch();
    // The old content goes later: the button whose click led here is still inside its signal.
    if (QWidget* old = takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    setWidget(content_);
}

}  // namespace quorvel_app::review_views
