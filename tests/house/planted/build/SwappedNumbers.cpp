// Planted: two symbologies' stored numbers swapped.
#include "barcode/encoders/symbologies.h"

namespace {
// The rows run JAN then UPC, but carry the numbers 1 then 0.
constexpr kd::Symbology kSwapped[] = {
    {1, "JAN", "JAN", "/JAN", {"JAN"}, kd::EncodeJAN, kd::kNoOptions},
    {0, "UPC", "UPC", "/UPC", {"UPC"}, kd::EncodeUPC, kd::kNoOptions},
};
// Compilation stops with the message below whenever KeepsTheStoredNumbers yields false for this
// table.
static_assert(kd::detail::KeepsTheStoredNumbers(kSwapped), "planted: two symbologies' stored numbers swapped");
}  // namespace
