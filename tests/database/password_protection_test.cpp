// Address-book passwords: never stored in clear, read back in clear through
// the cursor, clear values of older files returned unchanged, and the
// per-user key file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/database/keepbook_test.h"

namespace dvr::test {
namespace {

// Writes address-book entries through DBAddRecord and looks at the password from two sides: a raw
// query shows what lies in the file, and the library's cursor shows what a caller gets back. The
// key that links the two is a file below the configuration folder, which the fixture redirects
// through environment variables before the library is initialised. Tests that replace the key or
// change its permissions close the library first and initialise it again afterwards, so that the
// change is taken up.
constexpr char kUntouched = 'U';
// Keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the file type
// that st_mode also carries, so a mode can be compared with a plain value such as 0600.
constexpr mode_t kPermissions = 07777;
constexpr std::size_t kKeySize = 32;

// Each test has a home and a configuration folder of its own, so that no
// key file is shared between tests.
class PasswordProtection : public KeepbookTest {
 protected:
  void SetUp() override {
    KeepbookTest::SetUp();
    saved_home_ = std::getenv("HOME");
    saved_config_ = std::getenv("XDG_CONFIG_HOME");
    const std::string home = folder_.File("home");
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    setenv("HOME", home.c_str(), 1);
    // Unlike home, this folder is not created: the library has to make it, together with the
    // keepbook folder inside it, when it writes the key.
    setenv("XDG_CONFIG_HOME", folder_.File("config").c_str(), 1);
    Initialise();
  }
  void TearDown() override {
    // The base class cleans up while the variables still name the test's folders; they are
    // restored afterwards.
    KeepbookTest::TearDown();
    setenv("HOME", saved_home_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", saved_config_.c_str(), 1);
  }
  // Reads the variable on each call, so the path follows the current setting. It applies only
  // while XDG_CONFIG_HOME is set.
  static std::string KeyPath() { return std::string(std::getenv("XDG_CONFIG_HOME")) + "/keepbook/user.key"; }
  // Returns DBAddRecord's result unchanged, so a caller can also expect a refusal. Fields not set
  // here are empty because the struct starts zeroed.
  static int AddAddress(const char* password) {
    LoginParams login{};
    std::strcpy(login.address, "10.9.9.9");
    std::strcpy(login.password, password);
    return DBAddRecord(KEEPBOOK_ADDRESS_BOOK, &login);
  }
  // The password column of the first row as DBGetStrItem gives it; "<0>"
  // when it returns 0, which must leave the buffer untouched.
  static std::string ReadPassword(const char* column = "Password") {
    EXPECT_EQ(DBOpenTable("SELECT * FROM addressbook ORDER BY ID"), 1);
    std::array<char, kTextBuffer> text{};
    text.fill(kUntouched);
    const int result = DBGetStrItem(column, text.data());
    // Closed before the result is examined, so both return paths leave the cursor free for the
    // next DBOpenTable.
    DBCloseTable();
    if (result == 0) {
      EXPECT_EQ(text[0], kUntouched);
      return "<0>";
    }
    return text.data();
  }
  // Reads the column without the library, so the result is the protected form. A NULL comes back
  // as the text "NULL", which keeps it apart from an empty value.
  std::string StoredPassword() {
    return RawDatabase(database_path()).QueryValue("SELECT Password FROM addressbook").value_or("NULL");
  }

  std::string saved_home_;
  std::string saved_config_;
};

// A failed stat is reported but the function goes on, since ASSERT macros need a void function;
// the zeroed status then gives mode 0.
mode_t Mode(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_mode & kPermissions;
}

TEST_F(PasswordProtection, StoredProtectedAndReadBackInClear) {
  const char* clear = "s3cr'et;\"pw";
  ASSERT_EQ(AddAddress(clear), 1);
  const std::string stored = StoredPassword();
  EXPECT_EQ(stored.find(clear), std::string::npos) << "stored in clear: " << stored;
  // Looks for a fragment without special characters as well, since the full text would be missed
  // if the quotes had been escaped on the way in.
  EXPECT_EQ(stored.find("s3cr"), std::string::npos);
  EXPECT_EQ(ReadPassword(), clear);
  // Column names are matched without regard to case, and the decryption has to follow the same
  // rule, or this spelling would return the protected form.
  EXPECT_EQ(ReadPassword("PASSWORD"), clear);
}

// Equal stored values would show which entries share a password, so something in the protected
// form has to change with every write.
TEST_F(PasswordProtection, SamePasswordTwiceIsStoredDifferently) {
  ASSERT_EQ(AddAddress("same"), 1);
  ASSERT_EQ(AddAddress("same"), 1);
  const auto rows = RawDatabase(database_path()).Query("SELECT Password FROM addressbook ORDER BY ID");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NE(rows[0][0], rows[1][0]);
}

// An empty password is protected like any other, so the stored column is not empty even though the
// text read back is.
TEST_F(PasswordProtection, EmptyPasswordRoundTrips) {
  ASSERT_EQ(AddAddress(""), 1);
  EXPECT_NE(StoredPassword(), "");
  EXPECT_EQ(ReadPassword(), "");
}

// The row is inserted by raw SQL and so has no protected form. Such a value must be passed
// through, not reported as a failed decryption.
TEST_F(PasswordProtection, ClearValueFromAnOlderFileIsReturnedUnchanged) {
  ASSERT_TRUE(RawDatabase(database_path()).Execute("INSERT INTO addressbook (ID, Password) VALUES (1, 'old clear')"));
  EXPECT_EQ(ReadPassword(), "old clear");
}

TEST_F(PasswordProtection, KeyFileIsPrivateToTheUser) {
  // The write comes first so that a key is sure to exist when its mode is read.
  ASSERT_EQ(AddAddress("pw"), 1);
  const std::string key = KeyPath();
  EXPECT_EQ(Mode(key), 0600u);
  EXPECT_EQ(Mode(key.substr(0, key.rfind('/'))), 0700u);
  EXPECT_EQ(ReadFile(key).size(), kKeySize);
}

// The replacement key has the right length, so the failure arises in decrypting. A wrong key has
// to be detected and give 0 rather than hand back garbage.
TEST_F(PasswordProtection, AnotherUsersKeyCannotOpenThePassword) {
  ASSERT_EQ(AddAddress("pw"), 1);
  DBDllClose();
  const std::string key = KeyPath();
  WriteFile(key, std::string(kKeySize, '\x42'));
  Initialise();
  EXPECT_EQ(ReadPassword(), "<0>");
  EXPECT_EQ(ReadPassword("IpAddress"), "10.9.9.9") << "other columns are not affected";
}

// With mode 0644 others can read the key, so it is refused for writing and reading alike. The new
// entry fails as a whole and the count stays at 1: there is no fallback to a clear password.
TEST_F(PasswordProtection, KeyOpenToOthersIsNotUsedAndNothingIsStoredInClear) {
  ASSERT_EQ(AddAddress("first"), 1);
  DBDllClose();
  const std::string key = KeyPath();
  ASSERT_EQ(chmod(key.c_str(), 0644), 0);
  Initialise();
  EXPECT_EQ(AddAddress("second"), 0);
  EXPECT_EQ(ReadPassword(), "<0>");
  EXPECT_EQ(RawDatabase(database_path()).QueryValue("SELECT count(*) FROM addressbook"), "1");
}

// The XDG rules accept only absolute paths, so a relative value counts as unset and the key goes
// to .config below HOME.
TEST_F(PasswordProtection, KeyLiesUnderHomeWhenXdgConfigHomeIsUnsetOrRelative) {
  for (const char* config : {static_cast<const char*>(nullptr), "relative/config"}) {
    SCOPED_TRACE(config == nullptr ? "unset" : config);
    // SetUp or the previous round left the library initialised with other folders, so it is closed
    // before the variables change.
    DBDllClose();
    // A new home for each case, so the key found at the end cannot be one left by the other case.
    const std::string home = folder_.File(config == nullptr ? "home_unset" : "home_relative");
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    setenv("HOME", home.c_str(), 1);
    if (config == nullptr) unsetenv("XDG_CONFIG_HOME");
    if (config != nullptr) setenv("XDG_CONFIG_HOME", config, 1);
    Initialise();
    EXPECT_EQ(AddAddress("pw"), 1);
    EXPECT_EQ(ReadFile(home + "/.config/keepbook/user.key").size(), kKeySize);
  }
}

}  // namespace
}  // namespace dvr::test
