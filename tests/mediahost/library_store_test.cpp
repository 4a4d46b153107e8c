// The library file itself: a new file is built by the migrations, a change
// left without commit is undone, a file of an unknown version is refused.

#include "mediahost/library_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using mediahost::Library;
using mediahost::LibraryStore;
using mediahost::SourceRec;

class LibraryStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test gets a folder under TempDir named with the process id. The folder is cleared
        // before use and removed in TearDown.
        folder_ = fs::path(::testing::TempDir()) / ("library_store_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        path_ = (folder_ / "Library.sqlite").string();
    }
    void TearDown() override { fs::remove_all(folder_); }

    // A device source record whose name is built from its id.
    SourceRec source(int32_t id) {
        SourceRec s;
        s.id = id;
        s.kind = ITSourceKindIPod;
        s.name = "Device " + std::to_string(id);
        return s;
    }

    fs::path folder_;
    std::string path_;
};

// Inside the committed outer transaction, source 1 is kept and the uncommitted nested one is
// undone with source 2. The third transaction is dropped too. Reopening therefore finds only
// source 1.
TEST_F(LibraryStoreTest, TransactionsKeepOnlyWhatWasCommitted) {
    Library lib;
    std::string error;
    {
        LibraryStore store;
        ASSERT_TRUE(store.open(path_, lib, error)) << error;
        {
            LibraryStore::Transaction kept(store);
            ASSERT_TRUE(kept.begun());
            ASSERT_TRUE(store.insertSource(source(1), 0));
            {
                LibraryStore::Transaction dropped(store);  // nested, never committed
                ASSERT_TRUE(store.insertSource(source(2), 1));
            }
            EXPECT_TRUE(kept.commit());
        }
        {
            LibraryStore::Transaction dropped(store);
            ASSERT_TRUE(store.insertSource(source(3), 2));
        }
    }
    // A second store reopens the same file into lib, so sourceOrder shows what was actually saved.
    LibraryStore store;
    ASSERT_TRUE(store.open(path_, lib, error)) << error;
    EXPECT_EQ(lib.sourceOrder, std::vector<int32_t>{1});
}

TEST_F(LibraryStoreTest, ANewerLibraryIsRefusedAndLeftAsItWas) {
    Library lib;
    std::string error;
    {
        LibraryStore store;
        ASSERT_TRUE(store.open(path_, lib, error)) << error;
        // Marks the file with a schema version one above the highest this store knows.
        ASSERT_TRUE(store.setMeta("schema_version", LibraryStore::schemaVersion() + 1));
    }
    // The write time and size are recorded so the test can show that a refused open writes
    // nothing.
    const auto written = fs::last_write_time(path_);
    const auto size = fs::file_size(path_);
    LibraryStore store;
    EXPECT_FALSE(store.open(path_, lib, error));
    EXPECT_NE(
        error.find("unknown schema version " + std::to_string(LibraryStore::schemaVersion() + 1)),
        std::string::npos)
        << error;
    EXPECT_EQ(fs::last_write_time(path_), written);
    EXPECT_EQ(fs::file_size(path_), size);
}

}  // namespace
