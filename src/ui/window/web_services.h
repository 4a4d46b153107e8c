#pragma once

// The web-services object of the start-up and shutdown. This program
// contacts no server and sends no report: the three start-up tasks succeed
// doing nothing, and a web page is opened in the desktop's browser.

#include <string>

// The program's web site page.
inline constexpr const char* kWebSitePage = "http://www.izel.example/";

class WebServices {
  public:
    // The one-time e-mail report check: nothing is sent.
    int checkToSendInstallationEmail() { return 0; }
    // The update check's bookkeeping after the timer starts: nothing to keep.
    int doDynamicUpdateBookkeeping() { return 0; }
    // The announcement tasks: no announcement is fetched.
    int doAnnouncementTasks() { return 0; }

    // The address of the web site page.
    std::string webSitePage() const { return kWebSitePage; }
    // Opens `address` in the desktop's browser; false when it could not be.
    bool openWebPage(const std::string& address) const;
};
