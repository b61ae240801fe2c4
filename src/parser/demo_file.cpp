#include "parser/demo_file.h"

#include <snappy.h>

#include <ext/stdio_filebuf.h>

#include <cstring>

#include "parser/message_ids.h"
#include "platform/regular_file.h"

namespace dem {

using kestrum::Error;
using kestrum::fail;

kestrum::Status DemoFile::open(const std::string& path) {
  // The file opened is the one examined: a demo swapped for a FIFO after the
  // folder was listed fails here instead of holding the analysis forever.
  KESTRUM_TRY_ASSIGN(const kestrum::RegularFile file, kestrum::openRegularFile(path));
  auto buffer = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(
      file.descriptor, std::ios::in | std::ios::binary);
  if (!buffer->is_open()) {
    kestrum::closeRegularFile(file);
    return fail(Error::system("open", path, std::make_error_code(std::errc::bad_file_descriptor)));
  }
  size_ = file.size;
  ownedStream_ = std::make_unique<std::istream>(buffer.get());
  buffer_ = std::move(buffer);
  in_ = ownedStream_.get();
  return {};
}

DemoFile::MemoryBuffer::MemoryBuffer(std::span<const uint8_t> bytes) {
  char* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
  setg(begin, begin, begin + bytes.size());
}

std::streambuf::pos_type DemoFile::MemoryBuffer::seekoff(off_type off, std::ios_base::seekdir dir,
                                                        std::ios_base::openmode) {
  off_type size = egptr() - eback();
  off_type base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? gptr() - eback() : size;
  if (off < -base || off > size - base) return pos_type(off_type(-1));
  setg(eback(), eback() + base + off, egptr());
  return pos_type(base + off);
}

void DemoFile::openMemory(std::span<const uint8_t> bytes) {
  buffer_ = std::make_unique<MemoryBuffer>(bytes);
  ownedStream_ = std::make_unique<std::istream>(buffer_.get());
  in_ = ownedStream_.get();
  size_ = bytes.size();
  pos_ = 0;
}

kestrum::Status DemoFile::checkMagic() {
  char header[16];
  if (size_ < sizeof header || !in_->read(header, sizeof header))
    return fail("file too short for a demo header");
  if (std::memcmp(header, kDemoMagic, sizeof kDemoMagic) != 0)
    return fail("not a CS2 demo (bad magic)");
  pos_ = sizeof header;
  return {};
}

bool DemoFile::readVarint(uint32_t& out) {
  // Byte by byte from the stream's buffer: the stream's own get() sets up
  // and checks its state for every byte, which cost more than the varint.
  std::streambuf* buffer = in_->rdbuf();
  uint32_t result = 0;
  for (int shift = 0; shift < 35; shift += 7) {
    int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) return false;
    ++pos_;
    result |= static_cast<uint32_t>(c & 0x7F) << shift;
    if ((c & 0x80) == 0) {
      out = result;
      return true;
    }
  }
  out = result;  // a sixth byte would be corruption; keep the low 32 bits
  return true;
}

bool DemoFile::readHeader(Command& cmd) {
  headerError_.clear();
  eof_ = false;
  if (pos_ >= size_) {
    eof_ = true;
    return false;
  }
  uint32_t raw = 0, tick = 0, size = 0;
  if (!readVarint(raw) || !readVarint(tick) || !readVarint(size)) {
    headerError_ = "truncated command header";
    return false;
  }
  compressed_ = (raw & kDemIsCompressed) != 0;
  cmd.type = raw & ~static_cast<uint32_t>(kDemIsCompressed);
  cmd.tick = tick;
  if (size > size_ - pos_) {
    headerError_ = "command payload runs past the end of the file";
    return false;
  }
  pendingSize_ = size;
  return true;
}

kestrum::Result<bool> DemoFile::headerResult() {
  if (eof_) return false;
  return fail(headerError_);
}

kestrum::Status DemoFile::skipPayload() {
  in_->seekg(static_cast<std::streamoff>(pendingSize_), std::ios::cur);
  if (!*in_) return fail("command payload runs past the end of the file");
  pos_ += pendingSize_;
  return {};
}

kestrum::Status DemoFile::readPayload(Command& cmd, std::vector<uint8_t>* into) {
  if (pendingSize_ > kMaxCommandBytes) return fail("command payload too large");
  // The bytes go to the end of `into` when given, else to the own buffers.
  std::vector<uint8_t>& raw = !compressed_ && into ? *into : raw_;
  size_t rawAt = &raw == into ? into->size() : 0;
  raw.resize(rawAt + pendingSize_);
  if (pendingSize_ > 0 &&
      !in_->read(reinterpret_cast<char*>(raw.data() + rawAt), static_cast<std::streamsize>(pendingSize_)))
    return fail("command payload runs past the end of the file");
  pos_ += pendingSize_;
  if (!compressed_) {
    cmd.payload = {raw.data() + rawAt, static_cast<size_t>(pendingSize_)};
    return {};
  }
  std::vector<uint8_t>& inflated = into ? *into : inflated_;
  size_t at = into ? into->size() : 0;
  size_t length = 0;
  const char* src = reinterpret_cast<const char*>(raw_.data());
  if (!snappy::GetUncompressedLength(src, raw_.size(), &length) || length > kMaxCommandBytes)
    return fail("corrupt compressed command");
  inflated.resize(at + length);
  if (!snappy::RawUncompress(src, raw_.size(), reinterpret_cast<char*>(inflated.data() + at)))
    return fail("corrupt compressed command");
  cmd.payload = {inflated.data() + at, length};
  // The compressed bytes are done with; a buffer grown for one large command
  // (the sign-on's) is not kept for the rest of the file.
  if (raw_.capacity() > kKeptReadBytes) raw_ = std::vector<uint8_t>();
  return {};
}

}  // namespace dem
