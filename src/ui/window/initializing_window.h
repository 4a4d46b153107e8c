#pragma once

// The window shown while the engine starts: a borderless picture from the
// data folder's Init skin, placed where the main window will appear, that
// can be dragged anywhere on its surface.

#include <QWidget>
#include <memory>

class SkinObject;
struct ZelgState;

class InitializingWindow : public QWidget {
    Q_OBJECT
  public:
    explicit InitializingWindow(QWidget* owner);
    ~InitializingWindow() override;

    // Loads the skin from `initFolder`; false with the text to show (empty
    // for a silent failure) when it cannot be loaded.
    bool loadSkin(const QString& initFolder, QString& message);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    std::unique_ptr<SkinObject> skin_;
};

// Shows the initializing window (not again while it is open) and paints it
// before returning, so that it is up while the engine starts.
void bringUpInitializingWindow(ZelgState& ui);
// Closes it when it is open.
void closeInitializingWindow(ZelgState& ui);
