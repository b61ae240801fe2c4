// Numbers as the page writes them: one decimal ("3,2" in Russian, "3.2" in
// English). The report and the cards must agree to the byte, so the
// rounding is the page's own, JavaScript's toFixed(1): the nearer tenth of the exact value,
// and of two equally near, the larger. printf rounds such a tie to the
// even digit instead (0.25 s is "0,2" there and "0,3" on a card).
#pragma once

#include <string>

namespace kestrum {

// `value` (not negative, finite) with one decimal after `point`. Any size:
// the text is as long as the number needs.
std::string tenths(double value, char point = ',');

}  // namespace kestrum
