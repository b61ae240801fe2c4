// The update check and installation against a local HTTPS server whose
// certificate is made for the test run and trusted only by these tests.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <thread>

#include "base/path_rules.h"
#include "https_test_server.h"
#include "release_signing.h"
#include "temp_folder.h"
#include "update/update_action.h"

namespace kestrum {
namespace {

// The Russian texts, as users have always read them.
const std::string kTimeLimitMessage = "время ожидания истекло";
const std::string kCancelledMessage = "запрос отменён";

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::readFile;
using testing::sha256Hex;
using testing::TempFolder;
using testing::TestSigner;
using testing::writeFile;

class UpdateAction : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = testing::startHttpsTestServer(whyNoServer_).release(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    if (!server_) GTEST_SKIP() << whyNoServer_ << " (python3 and openssl are needed)";
    writeFile(executable_, "the running program");
  }

  // A release of `binary` published under the server folder `name`.
  std::string publish(std::string_view name, std::string_view version, std::string_view binary) {
    const std::string manifest =
        signer_.manifest(TestSigner::release(version, static_cast<int64_t>(binary.size()), sha256Hex(binary)));
    writeFile(server_->root / name / "latest.json", manifest);
    writeFile(server_->root / name / ("CS2-Kestrum-" + std::string(version) + ".exe"), binary);
    return manifest;
  }

  // Update state for the server folder `name`, the test's certificate trusted.
  void useSource(std::string_view name) {
    updates_ = makeUpdateSource(server_->base(name), signer_.publicKeyHex(),
                                HttpsClientOptions{.testTrustFile = fromFsPath(server_->cert)});
    startHelper_ = [this](const std::string& staging, const std::string& exe,
                          const std::string& data) -> Status {
      helperCalls_.push_back({staging, exe, data});
      return {};
    };
  }

  UpdateHost state() {
    return UpdateHost{
        .updates = updates_ ? &*updates_ : nullptr,
        .browserMode = browserMode_,
        .dataDir = dataDir_,
        .updateLock = updateLock_,
        .updateStarted = updateStarted_,
        .executablePath = [this]() -> Result<std::string> { return fromFsPath(executable_); },
        .startHelper = startHelper_,
    };
  }

  std::vector<fs::path> stagingFolders() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(program_.path())) {
      if (entry.path().filename().string().starts_with(".kestrum-update-")) found.push_back(entry.path());
    }
    return found;
  }

  static testing::HttpsTestServer* server_;
  static std::string whyNoServer_;
  TestSigner signer_;
  TempFolder program_;
  fs::path executable_ = program_ / "cs2-kestrum.exe";
  std::optional<updateSource> updates_;
  bool browserMode_ = false;
  TempFolder data_;
  const std::string dataDir_ = data_.string();
  std::mutex updateLock_;
  bool updateStarted_ = false;
  std::function<Status(const std::string&, const std::string&, const std::string&)> startHelper_;
  std::vector<std::array<std::string, 3>> helperCalls_;
};

testing::HttpsTestServer* UpdateAction::server_ = nullptr;
std::string UpdateAction::whyNoServer_;

TEST_F(UpdateAction, WithoutASourceUpdatesAreOff) {
  for (bool install : {false, true}) {
    const UpdateReply r = updateAction(state(), RequestContext(), install, "9.9.9");
    EXPECT_TRUE(r.status) << install;
    EXPECT_EQ(r.answer.Version, "1.0.0");
    EXPECT_FALSE(r.answer.Enabled);
    EXPECT_EQ(r.answer.Available, "");
    EXPECT_FALSE(r.answer.Installing);
  }
}

TEST_F(UpdateAction, CheckFindsANewerReleaseAndAsksForAFreshManifest) {
  publish("newer", "1.2.3", "new program");
  useSource("newer");
  const UpdateReply r = updateAction(state(), RequestContext(), false, "");
  ASSERT_TRUE(r.status) << r.status.error().message();
  EXPECT_TRUE(r.answer.Enabled);
  EXPECT_EQ(r.answer.Available, "1.2.3");
  EXPECT_FALSE(r.answer.Installing);
  EXPECT_TRUE(stagingFolders().empty());
  EXPECT_NE(readFile(server_->root / "requests.log").find("/newer/latest.json no-cache\n"),
            std::string::npos);
}

TEST_F(UpdateAction, EqualVersionIsNoUpdate) {
  publish("same", "1.0.0", "same program");
  useSource("same");
  for (bool install : {false, true}) {
    const UpdateReply r = updateAction(state(), RequestContext(), install, "1.0.0");
    EXPECT_TRUE(r.status) << install;
    EXPECT_EQ(r.answer.Available, "");
    EXPECT_FALSE(r.answer.Installing);
  }
  EXPECT_TRUE(stagingFolders().empty());
}

