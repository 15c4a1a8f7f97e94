#pragma once

#include <gtest/gtest.h>

#include <filesystem>

namespace nurv::testing {

// A fresh empty folder per test, removed afterwards.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    const std::filesystem::path& tempDir() const { return dir_; }
    std::filesystem::path tempPath(const std::string& name) const { return dir_ / name; }

private:
    std::filesystem::path dir_;
};

}  // namespace nurv::testing
