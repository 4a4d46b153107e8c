#pragma once

// What the window asks the person and tells them: confirmations, messages,
// names, files and folders. The window goes through this interface so that
// tests can answer in place of a person; DialogPrompts asks with Qt's
// standard dialogs.

#include <QString>
#include <QStringList>
#include <string>

class QWidget;

namespace hostwindow {

class UserPrompts {
  public:
    virtual ~UserPrompts() = default;
    virtual bool confirm(QWidget* parent, const QString& title, const QString& text) = 0;
    // A message; `details` (may be empty) is shown on request, for long lists.
    virtual void inform(QWidget* parent, const QString& title, const QString& text,
                        const QString& details = QString()) = 0;
    virtual void warn(QWidget* parent, const QString& title, const QString& text,
                      const QString& details = QString()) = 0;
    // Empty when cancelled.
    virtual QString askText(QWidget* parent, const QString& title, const QString& label,
                            const QString& initial) = 0;
    virtual QStringList chooseFiles(QWidget* parent, const QString& title,
                                    const QString& filter) = 0;
    virtual QString chooseFile(QWidget* parent, const QString& title, const QString& filter) = 0;
    virtual QString chooseFolder(QWidget* parent, const QString& title) = 0;
    // A smart playlist's name and rule; false when cancelled.
    virtual bool askSmartPlaylist(QWidget* parent, QString& name, std::string& rule) = 0;
};

class DialogPrompts final : public UserPrompts {
  public:
    bool confirm(QWidget* parent, const QString& title, const QString& text) override;
    void inform(QWidget* parent, const QString& title, const QString& text,
                const QString& details) override;
    void warn(QWidget* parent, const QString& title, const QString& text,
              const QString& details) override;
    QString askText(QWidget* parent, const QString& title, const QString& label,
                    const QString& initial) override;
    QStringList chooseFiles(QWidget* parent, const QString& title, const QString& filter) override;
    QString chooseFile(QWidget* parent, const QString& title, const QString& filter) override;
    QString chooseFolder(QWidget* parent, const QString& title) override;
    bool askSmartPlaylist(QWidget* parent, QString& name, std::string& rule) override;
};

}  // namespace hostwindow
