#pragma once

// The window's own settings, read and written also when there is no engine
// (before the engine starts, after a start that failed).

struct ZelpEngine;

// The saved left and top of the main window; -1 each when never saved.
void readWindowPosition(ZelpEngine* engine, int& x, int& y);
void saveWindowPosition(ZelpEngine* engine, int x, int y);
// The alwaysOnTop setting.
bool readAlwaysOnTop(ZelpEngine* engine);
