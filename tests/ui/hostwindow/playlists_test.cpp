// New Playlist, New Folder and New Smart Playlist from the File menu: made
// where the person is (inside the chosen folder), chosen at once; a rule the
// host cannot use is refused with a message.

#include <QDialogButtonBox>
#include <QPushButton>

#include "host_window_fixture.h"
#include "ui/hostwindow/smart_playlist_dialog.h"
#include "ui/hostwindow/source_list_model.h"

using hostwindow::PlaylistEntry;
using hostwindow::PlaylistRole;

namespace {

// The name of the sidebar item holding `index`, or "" at the top.
QString parentName(const QModelIndex& index) {
    return index.parent().data().toString();
}

}  // namespace

TEST_F(HostWindowTest, NewPlaylistsGoIntoTheChosenFolder) {
    prompts.textAnswer = "Summer";
    hostWindow->newFolder();
    ASSERT_EQ(hostWindow->currentPlaylist().role, PlaylistRole::Folder);
    EXPECT_EQ(hostWindow->currentPlaylist().name, "Summer");

    prompts.textAnswer = "Road Trip";
    hostWindow->newPlaylist();
    const PlaylistEntry trip = hostWindow->currentPlaylist();
    EXPECT_EQ(trip.role, PlaylistRole::User);
    EXPECT_EQ(trip.name, "Road Trip");
    EXPECT_EQ(parentName(hostWindow->sourceModel()->indexOf(trip.ids)), "Summer");

    prompts.textAnswer = "";  // cancelled
    hostWindow->newPlaylist();
    EXPECT_EQ(hostWindow->currentPlaylist().ids, trip.ids);
}

TEST_F(HostWindowTest, NewSmartPlaylistTakesItsRule) {
    add({.name = "Loud", .genre = "Metal", .file = "loud.mp3"});
    add({.name = "Soft", .genre = "Ambient", .file = "soft.mp3"});
    prompts.smartName = "Heavy";
    prompts.smartRule = "genre is";  // no value
    hostWindow->newSmartPlaylist();
    ASSERT_EQ(prompts.warnings, 1);
    EXPECT_TRUE(prompts.messages.last().contains("not one a smart playlist can use"));

    prompts.smartRule = "genre contains met";
    hostWindow->newSmartPlaylist();
    EXPECT_EQ(prompts.warnings, 1);
    EXPECT_EQ(hostWindow->currentPlaylist().role, PlaylistRole::Smart);
    EXPECT_EQ(names(), QStringList{"Loud"});
}

// The rule editor writes the host's rule from field, operator and value, and
// takes no empty value or name.
TEST(SmartPlaylistDialogTest, ComposesTheRule) {
    hostwindow::SmartPlaylistDialog dialog;
    QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    EXPECT_FALSE(ok->isEnabled()) << "no value yet";
    dialog.fieldBox()->setCurrentIndex(dialog.fieldBox()->findText("Album Artist"));
    dialog.operatorBox()->setCurrentIndex(dialog.operatorBox()->findText("is"));
    dialog.valueEdit()->setText("  The Band ");
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(dialog.rule(), "albumartist is The Band");
    dialog.nameEdit()->setText("   ");
    EXPECT_FALSE(ok->isEnabled()) << "no name";
}
