#include "game/preview_script.h"

namespace kestrum {
namespace {

// Generated from moment-preview.js: its bytes as a list of numbers.
constexpr char kScript[] = {
#include "moment_preview_bytes.inc"
};

}  // namespace

std::string_view previewScript() { return {kScript, sizeof kScript}; }

}  // namespace kestrum
