// Where a run finds the two DXF templates: beside the program, else in the
// shared folder of an installed package, "../share/kavrel/" from the program.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shell/Run.h"

namespace kv {
namespace {

TEST(TemplateFolderTest, BesideTheProgramFirstThenTheSharedFolder) {
  struct Case {
    const char* program;
    std::set<std::string> files;
    const char* expected;
  };
  const std::string usr = "/usr/bin/../share/kavrel/";
  const std::string win = "C:\\Kavrel\\bin\\..\\share\\kavrel\\";
  const Case cases[] = {
      // Both beside the program: used, whatever the shared folder holds.
      {"/opt/k/", {"/opt/k/SHEAD.HED", "/opt/k/SFOOT.FOT"}, "/opt/k/"},
      {"/usr/bin/", {"/usr/bin/SHEAD.HED", "/usr/bin/SFOOT.FOT", usr + "SHEAD.HED", usr + "SFOOT.FOT"},
       "/usr/bin/"},
      // Only in the shared folder (the Debian package): found there, with the
      // program folder's own separator.
      {"/usr/bin/", {usr + "SHEAD.HED", usr + "SFOOT.FOT"}, "/usr/bin/../share/kavrel/"},
      {"C:\\Kavrel\\bin\\", {win + "SHEAD.HED", win + "SFOOT.FOT"}, "C:\\Kavrel\\bin\\..\\share\\kavrel\\"},
      // One of the two beside the program and both shared: a pair is never mixed.
      {"/usr/bin/", {"/usr/bin/SHEAD.HED", usr + "SHEAD.HED", usr + "SFOOT.FOT"}, "/usr/bin/../share/kavrel/"},
      // Neither folder holds both: the program's folder, where the missing one is reported.
      {"/usr/bin/", {usr + "SHEAD.HED"}, "/usr/bin/"},
      {"/usr/bin/", {}, "/usr/bin/"},
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    auto exists = [&](const std::string& p) { return c.files.count(p) > 0; };
    EXPECT_EQ(FindTemplateFolder(c.program, exists), c.expected) << c.program << " with " << c.files.size();
  }
}

}  // namespace
}  // namespace kv
