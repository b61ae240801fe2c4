#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hex.h"
#include "release_signing.h"
#include "releases/ed25519.h"
#include "releases/manifest.h"

namespace kestrum::releases {
namespace {

// The Russian texts, as users have always read them.
const std::string kSignatureFailed = "подпись релиза не прошла проверку";
const std::string kInvalidRelease = "некорректные параметры релиза";

using testing::TestSigner;

const std::string kGoodSum = std::string(64, 'a');

TEST(Ed25519, Rfc8032Vectors) {
  struct Vector {
    const char* publicKey;
    const char* message;
    const char* signature;
  };
  // RFC 8032, section 7.1, tests 1 to 3.
  const Vector vectors[] = {
      {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
       "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
       "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
      {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
       "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
       "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
      {"fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
       "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac"
       "18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
  };
  for (const Vector& v : vectors) {
    const std::vector<uint8_t> key = decodeHex(v.publicKey);
    const std::vector<uint8_t> message = decodeHex(v.message);
    std::vector<uint8_t> signature = decodeHex(v.signature);
    EXPECT_TRUE(verifyEd25519(message, signature, key)) << v.publicKey;

    std::vector<uint8_t> other = message;
    other.push_back(0);
    EXPECT_FALSE(verifyEd25519(other, signature, key)) << "longer message";
    signature[10] ^= 1;
    EXPECT_FALSE(verifyEd25519(message, signature, key)) << "changed signature";
    signature[10] ^= 1;
    EXPECT_FALSE(verifyEd25519(message, std::span(signature).first(63), key)) << "short signature";
    EXPECT_FALSE(verifyEd25519(message, signature, std::span(key).first(31))) << "short key";
  }
}

struct VerifyCase {
  const char* name;
  std::string manifest;
  std::string failure;  // empty: verifies
};

TEST(Verify, ManifestTable) {
  const TestSigner signer;
  const std::string release = TestSigner::release("1.2.3", 1000, kGoodSum);
  const std::string signature = signer.sign(release);
  const std::string indented = "{\n  \"release\": {\n    \"version\": \"1.2.3\",\n"
                               "    \"size\": 1000,\n\t\"sha256\": \"" + kGoodSum +
                               "\"\r\n  },\n  \"signature\": \"" + signature + "\"\n}\n";
  const std::string swapped = "{\"release\":{\"size\":1000,\"version\":\"1.2.3\",\"sha256\":\"" +
                              kGoodSum + "\"},\"signature\":\"" + signature + "\"}";
  const std::string exponent = "{\"release\":{\"version\":\"1.2.3\",\"size\":1.0e3,\"sha256\":\"" +
                               kGoodSum + "\"},\"signature\":\"" + signature + "\"}";
  const std::string signedExponent =
      "{\"version\":\"1.2.3\",\"size\":1.0e3,\"sha256\":\"" + kGoodSum + "\"}";
  const std::string escaped = R"({"version":"\u0031.2.3","size":1000,"sha256":")" + kGoodSum + "\"}";
  const std::string otherCase = "{\"RELEASE\":" + release + ",\"Signature\":\"" + signature + "\"}";
  const std::string sig = std::string(kSignatureFailed);
  const std::string bad = std::string(kInvalidRelease);
  const auto withSize = [&](int64_t size) {
    return signer.manifest(TestSigner::release("1.2.3", size, kGoodSum));
  };
  const auto withSum = [&](const std::string& sum) {
    return signer.manifest(TestSigner::release("1.2.3", 1000, sum));
  };

  const VerifyCase cases[] = {
      {"compact", signer.manifest(release), ""},
      {"indented", indented, ""},
      {"member names in another case", otherCase, ""},
      {"escapes signed as written", signer.manifest(escaped), ""},
      {"members swapped", swapped, sig},
      {"1.0e3 for 1000", exponent, sig},
      {"extra space inside a string", signer.manifest(release).replace(13, 0, " "), sig},
      {"signature of another text", "{\"release\":" + release + ",\"signature\":\"" +
                                        signer.sign(TestSigner::release("1.2.4", 1000, kGoodSum)) +
                                        "\"}", sig},
      {"signature missing", "{\"release\":" + release + "}", sig},
      {"signature null", "{\"release\":" + release + ",\"signature\":null}", sig},
      {"signature not base64", "{\"release\":" + release + ",\"signature\":\"#!\"}", sig},
      {"signature too short", "{\"release\":" + release + ",\"signature\":\"AAAA\"}", sig},
      {"release missing", "{\"signature\":\"" + signature + "\"}", sig},
      {"not JSON", "release", sig},
      {"trailing text", signer.manifest(release) + "x", sig},
      {"not an object", "[" + release + "]", sig},
      {"signed description with a fraction", signer.manifest(signedExponent),
       "json: cannot read number 1.0e3 into \"size\" of type integer"},
      {"signed description a string", signer.manifest("\"1.2.3\""),
       "json: cannot read string into the top value of type object"},
      {"size 0", withSize(0), bad},
      {"size negative", withSize(-1), bad},
      {"size 25 MiB", withSize(26214400), ""},
      {"size 25 MiB + 1", withSize(26214401), bad},
      {"upper-case checksum", withSum(std::string(64, 'F')), ""},
      {"63 digits", withSum(std::string(63, 'a')), bad},
      {"65 digits", withSum(std::string(65, 'a')), bad},
      {"66 digits", withSum(std::string(66, 'a')), bad},
      {"not hex", withSum(std::string(63, 'a') + "g"), bad},
      {"leading zero in version", signer.manifest(TestSigner::release("1.02.0", 1000, kGoodSum)),
       bad},
  };
  for (const VerifyCase& c : cases) {
    const Result<Release> r = Verify(c.manifest, signer.publicKey());
    if (c.failure.empty()) {
      ASSERT_TRUE(r) << c.name << ": " << r.error().message();
      EXPECT_EQ(r->Version, "1.2.3") << c.name;
    } else {
      ASSERT_FALSE(r) << c.name;
      EXPECT_EQ(r.error().message(), c.failure) << c.name;
    }
  }
}

TEST(Verify, ReadsTheSignedFieldsAndNeedsTheRightKey) {
  const TestSigner signer;
  const std::string manifest = signer.manifest(TestSigner::release("2.10.0", 26214400, kGoodSum));
  const Result<Release> r = Verify(manifest, signer.publicKey());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Version, "2.10.0");
  EXPECT_EQ(r->Size, 26214400);
  EXPECT_EQ(r->SHA256, kGoodSum);

  std::array<uint8_t, 32> otherKey = signer.publicKey();
  otherKey[0] ^= 1;
  const std::span<const uint8_t> key = signer.publicKey();
  for (std::span<const uint8_t> wrong : {std::span<const uint8_t>(otherKey), key.first(31),
                                         std::span<const uint8_t>()}) {
    const Result<Release> refused = Verify(manifest, wrong);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), kSignatureFailed);
  }
}

TEST(Filename, NamesTheExecutable) {
  EXPECT_EQ(Filename(Release{"1.2.3", 1, kGoodSum}), "CS2-Kestrum-1.2.3.exe");
}

}  // namespace
}  // namespace kestrum::releases
