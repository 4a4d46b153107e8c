// The first start: no media host library yet. The window creates it, offers
// to import the person's music folder when there is one, and goes on.
#include <QProgressDialog>
#include <fstream>

#include "ui/window/music_folder.h"
#include "window_fixture.h"

namespace {

// Sets an environment variable for the life of the object.
class EnvValue {
  public:
    // A null value unsets the variable for the object's life; any other value replaces the current
    // one. The old state is captured first so the destructor can put it back.
    EnvValue(const char* name, const std::string* value) : name_(name) {
        const char* old = std::getenv(name);
        // Presence is kept apart from the text because an unset variable and an empty one are
        // different states to restore.
        had_ = old != nullptr;
        // Copied at once, since the buffer getenv returns may not survive the setenv or unsetenv
        // that follows.
        old_ = had_ ? old : "";
        if (value != nullptr)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~EnvValue() {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // Not copyable: a copy destroyed early would restore the old value while the original still
    // expects its own value to hold.
    EnvValue(const EnvValue&) = delete;
    EnvValue& operator=(const EnvValue&) = delete;

  private:
    // Only the pointer is kept, so the name must outlive the object; every caller here passes a
    // string literal.
    const char* name_;
    bool had_ = false;
    std::string old_;
};

class FirstStartTest : public WindowTest {
  protected:
    // The base SetUp runs first. Then the host's data and prefs are removed, and the ASSERT stops
    // the test if the host still looks installed. HOME already points at home, because the member
    // homeValue is set when the fixture is constructed; this step only creates the folder.
    void SetUp() override {
        WindowTest::SetUp();
        // As on a machine where the host was never installed.
        std::filesystem::remove_all(hostDataFolder(HostOptions{}));
        std::filesystem::remove(hostPrefsFolder(HostOptions{}) + "iTunesPrefs.xml");
        ASSERT_FALSE(hostInstalled(HostOptions{}));
        std::filesystem::create_directories(home);
    }

    // Writes a one-second 440 Hz stereo sine at 44100 Hz through ffmpeg, which must therefore be
    // on the PATH. The single quotes keep paths with spaces, such as "My Songs", as one argument.
    // A failed ASSERT here returns only from this helper, but the test is still marked failed.
    void makeSong(const std::filesystem::path& path) {
        std::filesystem::create_directories(path.parent_path());
        const std::string make =
            "ffmpeg -nostdin -v error -y -f lavfi -i 'sine=f=440:d=1' -ac 2 -ar 44100 '" +
            path.string() + "'";
        ASSERT_EQ(std::system(make.c_str()), 0);
    }

    // Returns -1 when any step fails or the collection is null, so a broken lookup never passes
    // for an empty library.
    int librarySongs() {
        std::shared_ptr<IiTunes> app;
        std::shared_ptr<IITLibraryPlaylist> library;
        std::shared_ptr<IITTrackCollection> tracks;
        int32_t count = -1;
        if (hostCreateInstance(app) == S_OK && app->get_LibraryPlaylist(library) == S_OK &&
            library->get_Tracks(tracks) == S_OK && tracks)
            tracks->get_Count(count);
        return count;
    }

    // The progress dialogs seen while the import ran.
    int progressDialogsSeen() const { return progressSeen_; }
    // Every 5 ms the timer counts one tick if a visible progress dialog is among the top-level
    // widgets. The result is therefore a count of ticks, not of dialogs, and it only grows while
    // an event loop runs.
    void watchForProgress() {
        progressTimer_.setInterval(5);
        QObject::connect(&progressTimer_, &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (qobject_cast<QProgressDialog*>(widget) != nullptr && widget->isVisible())
                    ++progressSeen_;
        });
        progressTimer_.start();
    }

    // Members are built in declaration order: homeText exists before homeValue takes its address.
    // In reverse order at teardown, HOME is restored before homeText is destroyed.
    std::filesystem::path home = sandbox.root() / "home";
    std::string homeText = home.string();
    EnvValue homeValue{"HOME", &homeText};

  private:
    QTimer progressTimer_;
    int progressSeen_ = 0;
};

TEST_F(FirstStartTest, CreatesTheLibraryAndImportsTheMusicFolderWhenAccepted) {
    const std::filesystem::path folder = sandbox.root() / "My Songs";
    makeSong(folder / "one.mp3");
    makeSong(folder / "Album" / "two.mp3");
    // Not audio, so it must not count toward the two songs expected below.
    std::ofstream(folder / "cover.txt") << "not a song";
    const std::string folderText = folder.string();
    EnvValue musicDir("XDG_MUSIC_DIR", &folderText);
    ModalCatcher boxes;
    // Started before start() because the import runs inside it.
    watchForProgress();

    ASSERT_TRUE(start());
    EXPECT_TRUE(ui.firstStart);
    EXPECT_TRUE(hostInstalled(HostOptions{}));
    EXPECT_TRUE(std::filesystem::exists(hostPrefsFolder(HostOptions{}) + "iTunesPrefs.xml"));
    // One box: the offer, naming the folder.
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_TRUE(boxes.texts()[0].contains(QString::fromStdString(folderText)))
        << boxes.texts()[0].toStdString();
    // Both the top-level song and the one in Album are expected; cover.txt is not.
    EXPECT_EQ(librarySongs(), 2);
    EXPECT_GT(progressDialogsSeen(), 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->timer().isActive());
}

TEST_F(FirstStartTest, DeclinedLeavesTheLibraryEmptyAndTheStartGoesOn) {
    makeSong(home / "Music" / "one.mp3");
    // With the variable unset, the folder is found through the ~/Music fallback; the box must name
    // that folder.
    EnvValue musicDir("XDG_MUSIC_DIR", nullptr);
    ModalCatcher boxes;
    boxes.handler = [](QMessageBox* box) { box->button(QMessageBox::Cancel)->click(); };

    ASSERT_TRUE(start());
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_TRUE(boxes.texts()[0].contains(QString::fromStdString((home / "Music").string())));
    EXPECT_TRUE(hostInstalled(HostOptions{}));
    EXPECT_EQ(librarySongs(), 0);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(FirstStartTest, WithoutAMusicFolderNothingIsOffered) {
    EnvValue musicDir("XDG_MUSIC_DIR", nullptr);
    ModalCatcher boxes;
    ASSERT_TRUE(start());
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_TRUE(hostInstalled(HostOptions{}));
    EXPECT_EQ(librarySongs(), 0);
    EXPECT_TRUE(window->isVisible());
}

// An installed host is no first start: nothing is offered even with a music
// folder.
TEST_F(FirstStartTest, AnInstalledHostIsNoFirstStart) {
    // Installing first makes the host look installed, so ~/Music exists yet no offer is expected.
    std::string error;
    ASSERT_EQ(hostInstall(HostOptions{}, error), 0) << error;
    std::filesystem::create_directories(home / "Music");
    EnvValue musicDir("XDG_MUSIC_DIR", nullptr);
    ModalCatcher boxes;
    ASSERT_TRUE(start());
    EXPECT_FALSE(ui.firstStart);
    EXPECT_TRUE(boxes.texts().empty());
}

// A library that cannot be created fails the start with one box naming why.
TEST_F(FirstStartTest, ALibraryThatCannotBeCreatedFailsTheStart) {
    const std::filesystem::path data = hostDataFolder(HostOptions{});
    // A regular file is put where the data folder's parent directory belongs, so no folder can be
    // created beneath it.
    std::ofstream(data.parent_path()) << "a file where the folder goes";
    ASSERT_TRUE(std::filesystem::is_regular_file(data.parent_path())) << data;
    ModalCatcher boxes;
    EXPECT_FALSE(start());
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_TRUE(boxes.texts()[0].startsWith("iZEL execution failed.\n\nThe music library for"))
        << boxes.texts()[0].toStdString();
    EXPECT_FALSE(ui.firstStart);
}

// Where the music folder is found: the environment, then user-dirs.dirs,
// then ~/Music; a folder that is missing or is the home folder is none.
TEST_F(FirstStartTest, TheMusicFolderIsFoundAsTheDesktopNamesIt) {
    const std::filesystem::path userDirs = sandbox.root() / "config" / "user-dirs.dirs";
    std::filesystem::create_directories(home / "Songs");
    std::filesystem::create_directories(home / "Music");
    std::filesystem::create_directories(sandbox.root() / "env music");
    struct Case {
        const char* env;                 // null: unset
        const char* userDirsLine;        // null: no file
        std::filesystem::path expected;  // empty: none
    };
    const std::string envMusic = (sandbox.root() / "env music").string();
    // The rows show the order of the rules. The environment beats user-dirs.dirs. $HOME is
    // expanded, so "$HOME/Songs" becomes home/Songs. A missing "Gone" and a bare "$HOME/" both
    // give none. With neither source, ~/Music is used. An environment value naming a missing
    // folder gives none, even though ~/Music exists.
    const Case cases[] = {
        {envMusic.c_str(), "XDG_MUSIC_DIR=\"$HOME/Songs\"", sandbox.root() / "env music"},
        {nullptr, "XDG_MUSIC_DIR=\"$HOME/Songs\"", home / "Songs"},
        {nullptr, "XDG_MUSIC_DIR=\"$HOME/Gone\"", {}},
        {nullptr, "XDG_MUSIC_DIR=\"$HOME/\"", {}},
        {nullptr, nullptr, home / "Music"},
        {"/no/such/folder", nullptr, {}},
    };
    for (const Case& c : cases) {
        // Cleared each round so one row's file cannot leak into the next; removing a file that is
        // not there is not an error.
        std::filesystem::remove(userDirs);
        if (c.userDirsLine != nullptr)
            std::ofstream(userDirs) << "# written by xdg-user-dirs-update\n"
                                    << c.userDirsLine << "\n";
        // Kept in loop scope because EnvValue keeps only its pointer; musicDir restores the
        // variable at the end of each round.
        const std::string env = c.env != nullptr ? c.env : "";
        EnvValue musicDir("XDG_MUSIC_DIR", c.env != nullptr ? &env : nullptr);
        // An empty path converts to "", so a row with no expected folder requires musicFolder to
        // return an empty string.
        EXPECT_EQ(musicFolder().toStdString(), c.expected.string())
            << (c.env ? c.env : "-") << " " << (c.userDirsLine ? c.userDirsLine : "-");
    }
}

}  // namespace
