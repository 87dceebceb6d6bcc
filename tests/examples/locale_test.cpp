// The same task reads the same on every machine: the four examples run under
// a locale with a decimal comma write the same result files, byte for byte,
// as under the C locale. The comma locale is generated for the test
// (localedef into a folder of its own, found through LOCPATH); where the
// machine cannot generate one, the test says so and is skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "shell/Workspace.h"
#include "support/TestSupport.h"

namespace {

// Runs command with its output in file; the exit status.
int Shell(const std::string& command, const fs::path& output) {
  const int status = std::system((command + " > \"" + output.string() + "\" 2>&1").c_str());
  return status >= 0 && (status & 0x7f) == 0 ? (status >> 8) & 0xff : -1;
}

TEST(Examples, ACommaLocaleWritesTheSameResultFiles) {
#if defined(_WIN32)
  GTEST_SKIP() << "locales are generated with localedef, which Windows does not have";
#endif
  TempDir locales;
  // glibc keeps the search path of a locale loaded through LOCPATH for the
  // life of the process, which LeakSanitizer would report as a leak.
  WriteBytes(locales / "lsan.supp", "leak:__argz_add_sep\n");
  const std::string env = "env LOCPATH=\"" + locales.path().string() +
                          "\" LC_ALL=de_DE.UTF-8 LSAN_OPTIONS=suppressions=\"" + (locales / "lsan.supp").string() + "\" ";
  if (Shell("localedef -i de_DE -f UTF-8 \"" + (locales / "de_DE.UTF-8").string() + "\"", locales / "log") != 0 &&
      !fs::exists(locales / "de_DE.UTF-8" / "LC_NUMERIC"))
    GTEST_SKIP() << "no comma locale: localedef cannot generate de_DE.UTF-8 here\n"
                 << ReadBytes(locales / "log");
  ASSERT_EQ(Shell(env + "locale decimal_point", locales / "point"), 0);
  ASSERT_EQ(ReadBytes(locales / "point"), ",\n") << "the generated locale has no decimal comma";

  for (const char* task : {"LUSS", "REACTOR", "VANDERPOL", "ZERNO_P"}) {
    SCOPED_TRACE(task);
    TempDir c, comma;
    CopyExampleTask(task, c.path());
    CopyExampleTask(task, comma.path());
    const std::string batch = "\"" VEXA_BIN_DIR "/vexa-batch\" --quiet --no-png ";
    const int status = Shell("env LC_ALL=C " + batch + "-C \"" + c.path().string() + "\" " + task, c / "out");
    EXPECT_EQ(Shell(env + batch + "-C \"" + comma.path().string() + "\" " + task, comma / "out"), status)
        << ReadBytes(comma / "out");
    for (const char* name : ResultFiles) {
      EXPECT_FALSE(ReadBytes(c / name).empty()) << name;
      EXPECT_EQ(ReadBytes(comma / name), ReadBytes(c / name)) << name;
    }
  }
}

}  // namespace
