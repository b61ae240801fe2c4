// The update check runs on OpenSSL (through libcurl). Its clean-up at exit
// would free what a check still running on another thread uses, so the
// program's own start of it asks for none.
#include <gtest/gtest.h>
#include <openssl/crypto.h>

#include <cstdlib>

#include "update/https_client.h"

namespace kestrum {
namespace {

// Registered before the client starts OpenSSL, so it runs after any exit
// handler OpenSSL registers. After OpenSSL's clean-up, starting it again
// fails.
void exitUnlessOpenSSLIsStillUp() {
  if (OPENSSL_init_crypto(0, nullptr) == 0) std::_Exit(3);
}

TEST(OpenSSLAtExit, TheClientLeavesOpenSSLUpToTheProcessEnd) {
  // A fresh process: one that forks from this test program may inherit an
  // OpenSSL that earlier tests started.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
#if defined(__SANITIZE_ADDRESS__)
  // The thread-safe style starts its child with clone(), and a cloned child
  // dies silently under AddressSanitizer's fake stacks
  // (detect_stack_use_after_return). The plain build runs this test.
  GTEST_SKIP() << "a cloned death-test child does not survive AddressSanitizer's fake stacks";
#endif
  EXPECT_EXIT(
      {
        std::atexit(exitUnlessOpenSSLIsStillUp);
        (void)makeHttpsClient({});
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kestrum
