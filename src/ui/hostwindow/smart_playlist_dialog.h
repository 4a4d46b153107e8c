#pragma once

// New Smart Playlist: a name and one rule "field operator value" (the host's
// rule: FIELD is VALUE, FIELD contains VALUE).

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <string>

namespace hostwindow {

class SmartPlaylistDialog : public QDialog {
    Q_OBJECT

  public:
    explicit SmartPlaylistDialog(QWidget* parent = nullptr);

    QString name() const;
    // The rule in the host's words, e.g. "genre contains Rock".
    std::string rule() const;

    // The parts, for tests and for filling the dialog in.
    QLineEdit* nameEdit() const { return name_; }
    QComboBox* fieldBox() const { return field_; }
    QComboBox* operatorBox() const { return operator_; }
    QLineEdit* valueEdit() const { return value_; }

  private:
    void updateOk();

    QLineEdit* name_;
    QComboBox* field_;
    QComboBox* operator_;
    QLineEdit* value_;
    QDialogButtonBox* buttons_;
};

}  // namespace hostwindow
