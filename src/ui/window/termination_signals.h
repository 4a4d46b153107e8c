#pragma once

// A request to end the process (SIGTERM at log-out, SIGINT, SIGHUP) ends the
// window through its shutdown, so that the engine stops its run and gives
// the host's preferences file back, as closing the window does.

#include <QObject>

class QSocketNotifier;
struct ZelgState;

class TerminationSignals : public QObject {
    Q_OBJECT
  public:
    explicit TerminationSignals(ZelgState& ui);
    ~TerminationSignals() override;
    // False when the signals could not be taken over (they then end the
    // process as usual).
    bool installed() const { return notifier_ != nullptr; }

  private:
    void onSignal();

    ZelgState& ui_;
    QSocketNotifier* notifier_ = nullptr;
};
