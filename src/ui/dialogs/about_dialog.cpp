/*
 * Builds the About dialog from numbered templates: the about text in a label, a Website button
 * that runs the caller's callback and then closes the dialog as accepted, and a default OK button.
 */
#include "ui/dialogs/about_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/dialogs/dialog_controls.h"
#include "ui/text/message_texts.h"

AboutDialog::AboutDialog(std::function<void()> openWebSite, QWidget* parent)
    : QDialog(parent), openWebSite_(std::move(openWebSite)) {
    setUpDialog(this, 5600);
    auto* text = new QLabel(QString::fromStdString(aboutText()), this);
    text->setObjectName(QStringLiteral("5601"));
    auto* website = makeButton(5602, this);
    auto* ok = makeButton(5603, this);
    ok->setDefault(true);
    connect(website, &QPushButton::clicked, this, &AboutDialog::website);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(website);
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(buttons);
}

void AboutDialog::website() {
    // An empty callback is skipped, so Website still closes the dialog.
    if (openWebSite_)
        openWebSite_();
    accept();
}
