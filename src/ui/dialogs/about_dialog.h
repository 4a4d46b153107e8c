#pragma once

// The About dialog: the version line and the notice, "Website..." to open
// the program's web site page, and OK.

#include <QDialog>
#include <functional>

class AboutDialog : public QDialog {
    Q_OBJECT
  public:
    // `openWebSite` opens the web site page in the user's browser.
    explicit AboutDialog(std::function<void()> openWebSite, QWidget* parent = nullptr);

  private:
    void website();

    std::function<void()> openWebSite_;
};
