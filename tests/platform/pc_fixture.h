// A headless PC for tests, with a scratch directory for data files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "backends/headless/backend_headless.h"
#include "platform/platform.h"

namespace kelpo::testing {

// pc is built on backend, so backend must stay declared first: members are constructed in that
// order and destroyed in reverse.
struct HeadlessPc {
  explicit HeadlessPc(std::vector<ScriptEvent> script = {}, std::uint32_t start_tick = 0)
      : backend(HeadlessOptions{std::move(script), ".", std::nullopt}), pc(backend) {
    pc.start_tick = start_tick;
  }
  HeadlessBackend backend;
  Platform pc;
};

// A fresh directory under the test's temp dir, removed afterwards.
struct ScratchDir {
  // Needs a running test, since current_test_info() is null outside one. The test's names and the
  // process id keep parallel runs apart, and remove_all clears what an earlier run with the same
  // id left.
  ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "kelpo-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                       std::to_string(::getpid());
    // Names of parameterized tests contain slashes, which would otherwise split the name into
    // nested directories.
    for (auto& ch : name) {
      if (ch == '/') ch = '_';
    }
    path = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~ScratchDir() { std::filesystem::remove_all(path); }
  void write(const std::string& relative, const std::string& bytes) const {
    const auto file = path / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }
  std::filesystem::path path;
};

// Script events built in code.
inline ScriptEvent at_tick(double tick, ScriptEvent::Kind kind, Key key = {}) {
  ScriptEvent e;
  e.tick = tick;
  e.kind = kind;
  e.key = key;
  return e;
}

// The event is due at the n-th keyboard read instead of at a time, so tick keeps its default.
inline ScriptEvent at_read(std::uint64_t n, ScriptEvent::Kind kind, Key key = {}) {
  ScriptEvent e;
  e.at_read = true;
  e.read = n;
  e.kind = kind;
  e.key = key;
  return e;
}

}  // namespace kelpo::testing
