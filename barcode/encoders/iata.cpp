// IATA 2 of 5: the Industrial digit table with its own start and stop; the check digit is
// always there.
#include "barcode/encoders/encoders.h"

namespace kd {

namespace detail {
std::string barsOnlyTwoOfFive(EncodeContext& c, bool check, const char* start, const char* stop);
}

std::string EncodeIATA(EncodeContext& c) { return detail::barsOnlyTwoOfFive(c, true, "1010", "301"); }

}  // namespace kd
