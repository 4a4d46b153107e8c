#pragma once

// The iZEL window started for real in a private home: settings, the data
// folder with a small test skin, the media host installed there and brought
// up by the engine, the single-instance lock in its own runtime folder.
// Modal message boxes the window opens are answered by ModalCatcher.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/decision_fixture.h"
#include "engine/selection_analysis.h"
#include "engine/zelp_engine.h"
#include "mediahost/api/host.h"
#include "platform/settings_paths.h"
#include "platform/status.h"
#include "support/host_import.h"
#include "support/settings_sandbox.h"
#include "test_skin.h"
#include "ui/skin/skin_ids.h"
#include "ui/skin/skin_object.h"
#include "ui/window/main_window.h"
#include "ui/window/zelg_startup.h"
#include "ui/window/zelg_state.h"

// Answers every modal box the window opens (OK), keeping their texts.
class ModalCatcher {
  public:
    ModalCatcher() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
        timer_.start();
    }
    const std::vector<QString>& texts() const { return texts_; }
    // Instead of OK: what to do with the next box (e.g. press Cancel).
    std::function<void(QMessageBox*)> handler;

  private:
    void answer() {
        QMessageBox* box = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* candidate = qobject_cast<QMessageBox*>(widget);
            if (candidate != nullptr && candidate->isVisible() && candidate->isModal())
                box = candidate;
        }
        // A box is marked on the box itself: the next one may be made at the
        // same address.
        if (box == nullptr || box->property("answered").toBool())
            return;
        box->setProperty("answered", true);
        texts_.push_back(box->text());
        if (handler)
            handler(box);
        else
            box->button(QMessageBox::Ok)->click();
    }
    QTimer timer_;
    std::vector<QString> texts_;
};

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        hostFaults().reset();
        ::setenv("IZEL_SOUND", "off", 1);
        saveEnv("XDG_RUNTIME_DIR");
        std::filesystem::create_directories(sandbox.root() / "run");
        ::setenv("XDG_RUNTIME_DIR", (sandbox.root() / "run").c_str(), 1);
        share = sandbox.root() / "share";
        testskin::writeDataFolder(share);
        ASSERT_EQ(itunesZelpSettingsWriteValue(SETTINGS_KEY_TOP_FOLDER, "", share.string()), OKAY);
        music = sandbox.root() / "music";
        std::filesystem::create_directories(music);
        hostSetOptions(HostOptions{});
        std::string error;
        ASSERT_EQ(hostInstall(HostOptions{}, error), 0) << error;
    }
    void TearDown() override {
        if (started_) {
            itunesZelgShutdown(ui);
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        window.reset();
        control.reset();
        hostFaults().reset();
        if (savedRuntime_.first)
            ::setenv("XDG_RUNTIME_DIR", savedRuntime_.second.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }

    // Creates the window as the program does; true when it runs.
    bool start() {
        window = std::make_unique<MainWindow>(ui);
        ui.mainWindow = window.get();
        started_ = true;
        if (!itunesZelgCreate(ui))
            return false;
        std::shared_ptr<IiTunes> app;
        if (hostCreateInstance(app) != S_OK || app->QueryInterface(control) != S_OK)
            return false;
        return true;
    }

    // A library entry whose file is a small MP3 of its kind (no probing).
    std::shared_ptr<IITTrack> addSong(const std::string& name,
                                      decisiontest::Content content = decisiontest::Content::Plain,
                                      const std::string& extension = "mp3", int bitRate = 128,
                                      int sampleRate = 44100) {
        TrackInfo info;
        info.name = name;
        info.artist = "Artist " + name;
        info.album = "Album";
        info.bitRate = bitRate;
        info.sampleRate = sampleRate;
        info.location = (music / (name + "." + extension)).string();
        writeContent(info.location, content);
        std::shared_ptr<IITTrack> track;
        EXPECT_EQ(control->AddTrackInfo(info, track), S_OK);
        return track;
    }
    // A real MP3 of a tone, made by ffmpeg and imported.
    std::shared_ptr<IITTrack> importTone(const std::string& name, int seconds = 2) {
        const std::string path = (music / (name + ".mp3")).string();
        const std::string make =
            "ffmpeg -nostdin -v error -y -f lavfi -i 'sine=f=440:d=" + std::to_string(seconds) +
            "' -ac 2 -ar 44100 -metadata title='" + name + "' -metadata artist=Band '" + path + "'";
        EXPECT_EQ(std::system(make.c_str()), 0);
        return testkit::importFile(*control, path).track;
    }
    // Clicks Enhance Selected Songs once the selection is analysed, and
    // waits for the run to end.
    void runSelected(int songs) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                int count = 0;
                itunesZelpSelectionGetCount(ui.engine, SELECTION_COUNT_TO_PROCESS, count);
                return count == songs && visible(MAIN_SELECTED_READY);
            },
            20000));
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier,
                          skin().region(MAIN_REGION_SELECTED)->rect.center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return ui.engine->state.load() != STATE_IDLE; }, 5000));
        ASSERT_TRUE(waitUntilIdle());
    }
    void select(const std::vector<std::shared_ptr<IITTrack>>& tracks) {
        ASSERT_EQ(control->SetSelection(tracks), S_OK);
    }

    SkinObject& skin() { return *window->skin(); }
    QString elementText(int id) { return skin().element(id)->text; }
    bool visible(int id) { return skin().element(id)->visible; }
    QString statusLines() {
        return elementText(MAIN_TEXT_STATUS1) + "|" + elementText(MAIN_TEXT_STATUS2);
    }
    // Waits (generously) until the status lines read `expected`.
    bool waitForStatus(const QString& expected) {
        return QTest::qWaitFor([&] { return statusLines() == expected; }, 20000);
    }
    void click(const testskin::Box& box) {
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(box.centreX(), box.centreY()));
    }
    // Until the run has ended (or the window has shut down).
    bool waitUntilIdle() {
        return QTest::qWaitFor(
            [&] {
                return ui.engine == nullptr ||
                       (ui.engine->state.load() == STATE_IDLE && ui.engine->workerActive == 0);
            },
            60000);
    }

    SettingsSandbox sandbox;
    std::filesystem::path share;
    std::filesystem::path music;
    ZelgState ui;
    std::unique_ptr<MainWindow> window;
    std::shared_ptr<IMediaHostControl> control;

  private:
    void writeContent(const std::string& path, decisiontest::Content content) {
        using namespace decisiontest;
        const bool mp4 = path.size() > 4 && (path.ends_with(".m4a") || path.ends_with(".m4p"));
        switch (content) {
            case Content::Absent:
                return;
            case Content::Empty:
                writeFile(path, {});
                return;
            case Content::Plain:
                writeFile(path, mp4 ? mp4File() : mp3File());
                return;
            case Content::Signed: {
                const std::string plain = path + ".plain";
                writeFile(plain, mp4 ? mp4File() : mp3File());
                if (mp4) {
                    std::int32_t code = 0;
                    TagsMp4InsertZELTag(plain, path, std::string(kTagsMarkerText), 1, &code);
                } else {
                    Mp3InsertResult result;
                    TagsMp3InsertZELTag(plain, path, std::string(kTagsMarkerText), 1, &result);
                }
                std::filesystem::remove(plain);
                return;
            }
        }
    }
    void saveEnv(const char* name) {
        const char* value = std::getenv(name);
        savedRuntime_ = {value != nullptr, value != nullptr ? value : ""};
    }

    bool started_ = false;
    std::pair<bool, std::string> savedRuntime_;
};
