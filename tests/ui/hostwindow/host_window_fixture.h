#pragma once

// The host window over a real media host in a temporary home, brought up as
// iZEL brings it up (through the host bridge, whose notification window
// records the "about to quit" message), with the engine beside it. The
// window is opened by the host's window factory on this (the UI) thread; it
// asks its questions of a PromptLog instead of a person.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/decision_fixture.h"
#include "mediahost/api/host.h"
#include "ui/hostwindow/host_window.h"
#include "ui/hostwindow/track_table_model.h"
#include "ui/hostwindow/user_prompts.h"

namespace hwtest {

// The answers a person would give, and what the window said.
struct PromptLog {
    bool confirmAnswer = true;
    QString textAnswer;
    QStringList files;
    QString folder;
    QString smartName;
    std::string smartRule;
    int confirms = 0;
    QStringList messages;  // every inform and warn text, in order
    QStringList details;
    int warnings = 0;
};

class RecordingPrompts final : public hostwindow::UserPrompts {
  public:
    explicit RecordingPrompts(PromptLog& log) : log_(log) {}
    bool confirm(QWidget*, const QString&, const QString& text) override {
        ++log_.confirms;
        log_.messages << text;
        return log_.confirmAnswer;
    }
    void inform(QWidget*, const QString&, const QString& text, const QString& details) override {
        log_.messages << text;
        log_.details << details;
    }
    void warn(QWidget*, const QString&, const QString& text, const QString& details) override {
        ++log_.warnings;
        log_.messages << text;
        log_.details << details;
    }
    QString askText(QWidget*, const QString&, const QString&, const QString&) override {
        return log_.textAnswer;
    }
    QStringList chooseFiles(QWidget*, const QString&, const QString&) override {
        return log_.files;
    }
    QString chooseFile(QWidget*, const QString&, const QString&) override {
        return log_.files.value(0);
    }
    QString chooseFolder(QWidget*, const QString&) override { return log_.folder; }
    bool askSmartPlaylist(QWidget*, QString& name, std::string& rule) override {
        name = log_.smartName;
        rule = log_.smartRule;
        return !name.isEmpty();
    }

  private:
    PromptLog& log_;
};

// Handles events until `done` holds or `ms` pass; answers `done`.
inline bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

}  // namespace hwtest

class HostWindowTest : public DecisionHostTest {
  protected:
    void SetUp() override {
        hostSetWindowFactory([this](const std::shared_ptr<IiTunes>& app) {
            hostWindow = new hostwindow::HostWindow(
                app, std::make_unique<hwtest::RecordingPrompts>(prompts));
            hostWindow->setAttribute(Qt::WA_DeleteOnClose);
            hostWindow->show();
        });
        DecisionHostTest::SetUp();
        ASSERT_TRUE(hostWindow) << "bringing the host up opened no window";
    }
    void TearDown() override {
        delete hostWindow.data();
        DecisionHostTest::TearDown();
        hostSetWindowFactory(nullptr);
    }

    hostwindow::TrackTableModel* model() const { return hostWindow->trackModel(); }
    int rows() const { return model()->rowCount(); }
    QString cell(int row, int column) const {
        return model()->data(model()->index(row, column)).toString();
    }
    QStringList names() const {
        QStringList out;
        for (int row = 0; row < rows(); ++row)
            out << cell(row, hostwindow::ColumnName);
        return out;
    }
    // Selects these rows of the table as a person does (one selection).
    void selectRows(const std::vector<int>& wanted) {
        QItemSelection selection;
        for (int row : wanted)
            selection.select(model()->index(row, 0),
                             model()->index(row, hostwindow::ColumnCount - 1));
        hostWindow->trackView()->selectionModel()->select(selection,
                                                          QItemSelectionModel::ClearAndSelect);
    }
    // The playlist's ids, after the window read the sidebar again.
    PlaylistIds showNew(const PlaylistIds& ids) {
        hostWindow->reloadSources();
        EXPECT_TRUE(hostWindow->showPlaylist({ids.sourceId, ids.playlistId, 0, 0}));
        return ids;
    }
    void addToPlaylist(const PlaylistIds& playlist, const std::vector<TrackIds>& songs) {
        std::shared_ptr<IITObject> object;
        std::shared_ptr<IITUserPlaylist> user;
        ASSERT_EQ(context->application()->GetITObjectByID(playlist.sourceId, playlist.playlistId, 0,
                                                          0, object),
                  S_OK);
        ASSERT_EQ(object->QueryInterface(user), S_OK);
        for (const TrackIds& song : songs) {
            std::shared_ptr<IITTrack> added;
            ASSERT_EQ(user->AddTrack(trackOf(song), added), S_OK);
        }
    }
    // The host's selection: each track's four ids.
    std::vector<TrackIds> hostSelection() {
        std::vector<TrackIds> out;
        std::shared_ptr<IITTrackCollection> selected;
        if (context->application()->get_SelectedTracks(selected) != S_OK)
            return out;
        for (const auto& track : itemsOf(selected)) {
            TrackIds ids;
            track->GetITObjectIDs(ids.sourceId, ids.playlistId, ids.trackId, ids.databaseId);
            out.push_back(ids);
        }
        return out;
    }
    int libraryCount() {
        std::shared_ptr<IITLibraryPlaylist> library;
        std::shared_ptr<IITTrackCollection> tracks;
        int32_t count = -1;
        if (context->application()->get_LibraryPlaylist(library) == S_OK &&
            library->get_Tracks(tracks) == S_OK)
            tracks->get_Count(count);
        return count;
    }

    hwtest::PromptLog prompts;
    QPointer<hostwindow::HostWindow> hostWindow;
};
