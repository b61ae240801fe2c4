#include "report/save_report.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_folder.h"

namespace kestrum {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::readFile;
using testing::writeFile;

// A save dialog that records what it was asked and answers `answer`.
struct FakeDialog {
  std::vector<std::string> asked;
  Result<std::string> answer;

  SaveDialog dialog() {
    return [this](const std::string& title, const std::string& name, const std::string& type,
                  const std::string& extension, Language) -> Result<std::string> {
      asked = {title, name, type, extension};
      return answer;
    };
  }
};

TEST(SaveReport, WritesTheTextWhereTheUserChose) {
  TempFolder folder;
  const std::string path = (folder / "report.txt").string();
  writeFile(path, "an older, longer report");
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  FakeDialog fake{{}, path};

  const auto saved = saveReport("CS2-moments-0001.txt", "\xEF\xBB\xBFtext\r\n", fake.dialog());
  ASSERT_TRUE(saved) << saved.error().message();
  EXPECT_EQ(*saved, path);
  EXPECT_EQ(fake.asked, (std::vector<std::string>{"Экспорт для монтажёра", "CS2-moments-0001.txt",
                                                  "Текстовый отчёт", "txt"}));
  EXPECT_EQ(readFile(path), "\xEF\xBB\xBFtext\r\n");
#ifndef _WIN32
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
#endif
}

TEST(SaveReport, CancellingIsNoFailure) {
  FakeDialog fake{{}, std::string()};
  const auto saved = saveReport("CS2-moments-0001.txt", "text", fake.dialog());
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, "");
}

TEST(SaveReport, FailuresOfTheDialogAndTheWrite) {
  FakeDialog broken{{}, fail("the dialog broke")};
  const auto notShown = saveReport("r.txt", "text", broken.dialog());
  ASSERT_FALSE(notShown);
  EXPECT_EQ(notShown.error().message(), "the dialog broke");

  TempFolder folder;
  FakeDialog missing{{}, (folder / "gone" / "r.txt").string()};
  const auto notWritten = saveReport("r.txt", "text", missing.dialog());
  ASSERT_FALSE(notWritten);
  EXPECT_TRUE(notWritten.error().message().starts_with("Не удалось сохранить отчёт: "))
      << notWritten.error().message();
  EXPECT_TRUE(notWritten.error().isNotFound());
}

}  // namespace
}  // namespace kestrum
