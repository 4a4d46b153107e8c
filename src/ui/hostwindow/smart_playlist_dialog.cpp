/*
 * Collects a playlist name and one rule from a small form. Each combo box item shows a label and
 * stores the host's word as item data. rule() joins the field word, the operator word and the
 * trimmed value with spaces. updateOk keeps OK disabled until both the name and the value have
 * non-blank text.
 */
#include "ui/hostwindow/smart_playlist_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>

namespace hostwindow {
namespace {

// What the dialog shows and the host's word for it.
struct Choice {
    const char* shown;
    const char* word;
};
// The combo boxes show the first member of each pair and store the second as data. rule() reads
// only the data.
constexpr Choice kFields[] = {
    {"Name", "name"},         {"Artist", "artist"},
    {"Album", "album"},       {"Album Artist", "albumartist"},
    {"Composer", "composer"}, {"Genre", "genre"},
    {"Grouping", "grouping"}, {"Comment", "comment"},
    {"Year", "year"},
};
constexpr Choice kOperators[] = {{"contains", "contains"}, {"is", "is"}};

}  // namespace

SmartPlaylistDialog::SmartPlaylistDialog(QWidget* parent)
    : QDialog(parent),
      name_(new QLineEdit(QStringLiteral("untitled smart playlist"), this)),
      field_(new QComboBox(this)),
      operator_(new QComboBox(this)),
      value_(new QLineEdit(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
    setWindowTitle(QStringLiteral("New Smart Playlist"));
    for (const Choice& c : kFields)
        field_->addItem(QString::fromLatin1(c.shown), QString::fromLatin1(c.word));
    for (const Choice& c : kOperators)
        operator_->addItem(QString::fromLatin1(c.shown), QString::fromLatin1(c.word));
    // The stored word is looked up, so Genre starts selected. If no item had the data genre,
    // findData would give -1 and no field would be selected.
    field_->setCurrentIndex(field_->findData(QStringLiteral("genre")));
    value_->setPlaceholderText(QStringLiteral("value"));

    auto* rule = new QHBoxLayout;
    rule->addWidget(field_);
    rule->addWidget(operator_);
    rule->addWidget(value_, 1);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Name:"), name_);
    form->addRow(QStringLiteral("Match songs where:"), rule);
    form->addRow(buttons_);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(name_, &QLineEdit::textChanged, this, &SmartPlaylistDialog::updateOk);
    connect(value_, &QLineEdit::textChanged, this, &SmartPlaylistDialog::updateOk);
    // Running updateOk once now makes OK start disabled, since the value field starts empty.
    updateOk();
    resize(520, sizeHint().height());
}

QString SmartPlaylistDialog::name() const {
    return name_->text().trimmed();
}

std::string SmartPlaylistDialog::rule() const {
    // For example, Genre, contains and " Rock " give "genre contains Rock". Spaces inside the
    // value are kept.
    return (field_->currentData().toString() + QLatin1Char(' ') +
            operator_->currentData().toString() + QLatin1Char(' ') + value_->text().trimmed())
        .toStdString();
}

// A rule needs a value and the playlist a name.
void SmartPlaylistDialog::updateOk() {
    // The name is already trimmed by name(), so a name made only of spaces counts as empty.
    buttons_->button(QDialogButtonBox::Ok)
        ->setEnabled(!name().isEmpty() && !value_->text().trimmed().isEmpty());
}

}  // namespace hostwindow
