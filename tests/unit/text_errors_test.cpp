// Why a file could not be used, as the user reads it: the common reasons in
// Japanese from the program's own table, the others in the system's words;
// and the messages of a stopped run that carry them.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "TestFiles.h"
#include "text/Errors.h"
#include "text/File.h"
#include "text/LineReader.h"
#include "text/LineWriter.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kv {
namespace {

using kvtest::Sjis;

TEST(FileErrorReasonTest, CommonReasonsAreOurOwnOthersTheSystems) {
  const struct {
    int err, osError;
    const char* reason;  // UTF-8; nullptr: the system's text of `err`
  } cases[] = {
      {0, 0, ""},
      {ENOENT, 0, "ファイルまたはフォルダが見つかりません"},
      {ENOTDIR, 0, "ファイルまたはフォルダが見つかりません"},
      {EACCES, 0, "アクセスが拒否されました"},
      {EPERM, 0, "アクセスが拒否されました"},
      {ENOSPC, 0, "ディスクの空き領域が足りません"},
      {EROFS, 0, "読み取り専用です"},
      {EBUSY, 0, "他のプログラムが使用中です"},
      // Windows reports a file another program holds as "access denied";
      // its own code tells the sharing and lock violations apart.
      {EACCES, 32, "他のプログラムが使用中です"},
      {EACCES, 33, "他のプログラムが使用中です"},
      {EACCES, 5, "アクセスが拒否されました"},
      {EINVAL, 0, nullptr},
      {EMFILE, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.err) + " " + std::to_string(c.osError));
    EXPECT_EQ(FileErrorReason(c.err, c.osError), c.reason ? Sjis(c.reason) : std::string(std::strerror(c.err)));
  }
}

// The reason reaches the messages of both programs: a SIMA file that is not
// there, a file that cannot be created in a folder that is not there.
TEST(FileErrorReasonTest, MessagesOfFilesThatCannotBeUsedCarryIt) {
  const std::string dir = kvtest::MakeTempDir("reasons");
  LineReader reader;
  ASSERT_FALSE(reader.Open(dir + "none.sim"));
  EXPECT_EQ(CannotOpenText(dir + "none.sim"), dir + "none.sim" + Sjis(" を開けません (ファイルまたはフォルダが見つかりません)"));

  LineWriter writer;
  try {
    writer.Create(dir + "no folder/a.err");
    ADD_FAILURE() << "created in a folder that does not exist";
  } catch (const RunStopped& e) {
    EXPECT_EQ(std::string(e.what()),
              dir + "no folder/a.err" + Sjis(" を作成できません (ファイルまたはフォルダが見つかりません)"));
  }
#ifdef _WIN32
  // A file another program holds open without sharing it.
  kvtest::WriteBytes(dir + "held.sim", "A01,1,P1,0,0,\r\n");
  std::wstring wide(dir.begin(), dir.end());
  HANDLE held = CreateFileW((wide + L"held.sim").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(reader.Open(dir + "held.sim"));
  EXPECT_EQ(CannotOpenText(dir + "held.sim"), dir + "held.sim" + Sjis(" を開けません (他のプログラムが使用中です)"));
  CloseHandle(held);
#endif
}

}  // namespace
}  // namespace kv
