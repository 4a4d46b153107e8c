/*
 * Gives each test a private folder under the gtest temp dir and points XDG_CONFIG_HOME,
 * XDG_DATA_HOME, TMPDIR and IZEL_MACHINE_DIR into it for the object's lifetime. The constructor
 * records each variable's earlier value before overriding it. The destructor restores or unsets
 * them in the order they were saved, then deletes the folder.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

// Points the user and machine settings hives and the XDG folders at a fresh
// folder for the life of the object, and gives them back afterwards.
class SettingsSandbox {
  public:
    SettingsSandbox() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The pid, suite and test name keep tests and concurrent runs apart; remove_all clears
        // whatever an earlier run with the same name left there.
        root_ = std::filesystem::path(::testing::TempDir()) /
                ("izel_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" +
                 info->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "machine");
        set("XDG_CONFIG_HOME", (root_ / "config").string());
        set("XDG_DATA_HOME", (root_ / "data").string());
        set("TMPDIR", (root_ / "tmp").string());
        set("IZEL_MACHINE_DIR", (root_ / "machine").string());
    }
    ~SettingsSandbox() {
        for (auto& [name, value] : saved_) {
            if (value.first) {
                ::setenv(name.c_str(), value.second.c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        std::filesystem::remove_all(root_);
    }

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path userHive() const { return root_ / "config" / "iZEL" / "user.reg"; }
    std::filesystem::path machineHive() const { return root_ / "machine" / "system.reg"; }

    void writeFile(const std::filesystem::path& path, const std::string& content) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    std::string readFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    void set(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        // The old value is copied into a std::string before setenv, which may invalidate the
        // pointer getenv returned; the bool tells an unset variable from an empty one.
        saved_.emplace_back(name, std::make_pair(old != nullptr, old ? old : ""));
        ::setenv(name.c_str(), value.c_str(), 1);
    }

    std::filesystem::path root_;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;
};
