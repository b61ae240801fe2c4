#include <gtest/gtest.h>

#include "service/embedded_page.h"
#include "service/serving_log.h"

namespace kestrum {
namespace {

TEST(ServingLog, StampsTheLineWithTheLocalDateAndTime) {
  // 2026-03-01T23:04:05.9Z seen at +03:00 is the next day, local time.
  LocalTime when{1772406245900000000, 3 * 3600};
  EXPECT_EQ(servingLogLine(when, "accept: too many open files"),
            "2026/03/02 02:04:05 accept: too many open files");
  EXPECT_EQ(servingLogLine(LocalTime{0, -3600}, "x"), "1969/12/31 23:00:00 x");
}

TEST(EmbeddedPage, NamesOnlyTheEmbeddedFiles) {
  ASSERT_NE(findPageFile("/"), nullptr);
  EXPECT_EQ(findPageFile("/")->name, "index.html");
  EXPECT_EQ(findPageFile("/index.html"), findPageFile("/"));
  for (const char* path : {"", "index.html", "/../index.html", "/./index.html", "//index.html",
                           "/index.html/", "/INDEX.HTML", "/web/index.html"}) {
    EXPECT_EQ(findPageFile(path), nullptr) << path;
  }
  EXPECT_EQ(contentTypeOf("app.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(contentTypeOf("style.CSS"), "text/css; charset=utf-8");
  EXPECT_EQ(contentTypeOf("team-logos/navi.png"), "image/png");
  EXPECT_EQ(contentTypeOf("team-logos/navi.svg"), "image/svg+xml");
  EXPECT_EQ(contentTypeOf("LICENSE"), "application/octet-stream");
}

}  // namespace
}  // namespace kestrum
