// Planted: two symbologies that the status line would name alike.
#include "barcode/encoders/symbologies.h"

namespace {
constexpr kd::Symbology kShared[] = {
    {kd::cbarJAN, "JAN", "JAN", "/JAN", {"JAN"}, kd::EncodeJAN, kd::kNoOptions},
    {kd::cbarUPC, "UPC", "JAN", "/UPC", {"UPC"}, kd::EncodeUPC, kd::kNoOptions},
};
static_assert(kd::detail::NumbersAndNamesUnique(kShared), "planted: two symbologies share a status-line name");
}  // namespace
