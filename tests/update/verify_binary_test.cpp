/*
 * Tests verifyUpdateBinary, which copies a byte source into a writer and checks the copy against
 * an expected size and SHA-256. CountingReader hands out at most 1000 bytes per read and can
 * return an injected error once its data is drained. StringWriter keeps everything written and can
 * refuse a write that would pass a limit. The table test checks the pass or fail result, the
 * mismatch message, how many bytes were pulled, and that the target got exactly those bytes. The
 * second test checks that reader and writer errors come back with their own messages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "release_signing.h"
#include "update/verify_binary.h"

namespace kestrum {
namespace {

// The Russian texts, as users have always read them.
const std::string kBinaryMismatch = "размер или контрольная сумма файла обновления не совпадает";

using testing::sha256Hex;

// A source over a text that counts what was asked of it, in small pieces.
class CountingReader final : public ByteReader {
 public:
  explicit CountingReader(std::string data, Error failure = Error())
      : data_(std::move(data)), failure_(std::move(failure)) {}
  Result<size_t> read(std::span<char> buffer) override {
    // The injected error comes only after all data has been handed out, so it takes the place of
    // the 0-byte read that would mark the end. An empty message means no error is injected.
    if (offset_ == data_.size() && !failure_.message().empty()) return fail(failure_);
    // The 1000-byte cap forces many reads: 5000 bytes take five reads of 1000, then a read of 0.
    const size_t n = std::min({buffer.size(), data_.size() - offset_, size_t{1000}});
    std::copy_n(data_.data() + offset_, n, buffer.data());
    offset_ += n;
    return n;
  }
  size_t consumed() const { return offset_; }

 private:
  std::string data_;
  Error failure_;
  size_t offset_ = 0;
};

class StringWriter final : public ByteWriter {
 public:
  Status write(std::string_view data) override {
    // A value of -1 turns the limit off. Otherwise a write that would push the total above
    // failAfter_ fails whole and appends nothing. With 1500, a 1000-byte write after 1000 bytes
    // would reach 2000 and fail.
    if (failAfter_ >= 0 && static_cast<int64_t>(out.size() + data.size()) > failAfter_) {
      return fail("disk full");
    }
    out.append(data);
    return {};
  }
  std::string out;
  int64_t failAfter_ = -1;
};

TEST(VerifyUpdateBinary, SizeAndChecksumTable) {
  const std::string binary(5000, 'x');
  const std::string sum = sha256Hex(binary);
  std::string upper = sum;
  // The upper-case copy of the digest checks that the checksum comparison ignores case.
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  struct Case {
    const char* name;
    std::string data;
    int64_t size;
    std::string sha;
    bool passes;
    size_t consumed;  // bytes read from the source
  };
  // In the one-byte-long case only 5001 of 5004 bytes are expected to be read: the copy stops once
  // it has a byte beyond the declared size.
  const Case cases[] = {
      {"exact", binary, 5000, sum, true, 5000},
      {"upper-case checksum", binary, 5000, upper, true, 5000},
      {"one byte short", binary.substr(1), 5000, sum, false, 4999},
      {"one byte long, rest not read", binary + "yyyy", 5000, sum, false, 5001},
      {"other content", std::string(5000, 'z'), 5000, sum, false, 5000},
      {"other checksum", binary, 5000, std::string(64, '0'), false, 5000},
  };
  for (const Case& c : cases) {
    CountingReader source(c.data);
    StringWriter target;
    const Status s = verifyUpdateBinary(source, target, {"1.2.3", c.size, c.sha});
    EXPECT_EQ(s.has_value(), c.passes) << c.name;
    if (!s) {
      EXPECT_EQ(s.error().message(), kBinaryMismatch) << c.name;
    }
    EXPECT_EQ(source.consumed(), c.consumed) << c.name;
    // The target must hold exactly the bytes read, even when verification fails.
    EXPECT_EQ(target.out, c.data.substr(0, c.consumed)) << c.name;
  }
}

TEST(VerifyUpdateBinary, CopyFailuresComeBackUnchanged) {
  const std::string binary(3000, 'x');
  CountingReader broken(binary, Error("connection reset"));
  StringWriter target;
  // The declared size of 4000 exceeds the 3000 bytes present, so reading continues past the data
  // and hits the injected error. That error must be returned, not the mismatch message.
  const Status readFailed = verifyUpdateBinary(broken, target, {"1.2.3", 4000, sha256Hex(binary)});
  ASSERT_FALSE(readFailed);
  EXPECT_EQ(readFailed.error().message(), "connection reset");

  CountingReader source(binary);
  StringWriter full;
  full.failAfter_ = 1500;
  const Status writeFailed = verifyUpdateBinary(source, full, {"1.2.3", 3000, sha256Hex(binary)});
  ASSERT_FALSE(writeFailed);
  EXPECT_EQ(writeFailed.error().message(), "disk full");
}

}  // namespace
}  // namespace kestrum
