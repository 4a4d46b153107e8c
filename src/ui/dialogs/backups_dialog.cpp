/*
 * Builds the Restore or Delete Backups dialog, choosing the template numbers and the counted text
 * by the kind of work. On OK the work runs synchronously under a wait cursor. Its outcome is
 * stored for succeeded() and missing(), and only then does the dialog close as accepted.
 */
#include "ui/dialogs/backups_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/operations_store.h"
#include "platform/status.h"
#include "ui/dialogs/dialog_controls.h"
#include "ui/text/message_texts.h"

namespace {

// The template numbers of each dialog: title, text, OK, Cancel.
struct BackupsTemplate {
    int title, text, ok, cancel;
};

BackupsTemplate templateOf(BackupsWork work) {
    // Restore uses the 6400 numbers and Delete the 6500 numbers, in the order title, text, OK,
    // Cancel.
    return work == BackupsWork::Restore ? BackupsTemplate{6400, 6401, 6402, 6403}
                                        : BackupsTemplate{6500, 6501, 6502, 6503};
}

std::string countedText(ZelpEngine* engine, BackupsWork work) {
    int count = 0;
    itunesZelpOperationsCountBackups(engine, count);
    return work == BackupsWork::Restore ? restoreBackupsText(count) : deleteBackupsText(count);
}

}  // namespace

BackupsDialog::BackupsDialog(ZelpEngine* engine, BackupsWork work, QWidget* parent)
    : QDialog(parent), engine_(engine), work_(work) {
    const BackupsTemplate ids = templateOf(work);
    setUpDialog(this, ids.title);
    auto* text = new QLabel(QString::fromStdString(countedText(engine, work)), this);
    text->setObjectName(QString::number(ids.text));
    text->setWordWrap(true);

    QHBoxLayout* buttons = makeOkCancelRow(this, ids.ok, ids.cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(buttons);
}

void BackupsDialog::accept() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The work runs before QDialog::accept, so the caller can read the outcome as soon as the
    // dialog reports Accepted; the wait cursor is restored before closing.
    succeeded_ = run();
    QApplication::restoreOverrideCursor();
    QDialog::accept();
}

bool BackupsDialog::run() {
    if (work_ == BackupsWork::Restore)
        return itunesZelpOperationsRestoreBackups(engine_, &missing_) == OKAY;
    return itunesZelpOperationsDeleteBackups(engine_) == OKAY;
}
