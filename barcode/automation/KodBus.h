#pragma once
// Names of the barcode maker on the session bus. The automation class is known to clients by
// its class identifier or program identifier; both lead to the one well-known name.
#include <QLatin1StringView>

namespace kd::automation {

inline constexpr QLatin1StringView kServiceName{"org.kelvara.Kodrixcd"};
inline constexpr QLatin1StringView kAutoPath{"/Auto"};
inline constexpr QLatin1StringView kAutoInterface{"org.kelvara.Kodrixcd.IAuto"};
inline constexpr QLatin1StringView kDdePath{"/DdeKodrixconv"};
inline constexpr QLatin1StringView kDdeInterface{"org.kelvara.Kodrixcd.DdeKodrixconv"};
// The one item of the DDE topic; nothing ever sets its value.
inline constexpr QLatin1StringView kDdeItem{"DdeKodrixcode"};

inline constexpr QLatin1StringView kClassId{"{BF19760E-20EF-472D-80E7-91B79450B669}"};
inline constexpr QLatin1StringView kProgId{"Kodrixcd.Auto"};

// Error names of failing calls. NotDrawn: Execute could not draw, or a code (or comment) set
// was longer than its box holds.
inline constexpr QLatin1StringView kErrorNotDrawn{"org.kelvara.Kodrixcd.Error.NotDrawn"};
inline constexpr QLatin1StringView kErrorUnknownItem{"org.kelvara.Kodrixcd.Error.UnknownItem"};

}  // namespace kd::automation
