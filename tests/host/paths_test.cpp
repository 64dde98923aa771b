// Where the settings file and the screenshots go on a desktop.
#include "host/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "host/progress.h"
#include "platform/pc_fixture.h"

#include <pwd.h>
#include <unistd.h>

namespace kelpo {
namespace {

// Sets (or unsets) one variable for the test's length.
struct EnvVar {
  EnvVar(const char* name, const std::optional<std::string>& value) : name_(name) {
    // The old value is copied into a string at once, because setenv may overwrite or free the
    // storage that getenv points to.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvVar() {
    // An unset variable is told apart from an empty one: old_ without a value means it was unset,
    // and it is unset again.
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, perhaps in the middle of a test.
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Paths, SettingsFollowXdgConfigHomeElseTheHomesConfig) {
  EnvVar home("HOME", "/home/player");
  {
    EnvVar config("XDG_CONFIG_HOME", "/elsewhere/config");
    EXPECT_EQ(settings_path(), "/elsewhere/config/kelpo/kelpo.cfg");
  }
  EnvVar config("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(settings_path(), "/home/player/.config/kelpo/kelpo.cfg");
}

TEST(Paths, ScreenshotsGoToThePicturesFolderAsTheDesktopNamesIt) {
  testing::ScratchDir scratch;
  EnvVar home("HOME", scratch.path.string());
  EnvVar config("XDG_CONFIG_HOME", std::nullopt);
  EnvVar pictures("XDG_PICTURES_DIR", std::nullopt);
  EXPECT_EQ(default_screenshot_dir(), scratch.path / "Pictures" / "kelpo");
  // xdg-user-dirs' own file, in the player's language.
  scratch.write(".config/user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Images\"\n");
  // $HOME in the file stands for the scratch folder set above, so "$HOME/Images" leads to Images
  // inside it.
  EXPECT_EQ(default_screenshot_dir(), scratch.path / "Images" / "kelpo");
  // A second guard on the same variable. Guards end in reverse order, so this one goes back to
  // unset and then the first restores the original value.
  EnvVar given("XDG_PICTURES_DIR", "/srv/shots");
  EXPECT_EQ(default_screenshot_dir(), std::filesystem::path("/srv/shots/kelpo"));
}

// A session started without HOME (a service, env -i) still has the
// player's home: the user database's, never the current folder.
TEST(Paths, WithoutHomeTheUserDatabaseSaysWhereItIs) {
  EnvVar home("HOME", std::nullopt);
  EnvVar config("XDG_CONFIG_HOME", std::nullopt);
  EnvVar state("XDG_STATE_HOME", std::nullopt);
  EnvVar pictures("XDG_PICTURES_DIR", std::nullopt);
  const passwd* entry = ::getpwuid(::getuid());
  ASSERT_NE(entry, nullptr);
  // Copied before the calls below, since getpwuid returns shared storage that a later lookup may
  // overwrite.
  const std::filesystem::path database_home = entry->pw_dir;
  EXPECT_EQ(home_dir(), database_home);
  EXPECT_EQ(settings_path(), database_home / ".config" / "kelpo" / "kelpo.cfg");
  EXPECT_EQ(progress_dir(), database_home / ".local" / "state" / "kelpo");
  EXPECT_EQ(default_screenshot_dir(), database_home / "Pictures" / "kelpo");
}

TEST(Paths, TildeIsTheHomeFolder) {
  EnvVar home("HOME", "/home/player");
  EXPECT_EQ(expand_home("~/shots"), "/home/player/shots");
  EXPECT_EQ(expand_home("~"), "/home/player");
  // Only a leading ~ is expanded; one further inside the path is an ordinary character.
  EXPECT_EQ(expand_home("/abs/~x"), "/abs/~x");
}

}  // namespace
}  // namespace kelpo
