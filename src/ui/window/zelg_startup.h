#pragma once

// The window's life: the start-up sequence, the 100 ms timer, the selection
// watcher thread and the orderly shutdown, over the user interface's state.

struct ZelgState;

// The single-instance lock's name.
inline constexpr const char* kInstanceLockName = "{F13E6209-D324-4cfe-B6FD-1EF2836E416E}";

// The start-up sequence, in order: trace, web object, messages, the engine
// (with the initializing window up meanwhile), the main skin, tooltips, the
// window's first place, the timer, the selection watcher and the sibling
// program. OKAY with success 1 only when every step succeeded.
int itunesZelgInit(ZelgState& ui, int& success);

// The program's exit status when the window could not start (as the
// command line's "could not start").
inline constexpr int kZelgStartFailedExit = 3;

// What creating the main window does: the start-up sequence, and when it
// fails the shutdown and one box, "iZEL execution failed." with the reasons
// the start found (its own and the message window's texts, which window is
// closed first), also written to stderr. True when the window runs.
bool itunesZelgCreate(ZelgState& ui);

// Tears everything down in order (timer, watcher, a running run, the window
// position, the open windows, the engine) and ends the event loop. Safe to
// reach again: later calls do nothing.
void itunesZelgShutdown(ZelgState& ui);

// Marks a stretch in which the user-interface thread handles an engine
// message or waits for the engine. A shutdown asked for inside it hides the
// window, closes the modal boxes that keep the stretch going, and runs once
// the outermost stretch has ended.
class ZelgBusyScope {
  public:
    explicit ZelgBusyScope(ZelgState& ui);
    ~ZelgBusyScope();
    ZelgBusyScope(const ZelgBusyScope&) = delete;
    ZelgBusyScope& operator=(const ZelgBusyScope&) = delete;

  private:
    ZelgState& ui_;
};

// One timer tick.
void itunesZelgOnTimer(ZelgState& ui);

// The whole program with a window: refuses a second copy, creates the
// window and runs the event loop. Needs the QApplication; answers the exit
// code.
int itunesZelgMain();

// The application object and the window: what the izel program runs when it
// is started without a command. Qt reads its own options from the arguments.
int itunesZelgRunApplication(int argc, char** argv);