TEST_F(UpdateAction, AnOlderSignedReleaseIsNotOfferedOnceANewerWasSeen) {
  publish("newest", "1.3.0", "newest program");
  publish("replayed", "1.2.0", "older program");
  useSource("newest");
  EXPECT_EQ(updateAction(state(), RequestContext(), false, "").answer.Available, "1.3.0");

  // The server now offers the older release again, still validly signed.
  useSource("replayed");
  for (bool install : {false, true}) {
    const UpdateReply r = updateAction(state(), RequestContext(), install, "1.2.0");
    EXPECT_TRUE(r.status) << install;
    EXPECT_EQ(r.answer.Available, "") << install;
    EXPECT_FALSE(r.answer.Installing) << install;
  }
  EXPECT_TRUE(stagingFolders().empty());
  EXPECT_TRUE(helperCalls_.empty());
  EXPECT_EQ(readFile(data_ / "highest-release.json"), "{\"version\":\"1.3.0\"}\n");

  // The same release again, or an even newer one, is offered as before.
  useSource("newest");
  EXPECT_EQ(updateAction(state(), RequestContext(), false, "").answer.Available, "1.3.0");
}

TEST_F(UpdateAction, CheckFailures) {
  const std::string wrapped = "Не удалось проверить обновления: ";
  const std::string exact = signer_.manifest(TestSigner::release("1.2.3", 5, std::string(64, 'a')));
  // Re-indented to exactly 4096 and 4097 bytes: both still verify.
  std::string fits = exact, tooLong = exact;
  fits.insert(1, 4096 - exact.size(), ' ');
  tooLong.insert(1, 4097 - exact.size(), ' ');
  writeFile(server_->root / "fits" / "latest.json", fits);
  writeFile(server_->root / "long" / "latest.json", tooLong);
  writeFile(server_->root / "forged" / "latest.json",
            TestSigner().manifest(TestSigner::release("1.2.3", 5, std::string(64, 'a'))).replace(23, 1, "4"));

  struct Case {
    const char* folder;
    std::string failure;  // empty: the check succeeds
  };
  const Case cases[] = {
      {"fits", ""},
      {"long", wrapped + "не удалось прочитать описание обновления"},
      {"moved", wrapped + "сервер обновлений ответил HTTP 302"},
      {"missing", wrapped + "сервер обновлений ответил HTTP 404"},
      {"forged", wrapped + "подпись релиза не прошла проверку"},
  };
  for (const Case& c : cases) {
    useSource(c.folder);
    const UpdateReply r = updateAction(state(), RequestContext(), false, "");
    EXPECT_TRUE(r.answer.Enabled) << c.folder;
    if (c.failure.empty()) {
      EXPECT_TRUE(r.status) << c.folder << ": " << r.status.error().message();
    } else {
      ASSERT_FALSE(r.status) << c.folder;
      EXPECT_EQ(r.status.error().message(), c.failure) << c.folder;
    }
  }
  // The redirect was answered, not followed.
  EXPECT_EQ(readFile(server_->root / "requests.log").find("/elsewhere"), std::string::npos);
}

TEST_F(UpdateAction, TheProgramItselfDoesNotTrustTheTestCertificate) {
  publish("newer", "1.2.3", "new program");
  useSource("newer");
  updates_ = makeUpdateSource(server_->base("newer"), signer_.publicKeyHex());
  const UpdateReply r = updateAction(state(), RequestContext(), false, "");
  ASSERT_FALSE(r.status);
  EXPECT_TRUE(r.status.error().message().starts_with("Не удалось проверить обновления: GET "))
      << r.status.error().message();
}

TEST_F(UpdateAction, ASlowServerRunsIntoTheManifestTimeLimit) {
  publish("slow", "1.2.3", "new program");
  useSource("slow");
  const auto start = std::chrono::steady_clock::now();
  const UpdateReply r = updateAction(state(), RequestContext(), false, "");
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(r.status);
  EXPECT_TRUE(r.status.error().message().starts_with("Не удалось проверить обновления: "));
  EXPECT_NE(r.status.error().message().find(kTimeLimitMessage), std::string::npos)
      << r.status.error().message();
  EXPECT_GE(took, 7900ms);
  EXPECT_LT(took, 8900ms);
}

