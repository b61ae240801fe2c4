// The server's connection handling in the service: the whole header within
// 4 seconds however it trickles in, no time limit on bodies, and closing cuts
// what is open. The limits on connections are http_server_linux_test's.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "raw_connection_linux.h"
#include "running_service.h"

namespace kestrum::testing {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(Connections, ASilentClientIsCutAfterFourSeconds) {
  RunningService service;
  ASSERT_TRUE(service.started()) << service.failure();
  RawConnection silent(service.port());
  ASSERT_TRUE(silent.connected());
  const auto start = Clock::now();
  EXPECT_TRUE(silent.closedWithin(8000));
  EXPECT_GE(secondsSince(start), 3.5);
  EXPECT_LT(secondsSince(start), 6.0);
}

TEST(Connections, AHeaderTricklingInIsCutAfterFourSecondsToo) {
  RunningService service;
  ASSERT_TRUE(service.started()) << service.failure();
  RawConnection trickle(service.port());
  ASSERT_TRUE(trickle.connected());
  const std::string header = "GET / HTTP/1.1\r\nHost: " + service.host() + "\r\nX-Slow: abcdefghij\r\n\r\n";
  const auto start = Clock::now();
  bool closed = false;
  // One byte every 900 ms: each read gets data long before 4 s pass.
  for (size_t i = 0; i < header.size() && !closed; ++i) {
    trickle.send(header.substr(i, 1));
    trickle.receive(900, closed);
  }
  EXPECT_TRUE(closed);
  EXPECT_GE(secondsSince(start), 3.5);
  EXPECT_LT(secondsSince(start), 6.0);
}

TEST(Connections, ASlowHeaderInTimeAndALateBodyAreServed) {
  RunningService service;
  ASSERT_TRUE(service.started()) << service.failure();
  RawConnection slow(service.port());
  ASSERT_TRUE(slow.connected());
  const std::string body = R"({"id":""})";
  const std::string header = "POST /api/session HTTP/1.1\r\nHost: " + service.host() +
                             "\r\nX-Kestrum-Key: " + service.key() +
                             "\r\nContent-Type: application/json\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n";
  slow.send(header.substr(0, 20));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  slow.send(header.substr(20));
  // The body may take as long as it takes.
  std::this_thread::sleep_for(std::chrono::seconds(5));
  slow.send(body);
  bool closed = false;
  const std::string answer = slow.receive(3000, closed);
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
  EXPECT_NE(answer.find(R"("id":"0001")"), std::string::npos) << answer;
}

TEST(Connections, ClosingCutsOpenConnectionsAtOnce) {
  RunningService service;
  ASSERT_TRUE(service.started()) << service.failure();
  // One idle keep-alive connection after an answer, one in the middle of
  // its header.
  RawConnection idle(service.port());
  ASSERT_TRUE(idle.send("GET / HTTP/1.1\r\nHost: " + service.host() + "\r\n\r\n"));
  bool closed = false;
  EXPECT_EQ(idle.receive(3000, closed).rfind("HTTP/1.1 200 OK", 0), 0u);
  ASSERT_FALSE(closed);
  RawConnection partial(service.port());
  ASSERT_TRUE(partial.send("GET / HTTP/1.1\r\n"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  const auto start = Clock::now();
  service.close();
  EXPECT_LT(secondsSince(start), 1.0) << "closing waited for the connections";
  EXPECT_TRUE(service.served()) << service.served().error().message();
  EXPECT_TRUE(idle.closedWithin(1000));
  EXPECT_TRUE(partial.closedWithin(1000));
}

}  // namespace
}  // namespace kestrum::testing
