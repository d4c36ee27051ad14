#pragma once
// A test fixture that runs each test in a fresh temporary folder, which is
// the current directory while the test runs and is removed afterwards.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/TestPlatform.h"

class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    old_ = std::filesystem::current_path();
    char tmpl[] = "/tmp/chifit-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  // Writes a file of the current folder.
  static void Put(const std::string& name, const std::string& content) {
    std::ofstream(name, std::ios::binary) << content;
  }
  // A file's content, or empty.
  static std::string Get(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path old_, dir_;
};