TEST_F(UpdateAction, EndingTheRequestStopsTheCheck) {
  publish("slow", "1.2.3", "new program");
  useSource("slow");
  const RequestContext request;
  std::thread ender([request] {
    std::this_thread::sleep_for(300ms);
    request.cancel();
  });
  const auto start = std::chrono::steady_clock::now();
  const UpdateReply r = updateAction(state(), request, false, "");
  ender.join();
  ASSERT_FALSE(r.status);
  EXPECT_NE(r.status.error().message().find(kCancelledMessage), std::string::npos);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST_F(UpdateAction, InstallStagesTheReleaseAndStartsTheHelper) {
  const std::string binary(300000, 'n');
  const std::string manifest = publish("newer", "1.2.3", binary);
  useSource("newer");
  const UpdateReply r = updateAction(state(), RequestContext(), true, "1.2.3");
  ASSERT_TRUE(r.status) << r.status.error().message();
  EXPECT_EQ(r.answer.Available, "1.2.3");
  EXPECT_TRUE(r.answer.Installing);
  EXPECT_TRUE(updateStarted_);

  const std::vector<fs::path> staged = stagingFolders();
  ASSERT_EQ(staged.size(), 1u);
  EXPECT_EQ(readFile(staged[0] / "downloaded.exe"), binary);
  EXPECT_EQ(readFile(staged[0] / "latest.json"), manifest);
#ifndef _WIN32
  EXPECT_EQ((fs::status(staged[0]).permissions() & fs::perms::all), fs::perms::owner_all);
#endif
  ASSERT_EQ(helperCalls_.size(), 1u);
  EXPECT_EQ(helperCalls_[0][0], fromFsPath(staged[0]));
  EXPECT_EQ(helperCalls_[0][1], fromFsPath(executable_));
  EXPECT_EQ(helperCalls_[0][2], dataDir_);

  // One preparation per program run; checks go on.
  const UpdateReply again = updateAction(state(), RequestContext(), true, "1.2.3");
  ASSERT_FALSE(again.status);
  EXPECT_EQ(again.status.error().message(), "Kestrum уже подготовил обновление к установке.");
  EXPECT_TRUE(updateAction(state(), RequestContext(), false, "").status);
  EXPECT_EQ(stagingFolders().size(), 1u);
}

TEST_F(UpdateAction, FailedInstallsLeaveNoStagingFolder) {
  const std::string binary = "new program";
  publish("newer", "1.2.3", binary);
  // The published executable does not match its manifest.
  const std::string manifest =
      signer_.manifest(TestSigner::release("1.2.3", static_cast<int64_t>(binary.size()), sha256Hex(binary)));
  writeFile(server_->root / "badsum" / "latest.json", manifest);
  writeFile(server_->root / "badsum" / "CS2-Kestrum-1.2.3.exe", "new programX");
  writeFile(server_->root / "badsize" / "latest.json", manifest);
  writeFile(server_->root / "badsize" / "CS2-Kestrum-1.2.3.exe", "new program and more");
  writeFile(server_->root / "nobinary" / "latest.json", manifest);

  struct Case {
    const char* folder;
    const char* version;
    bool browserMode;
    bool helperFails;
    std::string failure;
  };
  const std::string download = "Не удалось скачать обновление: ";
  const Case cases[] = {
      {"newer", "1.2.4", false, false, "Вышла другая версия. Проверь обновления ещё раз."},
      {"newer", "", false, false, "Вышла другая версия. Проверь обновления ещё раз."},
      {"newer", "1.2.3", true, false, "Установка обновления сейчас недоступна."},
      {"badsum", "1.2.3", false, false, download + "размер или контрольная сумма файла обновления не совпадает"},
      {"badsize", "1.2.3", false, false, download + "размер или контрольная сумма файла обновления не совпадает"},
      {"nobinary", "1.2.3", false, false, download + "сервер обновлений ответил HTTP 404"},
      {"newer", "1.2.3", false, true, "Не удалось запустить установку обновления: no helper"},
  };
  for (const Case& c : cases) {
    useSource(c.folder);
    browserMode_ = c.browserMode;
    if (c.helperFails) {
      startHelper_ = [](const std::string&, const std::string&, const std::string&) -> Status {
        return fail("no helper");
      };
    }
    const UpdateReply r = updateAction(state(), RequestContext(), true, c.version);
    ASSERT_FALSE(r.status) << c.folder;
    EXPECT_EQ(r.status.error().message(), c.failure) << c.folder;
    EXPECT_FALSE(r.answer.Installing) << c.folder;
    EXPECT_FALSE(updateStarted_) << c.folder;
    EXPECT_TRUE(stagingFolders().empty()) << c.folder;
  }
}

TEST_F(UpdateAction, OneInstallAtATime) {
  publish("newer", "1.2.3", "new program");
  useSource("newer");
  std::mutex mutex;
  std::condition_variable changed;
  bool inHelper = false, release = false;
  startHelper_ = [&](const std::string&, const std::string&, const std::string&) -> Status {
    std::unique_lock lock(mutex);
    inHelper = true;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
    return {};
  };
  UpdateReply first;
  std::thread installing([&] { first = updateAction(state(), RequestContext(), true, "1.2.3"); });
  bool reached = false;
  {
    std::unique_lock lock(mutex);
    reached = changed.wait_for(lock, 30s, [&] { return inHelper; });
  }
  if (!reached) {
    installing.join();
    FAIL() << "the first install never reached the helper: "
           << (first.status ? "" : first.status.error().message());
  }
  const UpdateReply second = updateAction(state(), RequestContext(), true, "1.2.3");
  const UpdateReply check = updateAction(state(), RequestContext(), false, "");
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  installing.join();
  ASSERT_FALSE(second.status);
  EXPECT_EQ(second.status.error().message(), "Установка обновления сейчас недоступна.");
  EXPECT_TRUE(check.status);  // checks do not wait for an install
  EXPECT_TRUE(first.status);
  EXPECT_TRUE(first.answer.Installing);
}

}  // namespace
}  // namespace kestrum
